#include <QDir>
#include <QImage>
#include <QtTest>
#include <memory>

#include "platform/Alerts.h"
#include "platform/Database.h"
#include "store/Backupthread.h"
#include "store/DatabaseRebuild.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "support/AlertRecorder.h"
#include "support/DamagedFile.h"
#include "support/StoreFile.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"
#include "support/TestPictures.h"

using platform::Database;
using Outcome = DatabaseRebuild::Outcome;

namespace {

QByteArray jpeg(Qt::GlobalColor colour) { return pictureBytes(colour, "JPEG", 12, 8); }

const QByteArray kRed = jpeg(Qt::red);
const QByteArray kGreen = jpeg(Qt::green);
const QByteArray kBlue = jpeg(Qt::blue);
const QStringList kOrderA = {"Name",  "Searchterms", "ID",    "Category",
                             "Price", "Quantity",    "Image", "Description"};

// One item row as the tests compare it: the columns of kOrderA, by name.
using Row = QVariantList;

Row row(const QString& name, const QString& searchterms, const QString& id, const QString& category,
        double price, int quantity, const QByteArray& image, const QString& description) {
    return {name, searchterms, id, category, price, quantity, image, description};
}

void insert(Database& db, const QString& table, const Row& values) {
    QList<QPair<QString, QVariant>> fields;
    for (int i = 0; i < kOrderA.size(); ++i) fields.append({kOrderA[i], values[i]});
    QVERIFY2(db.InsertRecord(table, fields), qPrintable(db.ErrorMessage()));
}

QList<Row> rowsOf(Database& db, const QString& table) {
    QList<Row> rows;
    auto set =
        db.SQLSelect("SELECT * FROM " + Database::QuoteIdentifier(table) + " ORDER BY rowid");
    for (; set && !set->eof(); set->moveNext()) {
        Row values;
        for (const QString& column : kOrderA) {
            const QVariant value = set->field(column);
            if (column == "Price")
                values << set->doubleValue(column);
            else if (column == "Quantity")
                values << set->intValue(column);
            else if (column == "Image")
                values << set->blobValue(column);
            else
                values << value.toString();
        }
        rows << values;
    }
    return rows;
}

const QStringList kEntries = {"None", "Tools:1.5:0.05", "Paint:0:", "Gone", "", "tools"};

// The open item database of a shop: "Tools" in the column order with ID first, "Paint" in the
// other order and named only in the file's list (another running copy added it), an empty
// "None", an entry without a table, an empty entry, a second entry for "Tools", and a table
// that no entry names.
void makeShop() {
    auto db = std::make_shared<Database>();
    QVERIFY(db->CreateDatabaseFile(ItemSchema::livePath()));
    QVERIFY(db->SQLExecute(ItemSchema::createCategoryList()));
    for (const QString& entry : kEntries)
        QVERIFY(db->InsertRecord(ItemSchema::kCategoryList, {{"Name", entry}}));
    QVERIFY(db->SQLExecute(ItemSchema::createTableOrderA("None")));
    QVERIFY(db->SQLExecute(ItemSchema::createTableOrderA("Tools")));
    QVERIFY(db->SQLExecute(ItemSchema::createTableOrderB("Paint")));
    QVERIFY(db->SQLExecute(ItemSchema::createTableOrderA("Orphan")));

    insert(*db, "Tools",
           row("Hammer", "stale", "ab-1", "Tools", 9.5, -3, kRed, "big::;::5::;::3::;::7"));
    insert(*db, "Tools", row("", "", "X", "Tools", 1, 1, kRed, ""));
    insert(*db, "Tools", row("Hammer", "hammer", "AB-2", "Tools", 8, 4, kGreen, "small"));
    insert(*db, "Tools", row("Say \"hi\"", "", "q\"1", "Elsewhere", 0.1, 0, kBlue, ""));
    insert(*db, "Tools", row("Saw", "saw", "", "Tools", 12.25, 2147483647, {}, "line 1\nline 2"));
    QVERIFY(db->SQLExecute("INSERT INTO \"Tools\" (Name, Price) VALUES (NULL, 3)"));
    insert(*db, "Paint", row("Blue", "", "bl", "Paint", 4, 1, kBlue, ""));
    insert(*db, "Orphan", row("Lost", "lost", "", "Orphan", 1, 1, {}, ""));
    QVERIFY(db->Commit());

    Globals::thedatabase = db;
    Globals::categories = {"", "None", "Tools:1.5:0.05"};
}

}  // namespace

Q_DECLARE_METATYPE(Outcome)

class DatabaseRebuildTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempAppFolder> folder_;

private slots:
    void init() {
        folder_ = std::make_unique<TempAppFolder>();
        Globals::ResetAll();
    }
    void cleanup() {
        Globals::ResetAll();
        folder_.reset();
    }

    void keepsEveryNamedItemWithItsFieldsAndPicture() {
        makeShop();
        const std::shared_ptr<Database> old = Globals::thedatabase;
        // The mark of the last journaled commit, which a journal left by a stopped copy asks for.
        QVERIFY(old->SQLExecute("PRAGMA user_version = 123456789") && old->Commit());

        QCOMPARE(DatabaseRebuild::Rebuild(), Outcome::Rebuilt);

        Database& db = *Globals::thedatabase;
        QVERIFY(Globals::thedatabase != old && db.isConnected());
        QCOMPARE(db.path(), ItemSchema::livePath());
        QCOMPARE(QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"ItemsDatabase.rsd"}));
        QCOMPARE(db.TableNames(), QStringList({"None", "Tools", "Paint", "categorylist3750"}));
        QCOMPARE(db.ColumnNames("Paint"), kOrderA);
        QCOMPARE(categoryList(db), kEntries);
        QCOMPARE(rowsOf(db, "None"), QList<Row>());
        // Unnamed rows are gone; Searchterms follows the name, ID is upper case, the rest and
        // each picture stay with their own row, duplicate names included.
        QCOMPARE(
            rowsOf(db, "Tools"),
            QList<Row>(
                {row("Hammer", "hammer", "AB-1", "Tools", 9.5, -3, kRed, "big::;::5::;::3::;::7"),
                 row("Hammer", "hammer", "AB-2", "Tools", 8, 4, kGreen, "small"),
                 row("Say \"hi\"", "say \"hi\"", "Q\"1", "Elsewhere", 0.1, 0, kBlue, ""),
                 row("Saw", "saw", "", "Tools", 12.25, 2147483647, {}, "line 1\nline 2")}));
        QCOMPARE(rowsOf(db, "Paint"),
                 QList<Row>({row("Blue", "blue", "BL", "Paint", 4, 1, kBlue, "")}));
        QVERIFY(db.SQLSelect("SELECT Image FROM \"Tools\" WHERE Name = 'Saw' AND Image IS NULL")
                    ->recordCount() == 1);

        QCOMPARE(db.SQLSelect("PRAGMA user_version")->int64Value("user_version"), 123456789);

        // The backup may run again, and takes the new file.
        QVERIFY(!Globals::copying);
        QVERIFY(Globals::databasechanged_bak);
    }

    // Names the database tells apart are two categories, each with its own items: letters
    // beyond A-Z in another case, and a leading U+FEFF beside the shop's "Tools".
    void keepsEveryTableTheDatabaseTellsApart_data() {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("letter case beyond ASCII")
            << QStringList{QStringLiteral("\u00e4pfel"), QStringLiteral("\u00c4pfel")};
        QTest::newRow("leading U+FEFF") << QStringList{QStringLiteral("\ufeffTools")};
    }
    void keepsEveryTableTheDatabaseTellsApart() {
        QFETCH(QStringList, names);
        makeShop();
        for (const QString& name : names) {
            Database& old = *Globals::thedatabase;
            QVERIFY(old.InsertRecord(ItemSchema::kCategoryList, {{"Name", name + ":0:"}}));
            QVERIFY(old.SQLExecute(ItemSchema::createTableOrderA(name)));
            insert(old, name, row("Item of " + name, "", "", name, 1, 1, {}, ""));
        }
        QVERIFY(Globals::thedatabase->Commit());

        QCOMPARE(DatabaseRebuild::Rebuild(), Outcome::Rebuilt);

        Database& db = *Globals::thedatabase;
        for (const QString& name : names) {
            QVERIFY(db.TableNames().contains(name));
            const QList<Row> rows = rowsOf(db, name);
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows[0][0].toString(), "Item of " + name);
        }
        QCOMPARE(rowsOf(db, "Tools").size(), 4);
    }

    // A file damaged inside is the rebuild's to repair: a damaged page in the middle of a table
    // loses the rows on it and none after it, a table whose only page is damaged comes back
    // empty, both are named, and the fresh file reads back sound, so the backup takes it again.
    void keepsEveryReadableRowOfAFileDamagedInside() {
        makeShop();
        Database& old = *Globals::thedatabase;
        constexpr int kBolts = 2000;
        for (int i = 0; i < kBolts; ++i)
            insert(
                old, "Tools",
                row(QString("Bolt %1").arg(i, 4, 10, QChar('0')), "", "", "Tools", 1, i, {}, ""));
        QVERIFY(old.Commit());
        const int before = rowsOf(old, "Tools").size();
        QVERIFY(old.Close());
        damageInside(ItemSchema::livePath(), Damage::TableLeaf, "Tools");
        damageInside(ItemSchema::livePath(), Damage::TableRoot, "Paint");
        QVERIFY(old.Connect(ItemSchema::livePath()));
        QVERIFY(!old.checkWholeFile());

        QStringList notReadWhole;
        QCOMPARE(DatabaseRebuild::Rebuild(&notReadWhole), Outcome::Rebuilt);

        QCOMPARE(notReadWhole, QStringList({"Tools", "Paint"}));
        Database& db = *Globals::thedatabase;
        QVERIFY(db.checkWholeFile());
        QCOMPARE(db.TableNames(), QStringList({"None", "Tools", "Paint", "categorylist3750"}));
        QCOMPARE(categoryList(db), kEntries);
        QCOMPARE(rowsOf(db, "Paint"), QList<Row>());
        const QList<Row> tools = rowsOf(db, "Tools");
        // One leaf page holds no more than a few hundred of these short rows.
        QVERIFY(tools.size() < before);
        QVERIFY(tools.size() > before - 300);
        QCOMPARE(tools.first(),
                 row("Hammer", "hammer", "AB-1", "Tools", 9.5, -3, kRed, "big::;::5::;::3::;::7"));
        QCOMPARE(tools.last()[0].toString(), QString("Bolt 1999"));
        QString previous;
        for (const Row& kept : tools.mid(4)) {
            QVERIFY(kept[0].toString() > previous);
            QCOMPARE(kept[5].toInt(), kept[0].toString().mid(5).toInt());
            previous = kept[0].toString();
        }
        QCOMPARE(DatabaseRebuild::notReadWholeMessage(notReadWhole),
                 QString("The database was rebuilt from a damaged file. Every row that could be "
                         "read was kept, but these tables could not be read whole: \"Tools\", "
                         "\"Paint\"."));

        QCOMPARE(Backupthread::runOnce(), Backupthread::Outcome::Copied);
    }

    // Entries of a damaged category list that cannot be read are taken from the list the
    // program holds, so their categories' items are kept.
    void aDamagedCategoryListFallsBackOnTheListInMemory() {
        makeShop();
        QVERIFY(Globals::thedatabase->Close());
        damageInside(ItemSchema::livePath(), Damage::TableRoot, "categorylist3750");
        QVERIFY(Globals::thedatabase->Connect(ItemSchema::livePath()));

        QStringList notReadWhole;
        QCOMPARE(DatabaseRebuild::Rebuild(&notReadWhole), Outcome::Rebuilt);

        QCOMPARE(notReadWhole, QStringList({"categorylist3750"}));
        Database& db = *Globals::thedatabase;
        QCOMPARE(categoryList(db), QStringList({"None", "Tools:1.5:0.05"}));
        QCOMPARE(rowsOf(db, "Tools").size(), 4);
        QVERIFY(
            DatabaseRebuild::notReadWholeMessage(notReadWhole).endsWith(": the category list."));
    }

    void leftoverFlattenFileIsReplaced() {
        makeShop();
        writeFile(DatabaseRebuild::flattenPath(), "left over from an earlier attempt");
        writeFile(DatabaseRebuild::flattenPath() + "-journal", "stale journal");

        QCOMPARE(DatabaseRebuild::Rebuild(), Outcome::Rebuilt);
        QVERIFY(!QFileInfo::exists(DatabaseRebuild::flattenPath()));
        QVERIFY(!QFileInfo::exists(DatabaseRebuild::flattenPath() + "-journal"));
        QCOMPARE(rowsOf(*Globals::thedatabase, "Tools").size(), 4);
    }

    // Whatever goes wrong, the open file stays as it was and stays open.
    void failureLeavesTheOldFileInPlace_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("database not connected") << "unconnected" << Outcome::NotConnected;
        QTest::newRow("no database object") << "none" << Outcome::NotConnected;
        QTest::newRow("open file is not the item database") << "elsewhere" << Outcome::NotConnected;
        QTest::newRow("category list cannot be read") << "no list" << Outcome::ReadFailed;
        QTest::newRow("fresh file cannot be made") << "blocked" << Outcome::WriteFailed;
    }
    void failureLeavesTheOldFileInPlace() {
        QFETCH(QString, fault);
        QFETCH(Outcome, outcome);
        makeShop();
        if (fault == "no list") {
            QVERIFY(Globals::thedatabase->SQLExecute("DROP TABLE categorylist3750"));
            QVERIFY(Globals::thedatabase->Commit());
        }
        const QByteArray before = readFile(ItemSchema::livePath());
        const std::shared_ptr<Database> open = Globals::thedatabase;
        if (fault == "unconnected") {
            QVERIFY(open->Close());
            Globals::thedatabase = std::make_shared<Database>();
        } else if (fault == "none") {
            QVERIFY(open->Close());
            Globals::thedatabase.reset();
        } else if (fault == "elsewhere") {
            QVERIFY(open->Close());
            QVERIFY(QFile::copy(ItemSchema::livePath(), folder_->file("Other.rsd")));
            QVERIFY(open->Connect(folder_->file("Other.rsd")));
        } else if (fault == "blocked") {
            // A folder of that name cannot be removed to make room for the fresh file.
            QVERIFY(QDir(folder_->path()).mkpath("FlattenItemsDatabase.rsd/inside"));
        }

        QCOMPARE(DatabaseRebuild::Rebuild(), outcome);

        QCOMPARE(readFile(ItemSchema::livePath()), before);
        QVERIFY(!QFileInfo(DatabaseRebuild::flattenPath()).isFile());
        if (fault == "unconnected" || fault == "none" || fault == "elsewhere") return;
        QCOMPARE(Globals::thedatabase, open);
        QVERIFY(open->isConnected());
        QCOMPARE(rowsOf(*open, "Orphan").size(), 1);
    }
};

QTEST_GUILESS_MAIN(DatabaseRebuildTest)

#include "DatabaseRebuildTest.moc"
