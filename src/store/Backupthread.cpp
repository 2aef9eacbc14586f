#include "store/Backupthread.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/SettingsFile.h"

using Outcome = Backupthread::Outcome;

namespace {

// Pages copied under one read lock: small enough that a commit waiting for the lock is held up
// only briefly, large enough that a copy takes few steps.
constexpr int kPagesPerStep = 256;
constexpr int kBusyPauseMs = 5;
constexpr int kRestartsBeforeOneStep = 2;

std::atomic<bool> stopRequested{false};

// At namespace scope, so they outlive the worker that a run at the process's end is joined in.
Backupthread::CopyTakenHook copyTakenHook;
Backupthread::SyncHook syncHook;

struct Worker {
    std::mutex mutex;
    std::thread thread;
    std::atomic<Outcome> outcome{Outcome::NothingChanged};
    // A run still going at the end of the process is stopped rather than left to touch files
    // while everything else is torn down.
    ~Worker() {
        stopRequested = true;
        if (thread.joinable()) thread.join();
    }
};

Worker& worker() {
    static Worker w;
    return w;
}

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

// One form per file, so that two names of one file compare equal.
QString fileKey(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + u'/' +
                           info.fileName());
}

struct CloseConnection {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

// A raw connection: the backup API works on the handles, and the source needs no probe, since
// the copy is checked instead.
Connection openConnection(const QString& path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(nativePath(path).constData(), &db, flags, nullptr);
    Connection connection(db);
    if (rc != SQLITE_OK) return nullptr;
    sqlite3_busy_timeout(db, platform::Database::BusyTimeoutMs);
    return connection;
}

// The first column of the first row of a statement without values, as text.
QString firstValue(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    QString value;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return value;
}

// A copy that holds at least one page and whose structure reads back whole.
bool checksOut(sqlite3* db) {
    return firstValue(db, "PRAGMA quick_check") == QLatin1String("ok") &&
           firstValue(db, "PRAGMA page_count").toLongLong() > 0;
}

// Copies `source` into `target` in short steps. A commit by another connection between two
// steps makes SQLite start the copy again, so what arrives is always one committed state. When
// commits keep restarting it, the rest is copied in one step under a single read lock, which
// holds the next commit back only for that step.
bool backupInto(sqlite3* target, sqlite3* source) {
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) return false;
    int rc = SQLITE_OK;
    int restarts = 0;
    int remaining = -1;
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (stopRequested) break;
        rc = sqlite3_backup_step(backup, restarts < kRestartsBeforeOneStep ? kPagesPerStep : -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(kBusyPauseMs);
        const int left = sqlite3_backup_remaining(backup);
        if (remaining >= 0 && left > remaining) ++restarts;
        remaining = left;
    }
    // A source without a single page is no database, whatever an empty copy of it checks.
    const bool hadPages = sqlite3_backup_pagecount(backup) > 0;
    const bool finished = sqlite3_backup_finish(backup) == SQLITE_OK;
    return rc == SQLITE_DONE && hadPages && finished;
}

// Removes a database file and its journal; false when either is still there. A journal left by
// an interrupted copy would otherwise be played into the next one.
bool removeDatabaseFile(const QString& path) {
    const QString journal = path + QStringLiteral("-journal");
    QFile::remove(path);
    QFile::remove(journal);
    return !QFileInfo::exists(path) && !QFileInfo::exists(journal);
}

bool syncFile(const QString& path) {
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool copyDatabase(const Backupthread::Files& files) {
    if (!removeDatabaseFile(files.temporary)) return false;
    bool good = false;
    {
        const Connection target =
            openConnection(files.temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // The backup's last step commits the copy while it still holds the live file's read
        // lock; a sync there would hold every commit back for as long as the backup drive
        // takes. The copy is synced below instead, once the live file is let go.
        good = target && sqlite3_exec(target.get(), "PRAGMA synchronous = OFF", nullptr, nullptr,
                                      nullptr) == SQLITE_OK;
        const Connection source = openConnection(files.source, SQLITE_OPEN_READONLY);
        good = good && source && backupInto(target.get(), source.get());
    }
    if (good && copyTakenHook) copyTakenHook();
    good = good && (syncHook ? syncHook(files.temporary) : syncFile(files.temporary));
    if (good) {
        const Connection copy = openConnection(files.temporary, SQLITE_OPEN_READONLY);
        good = copy && checksOut(copy.get());
    }
    if (good) {
        // rename(2) replaces the old backup in one step: no moment without a whole backup.
        std::error_code error;
        std::filesystem::rename(nativePath(files.temporary).toStdString(),
                                nativePath(files.backup).toStdString(), error);
        good = !error;
    }
    if (!good) removeDatabaseFile(files.temporary);
    return good;
}

// An exclusive flock on a lock file beside the temporary copy: one run at a time per folder,
// across running copies, and the kernel lets go of it when a process ends however it ends. The
// holder removes the file as it lets go, so a run that locked a file already removed tries the
// new one.
class RunLock {
public:
    enum class State { Held, Taken, Failed };

    State take(const QString& path) {
        path_ = nativePath(path);
        for (int attempt = 0; attempt < 8; ++attempt) {
            // Read access is enough to lock, so a lock file another user left behind still serves.
            fd_ = ::open(path_.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd_ < 0) return State::Failed;
            if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                const bool taken = errno == EWOULDBLOCK;
                release(false);
                // A file system without locks cannot keep copies apart; backing up as before
                // is better than never.
                return taken ? State::Taken : State::Held;
            }
            struct stat held {};
            struct stat named {};
            if (::fstat(fd_, &held) == 0 && ::stat(path_.constData(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                locked_ = true;
                return State::Held;
            }
            release(false);
        }
        return State::Failed;
    }

    ~RunLock() { release(locked_); }

private:
    void release(bool remove) {
        if (fd_ < 0) return;
        if (remove) ::unlink(path_.constData());
        ::close(fd_);
        fd_ = -1;
        locked_ = false;
    }

    QByteArray path_;
    int fd_ = -1;
    bool locked_ = false;
};

bool claimCopying() {
    bool expected = false;
    return Globals::copying.compare_exchange_strong(expected, true);
}

}  // namespace

void Backupthread::setCopyTakenHookForTesting(CopyTakenHook hook) {
    copyTakenHook = std::move(hook);
}

void Backupthread::setSyncHookForTesting(SyncHook hook) { syncHook = std::move(hook); }

Backupthread::Files Backupthread::currentFiles() {
    Files files;
    files.source = ItemSchema::livePath();
    files.backup = ItemSchema::backupPath();
    const QDir folder = QFileInfo(files.backup).absoluteDir();
    files.temporary = folder.filePath(QStringLiteral("temp.rsd"));
    files.lock = folder.filePath(QStringLiteral(".temp.rsd.lock"));
    files.kept = {DatabaseStamp::path(),
                  platform::AppFolder::filePath(QString::fromLatin1(SettingsFile::kFileName))};
    return files;
}

bool Backupthread::isRefused(const Files& files) {
    const QString backup = fileKey(files.backup);
    if (fileKey(files.source) == backup || fileKey(files.temporary) == backup ||
        fileKey(files.lock) == backup)
        return true;
    for (const QString& ours : files.kept)
        if (fileKey(ours) == backup) return true;
    return false;
}

Outcome Backupthread::run(const Files& files) {
    // Runs with Globals::copying claimed; whatever happens, the claim ends with the run.
    struct Release {
        ~Release() { Globals::copying = false; }
    } release;
    try {
        if (isRefused(files)) return Outcome::Refused;
        if (!QFileInfo::exists(files.source)) return Outcome::NoDatabase;
        // Taken before "temp.rsd" is touched. A run that finds it taken leaves the mark set, so
        // the next period tries again.
        RunLock lock;
        const RunLock::State state = lock.take(files.lock);
        if (state == RunLock::State::Taken) return Outcome::Locked;
        if (state == RunLock::State::Held) {
            // Cleared before the copy starts: a commit landing while it runs sets the mark
            // again, so the next run copies that commit too.
            Globals::databasechanged_bak = false;
            if (copyDatabase(files)) return Outcome::Copied;
        }
    } catch (...) {
    }
    Globals::databasechanged_bak = true;
    return Outcome::Failed;
}

bool Backupthread::start() {
    if (!Globals::databasechanged_bak || !claimCopying()) return false;
    const Files files = currentFiles();
    Worker& w = worker();
    const std::lock_guard lock(w.mutex);
    // The last run released its claim as its final act, so this join returns at once.
    if (w.thread.joinable()) w.thread.join();
    w.thread = std::thread([files, &w] { w.outcome = run(files); });
    return true;
}

Outcome Backupthread::runOnce() {
    if (!Globals::databasechanged_bak) return Outcome::NothingChanged;
    if (!claimCopying()) return Outcome::AlreadyCopying;
    return run(currentFiles());
}

Outcome Backupthread::wait() {
    Worker& w = worker();
    const std::lock_guard lock(w.mutex);
    if (w.thread.joinable()) w.thread.join();
    return w.outcome;
}

void Backupthread::stop() {
    stopRequested = true;
    wait();
    stopRequested = false;
}
