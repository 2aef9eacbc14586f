#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/RecordSet.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// One connection to a single-file SQL database, used by one thread; only a backup begun with
// startBackup (DatabaseBackup.h) steps through it from another, which the connection's own
// serialising allows.
//
// Transactions follow the program's own model: the first statement that changes anything after
// a commit opens a transaction, Commit ends it, Rollback drops it, and Close (also the
// destructor) commits what is pending before closing. So every multi-row change between two
// commits lands whole. The transaction takes the write lock at once, so a second running copy
// waits (busy timeout) or fails cleanly instead of deadlocking on a half-open transaction.
//
// A failing statement undoes only its own effect: it returns false, sets Error/ErrorMessage and
// leaves the pending transaction open; the caller decides whether to roll back or commit. Every
// operation sets Error/ErrorMessage to its own outcome. Some failures (a full disk, a read or
// write error, a rollback the schema asks for) make the database drop the whole pending change
// instead; then every later change is refused and the next Commit fails, until a Commit or
// Rollback has answered the loss, so no part of the change can land without the rest.
//
// A file that another running copy puts a new file in place of (Rebuild Database) is followed:
// before a statement outside a transaction, and once the write lock of a new transaction is
// held, a connection whose file no longer bears its name connects to the file that does.
//
// Values are always bound (QString as text, integers and bool as integer, float and double as
// real, QByteArray as blob, a null QVariant as NULL); every identifier the layer writes itself
// is quoted with QuoteIdentifier.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing database file, never creating one, and proves that it holds a database
    // in a time that does not grow with the file: an empty or foreign file, a damaged header or
    // structure, or a file shorter than its pages does not connect. Bytes past the last page
    // are no damage: SQLite reads the file without them. A file in write-ahead logging is put
    // back into the rollback journal first, its log moved into it; while another connection
    // holds it in the log, it is used in the log as it stands. A file that another connection
    // keeps locked beyond the busy timeout does not connect either. A connection that was open
    // is closed first. cause() tells why a connection failed.
    bool Connect(const QString& path);
    // Reads every page of the connected file and proves it sound: a damage inside the file,
    // which Connect does not read, fails here. Takes a time that grows with the file.
    bool checkWholeFile();
    // Makes a new database file and connects to it. Fails when the file already exists or cannot
    // be made; a failed creation leaves no file behind.
    bool CreateDatabaseFile(const QString& path);
    bool isConnected() const { return db_ != nullptr; }
    QString path() const { return path_; }
    // Commits what is pending and closes. False when the pending change could not be committed
    // (it is then lost); the connection is closed either way.
    bool Close();

    bool Error() const { return error_; }
    QString ErrorMessage() const { return errorMessage_; }

    // Why the last operation failed, as far as it shows. Only Damaged is about what the file
    // holds; the others leave a file that may be perfectly sound.
    enum class Cause {
        None,          // it did not fail
        Other,         // none of those below, or not known
        Missing,       // no file bears the name
        Damaged,       // the file holds no database, or a damaged one
        Busy,          // another connection holds the file locked
        NoPermission,  // the system refused to open the file
        PathTooLong,   // the path is longer than the database can open
        NotAFile,      // the name leads to a folder, a named pipe or a device
        DiskFull,      // the disk had no room for what had to be written
        IoError,       // the system failed to read or write the file (a failing drive, say)
    };
    Cause cause() const { return cause_; }
    // The system's error number behind the last failure (an errno value), 0 when there was none
    // or it is not known.
    int systemError() const { return systemError_; }
    // The last failure was another connection holding the file locked, not the file itself.
    bool Busy() const { return cause_ == Cause::Busy; }
    // The cause of a failure that SQLite reported with `code` (primary or extended) while the
    // system reported `systemError` (an errno value, 0 when none).
    static Cause causeOf(int code, int systemError);
    // The last error the system gave SQLite's file layer for a database file open on `handle`
    // (an errno value): the main file's, else the first attached file's that has one; 0 when
    // there was none or it cannot be asked.
    static int lastFileError(sqlite3* handle);
    // The system's error behind a failure that SQLite reported on `handle` as a malformed file,
    // or as a file system at fault, when it was a read that the system failed (SQLite's own
    // file layer reports EIO so), of the main file or of one attached to it; 0 when no file's
    // last error was one of those.
    static int failedReadError(sqlite3* handle);
    // Whether a line of SQLite's whole-file check on `handle` tells of a page the system failed
    // to read, not of damage: a page of a tree ("... unable to get the page. error code=266"),
    // whose code says so, or of an overflow chain or the free list ("failed to get page 7"),
    // which the file's last error says was a read.
    static bool unreadPageLine(sqlite3* handle, const char* line);
    // The longest path, in bytes of UTF-8, that the database opens.
    static int maxPathBytes();
    // Whether the write lock of the database file at `path` is held by another process that runs
    // this same program: false when another program holds it, when this process does, or when
    // the system does not say.
    static bool writeLockedByAnotherCopy(const QString& path);

    // Runs one or more statements; the values fill their "?" in order.
    bool SQLExecute(const QString& sql, const QVariantList& values = {});
    // Runs one statement and copies its rows out; none when the statement fails.
    std::optional<RecordSet> SQLSelect(const QString& sql, const QVariantList& values = {});
    // One row of a select under way, read where it stands.
    class Cursor {
    public:
        // The column's value as a record set holds it.
        QVariant value(int column) const;
        // The value as SqlValue::toInt64, toInt32 and toDouble read it.
        qint64 toInt64(int column) const;
        int toInt32(int column) const;
        double toDouble(int column) const;
        bool isText(int column) const;
        // The bytes of a text column as stored.
        QByteArrayView textBytes(int column) const;

    private:
        friend class Database;
        explicit Cursor(sqlite3_stmt* statement) : statement_(statement) {}
        sqlite3_stmt* statement_;
    };
    // Runs one statement and hands each of its rows to `each` as it is stepped, copying none
    // out: for long listings. False when the statement fails.
    bool SQLSelectEach(const QString& sql, const QVariantList& values,
                       const std::function<void(const Cursor&)>& each);
    // Selects the rowid and every column of one table, so that the set can update and delete
    // its rows. whereSql and orderSql are SQL after WHERE and ORDER BY; values fill their "?".
    std::optional<RecordSet> SelectRows(const QString& table, const QString& whereSql = {},
                                        const QVariantList& values = {},
                                        const QString& orderSql = {});
    // As SQLExecute and SelectRows, with the statement kept prepared for the next run of the
    // same text: for the statements a sale runs for each of its lines.
    bool SQLExecuteKept(const QString& sql, const QVariantList& values);
    std::optional<RecordSet> SelectRowsKept(const QString& table, const QString& whereSql,
                                            const QVariantList& values,
                                            const QString& orderSql = {});
    // Opens the database file at `path` beside the connected one under the name `schema`, for
    // statements that read from it; outside a transaction only. It is opened read-only, so
    // the transactions of this connection never ask for its write lock, which another
    // connection may hold.
    bool AttachReadOnly(const QString& path, const QString& schema);
    // Makes the readers of a record set functions of this connection's SQL, so that one
    // statement can copy rows and store each value as the program reads it, as a bound value of
    // what the reader gives: reader_text (SqlValue::toText), reader_lower and reader_upper (that
    // text in lower or upper case), reader_real (toDouble), reader_int32 (toInt32) and
    // reader_blob_or_null (toBlob, NULL for no bytes).
    bool addReaderFunctions();
    // Inserts one row; an empty field list inserts the columns' defaults.
    bool InsertRecord(const QString& table, const QList<QPair<QString, QVariant>>& fields);
    qint64 lastInsertRowid() const;
    // Rows changed by the last insert, update or delete.
    qint64 changes() const;

    // True when there was a pending change and it is now permanent, or nothing was pending.
    // While the file stays busy the commit is tried again, up to CommitAttempts times; a commit
    // that fails leaves the pending change open.
    bool Commit();
    void Rollback();
    // A change is pending: open in the file, or dropped by the database (see the class comment)
    // and not yet answered by a Commit or Rollback. So a caller that rolls back whatever is
    // pending after a refusal also answers a change the database had already dropped, and the
    // next change goes through.
    bool inTransaction() const;
    // The pending change was dropped by the database: the file holds no transaction of this
    // connection, nor its write lock, although inTransaction() says a change is pending.
    bool pendingLost() const { return pendingLost_; }

    // A named mark inside the pending transaction (opening one when none is pending), for long
    // changes that keep their good parts: release a mark to keep what followed it, roll back to
    // it to drop what followed it. Both end the mark.
    bool Savepoint(const QString& name);
    bool ReleaseSavepoint(const QString& name);
    bool RollbackToSavepoint(const QString& name);

    // A savepoint that knows whether it opened the transaction: undoing it then ends that
    // transaction too, so the write lock goes back to other running copies while nothing of
    // it is kept.
    class Mark {
    public:
        Mark(Database& db, const QString& name)
            : db_(db), name_(name), wasPending_(db.inTransaction()), taken_(db.Savepoint(name)) {}
        bool taken() const { return taken_; }
        // Keeps what followed the mark; false when the release fails (the mark then stays to
        // be undone).
        bool release() { return db_.ReleaseSavepoint(name_); }
        // Takes back what followed the mark. The failure that led here stays the one the
        // database tells (Error, ErrorMessage, cause), unless taking the change back fails too.
        void undo() {
            const bool failed = db_.error_;
            const QString message = db_.errorMessage_;
            const Cause cause = db_.cause_;
            const int systemError = db_.systemError_;
            db_.RollbackToSavepoint(name_);
            if (!wasPending_) db_.Rollback();
            if (failed && !db_.error_) db_.fail(message, cause, systemError);
        }

    private:
        Database& db_;
        QString name_;
        bool wasPending_;
        bool taken_;
    };

    // A name in double quotes with every double quote inside doubled, safe to put into SQL as a
    // table, column or savepoint name. String literals in SQL must use single quotes: a
    // double-quoted word that names a column is read as that column.
    static QString QuoteIdentifier(const QString& name);

    // How long a statement waits for another running copy to release the file.
    static constexpr int BusyTimeoutMs = 5000;
    // How often a commit asks for a busy file, each time waiting up to BusyTimeoutMs: a minute in
    // all. Readers let go within moments, so only a stuck one outlasts it; the window waits
    // meanwhile, so an endless wait would freeze the program for good and lose the change
    // just the same when it is ended.
    static constexpr int CommitAttempts = 12;

    // The number the file keeps for its owner's use (SQLite's user version); none when it
    // cannot be read. Setting it joins the pending change.
    std::optional<qint64> UserVersion();
    bool SetUserVersion(qint64 version);

    // Table names are compared ignoring case, as the database does.
    bool TableExists(const QString& name);
    // The tables in the order they were made, without the database's internal ones.
    QStringList TableNames();
    QStringList ColumnNames(const QString& table);

    // The raw connection, for the online backup API.
    sqlite3* handle() const { return db_; }

private:
    friend class RecordSet;
    struct StatementDeleter {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    bool open(const QString& path, bool create);
    std::optional<bool> leaveWriteAheadLog();
    bool probe(bool rollbackJournal);
    void closeHandle();
    // `keep`: the statement is kept prepared for the next run of the same text.
    bool run(const QString& sql, const QVariantList& values, RecordSet* rows,
             const std::function<void(const Cursor&)>* each = nullptr, bool keep = false);
    std::optional<RecordSet> selectRows(const QString& table, const QString& whereSql,
                                        const QVariantList& values, const QString& orderSql,
                                        bool keep);
    bool beginIfNeeded(bool* reopened = nullptr);
    bool fileReplaced();
    // Connects anew to the file now under this connection's name when it is no longer the one
    // open; false when that file cannot be connected.
    bool followReplacedFile();
    bool bindAll(sqlite3_stmt* statement, const QVariantList& values, qsizetype& next);
    bool exec(const char* sql);
    // Whether the file holds a transaction of this connection now, whatever was dropped.
    bool openInFile() const;
    bool fail(const QString& message, Cause cause = Cause::Other, int systemError = 0);
    bool failFromDatabase();
    // SQLite's code for the last failure on `handle` and the system's error behind it; a read
    // the system failed is told by the file's own last error.
    static void failureOf(sqlite3* handle, int& code, int& systemError);
    bool succeed();

    sqlite3* db_ = nullptr;
    QString path_;
    bool error_ = false;
    Cause cause_ = Cause::None;
    int systemError_ = 0;
    // The database dropped the pending change on a failing statement; see the class comment.
    bool pendingLost_ = false;
    QString errorMessage_;
    // The statements prepared last for running again (InsertRecord's, a sale's per line and the
    // savepoints'), most recent first: a copy inserts row after row and a sale changes line
    // after line, and preparing each statement anew costs more than running it. Each is reset
    // after every use, so none holds a read or a table open; they go when the connection
    // closes.
    struct KeptStatement {
        sqlite3* handle = nullptr;
        QByteArray sql;
        Statement statement;
    };
    std::vector<KeptStatement> kept_;
    // Record sets hold this weakly so that a set outliving its database cannot write through a
    // dangling pointer.
    std::shared_ptr<Database*> self_;
};

}  // namespace platform
