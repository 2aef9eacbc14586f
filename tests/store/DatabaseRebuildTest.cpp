#include <sqlite3.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "maintenance/ItemRecord.h"
#include "platform/Alerts.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/SqlValue.h"
#include "store/Backupthread.h"
#include "store/DatabaseRebuild.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "support/AlertRecorder.h"
#include "support/DamagedFile.h"
#include "support/FullDisk.h"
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

// A picture of 20 kB that does not compress, long enough to lie on overflow pages.
QByteArray noisePicture(quint32 seed) {
    QByteArray photo;
    QRandomGenerator bytes(seed);
    for (int i = 0; i < 20000; ++i) photo.append(char(bytes.bounded(256)));
    return photo;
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

QList<qint64> rowidsOf(Database& db, const QString& table) {
    QList<qint64> rowids;
    auto set =
        db.SQLSelect("SELECT rowid FROM " + Database::QuoteIdentifier(table) + " ORDER BY rowid");
    for (; set && !set->eof(); set->moveNext()) rowids << set->int64Value("rowid");
    return rowids;
}

// The names of the rows of `table` in the file at `path` that a select by their rowid reads,
// rowids 1 to `upTo`: what a rebuild of that file must keep.
QStringList namesReadByRowid(const QString& path, const QString& table, qint64 upTo) {
    Database db;
    if (!db.Connect(path)) return {"not a database"};
    QStringList names;
    for (qint64 rowid = 1; rowid <= upTo; ++rowid) {
        auto set = db.SQLSelect(
            "SELECT Name FROM " + Database::QuoteIdentifier(table) + " WHERE rowid = ?", {rowid});
        if (set && !set->eof() && !set->stringValue("Name").isEmpty())
            names << set->stringValue("Name");
    }
    return names;
}

QStringList namesOf(Database& db, const QString& table) {
    QStringList names;
    for (const Row& kept : rowsOf(db, table)) names << kept[0].toString();
    return names;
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

constexpr int kItemsPerHalf = 10;

// Commits items `from` to `to` (not included) named after `who` into "None", one commit each.
bool commitItems(Database& db, const QString& who, int from, int to) {
    for (int n = from; n < to; ++n)
        if (!db.InsertRecord("None", {{"Name", QString("%1 %2").arg(who).arg(n)}}) || !db.Commit())
            return false;
    return true;
}

// The test program run as a second copy of the program on the application folder given: it
// commits half its items, says "half" and waits for a line on its input, then commits the other
// half, saying before each commit that it tries it and after it whether it was saved or refused.
int runAsOtherCopy(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    platform::AppFolder::setPath(QString::fromLocal8Bit(argv[2]));
    Database live;
    if (!live.Connect(ItemSchema::livePath())) return 2;
    if (!commitItems(live, "Other", 0, kItemsPerHalf)) return 3;
    std::puts("half");
    std::fflush(stdout);
    while (std::getchar() != '\n') {
    }
    for (int n = kItemsPerHalf; n < 2 * kItemsPerHalf; ++n) {
        std::printf("trying %d\n", n);
        std::fflush(stdout);
        if (live.InsertRecord("None", {{"Name", QString("Other %1").arg(n)}}) && live.Commit()) {
            std::printf("saved %d\n", n);
        } else {
            std::printf("refused %d: %s\n", n, qPrintable(live.ErrorMessage()));
            live.Rollback();
        }
        std::fflush(stdout);
    }
    return 0;
}

// The test program run as a second copy of the program that holds the write lock of the store
// in the application folder given, with a change it has not committed, until its input ends a
// line or closes.
int holdWriteLockAsOtherCopy(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    platform::AppFolder::setPath(QString::fromLocal8Bit(argv[2]));
    Database live;
    if (!live.Connect(ItemSchema::livePath()) || !live.InsertRecord("None", {{"Name", "Pending"}}))
        return 2;
    std::puts("held");
    std::fflush(stdout);
    for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
    }
    live.Rollback();
    return 0;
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
        DatabaseRebuild::setSwapHookForTesting({});
        Globals::ResetAll();
        folder_.reset();
    }

    void keepsEveryNamedItemWithItsFieldsAndPicture() {
        makeShop();
        const std::shared_ptr<Database> old = Globals::thedatabase;
        // The mark of the last journaled commit, which a journal left by a stopped copy asks for.
        QVERIFY(old->SQLExecute("PRAGMA user_version = 123456789") && old->Commit());

        DatabaseRebuild::Report report;
        QCOMPARE(DatabaseRebuild::Rebuild(&report), Outcome::Rebuilt);

        Database& db = *Globals::thedatabase;
        QVERIFY(Globals::thedatabase != old && db.isConnected());
        QCOMPARE(db.path(), ItemSchema::livePath());
        // Nothing was lost, so nothing is kept aside; the stamp tells other copies to read anew.
        QStringList files = filesIn(folder_->path());
        files.sort();
        QCOMPARE(files, QStringList({"ItemsDatabase.rsd", "dbupdatetime.bin"}));
        // The table that no entry named is carried over and gets an entry of a new category.
        QCOMPARE(db.TableNames(),
                 QStringList({"None", "Tools", "Paint", "Orphan", "categorylist3750"}));
        QCOMPARE(db.ColumnNames("Paint"), kOrderA);
        QCOMPARE(categoryList(db), kEntries + QStringList{"Orphan:0:"});
        QCOMPARE(rowsOf(db, "Orphan"),
                 QList<Row>({row("Lost", "lost", "", "Orphan", 1, 1, {}, "")}));
        QVERIFY(!report.fromDamagedFile());
        QCOMPARE(report.addedToList, QStringList({"Orphan"}));
        QCOMPARE(DatabaseRebuild::closingMessage(report),
                 QString("These tables were not in the category list and are now categories of "
                         "their own: \"Orphan\"."));
        // Each row keeps its rowid, which another running copy may hold.
        QCOMPARE(rowidsOf(db, "Tools"), QList<qint64>({1, 3, 4, 5}));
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

    // Values stored in a form the program does not write (by another tool, or an older
    // program) come back in a sound file's rebuild as the program reads them from a record set
    // and writes them back (ItemRecord::copyFields), storage class included; rows without a
    // name stay dropped.
    void keepsForeignValuesAsTheProgramReadsThem_data() {
        QTest::addColumn<QString>("values");
        QTest::newRow("number as name, real as stock")
            << "42, 'x', 'ab', 'Tools', '12.5abc', 2.7, 'not a picture', NULL";
        QTest::newRow("real as name, out of range stock")
            << "1.5, 'x', 3, 'Tools', 3, 99999999999, "
               "x'', 'd'";
        QTest::newRow("text as a blob, stock as text")
            << "x'41c3a9', NULL, NULL, 7, NULL, '7 units', x'00ff', x'c3a9'";
        QTest::newRow("invalid UTF-8 and NUL in texts")
            << "CAST(x'41ff' AS TEXT), '', CAST(x'6100ff' AS TEXT), 'Tools', -0.0, -2147483649, "
               "NULL, CAST(x'0a09' AS TEXT)";
        QTest::newRow("case beyond ASCII")
            << "'\u00c4PFEL Stra\u00dfe', '', 'stra\u00dfe-\u00e4', 'Tools', 1e300, '', NULL, "
               "'line\nline'";
        QTest::newRow("no name") << "'', 'x', 'A', 'Tools', 1, 1, NULL, ''";
        QTest::newRow("null name") << "NULL, 'x', 'A', 'Tools', 1, 1, x'01', ''";
        QTest::newRow("empty blob as name") << "x'', 'x', 'A', 'Tools', 1, 1, NULL, ''";
    }
    void keepsForeignValuesAsTheProgramReadsThem() {
        QFETCH(QString, values);
        makeShop();
        Database& old = *Globals::thedatabase;
        QVERIFY2(old.SQLExecute("INSERT INTO \"Tools\" (Name, Searchterms, ID, Category, Price, "
                                "Quantity, Image, Description) VALUES (" +
                                values + ")"),
                 qPrintable(old.ErrorMessage()));
        const qint64 rowid = old.lastInsertRowid();
        QVERIFY(old.Commit());
        auto source = old.SelectRows("Tools", "rowid = ?", {rowid});
        QVERIFY(source && !source->eof());
        const ItemRecord::Fields expected = source->stringValue("Name").isEmpty()
                                                ? ItemRecord::Fields{}
                                                : ItemRecord::copyFields(*source);

        QCOMPARE(DatabaseRebuild::Rebuild(), Outcome::Rebuilt);

        Database& db = *Globals::thedatabase;
        QCOMPARE(rowidsOf(db, "Tools").contains(rowid), !expected.isEmpty());
        if (expected.isEmpty()) return;
        for (const QString& column : kOrderA) {
            const auto stored = db.SQLSelect("SELECT typeof(" + column + ") AS kind, " + column +
                                                 " AS value FROM \"Tools\" WHERE rowid = ?",
                                             {rowid});
            QVERIFY(stored && !stored->eof());
            const auto field = std::find_if(expected.begin(), expected.end(),
                                            [&](const auto& f) { return f.first == column; });
            const QVariant want = field == expected.end() ? QVariant() : field->second;
            const QString kind = stored->stringValue("kind");
            const QVariant got = stored->field("value");
            switch (platform::SqlValue::kindOf(want)) {
                case platform::SqlValue::Kind::Null:
                    QCOMPARE(kind, QString("null"));
                    break;
                case platform::SqlValue::Kind::Integer:
                    QCOMPARE(kind, QString("integer"));
                    QCOMPARE(got.toLongLong(), want.toLongLong());
                    break;
                case platform::SqlValue::Kind::Real:
                    QCOMPARE(kind, QString("real"));
                    QCOMPARE(got.toDouble(), want.toDouble());
                    break;
                case platform::SqlValue::Kind::Text:
                    QCOMPARE(kind, QString("text"));
                    QCOMPARE(got.toString(), want.toString());
                    break;
                default:
                    QCOMPARE(kind, QString("blob"));
                    QCOMPARE(got.toByteArray(), want.toByteArray());
            }
        }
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

    // A file damaged inside is the rebuild's to repair: every row of the damaged table that a
    // select by its rowid reads is kept, whether the damaged page no longer reads at all or hands
    // back keys that are not the table's; a table whose root page is damaged is named and keeps
    // its entry; the damaged original is kept beside the store as it was; the fresh file reads
    // back sound, so the backup takes it again.
    void keepsEveryRowThatReadsByItsRowid_data() {
        QTest::addColumn<Damage>("damage");
        QTest::newRow("a leaf overwritten") << Damage::TableLeaf;
        QTest::newRow("a leaf's cells overwritten") << Damage::LeafCells;
    }
    void keepsEveryRowThatReadsByItsRowid() {
        QFETCH(Damage, damage);
        makeShop();
        Database& old = *Globals::thedatabase;
        constexpr int kBolts = 3000;
        for (int i = 0; i < kBolts; ++i)
            insert(
                old, "Tools",
                row(QString("Bolt %1").arg(i, 4, 10, QChar('0')), "", "", "Tools", 1, i, {}, ""));
        QVERIFY(old.Commit());
        const qint64 lastRowid = rowidsOf(old, "Tools").last();
        QVERIFY(old.Close());
        damageInside(ItemSchema::livePath(), damage, "Tools");
        damageInside(ItemSchema::livePath(), Damage::TableRoot, "Paint");
        const QByteArray damaged = readFile(ItemSchema::livePath());
        const QStringList readable = namesReadByRowid(ItemSchema::livePath(), "Tools", lastRowid);
        QVERIFY(readable.size() < kBolts);
        QVERIFY(readable.size() > kBolts - 300);
        QVERIFY(old.Connect(ItemSchema::livePath()));
        QVERIFY(!old.checkWholeFile());

        DatabaseRebuild::Report report;
        QCOMPARE(DatabaseRebuild::Rebuild(&report), Outcome::Rebuilt);

        QCOMPARE(report.notReadWhole, QStringList({"Tools"}));
        QCOMPARE(report.notReached, QStringList({"Paint"}));
        Database& db = *Globals::thedatabase;
        QVERIFY(db.checkWholeFile());
        // Over a damaged file, the row of Tools that names another category is kept apart.
        QCOMPARE(db.TableNames(), QStringList({"None", "Tools", "Paint", "Orphan", "Recovered",
                                               "categorylist3750"}));
        QCOMPARE(categoryList(db), kEntries + QStringList({"Orphan:0:", "Recovered:0:"}));
        QCOMPARE(namesOf(db, "Recovered"), QStringList({"Say \"hi\""}));
        QCOMPARE(rowsOf(db, "Paint"), QList<Row>());
        const QStringList kept = namesOf(db, "Tools");
        for (const QString& name : readable)
            QVERIFY2(kept.contains(name) || name == "Say \"hi\"",
                     qPrintable(name + " was not kept"));
        QVERIFY(kept.size() <= kBolts + 3);
        const QList<Row> tools = rowsOf(db, "Tools");
        QCOMPARE(tools.first(),
                 row("Hammer", "hammer", "AB-1", "Tools", 9.5, -3, kRed, "big::;::5::;::3::;::7"));
        QCOMPARE(tools.last()[0].toString(), QString("Bolt 2999"));

        const QString original = folder_->file("ItemsDatabase(Damaged).rsd");
        QCOMPARE(report.keptOriginal, original);
        QCOMPARE(readFile(original), damaged);
        QCOMPARE(report.keptBackup, QString());
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(!message.contains("Every row"), qPrintable(message));
        QVERIFY2(message.contains("These tables could not be read whole, so rows of them may be "
                                  "lost: \"Tools\". No row of these tables could be read, so "
                                  "their categories are empty: \"Paint\". "),
                 qPrintable(message));
        QVERIFY2(message.endsWith("These tables were not in the category list and are now "
                                  "categories of their own: \"Orphan\". The damaged file is kept "
                                  "as \"" +
                                  QDir::toNativeSeparators(original) + "\"."),
                 qPrintable(message));

        QCOMPARE(Backupthread::runOnce(), Backupthread::Outcome::Copied);
    }

    // A damaged category list loses no table: every table with the item columns is carried
    // with all its items, and the list is made again from the entries the program holds, then
    // the good backup's list (fee and tax rate included), then a new category's entry for each
    // table that none names; the message tells which came from where.
    void aDamagedCategoryListLosesNoTable_data() {
        QTest::addColumn<QStringList>("inMemory");
        QTest::addColumn<QStringList>("backup");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("fromBackup");
        QTest::addColumn<QStringList>("madeAnew");
        QTest::newRow("no list in memory, no backup")
            << QStringList{""} << QStringList{}
            << QStringList{"None:0:", "Tools:0:", "Paint:0:", "Orphan:0:"} << QStringList{}
            << QStringList{"None", "Tools", "Paint", "Orphan"};
        QTest::newRow("the list in memory")
            << QStringList{"", "None", "Tools:1.5:0.05"} << QStringList{}
            << QStringList{"None", "Tools:1.5:0.05", "Paint:0:", "Orphan:0:"} << QStringList{}
            << QStringList{"Paint", "Orphan"};
        QTest::newRow("the backup's list")
            << QStringList{""} << QStringList{"None", "Tools:1.5:0.05", "Paint:2:0.1", "Gone"}
            << QStringList{"None", "Tools:1.5:0.05", "Paint:2:0.1", "Orphan:0:"}
            << QStringList{"None", "Tools", "Paint"} << QStringList{"Orphan"};
        QTest::newRow("the list in memory before the backup's")
            << QStringList{"", "Tools:3:0.2"} << QStringList{"None", "Tools:1.5:0.05"}
            << QStringList{"Tools:3:0.2", "None", "Paint:0:", "Orphan:0:"} << QStringList{"None"}
            << QStringList{"Paint", "Orphan"};
    }
    void aDamagedCategoryListLosesNoTable() {
        QFETCH(QStringList, inMemory);
        QFETCH(QStringList, backup);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, fromBackup);
        QFETCH(QStringList, madeAnew);
        makeShop();
        if (!backup.isEmpty()) {
            Database kept;
            QVERIFY(kept.CreateDatabaseFile(ItemSchema::defaultBackupPath()));
            QVERIFY(kept.SQLExecute(ItemSchema::createCategoryList()));
            for (const QString& entry : backup)
                QVERIFY(kept.InsertRecord(ItemSchema::kCategoryList, {{"Name", entry}}));
            QVERIFY(kept.Close());
        }
        QVERIFY(Globals::thedatabase->Close());
        damageInside(ItemSchema::livePath(), Damage::TableRoot, "categorylist3750");
        const QByteArray damaged = readFile(ItemSchema::livePath());
        QVERIFY(Globals::thedatabase->Connect(ItemSchema::livePath()));
        Globals::categories = inMemory;

        DatabaseRebuild::Report report;
        QCOMPARE(DatabaseRebuild::Rebuild(&report), Outcome::Rebuilt);

        QCOMPARE(report.notReadWhole, QStringList({"categorylist3750"}));
        QCOMPARE(report.fromBackup, fromBackup);
        QCOMPARE(report.madeAnew, madeAnew);
        QCOMPARE(report.addedToList, QStringList());
        const QString message = DatabaseRebuild::closingMessage(report);
        QCOMPARE(message.contains("were taken from the backup's list"), !fromBackup.isEmpty());
        QVERIFY2(message.contains("and were made anew, without fee or tax rate: \"" +
                                  madeAnew.join("\", \"") + "\"."),
                 qPrintable(message));
        QVERIFY(!message.contains("not in the category list"));
        Database& db = *Globals::thedatabase;
        // The row of Tools that names another category is kept apart, in a category of its own.
        QCOMPARE(categoryList(db), entries + QStringList{"Recovered:0:"});
        QCOMPARE(rowsOf(db, "None").size(), 0);
        QCOMPARE(rowsOf(db, "Tools").size(), 3);
        QCOMPARE(rowsOf(db, "Paint"),
                 QList<Row>({row("Blue", "blue", "BL", "Paint", 4, 1, kBlue, "")}));
        QCOMPARE(rowsOf(db, "Orphan").size(), 1);
        QCOMPARE(readFile(report.keptOriginal), damaged);
        QVERIFY(DatabaseRebuild::closingMessage(report).contains(
            "These tables could not be read whole, so rows of them may be lost: the category "
            "list."));
    }

    // Rows under a damaged root page come back from the pages by the category each names: the
    // shop's "Tools" (under its own rowid, or a new one where Tools holds another item there),
    // "Gone", which the list names but the file has no table of, and, for rows that name none,
    // one new category that the message names.
    void rowsNoTreeReachesGoToTheCategoryTheyName() {
        makeShop();
        Database& old = *Globals::thedatabase;
        const QStringList categories = {"", "Tools", "Gone"};
        const QStringList ids = {"", "T1", "T2"};
        for (int i = 0; i < 300; ++i)
            insert(old, "Paint",
                   row(QString("Tin %1").arg(i), "", ids[i % 3], categories[i % 3], 1, i, {},
                       QString(200, 'x')));
        QVERIFY(old.Commit());
        QVERIFY(old.Close());
        damageInside(ItemSchema::livePath(), Damage::TableRoot, "Paint");
        QVERIFY(old.Connect(ItemSchema::livePath()));

        DatabaseRebuild::Report report;
        QCOMPARE(DatabaseRebuild::Rebuild(&report), Outcome::Rebuilt);

        Database& db = *Globals::thedatabase;
        QCOMPARE(report.unplacedTable, QString("Recovered"));
        QCOMPARE(report.addedToList, QStringList({"Orphan"}));
        QCOMPARE(report.madeAnew, QStringList());
        QCOMPARE(categoryList(db), kEntries + QStringList({"Orphan:0:", "Recovered:0:"}));
        QCOMPARE(namesOf(db, "Paint"), QStringList({"Blue"}));
        // Beside them, the row of Tools that names another category.
        const QStringList recovered = namesOf(db, "Recovered");
        QCOMPARE(recovered.size(), 100 + 1);
        QVERIFY(recovered.contains("Say \"hi\""));
        QCOMPARE(namesOf(db, "Gone").size(), 100);
        const QStringList tools = namesOf(db, "Tools");
        QCOMPARE(tools.size(), 3 + 100);
        QVERIFY(tools.contains("Tin 1"));
        for (const QString& name : recovered)
            if (name.startsWith("Tin")) QCOMPARE(name.mid(4).toInt() % 3, 0);
        const QList<QPair<QString, qint64>> fromPages = {
            {"Paint", 1}, {"Recovered", 100}, {"Tools", 100}, {"Gone", 100}};
        QCOMPARE(report.fromPages, fromPages);
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(message.contains("Rows the tables could not reach were read from the file's "
                                  "pages: 1 in \"Paint\", 100 in \"Recovered\", 100 in "
                                  "\"Tools\", 100 in \"Gone\". Rows whose table could not be "
                                  "told are in the new category \"Recovered\"."),
                 qPrintable(message));
        QVERIFY2(message.contains("Rows found under a table they say they do not belong to are "
                                  "in the new category \"Recovered\": 1 from \"Tools\"."),
                 qPrintable(message));
    }

    // A picture whose page is damaged costs the item its picture (and the details stored after
    // it), not its name, code, price or stock; the closing message names what it lost.
    void anItemKeepsWhatReadsOfItsRow() {
        makeShop();
        Database& old = *Globals::thedatabase;
        const QByteArray photo = noisePicture(7);
        insert(old, "Tools", row("Anvil", "", "an-1", "Tools", 120, 3, photo, "heavy"));
        insert(old, "Tools", row("Vice", "", "v-1", "Tools", 30, 5, {}, "small"));
        QVERIFY(old.Commit());
        QVERIFY(old.Close());
        damageInside(ItemSchema::livePath(), Damage::Overflow, "Tools");
        QVERIFY(old.Connect(ItemSchema::livePath()));

        DatabaseRebuild::Report report;
        QCOMPARE(DatabaseRebuild::Rebuild(&report), Outcome::Rebuilt);

        Database& db = *Globals::thedatabase;
        const QList<Row> tools = rowsOf(db, "Tools");
        // The row that names another category is kept apart.
        QCOMPARE(tools.size(), 5);
        QCOMPARE(tools[3], row("Anvil", "anvil", "AN-1", "Tools", 120, 3, {}, ""));
        QCOMPARE(tools[4], row("Vice", "vice", "V-1", "Tools", 30, 5, {}, "small"));
        QCOMPARE(report.notReadWhole, QStringList());
        QCOMPARE(report.lostFields.size(), 1);
        QCOMPARE(report.lostFields[0].table, QString("Tools"));
        QCOMPARE(report.lostFields[0].item, QString("Anvil"));
        QCOMPARE(report.lostFields[0].columns, QStringList({"Image", "Description"}));
        QVERIFY(QFileInfo::exists(report.keptOriginal));
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(message.startsWith("The database was rebuilt from a damaged file. These pages of "
                                    "the file could not be read: "),
                 qPrintable(message));
        QVERIFY2(message.contains("These items were kept without what could not be read: "
                                  "\"Anvil\" in \"Tools\" (picture, details). "),
                 qPrintable(message));
    }

    // The picture of a nameless row with its overflow chain damaged: the statement that copies
    // a table's named rows never reads it, so every table copies whole, yet the file is damaged
    // and told so. Every named row is kept, whole.
    void damageOnlyTheWholeFileCheckFindsIsTold() {
        makeShop();
        Database& old = *Globals::thedatabase;
        const QByteArray photo = noisePicture(11);
        insert(old, "Paint", row("", "", "n-1", "Paint", 2, 2, photo, "nameless"));
        insert(old, "Paint", row("Green", "", "gr", "Paint", 5, 6, {}, "after"));
        QVERIFY(old.Commit());
        const QList<Row> tools = rowsOf(old, "Tools");
        QVERIFY(old.Close());
        damageInside(ItemSchema::livePath(), Damage::Overflow, "Paint");
        QVERIFY(old.Connect(ItemSchema::livePath()));

        DatabaseRebuild::Report report;
        QCOMPARE(DatabaseRebuild::Rebuild(&report), Outcome::Rebuilt);

        Database& db = *Globals::thedatabase;
        QVERIFY(report.damaged);
        QCOMPARE(rowsOf(db, "Paint"),
                 QList<Row>({row("Blue", "blue", "BL", "Paint", 4, 1, kBlue, ""),
                             row("Green", "green", "GR", "Paint", 5, 6, {}, "after")}));
        // All but the row that names another category, which is kept apart.
        QCOMPARE(rowsOf(db, "Tools").size(), 3);
        QCOMPARE(rowsOf(db, "Tools")[0][0], tools[0][0]);
        QCOMPARE(report.lostFields.size(), 0);
        QVERIFY(QFileInfo::exists(report.keptOriginal));
        QVERIFY(DatabaseRebuild::closingMessage(report).startsWith(
            "The database was rebuilt from a damaged file."));
    }

    // The backup made before a rebuild that lost rows is kept under its own name, so the backup
    // that follows the rebuild cannot take the last good copy away; a second one is numbered.
    void aRebuildThatLostRowsKeepsTheBackupBeforeIt() {
        makeShop();
        Database& old = *Globals::thedatabase;
        for (int i = 0; i < 2000; ++i)
            insert(old, "Tools", row(QString("Bolt %1").arg(i), "", "", "Tools", 1, i, {}, ""));
        QVERIFY(old.Commit());
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Backupthread::Outcome::Copied);
        const QByteArray goodBackup = readFile(ItemSchema::defaultBackupPath());
        QVERIFY(old.Close());
        damageInside(ItemSchema::livePath(), Damage::TableLeaf, "Tools");
        QVERIFY(old.Connect(ItemSchema::livePath()));

        DatabaseRebuild::Report report;
        QCOMPARE(DatabaseRebuild::Rebuild(&report), Outcome::Rebuilt);
        QCOMPARE(Backupthread::runOnce(), Backupthread::Outcome::Copied);

        const QString kept = folder_->file("ItemsDatabase_bak(Before Rebuild).rsd");
        QCOMPARE(report.keptBackup, kept);
        QCOMPARE(readFile(kept), goodBackup);
        QVERIFY(readFile(ItemSchema::defaultBackupPath()) != goodBackup);
        QVERIFY(DatabaseRebuild::closingMessage(report).endsWith(
            "The backup made before the rebuild is kept as \"" + QDir::toNativeSeparators(kept) +
            "\"."));

        // The rebuilt file is sound: rebuilding it again loses nothing and keeps nothing aside.
        QCOMPARE(DatabaseRebuild::Rebuild(&report), Outcome::Rebuilt);
        QVERIFY(!report.fromDamagedFile());
        QCOMPARE(report.keptBackup, QString());
        QVERIFY(!QFileInfo::exists(folder_->file("ItemsDatabase_bak(Before Rebuild 2).rsd")));
        QVERIFY(!QFileInfo::exists(folder_->file("ItemsDatabase(Damaged 2).rsd")));

        // Damaged again, the next rebuild keeps its files under numbered names.
        QVERIFY(Globals::thedatabase->Close());
        damageInside(ItemSchema::livePath(), Damage::TableLeaf, "Tools");
        QVERIFY(Globals::thedatabase->Connect(ItemSchema::livePath()));
        QCOMPARE(DatabaseRebuild::Rebuild(&report), Outcome::Rebuilt);
        QCOMPARE(report.keptBackup, folder_->file("ItemsDatabase_bak(Before Rebuild 2).rsd"));
        QCOMPARE(report.keptOriginal, folder_->file("ItemsDatabase(Damaged 2).rsd"));
    }

    // While this copy rebuilds, another running copy commits: its commit waits for the rebuild
    // and lands in the new file, as does every commit of both before and after.
    void aCommitOfAnotherCopyDuringARebuildLandsInTheNewFile() {
        makeShop();
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {"--other-copy", folder_->path()});
        QVERIFY(other.waitForStarted());
        QStringList said;
        const auto waitFor = [&](const QString& line) {
            while (!said.contains(line)) {
                if (!other.canReadLine() && !other.waitForReadyRead(60000)) return false;
                while (other.canReadLine()) said << QString::fromUtf8(other.readLine()).trimmed();
            }
            return true;
        };
        QVERIFY(waitFor("half"));
        QVERIFY(commitItems(*Globals::thedatabase, "This", 0, kItemsPerHalf));
        // With the fresh file written and the lock held, the other copy starts its next commit.
        DatabaseRebuild::setSwapHookForTesting([&] {
            other.write("go\n");
            QVERIFY(waitFor(QString("trying %1").arg(kItemsPerHalf)));
        });
        const Outcome outcome = DatabaseRebuild::Rebuild();
        DatabaseRebuild::setSwapHookForTesting({});
        QCOMPARE(outcome, Outcome::Rebuilt);
        QVERIFY2(commitItems(*Globals::thedatabase, "This", kItemsPerHalf, 2 * kItemsPerHalf),
                 qPrintable(Globals::thedatabase->ErrorMessage()));
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitCode(), 0);
        said << QString::fromUtf8(other.readAll()).split('\n', Qt::SkipEmptyParts);

        Database final;
        QVERIFY(final.Connect(ItemSchema::livePath()));
        const QStringList names = namesOf(final, "None");
        for (int n = 0; n < 2 * kItemsPerHalf; ++n) {
            QVERIFY(names.contains(QString("This %1").arg(n)));
            // Every commit of the other copy is in the file, or was refused and told.
            const bool saved = n < kItemsPerHalf || said.contains(QString("saved %1").arg(n));
            QCOMPARE(names.contains(QString("Other %1").arg(n)), saved);
            if (!saved)
                QVERIFY(std::any_of(said.begin(), said.end(), [&](const QString& line) {
                    const QString refused = QString("refused %1: ").arg(n);
                    return line.startsWith(refused) && line.size() > refused.size();
                }));
        }
    }

    // A write lock held past the busy timeout refuses the rebuild. The message says a copy of
    // the program holds it only when the system shows the holder runs this program; a plain
    // connection of another program (here one in the test's own process, which is none of
    // the program's) is named as another program.
    void aHeldWriteLockIsToldByWhoHoldsIt_data() {
        QTest::addColumn<bool>("byCopy");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("message");
        QTest::newRow("another program")
            << false << Outcome::Busy
            << QString(
                   "Another program is holding the database file, so it could not be "
                   "rebuilt. Please close that program and try again.");
        QTest::newRow("another running copy")
            << true << Outcome::HeldByCopy
            << QString(
                   "Another running copy of the program is saving to the database. Please "
                   "try again.");
    }
    void aHeldWriteLockIsToldByWhoHoldsIt() {
        QFETCH(bool, byCopy);
        QFETCH(Outcome, outcome);
        QFETCH(QString, message);
        makeShop();
        const QByteArray before = readFile(ItemSchema::livePath());
        QProcess copy;
        sqlite3* plain = nullptr;
        if (byCopy) {
            copy.start(QCoreApplication::applicationFilePath(),
                       {"--hold-write-lock", folder_->path()});
            QVERIFY(copy.waitForStarted());
            while (!copy.canReadLine()) QVERIFY(copy.waitForReadyRead(60000));
            QCOMPARE(copy.readLine().trimmed(), QByteArray("held"));
        } else {
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(ItemSchema::livePath()).constData(), &plain,
                                     SQLITE_OPEN_READWRITE, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_exec(plain,
                                  "BEGIN IMMEDIATE; INSERT INTO \"None\" (Name) VALUES ('Pending')",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
        }

        const Outcome got = DatabaseRebuild::Rebuild();

        if (byCopy) {
            copy.write("\n");
            QVERIFY(copy.waitForFinished(60000));
            QCOMPARE(copy.exitCode(), 0);
        } else {
            sqlite3_close_v2(plain);
        }
        QCOMPARE(got, outcome);
        QCOMPARE(DatabaseRebuild::failureMessage(got), message);
        QCOMPARE(readFile(ItemSchema::livePath()), before);
        QVERIFY(Globals::thedatabase->isConnected());
        QCOMPARE(rowsOf(*Globals::thedatabase, "Tools").size(), 6);
    }

    // A disk without room for the fresh copy refuses the rebuild: the message says so and how
    // much room the copy needs, about the size of the open file, which stays as it was.
    void aRebuildWithoutRoomOnTheDiskSaysHowMuchItNeeds() {
        makeShop();
        const QByteArray before = readFile(ItemSchema::livePath());
        Outcome outcome = Outcome::Rebuilt;
        {
            const FullDisk full("FlattenItemsDatabase.rsd", 4096);
            outcome = DatabaseRebuild::Rebuild();
        }
        QCOMPARE(outcome, Outcome::DiskFull);
        const QString room =
            QLocale::c().formattedDataSize(before.size(), 1, QLocale::DataSizeTraditionalFormat);
        QCOMPARE(DatabaseRebuild::failureMessage(outcome),
                 QString("There is not enough room on the disk to rebuild the database. The "
                         "rebuild writes a fresh copy beside it and needs about %1 free there. "
                         "Please make room on the disk and try again.")
                     .arg(room));
        QCOMPARE(readFile(ItemSchema::livePath()), before);
        QVERIFY(!QFileInfo::exists(DatabaseRebuild::flattenPath()));
        QVERIFY(Globals::thedatabase->isConnected());
        QCOMPARE(rowsOf(*Globals::thedatabase, "Tools").size(), 6);
    }

    // Another program cuts or extends the file while the rebuild reads it, past its lock: the
    // rebuild tells so and leaves the file as that program left it, replaces nothing and keeps
    // no copy aside, whether the file was sound or read from its pages.
    void aFileChangedDuringTheRebuildIsLeftAsItIs_data() {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<qint64>("size");
        QTest::newRow("sound, cut") << false << qint64(4096);
        QTest::newRow("sound, cut to nothing") << false << qint64(0);
        QTest::newRow("sound, extended") << false << qint64(-1);
        QTest::newRow("read from its pages, cut") << true << qint64(4096);
    }
    void aFileChangedDuringTheRebuildIsLeftAsItIs() {
        QFETCH(bool, damaged);
        QFETCH(qint64, size);
        makeShop();
        if (damaged) {
            QVERIFY(Globals::thedatabase->Close());
            damageInside(ItemSchema::livePath(), Damage::TableRoot, "Tools");
            QVERIFY(Globals::thedatabase->Connect(ItemSchema::livePath()));
        }
        const std::shared_ptr<Database> open = Globals::thedatabase;
        QByteArray left;
        DatabaseRebuild::setSwapHookForTesting([&] {
            const QString live = ItemSchema::livePath();
            QVERIFY(QFile::resize(live, size >= 0 ? size : QFileInfo(live).size() + 8192));
            left = readFile(live);
        });
        DatabaseRebuild::Report report;
        const Outcome outcome = DatabaseRebuild::Rebuild(&report);

        QCOMPARE(outcome, Outcome::FileChanged);
        QCOMPARE(DatabaseRebuild::failureMessage(outcome),
                 QString("The database file was changed by another program while it was being "
                         "rebuilt, so it was left as it is. Please try again."));
        QCOMPARE(readFile(ItemSchema::livePath()), left);
        QStringList files = filesIn(folder_->path());
        files.sort();
        QCOMPARE(files, QStringList({"ItemsDatabase.rsd"}));
        QCOMPARE(Globals::thedatabase, open);
        QVERIFY(!Globals::copying);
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

// The test program doubles as the other running copy of the test above.
int main(int argc, char* argv[]) {
    if (argc >= 3 && qstrcmp(argv[1], "--other-copy") == 0) return runAsOtherCopy(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--hold-write-lock") == 0)
        return holdWriteLockAsOtherCopy(argc, argv);
    QCoreApplication app(argc, argv);
    DatabaseRebuildTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "DatabaseRebuildTest.moc"
