/*
 * Tests Backupthread's copying of the live item database to its backup file. Most tests use
 * runOnce(), which returns an Outcome once done; start() and wait() run the same work on a thread.
 * Two globals are the shared state. A run copies only while databasechanged_bak is set, and clears
 * it only when no commit landed during the copy. No run starts while copying is set. Each test
 * gets a fresh TempAppFolder, and cleanup stops any run and clears the copy hook before the
 * globals and folder go.
 */
#include <QCryptographicHash>
#include <QtTest>
#include <thread>

#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "shell/Backupthread.h"
#include "shell/DatabaseStamp.h"
#include "shell/Globals.h"
#include "shell/ItemDatabase.h"
#include "shell/SettingsFile.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"

using platform::Database;
using Outcome = Backupthread::Outcome;

namespace {

// The live database with a category list holding "None" and `category`, closed.
void makeLive(const QString& category) {
    // The extra category row is the marker that categoriesIn() reads back to tell which state a
    // backup holds.
    auto db = ItemDatabase::createNew(ItemDatabase::livePath());
    QVERIFY(db);
    QVERIFY(db->InsertRecord(ItemDatabase::kCategoryList, {{"Name", category}}));
    QVERIFY(db->Close());
}

QStringList categoriesIn(const QString& path) {
    Database db;
    // A file that will not open reads as a one-name list that no real category list matches, so
    // the comparison fails with a readable value.
    if (!db.Connect(path)) return {"not a database"};
    QStringList names;
    auto rows = db.SQLSelect("SELECT * FROM categorylist3750");
    for (; rows && !rows->eof(); rows->moveNext()) names << rows->stringValue("Name");
    return names;
}

QStringList filesIn(const QString& folder) {
    // Hidden files are listed too, sorted by name, so comparisons do not depend on directory
    // order.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

class BackupthreadTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempAppFolder> folder_;
    QString file(const QString& name) const { return folder_->file(name); }

private slots:
    void init() { folder_ = std::make_unique<TempAppFolder>(); }
    void cleanup() {
        // stop() runs first, so no backup thread is still at work when the hook, the globals and
        // the folder are reset.
        Backupthread::stop();
        Backupthread::setCopyTakenHookForTesting({});
        Globals::ResetAll();
        folder_.reset();
    }

    void nothingCommittedTouchesNothing() {
        makeLive("Live");
        const QStringList before = filesIn(folder_->path());
        // No change mark is set, so neither runOnce nor start does anything.
        QCOMPARE(Backupthread::runOnce(), Outcome::NothingChanged);
        QVERIFY(!Backupthread::start());
        QCOMPARE(filesIn(folder_->path()), before);
        QVERIFY(!Globals::copying);
    }

    void aRunUnderWayKeepsOthersOut() {
        makeLive("Live");
        Globals::databasechanged_bak = true;
        // Setting copying by hand marks a run as already under way; the refused run must leave
        // both flags as they were.
        Globals::copying = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::AlreadyCopying);
        QVERIFY(!Backupthread::start());
        QVERIFY(Globals::copying);
        QVERIFY(Globals::databasechanged_bak);
        QVERIFY(!QFile::exists(file("ItemsDatabase_bak.rsd")));
    }

    void copiesToTheDefaultBackupThroughTemp() {
        makeLive("Old state");
        Globals::databasechanged_bak = true;
        // The first copy gives a backup that holds "Old state"; the row added next goes into the
        // live file only.
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        {
            Database live;
            QVERIFY(live.Connect(ItemDatabase::livePath()));
            // The row goes in through a separate connection that closes at the end of the block,
            // before the next run copies.
            QVERIFY(live.InsertRecord("categorylist3750", {{"Name", "New state"}}));
        }
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);

        QCOMPARE(categoriesIn(file("ItemsDatabase_bak.rsd")),
                 QStringList({"None", "Old state", "New state"}));
        // Only the live file and the backup remain; the intermediate temp.rsd is gone.
        QCOMPARE(filesIn(folder_->path()),
                 QStringList({"ItemsDatabase.rsd", "ItemsDatabase_bak.rsd"}));
        QVERIFY(!Globals::databasechanged_bak);
        QVERIFY(!Globals::copying);
    }

    void aChosenBackupIsWrittenInItsOwnFolder() {
        makeLive("Live");
        QTemporaryDir elsewhere;
        // A file already at the chosen path is overwritten with the copy.
        writeFile(elsewhere.filePath("Shop backup.rsd"), "older backup");
        Globals::databaseBackupFile = elsewhere.filePath("Shop backup.rsd");
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);

        QCOMPARE(categoriesIn(elsewhere.filePath("Shop backup.rsd")),
                 QStringList({"None", "Live"}));
        // No temporary file is left beside the chosen backup, and the default backup is never
        // written.
        QCOMPARE(filesIn(elsewhere.path()), QStringList{"Shop backup.rsd"});
        QVERIFY(!QFile::exists(file("ItemsDatabase_bak.rsd")));
    }

    void aCommitDuringTheCopyKeepsTheMark() {
        makeLive("Before");
        Globals::databasechanged_bak = true;
        // The hook runs once the copy has been taken, so the commit made here lands during the
        // run. The run still reports Copied but must keep the mark.
        Backupthread::setCopyTakenHookForTesting([] {
            Database live;
            QVERIFY(live.Connect(ItemDatabase::livePath()));
            QVERIFY(live.InsertRecord("categorylist3750", {{"Name", "During"}}));
            QVERIFY(live.Commit());
            Globals::databasechanged_bak = true;
        });
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        // The backup holds the state from before the hook's commit.
        QCOMPARE(categoriesIn(file("ItemsDatabase_bak.rsd")), QStringList({"None", "Before"}));
        QVERIFY(Globals::databasechanged_bak);

        Backupthread::setCopyTakenHookForTesting({});
        // The second run has no hook; it picks up the owed change and clears the mark.
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        QCOMPARE(categoriesIn(file("ItemsDatabase_bak.rsd")),
                 QStringList({"None", "Before", "During"}));
        QVERIFY(!Globals::databasechanged_bak);
    }

    void aMissingDatabaseKeepsTheMark() {
        Globals::databasechanged_bak = true;
        // The fresh folder holds no live database at all.
        QCOMPARE(Backupthread::runOnce(), Outcome::NoDatabase);
        QVERIFY(Globals::databasechanged_bak);
        QVERIFY(!Globals::copying);
        QVERIFY(filesIn(folder_->path()).isEmpty());
    }

    void refusedTargetsStayUntouched_data() {
        QTest::addColumn<QString>("target");
        // Each row names a file the run must never overwrite. The last one reaches the live file
        // through a path with "..", and the run must refuse it as well.
        QTest::newRow("the live database") << "ItemsDatabase.rsd";
        QTest::newRow("the settings file") << QString::fromLatin1(SettingsFile::kFileName);
        QTest::newRow("the stamp file") << "dbupdatetime.bin";
        QTest::newRow("the temporary copy") << "temp.rsd";
        QTest::newRow("the live database by another path") << "sub/../ItemsDatabase.rsd";
    }
    void refusedTargetsStayUntouched() {
        QFETCH(QString, target);
        QDir(folder_->path()).mkdir("sub");
        makeLive("Live");
        const QString path = file(target);
        // Targets that do not exist yet are written with known content, so the check has bytes to
        // compare.
        if (!QFile::exists(path)) writeFile(path, "one of our own files");
        const QByteArray before = readFile(path);
        Globals::databaseBackupFile = path;
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Refused);

        QCOMPARE(readFile(path), before);
        // The live database is also left as it was.
        QCOMPARE(categoriesIn(ItemDatabase::livePath()), QStringList({"None", "Live"}));
        QVERIFY(Globals::databasechanged_bak);
        QVERIFY(!Globals::copying);
    }

    // A copy that cannot be made, or does not check out, never replaces a good backup; a
    // leftover "temp.rsd" from a run cut short is not taken for a copy either.
    void aFailedCopyKeepsTheBackupAndTheMark_data() {
        QTest::addColumn<QByteArray>("live");
        QTest::newRow("damaged live file") << QByteArray("no database at all");
        QTest::newRow("empty live file") << QByteArray();
    }
    void aFailedCopyKeepsTheBackupAndTheMark() {
        QFETCH(QByteArray, live);
        makeLive("Good");
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        const QByteArray goodBackup = readFile(file("ItemsDatabase_bak.rsd"));
        // A leftover temp.rsd made of the first 1024 bytes of a real backup, so it even begins
        // like a database file.
        writeFile(file("temp.rsd"), readFile(file("ItemsDatabase_bak.rsd")).left(1024));
        writeFile(ItemDatabase::livePath(), live);
        Globals::databasechanged_bak = true;

        // Both rows replace the live file with bytes that are not a database, so the copy cannot
        // check out.
        QCOMPARE(Backupthread::runOnce(), Outcome::Failed);

        QCOMPARE(readFile(file("ItemsDatabase_bak.rsd")), goodBackup);
        // The failed run removes the temporary file, the leftover one included.
        QVERIFY(!QFile::exists(file("temp.rsd")));
        QVERIFY(Globals::databasechanged_bak);
        QVERIFY(!Globals::copying);
    }

    void aStartedRunCopiesOnItsOwnThread() {
        makeLive("Threaded");
        Globals::databasechanged_bak = true;
        QVERIFY(Backupthread::start());
        // wait() returns the outcome of the run that start() began.
        QCOMPARE(Backupthread::wait(), Outcome::Copied);
        QVERIFY(!Globals::copying);
        QVERIFY(!Globals::databasechanged_bak);
        QCOMPARE(categoriesIn(file("ItemsDatabase_bak.rsd")), QStringList({"None", "Threaded"}));
        // Once the mark is cleared, a second start finds nothing to do and returns false.
        QVERIFY(!Backupthread::start());
    }

    // While another connection commits, every backup holds one committed state: the log's row
    // count equals the counter written in the same transaction. Each round a copy starts just
    // after the writer's burst of commits has begun, so the rest of the burst lands while the
    // copy is under way; the log grows to megabytes, so a copy takes several steps.
    void everyBackupUnderLoadIsACommittedState() {
        // 20 rounds of 10 commits, so the final counter must read 200.
        constexpr int kRounds = 20;
        constexpr int kBurst = 10;
        {
            auto db = ItemDatabase::createNew(ItemDatabase::livePath());
            QVERIFY(db);
            QVERIFY(db->SQLExecute("create table Log(n integer, padding blob)"));
            QVERIFY(db->SQLExecute("create table Counter(n integer)"));
            QVERIFY(db->SQLExecute("insert into Counter values (0)"));
            QVERIFY(db->Close());
        }
        std::atomic<int> roundStarted{0};
        std::atomic<int> committed{0};
        std::atomic<bool> writerOk{true};
        std::thread writer([&] {
            Database db;
            writerOk = db.Connect(ItemDatabase::livePath());
            // Each round waits until the main thread announces it, then commits one burst;
            // writerOk ends both loops at the first failure.
            for (int round = 1; writerOk && round <= kRounds; ++round) {
                while (roundStarted < round) std::this_thread::yield();
                for (int k = 0; writerOk && k < kBurst; ++k) {
                    // n is the next commit number. Each commit adds one 16000-byte row to Log and
                    // sets Counter to n in the same transaction, so a consistent copy has COUNT(*)
                    // equal to n.
                    const int n = committed + 1;
                    writerOk = db.SQLExecute("insert into Log values (?, ?)",
                                             {n, QByteArray(16000, char(n))}) &&
                               db.SQLExecute("update Counter set n = ?", {n}) && db.Commit();
                    if (writerOk) committed = n;
                    // The mark is set after every commit attempt, marking the database as changed.
                    Globals::databasechanged_bak = true;
                }
            }
        });

        const QString backup = file("ItemsDatabase_bak.rsd");
        auto backupState = [&]() -> int {
            Database db;
            if (!db.Connect(backup)) return -1;
            auto count = db.SQLSelect("SELECT COUNT(*) AS c FROM Log");
            auto value = db.SQLSelect("SELECT n FROM Counter");
            // Returns -1 for a backup that does not open and -2 when either query fails or the
            // count and counter disagree. Any value of 0 or more is the committed n the backup
            // holds.
            if (!count || !value || count->intValue("c") != value->intValue("n")) return -2;
            return value->intValue("n");
        };
        int copies = 0;
        QList<int> states;
        for (int round = 1; round <= kRounds; ++round) {
            roundStarted = round;
            // The copy starts once the burst has begun, so the rest of it lands during the copy.
            while (writerOk && committed <= (round - 1) * kBurst) std::this_thread::yield();
            // A run that does not copy is not counted, and the copies check below catches it.
            if (Backupthread::runOnce() != Outcome::Copied) continue;
            ++copies;
            states << backupState();
        }
        writer.join();
        QVERIFY(writerOk);
        QCOMPARE(copies, kRounds);
        for (int i = 0; i < states.size(); ++i) {
            QVERIFY2(states[i] >= 0, "a backup that is not one committed state");
            // The state each backup holds never goes backwards from one copy to the next.
            if (i > 0) QVERIFY(states[i] >= states[i - 1]);
        }

        // Cleared only by a copy that saw no commit land: once the writer is done, either a
        // run is still owed or the last copy already holds the final state.
        if (Globals::databasechanged_bak) QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        // At the end the backup must hold the writer's last commit, 200.
        QCOMPARE(backupState(), kRounds * kBurst);
        QVERIFY(!Globals::databasechanged_bak);
    }
};

QTEST_MAIN(BackupthreadTest)
#include "BackupthreadTest.moc"
