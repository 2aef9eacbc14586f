#include <QFile>
#include <QtTest>
#include <memory>

#include "platform/Database.h"
#include "platform/SqlitePages.h"
#include "store/DatabaseRebuild.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "support/DamagedFile.h"
#include "support/FailingReads.h"
#include "support/FolderHash.h"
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

// How many reads of the live file a rebuild of the shop makes, from its lock to the opening of
// the rebuilt file.
long readsOfARebuild() {
    const TempAppFolder folder;
    RebuildReadFault fault(ItemSchema::livePath());
    if (!fault.installed() || !openShop()) return -1;
    fault.failRead(0);
    const long reads = DatabaseRebuild::Rebuild() == Outcome::Rebuilt ? fault.reads() : -1;
    Globals::ResetAll();
    return reads;
}

// The shop with the root page of "Tools" overwritten, so that a rebuild reads its rows from the
// file's pages.
std::shared_ptr<Database> openDamagedShop() {
    const std::shared_ptr<Database> db = openShop();
    if (!db || !db->Close()) return nullptr;
    damageInside(ItemSchema::livePath(), Damage::TableRoot, "Tools");
    return db->Connect(ItemSchema::livePath()) ? db : nullptr;
}

// Counts the page reader's reads, failing the `failAt`-th (none with 0), while it lives.
class PageReadFault {
public:
    explicit PageReadFault(long failAt) {
        platform::SqlitePages::setReadFaultForTesting([this, failAt](qint64) {
            const bool fail = ++reads == failAt;
            fired = fired || fail;
            return fail;
        });
    }
    ~PageReadFault() { platform::SqlitePages::setReadFaultForTesting({}); }
    PageReadFault(const PageReadFault&) = delete;
    PageReadFault& operator=(const PageReadFault&) = delete;

    long reads = 0;
    bool fired = false;
};

}  // namespace

class RebuildReadErrorTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Globals::ResetAll(); }
    void cleanup() { Globals::ResetAll(); }

    // A read the system fails (a failing disk) is no damage, whichever read of a rebuild of a
    // sound store it is: of the open store, of the whole-file check, of the store attached to the
    // fresh file's connection for the copy, of the rebuilt file once it has the store's name. A
    // plain read error stops the rebuild, which tells the system's reason: the file stays as it
    // was and stays open, nothing is set aside and no damaged copy is kept; once the disk reads,
    // the rebuild goes through. SQLite's own file layer answers EIO so that SQLite reports a
    // malformed file: that too either stops the rebuild so, or (where the opening of the attached
    // store failed, and is tried again another way) leaves a rebuild of a sound file; it is never
    // taken for damage.
    void aReadErrorStopsTheRebuildAndChangesNothing_data() {
        QTest::addColumn<long>("read");
        QTest::addColumn<FailingReads::As>("as");
        const long reads = readsOfARebuild();
        if (reads <= 20) QTest::newRow("counting the reads") << -1L << FailingReads::As::ReadError;
        for (long n = 1; n <= reads; ++n) {
            QTest::addRow("read %ld, a read error", n) << n << FailingReads::As::ReadError;
            QTest::addRow("read %ld, told as a malformed file", n)
                << n << FailingReads::As::CorruptFileSystem;
        }
    }
    void aReadErrorStopsTheRebuildAndChangesNothing() {
        QFETCH(long, read);
        QFETCH(FailingReads::As, as);
        QVERIFY(read > 0);
        const TempAppFolder folder;
        RebuildReadFault fault(ItemSchema::livePath());
        QVERIFY(fault.installed());
        const std::shared_ptr<Database> open = openShop();
        QVERIFY(open);
        const QStringList before = folderHash(folder.path());

        fault.failRead(read, as);
        DatabaseRebuild::Report report;
        const Outcome outcome = DatabaseRebuild::Rebuild(&report);
        QVERIFY(fault.fired());
        fault.failRead(0);

        const QStringList kept = QDir(folder.path()).entryList({"*(Damaged*", "*(Before Rebuild*"});
        QVERIFY2(kept.isEmpty(), qPrintable(kept.join(", ")));
        if (as == FailingReads::As::ReadError || outcome != Outcome::Rebuilt) {
            QCOMPARE(outcome, Outcome::ReadError);
            QCOMPARE(DatabaseRebuild::failureMessage(outcome, report),
                     QString("The database could not be rebuilt, because the system failed to "
                             "read or write its file. The database was left as it is. The system "
                             "said: %1. Please try again.")
                         .arg(QString::fromLocal8Bit(strerror(EIO))));
            QCOMPARE(folderHash(folder.path()), before);
            QCOMPARE(Globals::thedatabase, open);
            QVERIFY(open->isConnected());
            QVERIFY(!Globals::copying);
            QCOMPARE(DatabaseRebuild::Rebuild(&report), Outcome::Rebuilt);
        }
        QVERIFY(!report.fromDamagedFile());
        QCOMPARE(DatabaseRebuild::closingMessage(report), QString());
        QCOMPARE(itemsInStore(), kItems);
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
