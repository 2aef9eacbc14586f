#include "platform/Database.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/DatabaseBackup.h"
#include "platform/ErrorKeepingVfs.h"
#include "platform/FileLocks.h"
#include "platform/SafeFile.h"
#include "platform/SqlValue.h"
#include "platform/TextEncoding.h"

namespace platform {

namespace {

bool isBlank(const char* begin, const char* end) {
    for (const char* p = begin; p < end; ++p)
        if (!QChar::isSpace(static_cast<unsigned char>(*p))) return false;
    return true;
}

// VACUUM cannot run inside a transaction, so it is the one change that does not open one.
bool isVacuum(sqlite3_stmt* statement) {
    const QString text = QString::fromUtf8(sqlite3_sql(statement)).trimmed();
    return text.startsWith(QLatin1String("vacuum"), Qt::CaseInsensitive);
}

QVariant columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qint64>(sqlite3_column_int64(statement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(statement, column));
        case SQLITE_TEXT: {
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            return QVariant(TextEncoding::decodeStoredUtf8(
                QByteArrayView(text, sqlite3_column_bytes(statement, column))));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
            return QVariant(QByteArray(bytes, sqlite3_column_bytes(statement, column)));
        }
        default:
            return QVariant();
    }
}

// A function argument as columnValue reads a column, but a blob's bytes are where SQLite keeps
// them for the call.
QVariant argumentValue(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qint64>(sqlite3_value_int64(value)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_value_double(value));
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            return QVariant(
                TextEncoding::decodeStoredUtf8(QByteArrayView(text, sqlite3_value_bytes(value))));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
            return QVariant(QByteArray::fromRawData(bytes, sqlite3_value_bytes(value)));
        }
        default:
            return QVariant();
    }
}

// A function's result, stored as bindAll binds the same value.
void setResult(sqlite3_context* context, const QVariant& value) {
    switch (SqlValue::kindOf(value)) {
        case SqlValue::Kind::Null:
            sqlite3_result_null(context);
            return;
        case SqlValue::Kind::Integer:
            sqlite3_result_int64(context, value.toLongLong());
            return;
        case SqlValue::Kind::Real:
            sqlite3_result_double(context, value.toDouble());
            return;
        case SqlValue::Kind::Text: {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_result_text64(context, text.constData(), text.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8);
            return;
        }
        case SqlValue::Kind::Blob: {
            const QByteArray bytes = value.toByteArray();
            if (bytes.isEmpty())
                sqlite3_result_zeroblob(context, 0);
            else
                sqlite3_result_blob64(context, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
            return;
        }
        case SqlValue::Kind::Unsupported:
            sqlite3_result_error(context, "A value of this type cannot be stored.", -1);
            return;
    }
}

// Text of ASCII bytes alone reads as the same text and writes back as the same bytes.
bool asciiText(sqlite3_value* value) {
    if (sqlite3_value_type(value) != SQLITE_TEXT) return false;
    const auto* text = sqlite3_value_text(value);
    const int bytes = sqlite3_value_bytes(value);
    for (int i = 0; i < bytes; ++i)
        if (text[i] >= 0x80) return false;
    return true;
}

// The conversions of the readers of a record set as SQL functions of one value (see
// Database::addReaderFunctions); a value already in the form the reader gives is kept as it is
// stored, every other takes the reader's own way.
enum class Reader { Text, Lower, Upper, Real, Int32, BlobOrNull };

void callReader(sqlite3_context* context, int, sqlite3_value** values) {
    sqlite3_value* value = values[0];
    const int type = sqlite3_value_type(value);
    const Reader reader = *static_cast<const Reader*>(sqlite3_user_data(context));
    switch (reader) {
        case Reader::Text:
            if (asciiText(value)) return sqlite3_result_value(context, value);
            return setResult(context, SqlValue::toText(argumentValue(value)));
        case Reader::Lower:
        case Reader::Upper: {
            if (!asciiText(value)) {
                const QString text = SqlValue::toText(argumentValue(value));
                return setResult(context,
                                 reader == Reader::Lower ? text.toLower() : text.toUpper());
            }
            QByteArray text(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                            sqlite3_value_bytes(value));
            const char from = reader == Reader::Lower ? 'A' : 'a';
            for (char& c : text)
                if (c >= from && c <= from + 25) c = char(c ^ 0x20);
            return sqlite3_result_text64(context, text.constData(), text.size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
        }
        case Reader::Real:
            if (type == SQLITE_FLOAT) return sqlite3_result_value(context, value);
            return sqlite3_result_double(context, SqlValue::toDouble(argumentValue(value)));
        case Reader::Int32:
            if (type == SQLITE_INTEGER && sqlite3_value_int64(value) >= INT_MIN &&
                sqlite3_value_int64(value) <= INT_MAX)
                return sqlite3_result_value(context, value);
            return sqlite3_result_int64(context, SqlValue::toInt32(argumentValue(value)));
        case Reader::BlobOrNull: {
            if (type == SQLITE_NULL) return sqlite3_result_null(context);
            if (type == SQLITE_BLOB && sqlite3_value_bytes(value) > 0)
                return sqlite3_result_value(context, value);
            const QByteArray bytes = SqlValue::toBlob(argumentValue(value));
            if (bytes.isEmpty()) return sqlite3_result_null(context);
            return sqlite3_result_blob64(context, bytes.constData(), bytes.size(),
                                         SQLITE_TRANSIENT);
        }
    }
}

// Whether another copy's Rebuild Database put a new file under the name of the one `db` holds.
bool fileHasMoved(sqlite3* db) {
    int moved = 0;
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
           moved != 0;
}

// SQLite's own busy timeout sleeps up to 100 ms between two looks at a busy file, so a commit
// held up by a backup's copy would wait that much longer than the copy: this looks every few
// milliseconds instead, up to the same time in all. A file that another copy's rebuild put a
// new one in place of is not waited for: the wait would only end in a failure, and the caller
// moves to the new file.
int waitForBusyFile(void* handle, int looks) {
    constexpr int kLookMs = 4;
    if (looks >= Database::BusyTimeoutMs / kLookMs) return 0;
    sqlite3_sleep(kLookMs);
    return fileHasMoved(static_cast<sqlite3*>(handle)) ? 0 : 1;
}

// Held while a connection is opened or closed and while a backup begins on one, so that the
// backup thread never begins on a connection being closed.
std::mutex& handleMutex() {
    static std::mutex mutex;
    return mutex;
}

// The last error the system gave the file layer of a database file open on `handle`, the main
// one first and then each one attached, the first that `wanted` takes; 0 when there is none. A
// statement that reads an attached file fails on this connection, but only that file's layer
// knows why.
int fileError(sqlite3* handle, bool (*wanted)(int error)) {
    if (!handle) return 0;
    for (int i = 0; const char* name = sqlite3_db_name(handle, i); ++i) {
        int error = 0;
        if (sqlite3_file_control(handle, name, SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK &&
            wanted(error))
            return error;
    }
    return 0;
}

const QString kPendingLost =
    QStringLiteral("The pending changes were undone by a failed statement and were not saved.");

}  // namespace

void Database::StatementDeleter::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Database::Database() : self_(std::make_shared<Database*>(this)) {}

Database::~Database() { Close(); }

QString Database::QuoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool Database::Connect(const QString& path) {
    Close();
    // A name the system could not look up may bear the shop's file: that is no absence.
    const std::optional<SafeFile::Entry> entry = SafeFile::lookUp(path);
    if (!entry) {
        const int error = SafeFile::lastSystemError();
        return fail(QStringLiteral("The database file could not be looked up (%1).")
                        .arg(SafeFile::lastError()),
                    causeOf(SQLITE_CANTOPEN, error), error);
    }
    // A link is followed to what it leads to.
    const QFileInfo info(path);
    if (*entry == SafeFile::Entry::Nothing || (*entry == SafeFile::Entry::Link && !info.exists()))
        return fail(QStringLiteral("The database file does not exist."), Cause::Missing);
    // Opening a named pipe or a device could wait for a writer, or read what is no file.
    if (*entry != SafeFile::Entry::File && !info.isFile())
        return fail(QStringLiteral("The database file is not a regular file."), Cause::NotAFile);
    if (!open(path, false)) return false;
    if (const std::optional<bool> rollbackJournal = leaveWriteAheadLog();
        rollbackJournal && probe(*rollbackJournal))
        return succeed();
    const QString message = errorMessage_;
    const Cause cause = cause_;
    const int systemError = systemError_;
    closeHandle();
    return fail(message, cause, systemError);
}

bool Database::CreateDatabaseFile(const QString& path) {
    Close();
    if (QFileInfo::exists(path)) return fail(QStringLiteral("The file already exists."));
    if (!open(path, true)) {
        // SQLite makes the file before its first read of it, which may fail: nothing bore the
        // name before, so nothing is left under it.
        QFile::remove(path);
        return false;
    }
    // SQLite leaves a new file empty until the first write; writing the header now makes the
    // file a database that Connect accepts, also when nothing is ever stored in it.
    if (exec("PRAGMA user_version = 0")) return succeed();
    const QString message = errorMessage_;
    const Cause cause = cause_;
    const int systemError = systemError_;
    closeHandle();
    QFile::remove(path);
    return fail(message, cause, systemError);
}

bool Database::open(const QString& path, bool create) {
    // An absolute path never starts with "file:", so SQLite cannot read it as a URI.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (absolute.toUtf8().size() > maxPathBytes())
        return fail(QStringLiteral("The path of the database file is longer than the %1 bytes "
                                   "the database can open.")
                        .arg(maxPathBytes()),
                    Cause::PathTooLong);
    // The backup thread steps its copy through the connection while the main thread uses it,
    // so SQLite serialises every call. Names are read as URIs only for AttachReadOnly: an
    // absolute path never starts with "file:".
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_URI |
                      (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* handle = nullptr;
    // Through a file layer that keeps the system's reason of a failed call, that of a journal
    // SQLite has closed by the time it tells the failure included.
    if (sqlite3_open_v2(absolute.toUtf8().constData(), &handle, flags, ErrorKeepingVfs::name()) !=
        SQLITE_OK) {
        if (!handle) return fail(QStringLiteral("Out of memory."));
        int code = 0;
        int systemError = 0;
        failureOf(handle, code, systemError);
        const Cause cause = causeOf(code, systemError);
        QString message = QString::fromUtf8(sqlite3_errmsg(handle));
        if (systemError != 0)
            message += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(strerror(systemError)));
        sqlite3_close_v2(handle);
        return fail(message, cause, systemError);
    }
    {
        const std::lock_guard lock(handleMutex());
        db_ = handle;
    }
    path_ = path;
    sqlite3_busy_handler(db_, waitForBusyFile, db_);
    return true;
}

// SQLite opens any file without complaint and treats an empty one as an empty database, so
// the file must show a database header, answer a read of its structure and be at least as long
// as its pages. Bytes past the last page are no damage: SQLite never reads them, and a file
// with a stray page appended reads back whole. That costs the same for any size of file;
// whether every page inside reads back sound is the whole-file check's question
// (checkWholeFile), which the backup asks in the background. The read lock holds the file still
// between the page count and the file's size. In write-ahead logging the log holds committed
// pages too, so the file's own length proves nothing there.
bool Database::probe(bool rollbackJournal) {
    if (!exec("BEGIN")) return false;
    const auto pages = SQLSelect(
        QStringLiteral("SELECT (SELECT count(*) FROM sqlite_master), page_count, page_size "
                       "FROM pragma_page_count, pragma_page_size"));
    const qint64 fileSize = QFileInfo(path_).size();
    if (!pages) {
        // A failed read may have ended the transaction already: the read's own failure is the
        // one told.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    exec("COMMIT");
    const qint64 count = SqlValue::toInt64(pages->field(1));
    if (count < 1) return fail(QStringLiteral("The file holds no database."), Cause::Damaged);
    if (rollbackJournal && count * SqlValue::toInt64(pages->field(2)) > fileSize)
        return fail(QStringLiteral("The database file is shorter than its pages."), Cause::Damaged);
    return true;
}

// Another tool may have switched the file to write-ahead logging, which keeps committed pages
// in a second file beside it. Going back to the rollback journal moves every logged page into
// the file, and the mode is stored in the file, so it lasts: the store is then one file again.
// While another connection holds the file in the log, the switch is refused; the file is
// sound all the same and is used as it stands. True when the file is in the rollback journal;
// none when its mode could not be read (a read of the file failed, say), the failure kept.
std::optional<bool> Database::leaveWriteAheadLog() {
    const auto mode = [this]() -> std::optional<QByteArray> {
        sqlite3_stmt* statement = nullptr;
        std::optional<QByteArray> text;
        if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            text = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)))
                       .toLower();
        else
            failFromDatabase();
        sqlite3_finalize(statement);
        return text;
    };
    const std::optional<QByteArray> before = mode();
    if (!before) return std::nullopt;
    if (*before != "wal") return true;
    sqlite3_exec(db_, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    const std::optional<QByteArray> after = mode();
    if (!after) return std::nullopt;
    return *after != "wal";
}

// The check tells a page the system failed to read as a line of its findings, not as an error
// of its own ("unable to get the page. error code=266", or "failed to get page 7" in a chain):
// a failing disk, not damage. The file keeps the system's reason.
bool Database::checkWholeFile() {
    const auto check = SQLSelect(QStringLiteral("PRAGMA quick_check"));
    if (!check) return false;
    if (check->recordCount() == 1 && check->field(0).toString() == QLatin1String("ok"))
        return succeed();
    for (RecordSet line = *check; !line.eof(); line.moveNext()) {
        if (!unreadPageLine(db_, line.field(0).toString().toUtf8().constData())) continue;
        return fail(QString::fromUtf8(sqlite3_errstr(SQLITE_IOERR)), Cause::IoError,
                    lastFileError(db_));
    }
    return fail(check->eof() ? QStringLiteral("The database file is damaged.")
                             : check->field(0).toString());
}

bool Database::Close() {
    if (!db_) return succeed();
    const bool committed = Commit();
    const QString message = errorMessage_;
    closeHandle();
    return committed ? succeed() : fail(message);
}

void Database::closeHandle() {
    // Closing rolls back whatever is still pending. A backup begun on the connection keeps it
    // until the backup is finished.
    const std::lock_guard lock(handleMutex());
    kept_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    pendingLost_ = false;
}

bool Database::fail(const QString& message, Cause cause, int systemError) {
    error_ = true;
    cause_ = cause;
    systemError_ = systemError;
    errorMessage_ = message;
    return false;
}

void Database::failureOf(sqlite3* handle, int& code, int& systemError) {
    code = sqlite3_extended_errcode(handle);
    systemError = sqlite3_system_errno(handle);
    if (const int readError = failedReadError(handle); readError != 0) {
        code = SQLITE_IOERR_READ;
        systemError = readError;
    } else if ((code & 0xff) == SQLITE_IOERR && code != SQLITE_IOERR_NOMEM) {
        // The system's error SQLite asked for after a failed read, write or sync may be an older
        // one, of another call, or none: the file's own last error is the failed call's. A
        // journal that failed is closed by now, and a failed commit is not asked about: the file
        // layer kept the failed call's.
        if (const int fileError = lastFileError(handle); fileError != 0)
            systemError = fileError;
        else if (const int kept = ErrorKeepingVfs::lastError(); kept != 0)
            systemError = kept;
    }
}

bool Database::failFromDatabase() {
    int code = 0;
    int systemError = 0;
    failureOf(db_, code, systemError);
    return fail(QString::fromUtf8(sqlite3_errmsg(db_)), causeOf(code, systemError), systemError);
}

bool Database::unreadPageLine(sqlite3* handle, const char* line) {
    if (!line) return false;
    static const char kTreePage[] = "unable to get the page. error code=";
    if (const char* at = std::strstr(line, kTreePage))
        return causeOf(std::atoi(at + sizeof kTreePage - 1), 0) == Cause::IoError;
    if (!std::strstr(line, "failed to get page")) return false;
    return lastFileError(handle) != 0;
}

int Database::lastFileError(sqlite3* handle) {
    return fileError(handle, [](int error) { return error != 0; });
}

int Database::failedReadError(sqlite3* handle) {
    if (!handle) return 0;
    // A statement reports such a read as a malformed file; the load of a schema that a
    // statement needs reports it as it came. Either way the system's error SQLite kept may be
    // an older one, of another call: the file's own is the read's.
    const int code = sqlite3_extended_errcode(handle);
    if ((code & 0xff) != SQLITE_CORRUPT && code != SQLITE_IOERR_CORRUPTFS) return 0;
    // The errors that SQLite's file layer turns into a malformed file on a read.
    return fileError(handle,
                     [](int error) { return error == EIO || error == ENXIO || error == ERANGE; });
}

Database::Cause Database::causeOf(int code, int systemError) {
    switch (code & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return Cause::None;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Cause::Busy;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return Cause::Damaged;
        case SQLITE_FULL:
            return Cause::DiskFull;
        case SQLITE_IOERR:
            // Out of memory inside SQLite, not a failure of the file.
            if (code == SQLITE_IOERR_NOMEM) return Cause::Other;
            break;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
            break;
        default:
            return Cause::Other;
    }
    // Where SQLite only says "unable to open" or "disk I/O error", the system's reason tells
    // what it was; for other codes the last system error may belong to an earlier call.
    switch (systemError) {
        case EACCES:
        case EPERM:
            return Cause::NoPermission;
        case ENAMETOOLONG:
            return Cause::PathTooLong;
        case EISDIR:
        case ENXIO:
            return Cause::NotAFile;
        case ENOSPC:
        case EDQUOT:
            return Cause::DiskFull;
        case EIO:
            return Cause::IoError;
        default:
            // An I/O error is the system failing to read or write, whatever the file holds.
            return (code & 0xff) == SQLITE_IOERR ? Cause::IoError : Cause::Other;
    }
}

// SQLite keeps room for the journal's name ("-journal") within its limit on a path.
int Database::maxPathBytes() {
    const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    return (vfs ? vfs->mxPathname : 512) - 8;
}

// SQLite's write lock is a lock on bytes past the first gigabyte of the file, which no page
// ever holds: in the rollback journal the reserved and pending bytes and the shared range, in
// write-ahead logging the writer's byte of the log's index.
bool Database::writeLockedByAnotherCopy(const QString& path) {
    constexpr qint64 kPendingByte = 0x40000000;
    constexpr qint64 kLockBytes = 512;
    constexpr qint64 kLogWriterByte = 120;
    const auto heldByCopy = [](const QString& file, qint64 first, qint64 last) {
        const QList<FileLocks::Lock> locks = FileLocks::heldOn(file);
        return std::any_of(locks.begin(), locks.end(), [&](const FileLocks::Lock& lock) {
            return lock.write && lock.start <= last && (lock.end < 0 || lock.end >= first) &&
                   FileLocks::runsThisProgram(lock.pid);
        });
    };
    return heldByCopy(path, kPendingByte, kPendingByte + kLockBytes - 1) ||
           heldByCopy(path + QStringLiteral("-shm"), kLogWriterByte, kLogWriterByte);
}

bool Database::succeed() {
    error_ = false;
    cause_ = Cause::None;
    systemError_ = 0;
    errorMessage_.clear();
    return true;
}

bool Database::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return failFromDatabase();
    return true;
}

bool Database::inTransaction() const { return db_ && (pendingLost_ || openInFile()); }

bool Database::openInFile() const { return db_ && !sqlite3_get_autocommit(db_); }

// Another running copy's Rebuild Database puts a new file under the name while this connection
// still holds the old one, which no one reads again: a change written there would be lost.
bool Database::fileReplaced() { return fileHasMoved(db_); }

// A file that is gone leaves nothing to follow: reads go on from the file still open, and a
// change is refused (beginIfNeeded).
bool Database::followReplacedFile() {
    return !fileReplaced() || !QFileInfo::exists(path_) || Connect(path_);
}

// The write lock is taken with the transaction, not at its first write: a transaction that
// had read first and then waited for the lock could hold up the other copy's commit for good.
// A rebuild replaces the file while it holds that lock, so the file is compared with its name
// once the lock is held: a transaction on a file already replaced moves to the new one.
bool Database::beginIfNeeded(bool* reopened) {
    if (openInFile()) return true;
    for (;;) {
        if (exec("BEGIN IMMEDIATE")) {
            if (!fileReplaced()) return true;
            exec("ROLLBACK");
        } else if (!fileReplaced()) {
            return false;
        }
        if (!QFileInfo::exists(path_))
            return fail(QStringLiteral("The database file was moved or deleted."));
        if (!Connect(path_)) return false;
        if (reopened) *reopened = true;
    }
}

bool Database::bindAll(sqlite3_stmt* statement, const QVariantList& values, qsizetype& next) {
    const int count = sqlite3_bind_parameter_count(statement);
    if (values.size() - next < count)
        return fail(QStringLiteral("The statement needs more values than were given."));
    for (int i = 1; i <= count; ++i) {
        const QVariant& value = values.at(next++);
        int rc = SQLITE_OK;
        switch (SqlValue::kindOf(value)) {
            case SqlValue::Kind::Null:
                rc = sqlite3_bind_null(statement, i);
                break;
            case SqlValue::Kind::Integer:
                rc = sqlite3_bind_int64(statement, i, value.toLongLong());
                break;
            case SqlValue::Kind::Real:
                rc = sqlite3_bind_double(statement, i, value.toDouble());
                break;
            case SqlValue::Kind::Text: {
                // constData() of an empty text is "" rather than null, so it binds as '' and
                // not as NULL.
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text64(statement, i, text.constData(), text.size(),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            case SqlValue::Kind::Blob: {
                const QByteArray bytes = value.toByteArray();
                rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(statement, i, 0)
                                     : sqlite3_bind_blob64(statement, i, bytes.constData(),
                                                           bytes.size(), SQLITE_TRANSIENT);
                break;
            }
            case SqlValue::Kind::Unsupported:
                return fail(QStringLiteral("A value of type %1 cannot be stored.")
                                .arg(QString::fromLatin1(value.typeName())));
        }
        if (rc != SQLITE_OK) return failFromDatabase();
    }
    return true;
}

bool Database::run(const QString& sql, const QVariantList& values, RecordSet* rows,
                   const std::function<void(const Cursor&)>* each, bool keep) {
    if (!db_) return fail(QStringLiteral("The database is not connected."));
    // Outside a transaction, a file that another copy replaced is left for the new one first.
    if (!openInFile() && !followReplacedFile()) return false;
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    const char* const end = tail + text.size();
    qsizetype next = 0;
    bool ranAny = false;
    while (tail < end) {
        sqlite3_stmt* raw = nullptr;
        const char* rest = nullptr;
        const auto found =
            !keep ? kept_.end() : std::find_if(kept_.begin(), kept_.end(), [&](const auto& k) {
                return k.handle == db_ && k.sql == text;
            });
        const bool reused = found != kept_.end();
        if (reused) {
            // The most recent first, so the statements of a copy stay while it runs.
            std::rotate(kept_.begin(), found, found + 1);
            raw = kept_.front().statement.get();
            rest = end;
        } else if (sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &raw, &rest) !=
                   SQLITE_OK) {
            return failFromDatabase();
        }
        Statement statement(reused ? nullptr : raw);
        // A kept statement is left reset and without its values, whatever happens to this run;
        // one that went with its connection (the file was replaced under it) is gone.
        const auto idle = qScopeGuard([&] {
            if (!reused || kept_.empty() || kept_.front().statement.get() != raw) return;
            sqlite3_reset(raw);
            sqlite3_clear_bindings(raw);
        });
        const char* const start = tail;
        tail = rest;
        if (!raw) continue;  // only blanks or a comment
        const bool last = isBlank(rest, end);
        if ((rows || each) && !last)
            return fail(QStringLiteral("A select runs one statement only."));
        if (last && values.size() - next != sqlite3_bind_parameter_count(raw))
            return fail(QStringLiteral("The number of values does not match the statement."));
        const qsizetype firstValue = next;
        if (!bindAll(raw, values, next)) return false;

        const bool hadPending = openInFile();
        if (!sqlite3_stmt_readonly(raw)) {
            if (pendingLost_) return fail(kPendingLost);
            if (isVacuum(raw)) {
                if (!Commit()) return false;
            } else {
                bool moved = false;
                if (!beginIfNeeded(&moved)) return false;
                // The statement was made for the file left behind: it is made again for the
                // new one.
                if (moved) {
                    statement.reset();
                    tail = start;
                    next = firstValue;
                    continue;
                }
            }
        }
        if (rows) {
            const int count = sqlite3_column_count(raw);
            for (int c = 0; c < count; ++c)
                rows->columns_.append(QString::fromUtf8(sqlite3_column_name(raw, c)));
        }
        for (;;) {
            const int rc = sqlite3_step(raw);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                if (!hadPending || openInFile()) return failFromDatabase();
                pendingLost_ = true;
                failFromDatabase();
                return fail(errorMessage_ + QLatin1Char(' ') + kPendingLost, cause_, systemError_);
            }
            if (each) (*each)(Cursor(raw));
            if (!rows) continue;
            RecordSet::Row row;
            row.values.reserve(rows->columns_.size());
            for (int c = 0; c < rows->columns_.size(); ++c) row.values.append(columnValue(raw, c));
            rows->rows_.append(std::move(row));
        }
        ranAny = true;
        // Only a text of one statement is kept: it is run again whole.
        if (keep && !reused && start == text.constData() && isBlank(rest, end)) {
            sqlite3_reset(raw);
            sqlite3_clear_bindings(raw);
            // Room for the statements of a sale's lines over a shop's categories.
            constexpr size_t kKeptStatements = 160;
            if (kept_.size() >= kKeptStatements) kept_.pop_back();
            kept_.insert(kept_.begin(), KeptStatement{db_, text, std::move(statement)});
        }
    }
    if (!ranAny) return fail(QStringLiteral("There is no statement to run."));
    if (next != values.size())
        return fail(QStringLiteral("The number of values does not match the statement."));
    return succeed();
}

bool Database::SQLExecute(const QString& sql, const QVariantList& values) {
    return run(sql, values, nullptr);
}

bool Database::SQLExecuteKept(const QString& sql, const QVariantList& values) {
    return run(sql, values, nullptr, nullptr, true);
}

std::optional<RecordSet> Database::SQLSelect(const QString& sql, const QVariantList& values) {
    RecordSet rows;
    if (!run(sql, values, &rows)) return std::nullopt;
    rows.database_ = self_;  // so that a write attempt is reported here
    return rows;
}

bool Database::SQLSelectEach(const QString& sql, const QVariantList& values,
                             const std::function<void(const Cursor&)>& each) {
    return run(sql, values, nullptr, &each);
}

QVariant Database::Cursor::value(int column) const { return columnValue(statement_, column); }

// Numbers are read as they are stored; only other values take the way through a QVariant.
qint64 Database::Cursor::toInt64(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_INTEGER)
        return sqlite3_column_int64(statement_, column);
    return SqlValue::toInt64(value(column));
}

int Database::Cursor::toInt32(int column) const {
    return static_cast<int>(std::clamp<qint64>(toInt64(column), std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

double Database::Cursor::toDouble(int column) const {
    switch (sqlite3_column_type(statement_, column)) {
        case SQLITE_INTEGER:
            return static_cast<double>(sqlite3_column_int64(statement_, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement_, column);
        default:
            return SqlValue::toDouble(value(column));
    }
}

bool Database::Cursor::isText(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_TEXT;
}

QByteArrayView Database::Cursor::textBytes(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return QByteArrayView(text, sqlite3_column_bytes(statement_, column));
}

std::optional<RecordSet> Database::SelectRows(const QString& table, const QString& whereSql,
                                              const QVariantList& values, const QString& orderSql) {
    return selectRows(table, whereSql, values, orderSql, false);
}

std::optional<RecordSet> Database::SelectRowsKept(const QString& table, const QString& whereSql,
                                                  const QVariantList& values,
                                                  const QString& orderSql) {
    return selectRows(table, whereSql, values, orderSql, true);
}

std::optional<RecordSet> Database::selectRows(const QString& table, const QString& whereSql,
                                              const QVariantList& values, const QString& orderSql,
                                              bool keep) {
    QString sql = QStringLiteral("SELECT rowid, * FROM ") + QuoteIdentifier(table);
    if (!whereSql.isEmpty()) sql += QStringLiteral(" WHERE ") + whereSql;
    if (!orderSql.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderSql;
    RecordSet rows;
    if (!run(sql, values, &rows, nullptr, keep)) return std::nullopt;
    rows.columns_.removeFirst();
    for (RecordSet::Row& row : rows.rows_) row.rowid = row.values.takeFirst().toLongLong();
    rows.table_ = table;
    rows.database_ = self_;
    return rows;
}

bool Database::AttachReadOnly(const QString& path, const QString& schema) {
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
        QStringLiteral("?mode=ro");
    return SQLExecute(QStringLiteral("ATTACH DATABASE ? AS ") + QuoteIdentifier(schema), {uri});
}

bool Database::addReaderFunctions() {
    if (!db_) return fail(QStringLiteral("The database is not connected."));
    static const Reader kReaders[] = {Reader::Text, Reader::Lower, Reader::Upper,
                                      Reader::Real, Reader::Int32, Reader::BlobOrNull};
    static const char* const kNames[] = {"reader_text", "reader_lower", "reader_upper",
                                         "reader_real", "reader_int32", "reader_blob_or_null"};
    for (int i = 0; i < 6; ++i)
        if (sqlite3_create_function_v2(db_, kNames[i], 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       const_cast<Reader*>(&kReaders[i]), callReader, nullptr,
                                       nullptr, nullptr) != SQLITE_OK)
            return failFromDatabase();
    return succeed();
}

bool Database::InsertRecord(const QString& table, const QList<QPair<QString, QVariant>>& fields) {
    QString sql = QStringLiteral("INSERT INTO ") + QuoteIdentifier(table);
    if (fields.isEmpty()) return run(sql + QStringLiteral(" DEFAULT VALUES"), {}, nullptr);
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (const auto& [name, value] : fields) {
        columns.append(QuoteIdentifier(name));
        marks.append(QStringLiteral("?"));
        values.append(value);
    }
    sql += QStringLiteral(" (%1) VALUES (%2)").arg(columns.join(", "), marks.join(", "));
    return run(sql, values, nullptr, nullptr, true);
}

qint64 Database::lastInsertRowid() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

qint64 Database::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

bool Database::Commit() {
    if (!db_) return fail(QStringLiteral("The database is not connected."));
    if (pendingLost_) {
        pendingLost_ = false;
        return fail(kPendingLost);
    }
    if (!openInFile()) return succeed();
    // A commit that finds the file busy (another copy still reading after the busy timeout)
    // keeps its transaction and its claim on the file, which lets no new reader in, so asking
    // again lands it once the readers are done. A reader that never lets go still ends in a
    // failure, with the transaction left open for the caller.
    for (int attempt = 1;; ++attempt) {
        const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return succeed();
        if ((rc & 0xff) != SQLITE_BUSY || attempt >= CommitAttempts || !openInFile())
            return failFromDatabase();
    }
}

void Database::Rollback() {
    if (!db_) {
        fail(QStringLiteral("The database is not connected."));
        return;
    }
    pendingLost_ = false;
    if (!openInFile() || exec("ROLLBACK")) succeed();
}

bool Database::Savepoint(const QString& name) {
    if (!db_) return fail(QStringLiteral("The database is not connected."));
    if (pendingLost_) return fail(kPendingLost);
    // Opened inside the program's transaction, releasing the outermost mark never commits.
    if (!beginIfNeeded()) return false;
    return run(QStringLiteral("SAVEPOINT ") + QuoteIdentifier(name), {}, nullptr, nullptr, true);
}

bool Database::ReleaseSavepoint(const QString& name) {
    return run(QStringLiteral("RELEASE ") + QuoteIdentifier(name), {}, nullptr, nullptr, true);
}

bool Database::RollbackToSavepoint(const QString& name) {
    return run(QStringLiteral("ROLLBACK TO ") + QuoteIdentifier(name), {}, nullptr) &&
           run(QStringLiteral("RELEASE ") + QuoteIdentifier(name), {}, nullptr);
}

std::optional<qint64> Database::UserVersion() {
    const std::optional<RecordSet> version = SQLSelect(QStringLiteral("PRAGMA user_version"));
    if (!version || version->eof()) return std::nullopt;
    return version->int64Value(QStringLiteral("user_version"));
}

bool Database::SetUserVersion(qint64 version) {
    // A pragma takes no bound value; the text is written from the number itself.
    return SQLExecute(QStringLiteral("PRAGMA user_version = ") + QString::number(version));
}

bool Database::TableExists(const QString& name) {
    const auto rows = SQLSelect(
        QStringLiteral(
            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
        {name});
    return rows && rows->recordCount() > 0;
}

QStringList Database::TableNames() {
    QStringList names;
    auto rows = SQLSelect(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    if (!rows) return names;
    for (; !rows->eof(); rows->moveNext()) names.append(rows->stringValue("name"));
    return names;
}

QStringList Database::ColumnNames(const QString& table) {
    QStringList names;
    auto rows =
        SQLSelect(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table});
    if (!rows) return names;
    for (; !rows->eof(); rows->moveNext()) names.append(rows->stringValue("name"));
    return names;
}

sqlite3_backup* startBackup(Database& source, sqlite3* destination) {
    const std::lock_guard lock(handleMutex());
    sqlite3* handle = source.handle();
    return handle ? sqlite3_backup_init(destination, "main", handle, "main") : nullptr;
}

}  // namespace platform
