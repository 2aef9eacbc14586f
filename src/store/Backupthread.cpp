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
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/DatabaseBackup.h"
#include "platform/ErrorKeepingVfs.h"
#include "platform/SafeFile.h"
#include "store/DatabaseStamp.h"
#include "store/FileKindText.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/SettingsFile.h"

using Outcome = Backupthread::Outcome;

namespace {

// Pages copied in one step of SQLite's online backup: a commit waits at most for one step.
constexpr int kPagesPerStep = 64;
// The pause between two steps, in which commits of this and other running copies get in.
constexpr int kPauseMs = 2;
// Steps between two flushes of the copy to its drive: written unflushed, a whole store's pages
// would pile up in the system's cache, and a commit's own flush, or the step under way, would
// wait for the drive to take them all.
constexpr int kStepsPerFlush = 4;
// How often a copy may start again because another connection wrote to the live file before
// the run gives up for this time; a writer that never stops would keep it going for ever.
constexpr int kRestartsPerRun = 50;
// How long the copy waits in all for a change that this program's connection keeps pending.
constexpr int kPendingWaitMs = 60000;
// The copy's own page cache: its pages go to the file as they come, whatever the store's size.
constexpr const char* kCopyCacheSize = "PRAGMA cache_size = 32";
// SQLite steps between two looks at a request to stop during a check.
constexpr int kStepsBetweenStopLooks = 10000;

std::atomic<bool> stopRequested{false};
// Set by a run whose check found the live file damaged; taken by the main thread.
std::atomic<bool> damageFound{false};
// The live file is known to be damaged: the user has been told, and is not told again until a
// check finds the file sound.
std::atomic<bool> damageKnown{false};
// The live file could not be read to the end by a check: told once, until a check or a copy
// reads it whole again, and checked again at the next period.
std::atomic<bool> readErrorKnown{false};
std::atomic<bool> checkDue{false};
// The same for runs given up because another connection kept writing to the live file.
std::atomic<bool> pauseFound{false};
std::atomic<bool> pauseKnown{false};
// The same for backups that could not be made; the message, with its reason, waits in
// failureText.
std::atomic<bool> failureFound{false};
std::atomic<bool> failureKnown{false};
QString failureText;
Backupthread::DamageHandler damageHandler;
Backupthread::DamageHandler pauseHandler;
Backupthread::DamageHandler failureHandler;
std::mutex damageHandlerMutex;

// At namespace scope, so they outlive the worker that a run at the process's end is joined in.
Backupthread::CopyTakenHook copyTakenHook;
Backupthread::CopyTakenHook stepHook;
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

// The system's reason, as the user is told it.
QString systemSaid(int error) {
    return QStringLiteral("the system said \"%1\"")
        .arg(QString::fromLocal8Bit(std::strerror(error ? error : EIO)));
}

// A raw connection: the backup API works on the handles, and the source needs no probe, since
// the copy is checked instead. Only a regular file, or a free name, is opened: SQLite opening a
// named pipe would wait for a writer, and hold the quit that waits for this thread. Why it
// could not be opened goes to `why`, and SQLite's code for it to `code`.
Connection openConnection(const QString& path, int flags, QString* why = nullptr,
                          int* code = nullptr) {
    if (const QString kind = FileKindText::of(path); !kind.isEmpty()) {
        if (why) *why = QStringLiteral("\"%1\" is %2").arg(QDir::toNativeSeparators(path), kind);
        return nullptr;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(nativePath(path).constData(), &db, flags,
                                   platform::ErrorKeepingVfs::name());
    Connection connection(db);
    if (rc != SQLITE_OK) {
        if (code) *code = db ? sqlite3_extended_errcode(db) : rc;
        if (why)
            *why = db && sqlite3_system_errno(db) != 0
                       ? systemSaid(sqlite3_system_errno(db))
                       : QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        return nullptr;
    }
    sqlite3_busy_timeout(db, platform::Database::BusyTimeoutMs);
    return connection;
}

// A read that failed because the file is spoilt, not because it is busy, gone or stopped.
bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// A read that the system failed: it says nothing of what the file holds, and the next may go
// through.
bool isReadError(int rc) {
    return platform::Database::causeOf(rc, 0) == platform::Database::Cause::IoError;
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

enum class Check { Sound, Damaged, Failed, Busy, ReadError };

// The system's reason for a read of the file open on `db` that failed with `rc`, as the user is
// told it: the file's own last error, where the file layer keeps one.
QString readReason(sqlite3* db, int rc) {
    int error = platform::Database::lastFileError(db);
    if (error == 0) error = sqlite3_system_errno(db);
    return error != 0
               ? systemSaid(error)
               : QStringLiteral("SQLite said \"%1\"").arg(QString::fromUtf8(sqlite3_errstr(rc)));
}

// How a statement on `db` that ended with `rc` failed: a read that the system failed (which
// SQLite reports as a malformed file when the system said EIO), with its reason in `readWhy`,
// damage, or another failure.
Check failureOf(sqlite3* db, int rc, QString* readWhy) {
    if (platform::Database::failedReadError(db) == 0 && !isReadError(rc))
        return isDamage(rc) ? Check::Damaged : Check::Failed;
    if (readWhy) *readWhy = readReason(db, rc);
    return Check::ReadError;
}

// The size in bytes of the pages of the file open on `db`, kept in `bytes`.
Check pageBytes(sqlite3* db, qint64& bytes) {
    int rc = SQLITE_OK;
    const qint64 pages = firstNumber(db, "PRAGMA page_count", rc);
    if (rc != SQLITE_ROW) return Check::Failed;
    const qint64 pageSize = firstNumber(db, "PRAGMA page_size", rc);
    if (rc != SQLITE_ROW) return Check::Failed;
    bytes = pages * pageSize;
    // A file without a single page is no database, whatever an empty file checks.
    return pages > 0 ? Check::Sound : Check::Failed;
}

// Opens a read transaction on `db` and reads its structure: until the transaction ends, no
// commit can change the file. A file without a page fails. A read the system failed is a
// ReadError, its reason in `readWhy`.
Check beginRead(sqlite3* db, QString* readWhy) {
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return Check::Failed;
    int rc = SQLITE_OK;
    firstNumber(db, "SELECT count(*) FROM sqlite_master", rc);
    if (rc != SQLITE_ROW) return failureOf(db, rc, readWhy);
    qint64 bytes = 0;
    return pageBytes(db, bytes);
}

// Reads every page of the file open on `db` and proves it sound: the whole-file check that
// the opening leaves to the background. A request to stop ends it as a failure. A page the
// system failed to read is a ReadError, not damage, its reason in `readWhy`: what the check
// says of the rest of that page's tree follows from the read alone.
Check checkWholeFile(sqlite3* db, QString* readWhy) {
    sqlite3_progress_handler(
        db, kStepsBetweenStopLooks, [](void*) { return stopRequested ? 1 : 0; }, nullptr);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
    Check result = Check::Failed;
    if (rc == SQLITE_OK) {
        int lines = 0;
        bool ok = false;
        bool unread = false;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            ++lines;
            ok = qstrcmp(text, "ok") == 0;
            unread = unread || platform::Database::unreadPageLine(db, text);
        }
        if (unread) {
            result = Check::ReadError;
            if (readWhy) *readWhy = readReason(db, SQLITE_IOERR_READ);
        } else if (lines > 0) {
            result = lines == 1 && ok && rc == SQLITE_DONE ? Check::Sound : Check::Damaged;
        } else {
            result = failureOf(db, rc, readWhy);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return result;
}

// The whole file checked within one read transaction. Pages are read through SQLite's own
// cache, never a memory map of the file: the map's pages would count towards the program's
// memory, as large as the file.
Check checkFile(const QString& source, QString* readWhy = nullptr) {
    QString why;
    int code = SQLITE_OK;
    const Connection db = openConnection(source, SQLITE_OPEN_READONLY, &why, &code);
    // Opening reads the file's header.
    if (!db && isReadError(code)) {
        if (readWhy) *readWhy = why;
        return Check::ReadError;
    }
    if (!db) return Check::Failed;
    const Check begun = beginRead(db.get(), readWhy);
    return begun == Check::Sound ? checkWholeFile(db.get(), readWhy) : begun;
}

// The copy holds a committed state of the live file's pages: checking it checks the live file
// without holding it, and proves that the copy arrived whole, as long as its pages.
Check checkCopy(const QString& path, qint64 bytes) {
    if (QFileInfo(path).size() != bytes) return Check::Failed;
    return checkFile(path);
}

bool execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Copies a committed state of the live file into a new file at `files.temporary` with SQLite's
// online backup, a few pages at a time: between two steps nothing is held, so a commit waits
// for one step at most, never for the whole copy. The copy reads through the program's own
// connection when it has one, since its commits then reach the copy as they land; a commit of
// another connection (another running copy, another tool) starts the copy again, so that it
// stays one committed state. The file's size in bytes is kept in `bytes`.
Check takeCopy(const Backupthread::Files& files, qint64& bytes, QString& why) {
    const Connection target =
        openConnection(files.temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &why);
    if (!target) return Check::Failed;
    // The copy is checked, synced and renamed whole afterwards, so it needs no journal of its
    // own, and its pages need not stay in memory.
    if (!execute(target.get(), "PRAGMA journal_mode = OFF") ||
        !execute(target.get(), "PRAGMA synchronous = OFF") ||
        !execute(target.get(), kCopyCacheSize)) {
        why = QString::fromUtf8(sqlite3_errmsg(target.get()));
        return Check::Failed;
    }
    Connection own;
    sqlite3_backup* backup = nullptr;
    if (files.connection) {
        backup = platform::startBackup(*files.connection, target.get());
    } else {
        own = openConnection(files.source, SQLITE_OPEN_READONLY, &why);
        if (own) backup = sqlite3_backup_init(target.get(), "main", own.get(), "main");
    }
    if (!backup) {
        if (why.isEmpty()) why = QString::fromUtf8(sqlite3_errmsg(target.get()));
        return Check::Failed;
    }
    int restarts = 0;
    int steps = 0;
    int waitedMs = 0;
    int copied = 0;
    int rc = SQLITE_OK;
    while (!stopRequested) {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        if (rc == SQLITE_DONE) break;
        const int busy = rc & 0xff;
        if (rc != SQLITE_OK && busy != SQLITE_BUSY && busy != SQLITE_LOCKED) break;
        // A step that went through copies pages unless the copy started again from the first.
        const int nowCopied = sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup);
        if (rc == SQLITE_OK && nowCopied <= copied && ++restarts > kRestartsPerRun) break;
        copied = nowCopied;
        if (rc == SQLITE_OK) {
            waitedMs = 0;
        } else if ((waitedMs += kPauseMs) > kPendingWaitMs) {
            break;
        }
        if (stepHook) stepHook();
        if (++steps % kStepsPerFlush == 0) platform::SafeFile::syncToDrive(files.temporary, true);
        sqlite3_sleep(kPauseMs);
    }
    // SQLite makes an empty database of a copy of a file without a single page, which is no
    // database at all.
    const bool empty = sqlite3_backup_pagecount(backup) == 0;
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE && empty) {
        why = QStringLiteral("the item database holds no page to copy");
        return Check::Failed;
    }
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
        if (isDamage(rc)) return Check::Damaged;
        why = QString::fromUtf8(sqlite3_errstr(rc != SQLITE_DONE ? rc : finished));
        return restarts > kRestartsPerRun ? Check::Busy : Check::Failed;
    }
    // A live file in write-ahead logging hands its header on, which would put the copy into
    // the log too: the backup is one file, in the rollback journal.
    if (!execute(target.get(), "PRAGMA journal_mode = DELETE")) {
        why = QString::fromUtf8(sqlite3_errmsg(target.get()));
        return Check::Failed;
    }
    const Check measured = pageBytes(target.get(), bytes);
    if (measured != Check::Sound) why = QString::fromUtf8(sqlite3_errmsg(target.get()));
    return measured;
}

// The name the old backup keeps for the moment after a new one took its place: ".<name>.old"
// beside it.
QString retiredPath(const QString& backup) {
    const QFileInfo info(backup);
    return info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".old"));
}

// Lets go of the old backup's blocks a few megabytes at a time: freed in one go, by the rename
// over it or one removal, a large store's blocks held every commit on the drive for a tenth of
// a second or more. Only a file that no other name shares is cut down; any other is removed.
void releaseGradually(const QString& path) {
    constexpr off_t kBytesPerCut = off_t(8) << 20;
    const QByteArray native = nativePath(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1) {
            for (off_t size = info.st_size; size > 0 && !stopRequested;) {
                size = size > kBytesPerCut ? size - kBytesPerCut : 0;
                if (::ftruncate(fd, size) != 0) break;
                sqlite3_sleep(kPauseMs);
            }
        }
        ::close(fd);
    }
    ::unlink(native.constData());
}

// Makes the copy and puts it in the backup's place; why it failed, when it did, goes to `why`.
Check copyDatabase(const Backupthread::Files& files, QString& why) {
    if (!ItemSchema::removeDatabaseFile(files.temporary)) {
        why = systemSaid(errno);
        return Check::Failed;
    }
    qint64 bytes = 0;
    Check result = takeCopy(files, bytes, why);
    if (result == Check::Sound && copyTakenHook) copyTakenHook();
    if (result == Check::Sound) {
        result = checkCopy(files.temporary, bytes);
        // A copy the system could not read back says nothing of the live file.
        if (result == Check::ReadError) result = Check::Failed;
        if (result == Check::Failed) why = QStringLiteral("the copy did not read back whole");
    }
    bool good = result == Check::Sound;
    if (good) {
        errno = 0;
        good =
            syncHook ? syncHook(files.temporary) : platform::SafeFile::syncToDrive(files.temporary);
        if (!good) why = systemSaid(errno);
    }
    if (good) {
        // rename(2) replaces the old backup in one step: no moment without a whole backup.
        // The old backup keeps a second name through the rename, so the rename frees nothing;
        // a name left by a run that stopped is only a name, whichever file it shares.
        const QString retired = retiredPath(files.backup);
        ::unlink(nativePath(retired).constData());
        const bool linked =
            ::link(nativePath(files.backup).constData(), nativePath(retired).constData()) == 0;
        std::error_code error;
        std::filesystem::rename(nativePath(files.temporary).toStdString(),
                                nativePath(files.backup).toStdString(), error);
        good = !error;
        if (error) why = systemSaid(error.value());
        if (linked) releaseGradually(retired);
    }
    if (!good) ItemSchema::removeDatabaseFile(files.temporary);
    if (result == Check::Sound && !good) result = Check::Failed;
    return result;
}

// Tells the main thread, through the handler it installed, of something found by a run: once,
// not at every run that finds it again (`known` is cleared when a run finds it gone).
void reportOnce(std::atomic<bool>& known, std::atomic<bool>& found,
                const Backupthread::DamageHandler& handler) {
    if (known.exchange(true)) return;
    found = true;
    const std::lock_guard lock(damageHandlerMutex);
    if (handler && QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), handler, Qt::QueuedConnection);
}

// The live file is damaged.
void reportDamage() { reportOnce(damageKnown, damageFound, damageHandler); }

// A failure the user is told once in `text`, until `known` is cleared again.
void reportFailureText(std::atomic<bool>& known, const QString& text) {
    if (stopRequested || known) return;
    {
        const std::lock_guard lock(damageHandlerMutex);
        failureText = text;
    }
    reportOnce(known, failureFound, failureHandler);
}

// A backup could not be made, for the reason given: told once, until a backup is made again.
void reportFailure(const Backupthread::Files& files, const QString& why) {
    reportFailureText(
        failureKnown,
        QStringLiteral("The item database could not be backed up to \"%1\": %2. Nothing there "
                       "was changed, and the backup is tried again later.")
            .arg(QDir::toNativeSeparators(files.named.isEmpty() ? files.backup : files.named),
                 why));
}

// A check could not read the live file to the end, for the reason given: told once, until the
// file reads whole again, as no damage.
void reportReadError(const QString& why) {
    reportFailureText(
        readErrorKnown,
        QStringLiteral("The item database \"%1\" could not be read to the end while it was "
                       "checked: %2. A file that cannot be read is not damaged for that: nothing "
                       "was changed, and it is checked again at the next backup.")
            .arg(QDir::toNativeSeparators(ItemSchema::livePath()), why));
}

// Backups are given up while another connection keeps writing.
void reportPause() { reportOnce(pauseKnown, pauseFound, pauseHandler); }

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
            if (fd_ < 0) {
                error = errno;
                return State::Failed;
            }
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
        error = EAGAIN;
        return State::Failed;
    }

    ~RunLock() { release(locked_); }

    // Why take() failed, as the system said it.
    int error = 0;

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

void Backupthread::setStepHookForTesting(CopyTakenHook hook) { stepHook = std::move(hook); }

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
    // A backup reached through a symbolic link (on another drive, say) is replaced where the
    // link leads, the copy taken in that file's folder, since a rename stays on one drive; a
    // chain of links that loops keeps its name and is refused.
    const QString chosen = ItemSchema::backupPath();
    files.named = chosen;
    files.backup = platform::SafeFile::linkTarget(chosen).value_or(chosen);
    const QDir folder = QFileInfo(files.backup).absoluteDir();
    files.temporary = folder.filePath(QStringLiteral("temp.rsd"));
    files.lock = folder.filePath(QStringLiteral(".temp.rsd.lock"));
    files.kept = {DatabaseStamp::path(),
                  platform::AppFolder::filePath(QString::fromLatin1(SettingsFile::kFileName))};
    const std::shared_ptr<platform::Database>& db = Globals::thedatabase;
    if (ItemDatabase::opensTheLiveFile(db)) files.connection = db;
    return files;
}

bool Backupthread::isRefused(const Files& files) { return !whyRefused(files).isEmpty(); }

QString Backupthread::whyRefused(const Files& files) {
    const QString backup = ItemSchema::fileKey(files.backup);
    if (ItemSchema::fileKey(files.source) == backup)
        return QStringLiteral("it is the item database itself");
    if (ItemSchema::fileKey(files.temporary) == backup || ItemSchema::fileKey(files.lock) == backup)
        return QStringLiteral(
            "it is the name the backup is written under before it takes its place");
    for (const QString& ours : files.kept)
        if (ItemSchema::fileKey(ours) == backup)
            return QStringLiteral("it is one of the program's own files");
    // SQLite's own companions of the live file: the next opening would take a copy there for a
    // hot journal and delete it, and a copy written during a change would replace the real one.
    for (const QString& suffix : ItemDatabase::kCompanionSuffixes)
        if (ItemSchema::fileKey(files.source + suffix) == backup)
            return QStringLiteral("it is one of the item database's own files");
    // Only regular files are written and replaced: a pipe in the place of the backup, its
    // temporary copy or the lock would hold the run, and the quit that waits for it.
    if (const QString kind = FileKindText::of(files.backup); !kind.isEmpty())
        return QStringLiteral("it is ") + kind;
    if (QFileInfo(files.backup).isSymLink()) return QStringLiteral("it is a link");
    for (const QString& beside : {files.temporary, files.lock})
        if (platform::SafeFile::isOtherThanFile(beside))
            return QStringLiteral("\"%1\" beside it is %2")
                .arg(QFileInfo(beside).fileName(), FileKindText::of(beside));
    return QString();
}

namespace {

// Which file bears a name: the same file as long as none of these change.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::optional<FileIdentity> identityOf(const QString& path) {
    struct stat info {};
    if (::stat(nativePath(path).constData(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

std::mutex keptMutex;
std::optional<FileIdentity> keptBackup;

// Why a backup that may be written is not to be replaced all the same; empty when it may be.
QString whyKept(const Backupthread::Files& files) {
    {
        const std::lock_guard lock(keptMutex);
        if (keptBackup) {
            if (identityOf(files.backup) == keptBackup)
                return QStringLiteral(
                    "it could not be loaded when the program started, and is kept as it is "
                    "rather than replaced by the new, empty database; move it elsewhere to have "
                    "backups made again");
            // Another file bears the name now: the one kept was moved away by its owner.
            keptBackup.reset();
        }
    }
    // A backup this user may not change (another user's, or one made read-only) is its owner's.
    if (platform::SafeFile::mayNotChange(files.backup))
        return QStringLiteral("this user may not change it, so it was not replaced");
    return QString();
}

// A backup reached through a link whose target is gone fails where the copy is made beside that
// target: the link is what the user knows and can mend.
QString failureReason(const Backupthread::Files& files, const QString& why) {
    if (platform::SafeFile::kindOf(files.named) == platform::SafeFile::Kind::LinkToNothing &&
        !QFileInfo(QFileInfo(files.backup).absolutePath()).isDir())
        return QStringLiteral("it is ") + FileKindText::of(files.named);
    return why.isEmpty() ? QStringLiteral("the copy could not be made") : why;
}

}  // namespace

void Backupthread::keepBackup(const QString& path) {
    const std::lock_guard lock(keptMutex);
    keptBackup = path.isEmpty() ? std::nullopt : identityOf(path);
}

void Backupthread::forgetToldForTesting() {
    damageKnown = false;
    readErrorKnown = false;
    checkDue = false;
    pauseKnown = false;
    failureKnown = false;
    damageFound = false;
    pauseFound = false;
    failureFound = false;
}

Outcome Backupthread::run(const Files& files) {
    // Runs with Globals::copying claimed; whatever happens, the claim ends with the run.
    struct Release {
        ~Release() { Globals::copying = false; }
    } release;
    try {
        QString why = whyRefused(files);
        if (why.isEmpty()) why = whyKept(files);
        if (!why.isEmpty()) {
            reportFailure(files, why);
            return Outcome::Refused;
        }
        if (!QFileInfo::exists(files.source)) {
            reportFailure(files, QStringLiteral("the item database \"%1\" is not there")
                                     .arg(QDir::toNativeSeparators(files.source)));
            return Outcome::NoDatabase;
        }
        // Taken before "temp.rsd" is touched. A run that finds it taken leaves the mark set, so
        // the next period tries again.
        RunLock lock;
        const RunLock::State state = lock.take(files.lock);
        if (state == RunLock::State::Taken) return Outcome::Locked;
        if (state == RunLock::State::Failed) why = systemSaid(lock.error);
        if (state == RunLock::State::Held) {
            // Cleared before the copy starts: a commit landing while it runs sets the mark
            // again, so the next run copies that commit too.
            Globals::databasechanged_bak = false;
            const Check copied = copyDatabase(files, why);
            if (copied == Check::Sound) {
                damageKnown = false;
                pauseKnown = false;
                failureKnown = false;
                // The copy read every page of the live file's committed state.
                readErrorKnown = false;
                checkDue = false;
                return Outcome::Copied;
            }
            if (copied == Check::Damaged) reportDamage();
            if (copied == Check::Busy) {
                reportPause();
                Globals::databasechanged_bak = true;
                return Outcome::Busy;
            }
            if (copied == Check::Damaged) {
                Globals::databasechanged_bak = true;
                return Outcome::Failed;
            }
        }
        reportFailure(files, failureReason(files, why));
    } catch (...) {
    }
    Globals::databasechanged_bak = true;
    return Outcome::Failed;
}

bool Backupthread::start() {
    if (Globals::databasechanged_bak) {
        if (!claimCopying()) return false;
        const Files files = currentFiles();
        launch([files] { return run(files); });
        return true;
    }
    // With no change to copy, a check that could not read the file to the end is tried again.
    return checkDue && startCheck();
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
        QString why;
        const Check checked = checkFile(ItemSchema::livePath(), &why);
        checkDue = checked == Check::ReadError;
        if (checked == Check::Sound) {
            damageKnown = false;
            readErrorKnown = false;
            return Outcome::Checked;
        }
        if (checked == Check::Damaged) reportDamage();
        if (checked == Check::ReadError) {
            reportReadError(why);
            return Outcome::ReadError;
        }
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

bool Backupthread::takePauseFound() { return pauseFound.exchange(false); }

std::optional<QString> Backupthread::takeFailureFound() {
    if (!failureFound.exchange(false)) return std::nullopt;
    const std::lock_guard lock(damageHandlerMutex);
    return failureText;
}

void Backupthread::setFailureHandler(DamageHandler handler) {
    const std::lock_guard lock(damageHandlerMutex);
    failureHandler = std::move(handler);
}

void Backupthread::setPauseHandler(DamageHandler handler) {
    const std::lock_guard lock(damageHandlerMutex);
    pauseHandler = std::move(handler);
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
