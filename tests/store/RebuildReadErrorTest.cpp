#include <QFile>
#include <QtTest>
#include <memory>

#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "store/DatabaseRebuild.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "support/DamagedFile.h"
#include "support/FailingReads.h"
#include "support/FolderHash.h"
#include "support/PageReadFault.h"
#include "support/RebuildReadFault.h"
#include "support/TempAppFolder.h"
#include "support/TestPictures.h"

using platform::Database;
using Outcome = DatabaseRebuild::Outcome;

namespace {

constexpr int kItems = 40;

const QStringList kTables = {"None", "Tools", "Food"};

// A sound shop of three categories, items with pictures over several pages, with its backup
// beside it, open as the program holds it; opened while `fault` is in place, so that its reads
// go through it.
std::shared_ptr<Database> openShop() {
    {
        Database db;
        if (!db.CreateDatabaseFile(ItemSchema::livePath()) ||
            !db.SQLExecute(ItemSchema::createCategoryList()))
            return nullptr;
        for (const QString& table : kTables)
            if (!db.SQLExecute(ItemSchema::createTableOrderA(table))) return nullptr;
        for (const QString entry : {"None", "Tools:1.5:0.05", "Food:0:0.02"})
            if (!db.InsertRecord(ItemSchema::kCategoryList, {{"Name", entry}})) return nullptr;
        const QByteArray picture = pictureBytes(Qt::red, "JPEG", 60, 40);
        for (int n = 0; n < kItems; ++n)
            if (!db.InsertRecord(kTables.at(n % 3),
                                 {{"Name", QString("Item %1").arg(n)},
                                  {"Searchterms", QString("item %1").arg(n)},
                                  {"ID", QString("ID-%1").arg(n)},
                                  {"Price", n * 1.25},
                                  {"Quantity", n},
                                  {"Image", n % 2 ? QVariant() : QVariant(picture)}}))
                return nullptr;
        if (!db.Close() || !QFile::copy(ItemSchema::livePath(), ItemSchema::backupPath()))
            return nullptr;
    }
    auto db = std::make_shared<Database>();
    if (!db->Connect(ItemSchema::livePath())) return nullptr;
    Globals::thedatabase = db;
    Globals::categories = {"", "None", "Tools:1.5:0.05", "Food:0:0.02"};
    return db;
}

// The items of every table of the open store.
int itemsInStore() {
    int items = 0;
    for (const QString& table : kTables)
        items += Globals::thedatabase->SQLSelect("SELECT COUNT(*) FROM " + table)->field(0).toInt();
    return items;
}

// The shop with the root page of "Tools" overwritten, so that a rebuild reads its rows from the
// file's pages.
std::shared_ptr<Database> openDamagedShop() {
    const std::shared_ptr<Database> db = openShop();
    if (!db || !db->Close()) return nullptr;
    damageInside(ItemSchema::livePath(), Damage::TableRoot, "Tools");
    return db->Connect(ItemSchema::livePath()) ? db : nullptr;
}

// A rebuild of the shop `open` opens, without a fault: how many reads of the live file it
// makes, from its lock to the opening of the rebuilt file, and how many items it keeps.
struct SoundRun {
    long reads = -1;
    int items = -1;
};
SoundRun rebuildWithoutFault(std::shared_ptr<Database> (*open)() = openShop) {
    const TempAppFolder folder;
    RebuildReadFault fault(ItemSchema::livePath());
    SoundRun run;
    if (!fault.installed() || !open()) return run;
    fault.failRead(0);
    if (DatabaseRebuild::Rebuild() == Outcome::Rebuilt) run = {fault.reads(), itemsInStore()};
    Globals::ResetAll();
    return run;
}

// One row per read of `run`, a rebuild of the shop `damaged` says, failed either way, with the
// items `run` kept.
void everyReadFailed(const SoundRun& run, bool damaged) {
    const char* shop = damaged ? "damaged shop" : "sound shop";
    if (run.reads <= 20 || run.items <= 0)
        QTest::addRow("%s: counting the reads", shop)
            << -1L << FailingReads::As::ReadError << 0 << damaged;
    for (long n = 1; n <= run.reads; ++n) {
        QTest::addRow("%s: read %ld, a read error", shop, n)
            << n << FailingReads::As::ReadError << run.items << damaged;
        QTest::addRow("%s: read %ld, told as a malformed file", shop, n)
            << n << FailingReads::As::CorruptFileSystem << run.items << damaged;
        QTest::addRow("%s: read %ld, told as a malformed file after an older error", shop, n)
            << n << FailingReads::As::CorruptFileSystemOlderError << run.items << damaged;
    }
}

// A rebuild stopped by a read error tells the system's reason (EIO), leaves the folder as it was
// and the file open; once the disk reads, the rebuild goes through.
void checkStoppedByTheReadError(Outcome outcome, const DatabaseRebuild::Report& report,
                                const QStringList& before, const std::shared_ptr<Database>& open) {
    QCOMPARE(outcome, Outcome::ReadError);
    QCOMPARE(DatabaseRebuild::failureMessage(outcome, report),
             QString("The database could not be rebuilt, because the system failed to "
                     "read or write its file. The database was left as it is. The system "
                     "said: %1. Please try again.")
                 .arg(QString::fromLocal8Bit(strerror(EIO))));
    QCOMPARE(folderHash(platform::AppFolder::path()), before);
    QCOMPARE(Globals::thedatabase, open);
    QVERIFY(open->isConnected());
    QVERIFY(!Globals::copying);
}

}  // namespace

class RebuildReadErrorTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Globals::ResetAll(); }
    void cleanup() { Globals::ResetAll(); }

    // A read the system fails (a failing disk) is no damage, whichever read of a rebuild it
    // is: of the open store, of the whole-file check, of the store attached to the fresh file's
    // connection for the copy (the load of its schema there included), of the rebuilt file once
    // it has the store's name. A plain read error stops the rebuild, which tells the system's
    // reason, the file's own last error, not an older error of the system: the file stays as it
    // was and stays open, nothing is set aside and no damaged copy is kept; once the disk reads,
    // the rebuild goes through. SQLite's own file layer answers EIO so that SQLite reports a
    // malformed file: that too either stops the rebuild so, or (where the opening of the attached
    // store failed, and is tried again another way, or where it passes for the damage a damaged
    // shop has anyway) leaves the rebuild the file gives without the fault.
    void aReadErrorStopsTheRebuildAndChangesNothing_data() {
        QTest::addColumn<long>("read");
        QTest::addColumn<FailingReads::As>("as");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("damaged");
        everyReadFailed(rebuildWithoutFault(openShop), false);
        everyReadFailed(rebuildWithoutFault(openDamagedShop), true);
    }
    void aReadErrorStopsTheRebuildAndChangesNothing() {
        QFETCH(long, read);
        QFETCH(FailingReads::As, as);
        QFETCH(int, items);
        QFETCH(bool, damaged);
        QVERIFY(read > 0);
        const TempAppFolder folder;
        RebuildReadFault fault(ItemSchema::livePath());
        QVERIFY(fault.installed());
        const std::shared_ptr<Database> open = damaged ? openDamagedShop() : openShop();
        QVERIFY(open);
        const QStringList before = folderHash(folder.path());

        fault.failRead(read, as);
        DatabaseRebuild::Report report;
        Outcome outcome = DatabaseRebuild::Rebuild(&report);
        QVERIFY(fault.fired());
        fault.failRead(0);

        const QStringList kept = QDir(folder.path()).entryList({"*(Damaged*", "*(Before Rebuild*"});
        QVERIFY2(kept.isEmpty() || (damaged && outcome == Outcome::Rebuilt),
                 qPrintable(kept.join(", ")));
        if (as == FailingReads::As::ReadError || outcome != Outcome::Rebuilt) {
            checkStoppedByTheReadError(outcome, report, before, open);
            // Tried again as at the next start: the file layer keeps a file's last error for as
            // long as the file is open.
            QVERIFY(open->Connect(ItemSchema::livePath()));
            outcome = DatabaseRebuild::Rebuild(&report);
        }
        QCOMPARE(outcome, Outcome::Rebuilt);
        QCOMPARE(report.fromDamagedFile(), damaged);
        if (!damaged) QCOMPARE(DatabaseRebuild::closingMessage(report), QString());
        QCOMPARE(itemsInStore(), items);
    }

    // The same holds where the page reader of a salvage fails to read the damaged file: only a
    // file that reads and does not parse is salvaged.
    void aReadErrorOfThePageReaderStopsTheSalvage_data() {
        QTest::addColumn<double>("share");
        for (const double share : {0.0, 0.1, 0.5, 1.0})
            QTest::addRow("read at %d%% of them", int(share * 100)) << share;
    }
    void aReadErrorOfThePageReaderStopsTheSalvage() {
        QFETCH(double, share);
        long reads = 0;
        {
            const TempAppFolder folder;
            QVERIFY(openDamagedShop());
            const PageReadFault counting(0);
            QCOMPARE(DatabaseRebuild::Rebuild(), Outcome::Rebuilt);
            reads = counting.reads;
            Globals::ResetAll();
        }
        QVERIFY(reads > 0);
        const TempAppFolder folder;
        const std::shared_ptr<Database> open = openDamagedShop();
        QVERIFY(open);
        const QStringList before = folderHash(folder.path());

        DatabaseRebuild::Report report;
        Outcome outcome = Outcome::Rebuilt;
        {
            const PageReadFault fault(std::max<long>(1, long(reads * share)));
            outcome = DatabaseRebuild::Rebuild(&report);
            QVERIFY(fault.fired);
        }
        QCOMPARE(outcome, Outcome::ReadError);
        QCOMPARE(report.readError, QString::fromLocal8Bit(strerror(EIO)));
        QCOMPARE(folderHash(folder.path()), before);
        QCOMPARE(Globals::thedatabase, open);
        QVERIFY(open->isConnected());

        QCOMPARE(DatabaseRebuild::Rebuild(&report), Outcome::Rebuilt);
        QVERIFY(report.fromDamagedFile());
        QVERIFY(!report.fromPages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RebuildReadErrorTest)
#include "RebuildReadErrorTest.moc"
