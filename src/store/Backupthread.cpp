#include "store/Backupthread.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/SafeFile.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/SettingsFile.h"

using Outcome = Backupthread::Outcome;

namespace {

// Bytes read from the live file and written to the copy at a time.
constexpr qint64 kCopyChunk = qint64(1) << 20;
// SQLite steps between two looks at a request to stop during a check.
constexpr int kStepsBetweenStopLooks = 10000;

std::atomic<bool> stopRequested{false};
// Set by a run whose check found the live file damaged; taken by the main thread.
std::atomic<bool> damageFound{false};
// The live file is known to be damaged: the user has been told, and is not told again until a
// check finds the file sound.
std::atomic<bool> damageKnown{false};
Backupthread::DamageHandler damageHandler;
std::mutex damageHandlerMutex;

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

// A read that failed because the file is spoilt, not because it is busy, gone or stopped.
bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// The first column of the first row of a statement without values, as a number; `rc` tells
// how the statement ended.
qint64 firstNumber(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* statement = nullptr;
    qint64 value = 0;
    rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
}

enum class Check { Sound, Damaged, Failed };

// Opens a read transaction on `db` and reads its structure: until the transaction ends, no
// commit can change the file. The file's size in bytes (its pages), 0 when it holds none.
Check beginRead(sqlite3* db, qint64& bytes) {
    bytes = 0;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return Check::Failed;
    int rc = SQLITE_OK;
    firstNumber(db, "SELECT count(*) FROM sqlite_master", rc);
    if (rc != SQLITE_ROW) return isDamage(rc) ? Check::Damaged : Check::Failed;
    const qint64 pages = firstNumber(db, "PRAGMA page_count", rc);
    if (rc != SQLITE_ROW) return Check::Failed;
    const qint64 pageSize = firstNumber(db, "PRAGMA page_size", rc);
    if (rc != SQLITE_ROW) return Check::Failed;
    bytes = pages * pageSize;
    // A file without a single page is no database, whatever an empty file checks.
    return pages > 0 ? Check::Sound : Check::Failed;
}

// Reads every page of the file open on `db` and proves it sound: the whole-file check that
// the opening leaves to the background. A request to stop ends it as a failure.
Check checkWholeFile(sqlite3* db) {
    sqlite3_progress_handler(
        db, kStepsBetweenStopLooks, [](void*) { return stopRequested ? 1 : 0; }, nullptr);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
    Check result = Check::Failed;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            result = qstrcmp(text, "ok") == 0 && sqlite3_step(statement) == SQLITE_DONE
                         ? Check::Sound
                         : Check::Damaged;
        } else if (isDamage(rc)) {
            result = Check::Damaged;
        }
    }
    sqlite3_finalize(statement);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return result;
}

// The whole file checked within one read transaction. Pages are read through SQLite's own
// cache, never a memory map of the file: the map's pages would count towards the program's
// memory, as large as the file.
Check checkFile(const QString& source) {
    const Connection db = openConnection(source, SQLITE_OPEN_READONLY);
    if (!db) return Check::Failed;
    qint64 bytes = 0;
    const Check begun = beginRead(db.get(), bytes);
    return begun == Check::Sound ? checkWholeFile(db.get()) : begun;
}

bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// Copies the first `bytes` of the file open on `db` into a new file at `target`, byte for byte.
// The live file is read through the connection's own handle: closing a second handle of ours
// on it would let go of the locks that SQLite holds on it for the whole process.
bool copyBytes(sqlite3* db, qint64 bytes, const QString& target) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    const int fd =
        ::open(nativePath(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::vector<char> buffer(static_cast<size_t>(std::min(bytes, kCopyChunk)));
    bool good = true;
    for (qint64 at = 0; good && at < bytes; at += kCopyChunk) {
        const int size = static_cast<int>(std::min(kCopyChunk, bytes - at));
        good = !stopRequested &&
               file->pMethods->xRead(file, buffer.data(), size, at) == SQLITE_OK &&
               writeAll(fd, buffer.data(), size);
    }
    return ::close(fd) == 0 && good;
}

// The copy, made while the live file was held still, holds the live file's bytes: checking it
// checks the live file without holding it, and proves that the copy arrived whole, as long as
// its pages.
Check checkCopy(const QString& path, qint64 bytes) {
    if (QFileInfo(path).size() != bytes) return Check::Failed;
    return checkFile(path);
}

bool syncFile(const QString& path) {
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// A file that another tool switched to write-ahead logging keeps committed pages outside the
// database file, where a byte copy of the file would miss them.
bool inRollbackJournal(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    bool rollback = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        rollback =
            qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal") != 0;
    sqlite3_finalize(statement);
    return rollback;
}

// Copies the live file while a read transaction holds it still, so that the copy is one
// committed state, and lets it go at once: a commit waits only for the copy, never for the
// check or the sync that follow.
Check takeCopy(const Backupthread::Files& files, qint64& bytes) {
    const Connection source = openConnection(files.source, SQLITE_OPEN_READONLY);
    if (!source) return Check::Failed;
    const Check begun = beginRead(source.get(), bytes);
    if (begun != Check::Sound) return begun;
    if (!inRollbackJournal(source.get())) return Check::Failed;
    return copyBytes(source.get(), bytes, files.temporary) ? Check::Sound : Check::Failed;
}

Check copyDatabase(const Backupthread::Files& files) {
    if (!ItemSchema::removeDatabaseFile(files.temporary)) return Check::Failed;
    qint64 bytes = 0;
    Check result = takeCopy(files, bytes);
    if (result == Check::Sound && copyTakenHook) copyTakenHook();
    if (result == Check::Sound) result = checkCopy(files.temporary, bytes);
    bool good = result == Check::Sound;
    good = good && (syncHook ? syncHook(files.temporary) : syncFile(files.temporary));
    if (good) {
        // rename(2) replaces the old backup in one step: no moment without a whole backup.
        std::error_code error;
        std::filesystem::rename(nativePath(files.temporary).toStdString(),
                                nativePath(files.backup).toStdString(), error);
        good = !error;
    }
    if (!good) ItemSchema::removeDatabaseFile(files.temporary);
    if (result == Check::Sound && !good) result = Check::Failed;
    return result;
}

// Tells the main thread, through the handler it installed, that the live file is damaged: once,
// not at every run that finds the same damage.
void reportDamage() {
    if (damageKnown.exchange(true)) return;
    damageFound = true;
    const std::lock_guard lock(damageHandlerMutex);
    if (damageHandler && QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), damageHandler,
                                  Qt::QueuedConnection);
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

namespace {

std::mutex& backupFileMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void Backupthread::setBackupFile(const QString& path) {
    const std::lock_guard lock(backupFileMutex());
    Globals::databaseBackupFile = path;
}

QString Backupthread::backupFile() {
    const std::lock_guard lock(backupFileMutex());
    return Globals::databaseBackupFile;
}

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
    const QString backup = ItemSchema::fileKey(files.backup);
    if (ItemSchema::fileKey(files.source) == backup ||
        ItemSchema::fileKey(files.temporary) == backup || ItemSchema::fileKey(files.lock) == backup)
        return true;
    for (const QString& ours : files.kept)
        if (ItemSchema::fileKey(ours) == backup) return true;
    // SQLite's own companions of the live file: the next opening would take a copy there for a
    // hot journal and delete it, and a copy written during a change would replace the real one.
    for (const QString& suffix :
         {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (ItemSchema::fileKey(files.source + suffix) == backup) return true;
    // Only regular files are written and replaced: a pipe in the place of the backup, its
    // temporary copy or the lock would hold the run, and the quit that waits for it.
    return platform::SafeFile::isOtherThanFile(files.backup) ||
           platform::SafeFile::isOtherThanFile(files.temporary) ||
           platform::SafeFile::isOtherThanFile(files.lock);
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
            const Check copied = copyDatabase(files);
            if (copied == Check::Sound) {
                damageKnown = false;
                return Outcome::Copied;
            }
            if (copied == Check::Damaged) reportDamage();
        }
    } catch (...) {
    }
    Globals::databasechanged_bak = true;
    return Outcome::Failed;
}

bool Backupthread::start() {
    if (!Globals::databasechanged_bak || !claimCopying()) return false;
    const Files files = currentFiles();
    launch([files] { return run(files); });
    return true;
}

void Backupthread::launch(const std::function<Outcome()>& work) {
    Worker& w = worker();
    const std::lock_guard lock(w.mutex);
    // The last run released its claim as its final act, so this join returns at once.
    if (w.thread.joinable()) w.thread.join();
    w.thread = std::thread([work, &w] { w.outcome = work(); });
}

Outcome Backupthread::checkOnce() {
    if (!claimCopying()) return Outcome::AlreadyCopying;
    return check();
}

Outcome Backupthread::check() {
    // Runs with Globals::copying claimed, as a run does.
    struct Release {
        ~Release() { Globals::copying = false; }
    } release;
    try {
        const Check checked = checkFile(ItemSchema::livePath());
        if (checked == Check::Sound) {
            damageKnown = false;
            return Outcome::Checked;
        }
        if (checked == Check::Damaged) reportDamage();
    } catch (...) {
    }
    return Outcome::Failed;
}

bool Backupthread::startCheck() {
    if (!claimCopying()) return false;
    launch([] { return check(); });
    return true;
}

bool Backupthread::takeDamageFound() { return damageFound.exchange(false); }

void Backupthread::setDamageHandler(DamageHandler handler) {
    const std::lock_guard lock(damageHandlerMutex);
    damageHandler = std::move(handler);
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
