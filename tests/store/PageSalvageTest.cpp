#include <QFile>
#include <QRandomGenerator>
#include <QtTest>
#include <memory>

#include "maintenance/ItemRecord.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "store/CategoryName.h"
#include "store/DatabaseRebuild.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "support/ShopFile.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"

using platform::Database;
using Outcome = DatabaseRebuild::Outcome;

namespace {

// A damaged copy of a fixture: its bytes and what the damage took.
struct Damaged {
    QByteArray bytes;
    QSet<quint32> pages;
    // Whole pages left in the file.
    quint32 pagesLeft = 0;
};

void overwrite(Damaged& file, qint64 offset, qint64 length, QRandomGenerator& noise) {
    for (qint64 i = offset; i < std::min<qint64>(offset + length, file.bytes.size()); ++i)
        file.bytes[i] = char(noise.bounded(256));
}

void overwritePage(Damaged& file, quint32 page, int pageSize, QRandomGenerator& noise) {
    overwrite(file, qint64(page - 1) * pageSize, pageSize, noise);
    file.pages.insert(page);
}

void cut(Damaged& file, qint64 length, int pageSize) {
    file.bytes.truncate(length);
    file.pagesLeft = quint32(length / pageSize);
}

// One row as a rebuilt or salvaged store holds it.
struct KeptRow {
    QString table;
    ItemRecord item;
};

// A repair that gave no store: one row without a name, saying why.
QList<KeptRow> failed(const QString& why) {
    KeptRow row;
    row.table = why;
    return {row};
}

QList<KeptRow> keptRows(Database& db) {
    QList<KeptRow> rows;
    for (const QString& table : db.TableNames()) {
        if (SameCategoryName(table, ItemSchema::kCategoryList)) continue;
        auto set = ItemStore::allItems(db, table);
        if (!set) return failed(table + QStringLiteral(" does not read"));
        for (; !set->eof(); set->moveNext()) rows.append({table, ItemRecord::fromRecordSet(*set)});
    }
    return rows;
}

// Every kept row is a row of the fixture, in its table, with its values (its picture and
// details as they were unless a page of the row was damaged); every row on an intact leaf is
// kept, and so is every row in `readBySql`.
void checkKept(const ShopFile& shop, const QList<KeptRow>& kept, const Damaged& damage,
               const QSet<QString>& readBySql = {}) {
    QSet<QString> names;
    for (const KeptRow& row : kept) {
        const QString& name = row.item.name;
        const int at = shop.rowNamed(name);
        QVERIFY2(at >= 0, qPrintable("not in the fixture: " + row.table + " / " + name));
        QVERIFY2(!names.contains(name), qPrintable("kept twice: " + name));
        names.insert(name);
        const ItemRecord& original = shop.rows[at].item;
        QCOMPARE(row.table, shop.rows[at].table);
        QCOMPARE(row.item.id, original.id);
        QCOMPARE(row.item.category, original.category);
        QCOMPARE(row.item.price, original.price);
        QCOMPARE(row.item.quantity, original.quantity);
        // Bytes of a damaged page can read as a value of the right length (a zeroed last page
        // of a chain reads as its end): no reader can tell, SQLite included.
        if (shop.valuesIntact(at, damage.pages, damage.pagesLeft)) {
            QCOMPARE(row.item.image, original.image);
            QCOMPARE(row.item.description, original.description);
        }
    }
    for (const int at : shop.rowsOnIntactLeaves(damage.pages, damage.pagesLeft))
        QVERIFY2(names.contains(shop.rows[at].item.name),
                 qPrintable("a row on an intact leaf is lost: " + shop.rows[at].item.name));
    for (const QString& name : readBySql)
        QVERIFY2(names.contains(name), qPrintable("a row SQL reads is lost: " + name));
}

// The names of the rows SQL reads from the file at `path`, row by row.
QSet<QString> namesSqlReads(const QString& path, const ShopFile& shop) {
    QSet<QString> names;
    Database db;
    if (!db.Connect(path)) return names;
    for (const ShopRow& row : shop.rows) {
        auto set = db.SQLSelect(
            "SELECT Name FROM " + Database::QuoteIdentifier(row.table) + " WHERE rowid = ?",
            {row.rowid});
        if (set && !set->eof() && set->stringValue("Name") == row.item.name)
            names.insert(row.item.name);
    }
    return names;
}

// Repairs the damaged live file the way the program would: Rebuild Database when it opens,
// else a salvage of its pages into a fresh store. The rows kept, and the report.
QList<KeptRow> repair(const ShopFile& shop, DatabaseRebuild::Report& report) {
    auto live = std::make_shared<Database>();
    if (live->Connect(ItemSchema::livePath())) {
        Globals::thedatabase = live;
        Globals::categories = QStringList{QString()} + shop.entries;
        const Outcome outcome = DatabaseRebuild::Rebuild(&report);
        if (outcome != Outcome::Rebuilt) return failed(QStringLiteral("rebuild failed"));
        return keptRows(*Globals::thedatabase);
    }
    live.reset();
    const QString fresh = platform::AppFolder::filePath(QStringLiteral("Salvaged.rsd"));
    const Outcome outcome = DatabaseRebuild::salvageFile(ItemSchema::livePath(), fresh, &report);
    if (outcome != Outcome::Rebuilt) return failed(QStringLiteral("salvage failed"));
    Database db;
    if (!db.Connect(fresh)) return failed(QStringLiteral("salvaged file does not open"));
    return keptRows(db);
}

enum class Harm { InnerPage, RootPage, SchemaPage, Header, Cut, PageAppended };

}  // namespace

Q_DECLARE_METATYPE(Harm)

class PageSalvageTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempAppFolder> folder_;
    // A shop with one table three levels deep and pictures on overflow pages, made once.
    std::unique_ptr<QTemporaryDir> fixtureDir_;
    QString fixture_;
    ShopFile shop_;

private slots:
    void initTestCase() {
        fixtureDir_ = std::make_unique<QTemporaryDir>();
        fixture_ = fixtureDir_->filePath(QStringLiteral("shop.rsd"));
        shop_ = makeShopFile(fixture_, ShopShape{}, 45);
        QCOMPARE(shop_.levels.value("Hardware"), 3);
        QVERIFY(!shop_.overflow.isEmpty());
    }
    void init() {
        folder_ = std::make_unique<TempAppFolder>();
        Globals::ResetAll();
    }
    void cleanup() {
        Globals::ResetAll();
        folder_.reset();
    }

    // Each damage against the fixture's page map: every row on a leaf the damage left whole
    // comes back, with its values, in its table; no row that was not in the file; the pages
    // that did not read are named.
    void everyRowOnAnIntactLeafComesBack_data() {
        QTest::addColumn<Harm>("harm");
        QTest::addColumn<double>("at");
        QTest::newRow("an inner page of a three-level table") << Harm::InnerPage << 0.0;
        QTest::newRow("the root page of a three-level table") << Harm::RootPage << 0.0;
        QTest::newRow("the schema page") << Harm::SchemaPage << 0.0;
        QTest::newRow("the header's first 100 bytes") << Harm::Header << 0.0;
        QTest::newRow("cut at a third") << Harm::Cut << 0.33;
        QTest::newRow("cut in half, mid-page") << Harm::Cut << 0.5;
        QTest::newRow("cut at nine tenths") << Harm::Cut << 0.9;
        QTest::newRow("a page appended") << Harm::PageAppended << 0.0;
    }
    void everyRowOnAnIntactLeafComesBack() {
        QFETCH(Harm, harm);
        QFETCH(double, at);
        QRandomGenerator noise(100 + int(harm));
        Damaged damage{readFile(fixture_), {}, shop_.pages};
        const int size = shop_.pageSize;
        switch (harm) {
            case Harm::InnerPage:
                overwritePage(damage, shop_.inner.value("Hardware").value(1), size, noise);
                break;
            case Harm::RootPage:
                overwritePage(damage, shop_.roots.value("Hardware"), size, noise);
                break;
            case Harm::SchemaPage:
                overwrite(damage, 100, size - 100, noise);
                damage.pages.insert(1);
                break;
            case Harm::Header:
                overwrite(damage, 0, 100, noise);
                break;
            case Harm::Cut:
                cut(damage, qint64(damage.bytes.size() * at) + (at == 0.5 ? 1234 : 0), size);
                break;
            case Harm::PageAppended:
                damage.bytes.append(QByteArray(size, char(0x5a)));
                break;
        }
        writeFile(ItemSchema::livePath(), damage.bytes);
        const QSet<QString> bySql = namesSqlReads(ItemSchema::livePath(), shop_);

        DatabaseRebuild::Report report;
        const QList<KeptRow> kept = repair(shop_, report);
        checkKept(shop_, kept, damage, bySql);

        const int intact = int(shop_.rowsOnIntactLeaves(damage.pages, damage.pagesLeft).size());
        QVERIFY(kept.size() >= intact);
        if (harm == Harm::InnerPage || harm == Harm::RootPage) {
            QVERIFY(report.unreadablePages.contains(*damage.pages.begin()));
            QCOMPARE(report.fromPages.value(0).first, QString("Hardware"));
            QVERIFY(report.fromPages.value(0).second > 0);
            const QString message = DatabaseRebuild::closingMessage(report);
            QVERIFY2(message.contains(QStringLiteral("These pages of the file could not be read: "
                                                     "%1.")
                                          .arg(*damage.pages.begin())),
                     qPrintable(message));
            QVERIFY(!message.contains("Every row"));
        }
        if (harm == Harm::Cut) QVERIFY(report.unreadablePages.contains(shop_.pages));
        if (harm == Harm::PageAppended || harm == Harm::Header) {
            QCOMPARE(kept.size(), shop_.rows.size());
            QVERIFY(report.unplacedTable.isEmpty());
        }
    }

    // A file whose schema page and category list are lost takes its categories, fee and tax
    // rate included, from the good backup's list, and makes anew only what no list names; every
    // table of the backup's list is a category again, whether any of its rows came back or not.
    void aLostSchemaTakesTheCategoriesFromTheBackup() {
        Damaged damage{readFile(fixture_), {}, shop_.pages};
        QRandomGenerator noise(3);
        overwritePage(damage, 1, shop_.pageSize, noise);
        overwritePage(damage, shop_.listRoot, shop_.pageSize, noise);
        writeFile(ItemSchema::livePath(), damage.bytes);
        Database backup;
        QVERIFY(backup.CreateDatabaseFile(ItemSchema::defaultBackupPath()));
        QVERIFY(ItemStore::createCategoryList(backup));
        const QStringList listed = shop_.entries.mid(0, 5) + QStringList{"Closed:1:0.1"};
        for (const QString& entry : listed) QVERIFY(ItemStore::addCategoryEntry(backup, entry));
        QVERIFY(backup.Close());

        const QString fresh = folder_->file("Salvaged.rsd");
        DatabaseRebuild::Report report;
        QCOMPARE(DatabaseRebuild::salvageFile(ItemSchema::livePath(), fresh, &report),
                 Outcome::Rebuilt);

        Database db;
        QVERIFY(db.Connect(fresh));
        const std::optional<QStringList> entries = ItemStore::categoryEntries(db);
        QVERIFY(entries);
        for (const QString& entry : listed) QVERIFY2(entries->contains(entry), qPrintable(entry));
        QVERIFY(db.TableExists("Closed"));
        QVERIFY(report.fromBackup.contains("Hardware"));
        QVERIFY(report.fromBackup.contains("Closed"));
        QVERIFY(report.madeAnew.contains("Aisle 10"));
        QVERIFY(entries->contains("Aisle 10:0:"));
        QCOMPARE(report.addedToList, QStringList());
        QVERIFY(report.unreadablePages.contains(1));
        checkKept(shop_, keptRows(db), damage);
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(message.contains("were taken from the backup's list: "), qPrintable(message));
        QVERIFY2(message.contains("were made anew, without fee or tax rate: "),
                 qPrintable(message));
    }

    // A file of no pages the format knows salvages nothing and leaves no file behind.
    void aFileWithoutPagesIsNoSalvage() {
        writeFile(ItemSchema::livePath(), QByteArray(300, 'x'));
        const QString fresh = folder_->file("Salvaged.rsd");
        QCOMPARE(DatabaseRebuild::salvageFile(ItemSchema::livePath(), fresh), Outcome::ReadFailed);
        QVERIFY(!QFileInfo::exists(fresh));
    }

    // Hundreds of damaged small shops: pages overwritten or zeroed, bytes of page headers and
    // inner pages flipped, the file cut. The repair never crashes, keeps every row SQL reads and
    // every row on an intact leaf, and never a row that was not in the file.
    void randomDamageNeverLosesOrInventsARow() {
        QTemporaryDir dir;
        const QString small = dir.filePath("small.rsd");
        ShopShape shape;
        shape.tables = 3;
        shape.rowsPerTable = 8;
        shape.bigTableRows = 200;
        shape.pictureEvery = 6;
        shape.descriptionLength = 150;
        shape.pageSize = 512;
        const ShopFile shop = makeShopFile(small, shape, 7);
        QVERIFY(shop.levels.value("Hardware") >= 3);
        const QByteArray original = readFile(small);

        QRandomGenerator random(2026);
        for (int run = 0; run < 200; ++run) {
            Damaged damage{original, {}, shop.pages};
            const int harms = 1 + int(random.bounded(3));
            // A cut comes last, so that every other harm falls inside the file.
            qint64 cutAt = -1;
            for (int h = 0; h < harms; ++h) {
                const quint32 page = 1 + random.bounded(shop.pages);
                const qint64 start = qint64(page - 1) * shape.pageSize;
                switch (random.bounded(5)) {
                    case 0:
                        overwritePage(damage, page, shape.pageSize, random);
                        break;
                    case 1:
                        damage.bytes.replace(start, shape.pageSize,
                                             QByteArray(shape.pageSize, '\0'));
                        damage.pages.insert(page);
                        break;
                    case 2:
                        // A flipped byte of a page's header or its first cell pointers.
                        damage.bytes[start + (page == 1 ? 100 : 0) + random.bounded(16)] ^=
                            char(1 << random.bounded(8));
                        damage.pages.insert(page);
                        break;
                    case 3: {
                        const QList<quint32> inner = shop.inner.value("Hardware");
                        const quint32 target = inner.value(random.bounded(int(inner.size())));
                        const qint64 at = qint64(target - 1) * shape.pageSize;
                        for (int b = 0; b < 4; ++b)
                            damage.bytes[at + random.bounded(shape.pageSize)] ^=
                                char(1 << random.bounded(8));
                        damage.pages.insert(target);
                        break;
                    }
                    default:
                        cutAt = random.bounded(shape.pageSize, int(original.size()));
                        break;
                }
            }
            if (cutAt >= 0) cut(damage, cutAt, shape.pageSize);
            const TempAppFolder folder;
            Globals::ResetAll();
            writeFile(ItemSchema::livePath(), damage.bytes);
            const QSet<QString> bySql = namesSqlReads(ItemSchema::livePath(), shop);
            DatabaseRebuild::Report report;
            const QList<KeptRow> kept = repair(shop, report);
            Globals::ResetAll();
            const QString which = QStringLiteral("run %1").arg(run);
            if (kept.size() == 1 && kept[0].item.name.isEmpty()) {
                // A repair that could not start reads nothing SQL could read either.
                QVERIFY2(bySql.isEmpty(), qPrintable(which + ": " + kept[0].table));
                continue;
            }
            checkKept(shop, kept, damage, bySql);
            if (QTest::currentTestFailed()) QFAIL(qPrintable(which));
        }
    }
};

QTEST_GUILESS_MAIN(PageSalvageTest)
#include "PageSalvageTest.moc"
