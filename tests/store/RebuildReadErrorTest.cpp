#include <QFile>
#include <QtTest>
#include <memory>

#include "platform/Database.h"
#include "platform/SqlitePages.h"
#include "store/DatabaseRebuild.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "support/DamagedFile.h"
#include "support/FolderHash.h"
#include "support/RebuildReadFault.h"
#include "support/TempAppFolder.h"
#include "support/TestPictures.h"

using platform::Database;
using Outcome = DatabaseRebuild::Outcome;

namespace {

constexpr int kItems = 40;

// A sound shop of two categories, items with pictures over several pages, with its backup
// beside it, open as the program holds it; opened while `fault` is in place, so that its reads
// go through it.
std::shared_ptr<Database> openShop() {
    {
        Database db;
        if (!db.CreateDatabaseFile(ItemSchema::livePath()) ||
            !db.SQLExecute(ItemSchema::createCategoryList()) ||
            !db.SQLExecute(ItemSchema::createTableOrderA("None")) ||
            !db.SQLExecute(ItemSchema::createTableOrderA("Tools")))
            return nullptr;
        for (const QString entry : {"None", "Tools:1.5:0.05"})
            if (!db.InsertRecord(ItemSchema::kCategoryList, {{"Name", entry}})) return nullptr;
        const QByteArray picture = pictureBytes(Qt::red, "JPEG", 60, 40);
        for (int n = 0; n < kItems; ++n)
            if (!db.InsertRecord(n % 2 ? "None" : "Tools",
                                 {{"Name", QString("Item %1").arg(n)},
                                  {"Searchterms", QString("item %1").arg(n)},
                                  {"ID", QString("ID-%1").arg(n)},
                                  {"Price", n * 1.25},
                                  {"Quantity", n},
                                  {"Image", n % 3 ? QVariant() : QVariant(picture)}}))
                return nullptr;
        if (!db.Close() || !QFile::copy(ItemSchema::livePath(), ItemSchema::backupPath()))
            return nullptr;
    }
    auto db = std::make_shared<Database>();
    if (!db->Connect(ItemSchema::livePath())) return nullptr;
    Globals::thedatabase = db;
    Globals::categories = {"", "None", "Tools:1.5:0.05"};
    return db;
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

    // A read the system fails (a failing disk) is no damage: whichever read of the rebuild it
    // is, the rebuild stops and tells the system's reason, the file stays as it was and stays
    // open, nothing is set aside and no damaged copy is kept. Once the disk reads, the rebuild
    // goes through.
    void aReadErrorStopsTheRebuildAndChangesNothing_data() {
        QTest::addColumn<int>("read");
        QTest::addColumn<double>("share");
        for (int n = 1; n <= 20; ++n) QTest::addRow("read %d", n) << n << 0.0;
        // Later reads, as a share of all the rebuild makes.
        for (const double share : {0.25, 0.5, 0.75, 0.9, 1.0})
            QTest::addRow("read at %d%% of them", int(share * 100)) << 0 << share;
    }
    void aReadErrorStopsTheRebuildAndChangesNothing() {
        QFETCH(int, read);
        QFETCH(double, share);
        long failAt = read;
        if (share > 0) {
            const long reads = readsOfARebuild();
            QVERIFY(reads > 20);
            failAt = std::max<long>(1, long(reads * share));
        }
        const TempAppFolder folder;
        RebuildReadFault fault(ItemSchema::livePath());
        QVERIFY(fault.installed());
        const std::shared_ptr<Database> open = openShop();
        QVERIFY(open);
        const QStringList before = folderHash(folder.path());

        fault.failRead(failAt);
        DatabaseRebuild::Report report;
        const Outcome outcome = DatabaseRebuild::Rebuild(&report);

        QVERIFY(fault.fired());
        QCOMPARE(outcome, Outcome::ReadError);
        QCOMPARE(DatabaseRebuild::failureMessage(outcome, report),
                 QString("The database could not be rebuilt, because the system failed to read "
                         "or write its file. The database was left as it is. The system said: "
                         "%1. Please try again.")
                     .arg(QString::fromLocal8Bit(strerror(EIO))));
        QCOMPARE(folderHash(folder.path()), before);
        QCOMPARE(Globals::thedatabase, open);
        QVERIFY(open->isConnected());
        QVERIFY(!Globals::copying);

        fault.failRead(0);
        QCOMPARE(DatabaseRebuild::Rebuild(&report), Outcome::Rebuilt);
        QVERIFY(!report.fromDamagedFile());
        QCOMPARE(DatabaseRebuild::closingMessage(report), QString());
        QCOMPARE(
            Globals::thedatabase->SQLSelect("SELECT COUNT(*) FROM None")->field(0).toInt() +
                Globals::thedatabase->SQLSelect("SELECT COUNT(*) FROM Tools")->field(0).toInt(),
            kItems);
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
