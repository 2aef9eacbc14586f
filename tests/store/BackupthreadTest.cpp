#include <sqlite3.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>
#include <list>
#include <thread>

#include "platform/Alerts.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/SafeFile.h"
#include "store/Backupthread.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/SettingsFile.h"
#include "support/AlertRecorder.h"
#include "support/DamagedFile.h"
#include "support/FailingReads.h"
#include "support/PermissionsEnforced.h"
#include "support/StoreFile.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"

using platform::Database;
using Outcome = Backupthread::Outcome;

namespace {

QStringList categoriesIn(const QString& path) {
    Database db;
    if (!db.Connect(path)) return {"not a database"};
    return categoryList(db);
}

// A live database of about 5 MB with a log whose row count equals the counter written in the
// same transaction, so a copy takes several steps and a backup shows whether it is one state.
void makeLoggedLive(int rows) {
    auto db = ItemDatabase::createNew(ItemSchema::livePath());
    QVERIFY(db);
    QVERIFY(db->SQLExecute("create table Log(n integer, padding blob)"));
    QVERIFY(db->SQLExecute("create table Counter(n integer)"));
    QVERIFY(db->SQLExecute("insert into Counter values (?)", {rows}));
    for (int n = 1; n <= rows; ++n)
        QVERIFY(db->SQLExecute("insert into Log values (?, ?)", {n, QByteArray(16000, char(n))}));
    QVERIFY(db->Close());
}

// A change to the live file, committed by a connection of its own.
void addLiveCategory(const QString& name) {
    Database live;
    QVERIFY(live.Connect(ItemSchema::livePath()));
    QVERIFY(live.InsertRecord("categorylist3750", {{"Name", name}}));
}

bool addLogRow(Database& db) {
    return db.SQLExecute("insert into Log values ((select n + 1 from Counter), zeroblob(16000))") &&
           db.SQLExecute("update Counter set n = n + 1") && db.Commit();
}

// The counter of a backup that passes the integrity check and holds one committed state; -1
// when it does not. Both are read by one statement: a connection follows a file that another
// copy's backup renames over this one between two statements.
int wholeState(const QString& path) {
    Database db;
    if (!db.Connect(path)) return -1;
    auto state =
        db.SQLSelect("SELECT (SELECT COUNT(*) FROM Log) AS c, (SELECT n FROM Counter) AS n");
    if (!state || state->intValue("c") != state->intValue("n")) return -1;
    return state->intValue("n");
}

// A stand-in for SQLite's default file layer that watches every sync of the backup's copy
// ("temp.rsd" and its journal): at each one it tries to commit to the live file without waiting.
// A sync made while the backup still holds the live file's read lock makes that commit fail.
class SyncWatch {
public:
    explicit SyncWatch(const QString& live) {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "syncwatch";
        vfs_.pNext = nullptr;
        vfs_.xOpen = open;
        sqlite3_vfs_register(&vfs_, 1);
        sqlite3_open_v2(QFile::encodeName(live).constData(), &probe_, SQLITE_OPEN_READWRITE,
                        nullptr);
        sqlite3_busy_timeout(probe_, 0);
        sqlite3_exec(probe_, "create table Probe(n integer)", nullptr, nullptr, nullptr);
    }
    ~SyncWatch() {
        sqlite3_close_v2(probe_);
        sqlite3_vfs_register(real_, 1);
        sqlite3_vfs_unregister(&vfs_);
        probe_ = nullptr;
    }

    static inline int syncs = 0;
    static inline int blocked = 0;

private:
    struct Methods {
        sqlite3_io_methods methods;
        const sqlite3_io_methods* real;
    };

    static int sync(sqlite3_file* file, int flags) {
        ++syncs;
        if (sqlite3_exec(probe_, "BEGIN IMMEDIATE; INSERT INTO Probe VALUES (1); COMMIT;", nullptr,
                         nullptr, nullptr) != SQLITE_OK) {
            ++blocked;
            sqlite3_exec(probe_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return reinterpret_cast<const Methods*>(file->pMethods)->real->xSync(file, flags);
    }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out) {
        const int rc = real_->xOpen(real_, name, file, flags, out);
        if (rc != SQLITE_OK || !file->pMethods || !name || !QByteArray(name).contains("/temp.rsd"))
            return rc;
        auto found = std::find_if(tables_.begin(), tables_.end(),
                                  [&](const Methods& m) { return m.real == file->pMethods; });
        if (found == tables_.end()) {
            tables_.push_back({*file->pMethods, file->pMethods});
            tables_.back().methods.xSync = sync;
            found = std::prev(tables_.end());
        }
        file->pMethods = &found->methods;
        return rc;
    }

    static inline sqlite3_vfs* real_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline sqlite3* probe_ = nullptr;
    static inline std::list<Methods> tables_;
};

// Commits rows `from` to `to` (not included) of `who` into the table Sales, one commit each.
bool commitSales(Database& db, const QString& who, int from, int to) {
    for (int n = from; n < to; ++n)
        if (!db.SQLExecute("insert into Sales values (?, ?)", {who, n}) || !db.Commit())
            return false;
    return true;
}

// The numbers of `who`'s rows in Sales of the file at `path`, in order.
QList<int> salesOf(const QString& path, const QString& who) {
    Database db;
    QList<int> numbers;
    if (!db.Connect(path)) return numbers;
    auto rows = db.SQLSelect("SELECT n FROM Sales WHERE who = ? ORDER BY n", {who});
    for (; rows && !rows->eof(); rows->moveNext()) numbers << rows->intValue("n");
    return numbers;
}

constexpr int kSalesPerHalf = 10;

// The test program run as a second copy of the program backing up the application folder
// given: "hold" stops its run once the copy is taken until its input closes, "work" commits a
// log row and backs up `runs` times, checking each backup it made, and prints what it saw;
// "sell" commits half its sales, says so and waits for a line on its input, then commits the
// other half.
int runAsOtherCopy(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    platform::AppFolder::setPath(QString::fromLocal8Bit(argv[3]));
    if (mode == "sell") {
        Database live;
        if (!live.Connect(ItemSchema::livePath())) return 2;
        if (!commitSales(live, "other", 0, kSalesPerHalf)) return 3;
        std::puts("half");
        std::fflush(stdout);
        while (std::getchar() != '\n') {
        }
        return commitSales(live, "other", kSalesPerHalf, 2 * kSalesPerHalf) ? 0 : 4;
    }
    if (mode == "hold") {
        Backupthread::setCopyTakenHookForTesting([] {
            std::puts("holding");
            std::fflush(stdout);
            while (std::getchar() != EOF) {
            }
        });
        Globals::databasechanged_bak = true;
        return Backupthread::runOnce() == Outcome::Copied ? 0 : 1;
    }
    const int runs = QString::fromLocal8Bit(argv[4]).toInt();
    Database live;
    if (!live.Connect(ItemSchema::livePath())) return 2;
    int copied = 0, locked = 0, broken = 0, failed = 0;
    for (int run = 0; run < runs; ++run) {
        if (!addLogRow(live)) return 3;
        Globals::databasechanged_bak = true;
        switch (Backupthread::runOnce()) {
            case Outcome::Copied:
                ++copied;
                if (wholeState(ItemSchema::defaultBackupPath()) < 0) ++broken;
                break;
            case Outcome::Locked:
                ++locked;
                if (!Globals::databasechanged_bak) ++broken;
                break;
            default:
                ++failed;
        }
    }
    std::printf("%d %d %d %d\n", copied, locked, broken, failed);
    return 0;
}

}  // namespace

class BackupthreadTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempAppFolder> folder_;
    QString file(const QString& name) const { return folder_->file(name); }
    // Starts the other copy in `mode` over this folder and waits for the line it says first.
    void startOtherCopy(QProcess& other, const QString& mode, const QByteArray& says) {
        other.start(QCoreApplication::applicationFilePath(),
                    {"--other-copy", mode, folder_->path()});
        QVERIFY(other.waitForStarted());
        QVERIFY(other.waitForReadyRead(60000));
        QCOMPARE(other.readLine().trimmed(), says);
    }

private slots:
    void init() { folder_ = std::make_unique<TempAppFolder>(); }
    void cleanup() {
        Backupthread::stop();
        Backupthread::setCopyTakenHookForTesting({});
        Backupthread::setSyncHookForTesting({});
        Backupthread::setStepHookForTesting({});
        Backupthread::takeDamageFound();
        Backupthread::takePauseFound();
        Backupthread::takeFailureFound();
        Backupthread::forgetToldForTesting();
        Globals::ResetAll();
        folder_.reset();
    }

    void nothingCommittedTouchesNothing() {
        makeStoreFile(ItemSchema::livePath(), "Live");
        const QStringList before = filesIn(folder_->path());
        QCOMPARE(Backupthread::runOnce(), Outcome::NothingChanged);
        QVERIFY(!Backupthread::start());
        QCOMPARE(filesIn(folder_->path()), before);
        QVERIFY(!Globals::copying);
    }

    void aRunUnderWayKeepsOthersOut() {
        makeStoreFile(ItemSchema::livePath(), "Live");
        Globals::databasechanged_bak = true;
        Globals::copying = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::AlreadyCopying);
        QVERIFY(!Backupthread::start());
        QVERIFY(Globals::copying);
        QVERIFY(Globals::databasechanged_bak);
        QVERIFY(!QFile::exists(file("ItemsDatabase_bak.rsd")));
    }

    void copiesToTheDefaultBackupThroughTemp() {
        makeStoreFile(ItemSchema::livePath(), "Old state");
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        addLiveCategory("New state");
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);

        QCOMPARE(categoriesIn(file("ItemsDatabase_bak.rsd")),
                 QStringList({"None", "Old state", "New state"}));
        QCOMPARE(filesIn(folder_->path()),
                 QStringList({"ItemsDatabase.rsd", "ItemsDatabase_bak.rsd"}));
        QVERIFY(!Globals::databasechanged_bak);
        QVERIFY(!Globals::copying);
    }

    // The old backup's blocks are let go of bit by bit after the new one took its name; a
    // backup that another name still shares (the one a rebuild keeps) stays whole.
    void anOldBackupThatAnotherNameSharesStaysWhole() {
        makeStoreFile(ItemSchema::livePath(), "Old state");
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        QCOMPARE(::link(QFile::encodeName(file("ItemsDatabase_bak.rsd")).constData(),
                        QFile::encodeName(file("Kept.rsd")).constData()),
                 0);
        addLiveCategory("New state");
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);

        QCOMPARE(categoriesIn(file("Kept.rsd")), QStringList({"None", "Old state"}));
        QCOMPARE(categoriesIn(file("ItemsDatabase_bak.rsd")),
                 QStringList({"None", "Old state", "New state"}));
        QCOMPARE(filesIn(folder_->path()),
                 QStringList({"ItemsDatabase.rsd", "ItemsDatabase_bak.rsd", "Kept.rsd"}));
    }

    void aChosenBackupIsWrittenInItsOwnFolder() {
        makeStoreFile(ItemSchema::livePath(), "Live");
        QTemporaryDir elsewhere;
        writeFile(elsewhere.filePath("Shop backup.rsd"), "older backup");
        Globals::databaseBackupFile = elsewhere.filePath("Shop backup.rsd");
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);

        QCOMPARE(categoriesIn(elsewhere.filePath("Shop backup.rsd")),
                 QStringList({"None", "Live"}));
        QCOMPARE(filesIn(elsewhere.path()), QStringList{"Shop backup.rsd"});
        QVERIFY(!QFile::exists(file("ItemsDatabase_bak.rsd")));
    }

    // A backup kept on another drive through a symbolic link: each copy is taken beside the
    // file the link leads to and replaces it there; the link stays a link.
    void aLinkedBackupStaysALinkAndItsFileIsUpdated_data() {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("the default backup") << false;
        QTest::newRow("a chosen backup") << true;
    }
    void aLinkedBackupStaysALinkAndItsFileIsUpdated() {
        QFETCH(bool, chosen);
        makeStoreFile(ItemSchema::livePath(), "Old state");
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("Shop backup.rsd");
        const QString link = file(chosen ? "chosen.rsd" : "ItemsDatabase_bak.rsd");
        QVERIFY(QFile::link(target, link));
        if (chosen) Globals::databaseBackupFile = link;
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        addLiveCategory("New state");
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);

        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(categoriesIn(target), QStringList({"None", "Old state", "New state"}));
        QCOMPARE(filesIn(elsewhere.path()), QStringList{"Shop backup.rsd"});
        QVERIFY(!QFileInfo::exists(file("temp.rsd")));
    }

    void aCommitDuringTheCopyKeepsTheMark() {
        makeStoreFile(ItemSchema::livePath(), "Before");
        Globals::databasechanged_bak = true;
        Backupthread::setCopyTakenHookForTesting([] {
            Database live;
            QVERIFY(live.Connect(ItemSchema::livePath()));
            QVERIFY(live.InsertRecord("categorylist3750", {{"Name", "During"}}));
            QVERIFY(live.Commit());
            Globals::databasechanged_bak = true;
        });
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        QCOMPARE(categoriesIn(file("ItemsDatabase_bak.rsd")), QStringList({"None", "Before"}));
        QVERIFY(Globals::databasechanged_bak);

        Backupthread::setCopyTakenHookForTesting({});
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        QCOMPARE(categoriesIn(file("ItemsDatabase_bak.rsd")),
                 QStringList({"None", "Before", "During"}));
        QVERIFY(!Globals::databasechanged_bak);
    }

    void aMissingDatabaseKeepsTheMark() {
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::NoDatabase);
        QVERIFY(Globals::databasechanged_bak);
        QVERIFY(!Globals::copying);
        QVERIFY(filesIn(folder_->path()).isEmpty());
    }

    void refusedTargetsStayUntouched_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("there");
        QTest::newRow("the live database") << "ItemsDatabase.rsd"
                                           << "file";
        QTest::newRow("the settings file")
            << QString::fromLatin1(SettingsFile::kFileName) << "file";
        QTest::newRow("the stamp file") << "dbupdatetime.bin"
                                        << "file";
        QTest::newRow("the temporary copy") << "temp.rsd"
                                            << "file";
        QTest::newRow("the live database by another path") << "sub/../ItemsDatabase.rsd"
                                                           << "file";
        // Left there, a copy would be taken for SQLite's own file of the live database.
        QTest::newRow("the live database's journal") << "ItemsDatabase.rsd-journal"
                                                     << "nothing";
        QTest::newRow("its write-ahead log") << "ItemsDatabase.rsd-wal"
                                             << "nothing";
        QTest::newRow("its shared memory") << "sub/../ItemsDatabase.rsd-shm"
                                           << "nothing";
        QTest::newRow("a named pipe") << "backup.rsd"
                                      << "pipe";
        QTest::newRow("a link to the live database") << "backup.rsd"
                                                     << "link to the live database";
        QTest::newRow("links that loop") << "backup.rsd"
                                         << "links that loop";
        // Opened to be written, the pipe would hold the run and the quit that waits for it.
        QTest::newRow("a pipe as the temporary copy") << "ItemsDatabase_bak.rsd"
                                                      << "pipe beside";
    }
    void refusedTargetsStayUntouched() {
        QFETCH(QString, target);
        QFETCH(QString, there);
        QDir(folder_->path()).mkdir("sub");
        makeStoreFile(ItemSchema::livePath(), "Live");
        const QString path = file(target);
        if (there == "file" && !QFile::exists(path)) writeFile(path, "one of our own files");
        if (there == "pipe") makePipe(path);
        if (there == "pipe beside") makePipe(file("temp.rsd"));
        if (there == "link to the live database")
            QVERIFY(QFile::link(ItemSchema::livePath(), path));
        if (there == "links that loop")
            QVERIFY(QFile::link(file("loop"), path) && QFile::link(path, file("loop")));
        const QByteArray before = there == "file" ? readFile(path) : QByteArray();
        Globals::databaseBackupFile = path;
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Refused);

        if (there == "file") QCOMPARE(readFile(path), before);
        if (there == "nothing" || there == "pipe beside") QVERIFY(!QFileInfo::exists(path));
        if (there == "pipe") QCOMPARE(QFileInfo(path).isFile(), false);
        if (there.startsWith("link")) QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(categoriesIn(ItemSchema::livePath()), QStringList({"None", "Live"}));
        QVERIFY(Globals::databasechanged_bak);
        QVERIFY(!Globals::copying);
    }

    // A backup that cannot be made is told once, with what stands in its place: a run that
    // fails again says nothing new, and only a backup made in between lets the next failure be
    // told. Nothing in the backup's place is replaced, whatever this user may do to its folder:
    // a backup file this user may not change is its owner's.
    void aBackupThatCannotBeMadeIsToldOnceAndReplacesNothing_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("why");
        QTest::newRow("a folder") << "folder"
                                  << "it is a folder";
        QTest::newRow("a named pipe") << "pipe"
                                      << "it is a named pipe";
        QTest::newRow("a file this user may not change")
            << "mode 000"
            << "this user may not change it, so it was not replaced";
        QTest::newRow("a link to a read-only file")
            << "link"
            << "this user may not change it, so it was not replaced";
    }
    void aBackupThatCannotBeMadeIsToldOnceAndReplacesNothing() {
        QFETCH(QString, place);
        QFETCH(QString, why);
        makeStoreFile(ItemSchema::livePath(), "Live");
        const QString backup = file("ItemsDatabase_bak.rsd");
        // The file a link in the backup's place leads to.
        const QString target = file("elsewhere.rsd");
        const QString written = place == "link" ? target : backup;
        const QByteArray older = "an older backup of its owner's";
        writeFile(written, older);
        if (place == "link") QVERIFY(QFile::link(target, backup));
        // Puts the obstacle in the backup's place, or takes it away.
        const auto obstruct = [&](bool on) {
            if (place == "folder" || place == "pipe") {
                QVERIFY(on || place == "pipe" ? QFile::remove(backup)
                                              : QDir(backup).removeRecursively());
                if (on && place == "folder") {
                    QVERIFY(QDir().mkdir(backup));
                    writeFile(backup + "/inside", "kept");
                }
                if (on && place == "pipe") makePipe(backup);
                return;
            }
            const auto locked =
                place == "link" ? QFileDevice::ReadOwner : QFileDevice::Permissions();
            QVERIFY(QFile::setPermissions(
                written, on ? locked : QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        };
        obstruct(true);
        const QString told = "The item database could not be backed up to \"" + backup +
                             "\": " + why +
                             ". Nothing there was changed, and the backup is tried again later.";
        const auto backUp = [] {
            const PermissionsEnforced enforced;
            Globals::databasechanged_bak = true;
            return Backupthread::runOnce();
        };

        QCOMPARE(backUp(), Outcome::Refused);
        QCOMPARE(Backupthread::takeFailureFound(), std::optional<QString>(told));
        QCOMPARE(backUp(), Outcome::Refused);
        QCOMPARE(Backupthread::takeFailureFound(), std::nullopt);

        if (place == "folder") QCOMPARE(readFile(backup + "/inside"), QByteArray("kept"));
        if (place == "pipe") QVERIFY(platform::SafeFile::isOtherThanFile(backup));
        if (place == "link") QVERIFY(QFileInfo(backup).isSymLink());
        QVERIFY(!QFileInfo::exists(file("temp.rsd")));
        obstruct(false);
        if (place == "mode 000" || place == "link") QCOMPARE(readFile(written), older);

        QCOMPARE(backUp(), Outcome::Copied);
        QCOMPARE(Backupthread::takeFailureFound(), std::nullopt);
        QCOMPARE(categoriesIn(written), QStringList({"None", "Live"}));
        obstruct(true);
        QCOMPARE(backUp(), Outcome::Refused);
        QCOMPARE(Backupthread::takeFailureFound(), std::optional<QString>(told));
        obstruct(false);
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
        makeStoreFile(ItemSchema::livePath(), "Good");
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        const QByteArray goodBackup = readFile(file("ItemsDatabase_bak.rsd"));
        writeFile(file("temp.rsd"), readFile(file("ItemsDatabase_bak.rsd")).left(1024));
        writeFile(ItemSchema::livePath(), live);
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Failed);

        QCOMPARE(readFile(file("ItemsDatabase_bak.rsd")), goodBackup);
        QVERIFY(!QFile::exists(file("temp.rsd")));
        QVERIFY(Globals::databasechanged_bak);
        QVERIFY(!Globals::copying);
    }

    // Damage inside the live file passes the opening, which reads only the file's structure;
    // every copy is checked whole, so the good backup stays and the damage is reported. A check
    // alone finds it as well, and does not report the same damage a second time; once the file
    // checks out again, a new damage is reported anew.
    void aFileDamagedInsideIsNeverCopiedOverAGoodBackup_data() {
        QTest::addColumn<Damage>("damage");
        QTest::newRow("a table's root page") << Damage::TableRoot;
        QTest::newRow("pages in the middle") << Damage::MiddlePages;
    }
    void aFileDamagedInsideIsNeverCopiedOverAGoodBackup() {
        QFETCH(Damage, damage);
        makeLoggedLive(50);
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        QCOMPARE(Backupthread::checkOnce(), Outcome::Checked);
        QVERIFY(!Backupthread::takeDamageFound());
        const QByteArray goodBackup = readFile(file("ItemsDatabase_bak.rsd"));
        damageInside(ItemSchema::livePath(), damage, "Log");
        QVERIFY(Database().Connect(ItemSchema::livePath()));
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Failed);

        QVERIFY(Backupthread::takeDamageFound());
        QVERIFY(!Backupthread::takeDamageFound());
        QCOMPARE(readFile(file("ItemsDatabase_bak.rsd")), goodBackup);
        QVERIFY(!QFile::exists(file("temp.rsd")));
        QVERIFY(Globals::databasechanged_bak);
        QVERIFY(!Globals::copying);

        QVERIFY(Backupthread::startCheck());
        QCOMPARE(Backupthread::wait(), Outcome::Failed);
        QVERIFY(!Backupthread::takeDamageFound());
        QVERIFY(!Globals::copying);

        QVERIFY(ItemSchema::removeDatabaseFile(ItemSchema::livePath()));
        makeLoggedLive(50);
        QCOMPARE(Backupthread::checkOnce(), Outcome::Checked);
        damageInside(ItemSchema::livePath(), damage, "Log");
        QCOMPARE(Backupthread::checkOnce(), Outcome::Failed);
        QVERIFY(Backupthread::takeDamageFound());
    }

    // A read of a sound live file that the system fails during the whole-file check, wherever it
    // falls and however SQLite reports it, is no damage: it is told once as a read error with
    // the system's reason, no damage is reported, and the check is due again at the next period,
    // where a check that reads the file whole ends it. The next backup replaces the backup as
    // usual: nothing holds it as if the file were damaged.
    void aReadErrorInTheCheckIsNoDamage_data() {
        QTest::addColumn<FailingReads::As>("as");
        QTest::newRow("a read error") << FailingReads::As::ReadError;
        QTest::newRow("told as a malformed file") << FailingReads::As::CorruptFileSystem;
    }
    void aReadErrorInTheCheckIsNoDamage() {
        QFETCH(FailingReads::As, as);
        // Rows long enough for overflow pages and a table tree of more than one level.
        makeLoggedLive(30);
        int reads = 0;
        {
            const FailingReads counting("/ItemsDatabase.rsd", 0);
            QCOMPARE(Backupthread::checkOnce(), Outcome::Checked);
            reads = counting.reads();
        }
        QVERIFY(reads > 30);
        const QString told = "The item database \"" + ItemSchema::livePath() +
                             "\" could not be read to the end while it was checked: the system "
                             "said \"" +
                             QString::fromLocal8Bit(strerror(EIO)) +
                             "\". A file that cannot be read is not damaged for that: nothing "
                             "was changed, and it is checked again at the next backup.";
        for (int failing = 1; failing <= reads; ++failing) {
            const QByteArray read = QByteArray::number(failing);
            {
                const FailingReads once("/ItemsDatabase.rsd", failing, as);
                QVERIFY2(Backupthread::checkOnce() == Outcome::ReadError, read);
                QVERIFY2(once.failed(), read);
            }
            QVERIFY2(!Backupthread::takeDamageFound(), read);
            QCOMPARE(Backupthread::takeFailureFound().value_or("not told"), told);
            QVERIFY2(Backupthread::start(), read);
            QCOMPARE(Backupthread::wait(), Outcome::Checked);
            QVERIFY2(!Backupthread::start(), read);
        }

        // Told once until the file reads whole again.
        {
            const FailingReads once("/ItemsDatabase.rsd", 1, as);
            QCOMPARE(Backupthread::checkOnce(), Outcome::ReadError);
        }
        {
            const FailingReads again("/ItemsDatabase.rsd", 1, as);
            QCOMPARE(Backupthread::checkOnce(), Outcome::ReadError);
        }
        QVERIFY(Backupthread::takeFailureFound());
        QVERIFY(!Backupthread::takeFailureFound());

        makeStoreFile(file("ItemsDatabase_bak.rsd"), "Older");
        addLiveCategory("Newer");
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        QVERIFY(categoriesIn(file("ItemsDatabase_bak.rsd")).contains("Newer"));
        QVERIFY(!Backupthread::start());
    }

    // A store that another tool switched to write-ahead logging keeps committed pages in a log
    // beside the file, which a byte copy of the file alone would miss. The opening takes it back
    // into the rollback journal with every logged commit, and its backups are whole; a file
    // the tool still holds in the log is copied with its log, into a backup in the rollback
    // journal.
    void aStoreSwitchedToWalIsNeverBackedUpTorn_data() {
        QTest::addColumn<bool>("toolStillOpen");
        QTest::addColumn<bool>("fileGrows");
        QTest::newRow("switched before the opening, new pages logged") << false << true;
        QTest::newRow("switched before the opening, pages changed in place") << false << false;
        QTest::newRow("switched while the program runs, new pages logged") << true << true;
        QTest::newRow("switched while the program runs, pages changed in place") << true << false;
    }
    void aStoreSwitchedToWalIsNeverBackedUpTorn() {
        QFETCH(bool, toolStillOpen);
        QFETCH(bool, fileGrows);
        makeLoggedLive(50);
        {
            Database live;
            QVERIFY(live.Connect(ItemSchema::livePath()));
            QVERIFY(live.SQLExecute("create table Notes(n integer)"));
        }
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        const QByteArray goodBackup = readFile(file("ItemsDatabase_bak.rsd"));
        sqlite3* tool = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(ItemSchema::livePath()).constData(), &tool),
                 SQLITE_OK);
        // Its commits stay in the log: no checkpoint while it works, none as it closes.
        sqlite3_db_config(tool, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        QCOMPARE(sqlite3_exec(tool, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // New log rows need new pages; a few small notes fit on the page their table has.
        const char* commit = fileGrows
                                 ? "BEGIN; INSERT INTO Log VALUES ((SELECT n + 1 FROM Counter), "
                                   "zeroblob(16000)); UPDATE Counter SET n = n + 1; COMMIT"
                                 : "INSERT INTO Notes VALUES (1)";
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(sqlite3_exec(tool, commit, nullptr, nullptr, nullptr), SQLITE_OK);
        const QString backup = file("ItemsDatabase_bak.rsd");
        if (toolStillOpen) {
            Globals::databasechanged_bak = true;
            QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
            sqlite3_close_v2(tool);
            QVERIFY(readFile(backup) != goodBackup);
            // The header's two format bytes: 1 for the rollback journal, 2 for the log.
            QCOMPARE(readFile(backup).mid(18, 2), QByteArray("\x01\x01"));
            QVERIFY(!QFile::exists(backup + "-wal"));
            QCOMPARE(wholeState(backup), fileGrows ? 55 : 50);
            Database copy;
            QVERIFY(copy.Connect(backup));
            QCOMPARE(copy.SQLSelect("SELECT count(*) FROM Notes")->field(0).toInt(),
                     fileGrows ? 0 : 5);
            return;
        }
        sqlite3_close_v2(tool);
        QVERIFY(QFile::exists(ItemSchema::livePath() + "-wal"));

        AlertRecorder alerts;
        ItemDatabase::open();

        QVERIFY(alerts.events.isEmpty());
        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        QCOMPARE(Globals::thedatabase->SQLSelect("PRAGMA journal_mode")->field(0).toString(),
                 QString("delete"));
        QVERIFY(!QFile::exists(ItemSchema::livePath() + "-wal"));
        QVERIFY(addLogRow(*Globals::thedatabase));
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        QCOMPARE(wholeState(backup), fileGrows ? 56 : 51);
        Database copy;
        QVERIFY(copy.Connect(backup));
        QCOMPARE(copy.SQLSelect("SELECT count(*) FROM Notes")->field(0).toInt(), fileGrows ? 0 : 5);
    }

    // The program's own commits reach the copy as they land, so they never start it again: a
    // commit between every two steps of the copy, and the backup holds every one of them.
    void theProgramsOwnCommitsNeverStartTheCopyAgain() {
        makeLoggedLive(50);
        Globals::thedatabase = std::make_shared<Database>();
        QVERIFY(Globals::thedatabase->Connect(ItemSchema::livePath()));
        int commits = 0;
        Backupthread::setStepHookForTesting([&commits] {
            if (addLogRow(*Globals::thedatabase)) ++commits;
        });
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);

        QVERIFY(commits > 0);
        QCOMPARE(wholeState(file("ItemsDatabase_bak.rsd")), 50 + commits);
    }

    // Another connection that commits between every two steps of the copy starts it again each
    // time: the run gives up after a while, keeping the good backup and the mark, and the owner
    // is told once, until a copy succeeds again.
    void aCopyThatAnotherWriterKeepsRestartingIsToldOnce() {
        makeLoggedLive(50);
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        const QString backup = file("ItemsDatabase_bak.rsd");
        const QByteArray goodBackup = readFile(backup);
        Database other;
        QVERIFY(other.Connect(ItemSchema::livePath()));
        const auto writeAtEveryStep = [&other] {
            Backupthread::setStepHookForTesting([&other] { QVERIFY(addLogRow(other)); });
        };
        writeAtEveryStep();
        for (int run = 0; run < 2; ++run) {
            Globals::databasechanged_bak = true;
            QCOMPARE(Backupthread::runOnce(), Outcome::Busy);
            QVERIFY(Globals::databasechanged_bak);
            QCOMPARE(readFile(backup), goodBackup);
            QCOMPARE(Backupthread::takePauseFound(), run == 0);
        }

        Backupthread::setStepHookForTesting({});
        const int written = other.SQLSelect("SELECT n FROM Counter")->field(0).toInt();
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        QCOMPARE(wholeState(backup), written);
        writeAtEveryStep();
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Busy);
        QVERIFY(Backupthread::takePauseFound());
    }

    // Two running copies share the live file: while this one finds it damaged and tells its
    // user, the other goes on committing, and every commit of both is in the live file.
    void damageFoundByOneCopyLosesNoCommitOfEither() {
        makeLoggedLive(50);
        {
            Database live;
            QVERIFY(live.Connect(ItemSchema::livePath()));
            QVERIFY(live.SQLExecute("create table Sales(who text, n integer)"));
        }
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        const QByteArray goodBackup = readFile(file("ItemsDatabase_bak.rsd"));
        damageInside(ItemSchema::livePath(), Damage::TableLeaf, "Log");
        Globals::thedatabase = std::make_shared<Database>();
        QVERIFY(Globals::thedatabase->Connect(ItemSchema::livePath()));
        AlertRecorder alerts;
        Backupthread::setDamageHandler([] { ItemDatabase::tellDamagedInside(); });

        QProcess other;
        startOtherCopy(other, "sell", "half");
        if (QTest::currentTestFailed()) return;
        QVERIFY(commitSales(*Globals::thedatabase, "this", 0, kSalesPerHalf));
        QVERIFY(Backupthread::startCheck());
        QCOMPARE(Backupthread::wait(), Outcome::Failed);
        QTRY_COMPARE(alerts.events.size(), 2);
        other.write("go\n");
        QVERIFY(commitSales(*Globals::thedatabase, "this", kSalesPerHalf, 2 * kSalesPerHalf));
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitCode(), 0);
        Backupthread::setDamageHandler({});

        QCOMPARE(alerts.events.first(), QString("beep"));
        QList<int> all;
        for (int n = 0; n < 2 * kSalesPerHalf; ++n) all << n;
        QCOMPARE(salesOf(ItemSchema::livePath(), "this"), all);
        QCOMPARE(salesOf(ItemSchema::livePath(), "other"), all);
        QCOMPARE(readFile(file("ItemsDatabase_bak.rsd")), goodBackup);
        QCOMPARE(filesIn(folder_->path()),
                 QStringList({"ItemsDatabase.rsd", "ItemsDatabase_bak.rsd"}));
    }

    void aStartedRunCopiesOnItsOwnThread() {
        makeStoreFile(ItemSchema::livePath(), "Threaded");
        Globals::databasechanged_bak = true;
        QVERIFY(Backupthread::start());
        QCOMPARE(Backupthread::wait(), Outcome::Copied);
        QVERIFY(!Globals::copying);
        QVERIFY(!Globals::databasechanged_bak);
        QCOMPARE(categoriesIn(file("ItemsDatabase_bak.rsd")), QStringList({"None", "Threaded"}));
        QVERIFY(!Backupthread::start());
    }

    // While another connection commits, every backup holds one committed state: the log's row
    // count equals the counter written in the same transaction. Each round a copy starts just
    // after the writer's burst of commits has begun, so the rest of the burst lands while the
    // copy is under way; the log grows to megabytes, so a copy takes several steps.
    void everyBackupUnderLoadIsACommittedState() {
        constexpr int kRounds = 20;
        constexpr int kBurst = 10;
        {
            auto db = ItemDatabase::createNew(ItemSchema::livePath());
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
            writerOk = db.Connect(ItemSchema::livePath());
            for (int round = 1; writerOk && round <= kRounds; ++round) {
                while (roundStarted < round) std::this_thread::yield();
                for (int k = 0; writerOk && k < kBurst; ++k) {
                    const int n = committed + 1;
                    writerOk = db.SQLExecute("insert into Log values (?, ?)",
                                             {n, QByteArray(16000, char(n))}) &&
                               db.SQLExecute("update Counter set n = ?", {n}) && db.Commit();
                    // The mark comes first: a run that starts once the count is out must
                    // find the commit marked.
                    Globals::databasechanged_bak = true;
                    if (writerOk) committed = n;
                }
            }
        });

        const QString backup = file("ItemsDatabase_bak.rsd");
        auto backupState = [&]() -> int {
            Database db;
            if (!db.Connect(backup)) return -1;
            auto count = db.SQLSelect("SELECT COUNT(*) AS c FROM Log");
            auto value = db.SQLSelect("SELECT n FROM Counter");
            if (!count || !value || count->intValue("c") != value->intValue("n")) return -2;
            return value->intValue("n");
        };
        int copies = 0;
        QList<int> states;
        for (int round = 1; round <= kRounds; ++round) {
            roundStarted = round;
            // The copy starts once the burst has begun, so the rest of it lands during the copy.
            while (writerOk && committed <= (round - 1) * kBurst) std::this_thread::yield();
            if (Backupthread::runOnce() != Outcome::Copied) continue;
            ++copies;
            states << backupState();
        }
        writer.join();
        QVERIFY(writerOk);
        QCOMPARE(copies, kRounds);
        for (int i = 0; i < states.size(); ++i) {
            QVERIFY2(states[i] >= 0, "a backup that is not one committed state");
            if (i > 0) QVERIFY(states[i] >= states[i - 1]);
        }

        // Cleared only by a copy that saw no commit land: once the writer is done, either a
        // run is still owed or the last copy already holds the final state.
        if (Globals::databasechanged_bak) QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        QCOMPARE(backupState(), kRounds * kBurst);
        QVERIFY(!Globals::databasechanged_bak);
    }

    // SQLite syncs the copy as it commits it in the backup's last step, while that step still
    // holds the live file's read lock; a commit in the main window then waits for the backup
    // drive. No sync of the copy may happen while the live file is locked.
    void theCopyIsNeverSyncedWhileTheLiveFileIsLocked() {
        makeLoggedLive(50);
        SyncWatch watch(ItemSchema::livePath());
        SyncWatch::syncs = SyncWatch::blocked = 0;
        int synced = 0;
        Backupthread::setSyncHookForTesting([&](const QString&) { return ++synced > 0; });
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);

        QCOMPARE(SyncWatch::blocked, 0);
        QCOMPARE(synced, 1);
        QCOMPARE(wholeState(file("ItemsDatabase_bak.rsd")), 50);
    }

    // A slow backup drive: the copy's sync stands still until the main window has committed.
    // The commit may not wait at all (busy timeout 0), and it lands: nothing is lost, and the
    // mark it sets stays for the next run.
    void aCommitDuringASlowSyncLandsAtOnce() {
        makeLoggedLive(50);
        Globals::thedatabase = std::make_shared<Database>();
        QVERIFY(Globals::thedatabase->Connect(ItemSchema::livePath()));
        sqlite3_busy_timeout(Globals::thedatabase->handle(), 0);
        std::promise<QString> syncing;
        std::promise<void> committed;
        auto committedFuture = committed.get_future();
        Backupthread::setSyncHookForTesting([&](const QString& path) {
            syncing.set_value(path);
            committedFuture.wait();
            return true;
        });
        Globals::databasechanged_bak = true;
        QVERIFY(Backupthread::start());
        auto syncingFuture = syncing.get_future();
        QVERIFY(syncingFuture.wait_for(std::chrono::minutes(1)) == std::future_status::ready);
        QCOMPARE(syncingFuture.get(), file("temp.rsd"));

        AlertRecorder alerts;
        QVERIFY(Globals::thedatabase->SQLExecute("update Counter set n = ?", {-7}));
        ItemStore::setLastUpdate(0);
        const bool landed = ItemStore::CommitWithStamp();
        committed.set_value();

        QVERIFY(landed);
        QVERIFY(alerts.events.isEmpty());
        QCOMPARE(Backupthread::wait(), Outcome::Copied);
        QCOMPARE(wholeState(file("ItemsDatabase_bak.rsd")), 50);
        QVERIFY(Globals::databasechanged_bak);
        Database other;
        QVERIFY(other.Connect(ItemSchema::livePath()));
        QCOMPARE(other.SQLSelect("SELECT n FROM Counter")->intValue("n"), -7);
    }

    void aFailedSyncKeepsTheBackupAndTheMark() {
        makeStoreFile(ItemSchema::livePath(), "Good");
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        const QByteArray goodBackup = readFile(file("ItemsDatabase_bak.rsd"));
        {
            Database live;
            QVERIFY(live.Connect(ItemSchema::livePath()));
            QVERIFY(live.InsertRecord("categorylist3750", {{"Name", "Unsynced"}}));
        }
        Backupthread::setSyncHookForTesting([](const QString&) { return false; });
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Failed);

        QCOMPARE(readFile(file("ItemsDatabase_bak.rsd")), goodBackup);
        QVERIFY(!QFile::exists(file("temp.rsd")));
        QVERIFY(Globals::databasechanged_bak);
    }

    // Two running copies share the folder's "temp.rsd": while another copy's run is under way
    // (here stopped once its copy is taken), a run is skipped and touches nothing; the lock
    // dies with the process, and the next run copies.
    void aRunIsSkippedWhileAnotherCopyBacksUpIntoTheFolder() {
        makeLoggedLive(5);
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        const QByteArray backup = readFile(file("ItemsDatabase_bak.rsd"));
        {
            Database live;
            QVERIFY(live.Connect(ItemSchema::livePath()));
            QVERIFY(addLogRow(live));
        }

        QProcess other;
        startOtherCopy(other, "hold", "holding");
        if (QTest::currentTestFailed()) return;
        const QByteArray othersCopy = readFile(file("temp.rsd"));
        QVERIFY(!othersCopy.isEmpty());
        Globals::databasechanged_bak = true;

        QCOMPARE(Backupthread::runOnce(), Outcome::Locked);

        QVERIFY(Globals::databasechanged_bak);
        QVERIFY(!Globals::copying);
        QCOMPARE(readFile(file("ItemsDatabase_bak.rsd")), backup);
        QCOMPARE(readFile(file("temp.rsd")), othersCopy);

        other.kill();
        QVERIFY(other.waitForFinished());
        QCOMPARE(Backupthread::runOnce(), Outcome::Copied);
        QCOMPARE(wholeState(file("ItemsDatabase_bak.rsd")), 6);
        QVERIFY(!Globals::databasechanged_bak);
        QCOMPARE(filesIn(folder_->path()),
                 QStringList({"ItemsDatabase.rsd", "ItemsDatabase_bak.rsd"}));
    }

    // Two copies committing and backing up into one folder at once: every backup either made
    // is whole and holds one committed state, and no run fails.
    void twoCopiesBackingUpIntoOneFolderKeepEveryBackupWhole() {
        constexpr int kRuns = 25;
        makeLoggedLive(300);
        QList<QProcess*> copies;
        for (int i = 0; i < 2; ++i) {
            auto* copy = new QProcess(this);
            copy->start(QCoreApplication::applicationFilePath(),
                        {"--other-copy", "work", folder_->path(), QString::number(kRuns)});
            copies << copy;
        }
        int copied = 0;
        for (QProcess* copy : copies) {
            QVERIFY(copy->waitForFinished(600000));
            QCOMPARE(copy->exitCode(), 0);
            const QList<QByteArray> seen = copy->readAllStandardOutput().trimmed().split(' ');
            QCOMPARE(seen.size(), 4);
            QCOMPARE(seen[2].toInt(), 0);  // broken backups
            QCOMPARE(seen[3].toInt(), 0);  // failed runs
            QCOMPARE(seen[0].toInt() + seen[1].toInt(), kRuns);
            copied += seen[0].toInt();
            delete copy;
        }
        QVERIFY(copied > 0);
        QVERIFY(wholeState(file("ItemsDatabase_bak.rsd")) > 300);
        QVERIFY(!QFile::exists(file("temp.rsd")));
    }
};

// The test program doubles as the other running copy for the tests above.
int main(int argc, char* argv[]) {
    if (argc >= 4 && qstrcmp(argv[1], "--other-copy") == 0) return runAsOtherCopy(argc, argv);
    QCoreApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    BackupthreadTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "BackupthreadTest.moc"
