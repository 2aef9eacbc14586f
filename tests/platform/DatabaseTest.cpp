/*
 * Exercises platform::Database and its RecordSet against real SQLite files in a temporary folder.
 * The cases cover creating and connecting, tracing failures to Database::Cause values, and the
 * implicit transaction that each change opens and that Commit, Rollback, Close, destruction or
 * VACUUM ends. Savepoints, and record sets that read, update and delete rows by rowid, are covered
 * too. Failures come from damaged or cut files, from a SafeFile call hook that fails the look-up
 * with a chosen errno, and from a ShimFiles layer whose JournalFault methods fail one write or
 * sync of the rollback journal. Some cases open a raw sqlite3 connection as a second reader to
 * hold the file busy.
 */
#include <sqlite3.h>

#include <QPointF>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Database.h"
#include "platform/SafeFile.h"
#include "support/DamagedFile.h"
#include "support/ShimFiles.h"
#include "support/TestFiles.h"

using platform::Database;
using platform::RecordSet;

// Lets addColumn and QFETCH carry Cause values in the data tables.
Q_DECLARE_METATYPE(Database::Cause)

namespace {

// A new database file with the table Items(Name, Quantity, Image), committed and left open.
void createItems(Database& db, const QString& path) {
    // QVERIFY in a helper returns only from the helper, so a failure here is reported but the
    // calling test runs on.
    QVERIFY(db.CreateDatabaseFile(path));
    QVERIFY(db.SQLExecute("CREATE TABLE Items(Name varchar, Quantity integer, Image Blob)"));
    // Committed so a second connection sees the table and the next change opens a fresh
    // transaction.
    QVERIFY(db.Commit());
}

int countRows(Database& db, const QString& table) {
    // The name is quoted so awkward table names work; -1 marks a failed select, which no real
    // count can equal.
    const auto rows = db.SQLSelect("SELECT COUNT(*) FROM " + Database::QuoteIdentifier(table));
    return rows ? rows->intValue("COUNT(*)") : -1;
}

QList<int> quantities(Database& db) {
    QList<int> result;
    // Ordered by rowid so the list follows the order of insertion.
    auto rows = db.SelectRows("Items", {}, {}, "rowid");
    for (; rows && !rows->eof(); rows->moveNext()) result.append(rows->intValue("Quantity"));
    return result;
}

// The journal call that fails once armed, a write or a sync, and with which errno.
struct JournalFault {
    // Static because sqlite3_io_methods entries are plain function pointers with no object; the
    // journal test resets all four before each row.
    static inline bool armed = false;
    static inline bool sync = false;
    static inline int error = 0;
    // Counts injected failures; each fault method fails only while this is 0, so one arming fails
    // exactly one call.
    static inline int failures = 0;

    static bool journal(const char* name, int) {
        // Chooses files by name: only paths ending in -journal get these methods; the flags
        // argument is not looked at.
        return name && QByteArray(name).endsWith("-journal");
    }
    // The failed call's errno is the file's; the system's layer, asked after, gives an older one
    // (a file looked for before), as where calls came between the failure and the question.
    static int fail(sqlite3_file* f) {
        ++failures;
        // The SQLite code follows the kind of call armed: a failed sync reports
        // SQLITE_IOERR_FSYNC, a failed write SQLITE_IOERR_WRITE.
        return ShimFiles::fail(f, sync ? SQLITE_IOERR_FSYNC : SQLITE_IOERR_WRITE, error, ENOENT);
    }
    static int write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        if (armed && !sync && failures == 0) return fail(f);
        // Every write not failed goes unchanged to the real file beneath the shim.
        return ShimFiles::real(f)->pMethods->xWrite(ShimFiles::real(f), b, n, o);
    }
    static int syncFile(sqlite3_file* f, int flags) {
        if (armed && sync && failures == 0) return fail(f);
        return ShimFiles::real(f)->pMethods->xSync(ShimFiles::real(f), flags);
    }
    static sqlite3_io_methods methods() {
        // Zero-initialised, so only xWrite and xSync are set here.
        sqlite3_io_methods own{};
        own.xWrite = write;
        own.xSync = syncFile;
        return own;
    }
};

}  // namespace

class DatabaseTest : public QObject {
    Q_OBJECT
private:
    // One temporary folder for the whole test object; every case uses the same items.rsd path
    // inside it.
    QTemporaryDir dir_;
    QString itemsPath() const { return dir_.filePath("items.rsd"); }

private slots:
    void init() {
        QFile::remove(itemsPath());
        // The journal is removed as well, so no case meets a journal left beside the file by an
        // earlier case.
        QFile::remove(itemsPath() + "-journal");
    }

    void boundValuesMatchOnlyTheirOwnText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("found");
        QTest::newRow("same as the column") << "Name" << 1;
        QTest::newRow("double quote inside") << "a\"b" << 1;
        QTest::newRow("single quote inside") << "it's" << 1;
        QTest::newRow("not there") << "Nobody" << 0;
    }
    // Each name is stored as a value and matched through a bound ?, so a quote inside it, or a
    // name equal to the column's, matches only its own row and is never read as SQL.
    void boundValuesMatchOnlyTheirOwnText() {
        QFETCH(QString, name);
        QFETCH(int, found);
        Database db;
        createItems(db, itemsPath());
        // Four rows, each name once, so the searched name is found in at most one row.
        for (const QString n : {"Name", "a\"b", "it's", "Other"})
            QVERIFY(db.InsertRecord("Items", {{"Name", n}}));
        const auto rows = db.SQLSelect("SELECT * FROM Items WHERE Name = ?", {name});
        QVERIFY(rows);
        QCOMPARE(rows->recordCount(), found);
        if (found) QCOMPARE(rows->stringValue("Name"), name);
    }

    void tablesWithAwkwardNamesAreMadeFilledAndRead_data() {
        QTest::addColumn<QString>("table");
        QTest::newRow("blank inside") << "My Items";
        QTest::newRow("keyword") << "Order";
        QTest::newRow("double quote inside") << "say \"hi\"";
        // A table name starting with U+FEFF must survive creation, listing and column lookup
        // unchanged.
        QTest::newRow("leading U+FEFF") << QStringLiteral("\ufeffTools");
    }
    void tablesWithAwkwardNamesAreMadeFilledAndRead() {
        QFETCH(QString, table);
        Database db;
        QVERIFY(db.CreateDatabaseFile(itemsPath()));
        QVERIFY(db.SQLExecute("CREATE TABLE " + Database::QuoteIdentifier(table) +
                              "(Name varchar, \"Unit Price\" double)"));
        QVERIFY(db.TableExists(table));
        // Table names are matched regardless of case, as SQLite matches them.
        QVERIFY(db.TableExists(table.toUpper()));
        QCOMPARE(db.TableNames(), QStringList{table});
        QCOMPARE(db.ColumnNames(table), (QStringList{"Name", "Unit Price"}));

        QVERIFY(db.InsertRecord(table, {{"Name", "first"}, {"Unit Price", 1.5}}));
        QVERIFY(db.InsertRecord(table, {{"Name", "second"}, {"Unit Price", 2.5}}));
        // The condition and the order are SQL text, so the spaced column is quoted by the caller
        // there; only the 1.0 is bound.
        auto rows = db.SelectRows(table, "\"Unit Price\" > ?", {1.0}, "\"Unit Price\"");
        QVERIFY(rows);
        QCOMPARE(rows->table(), table);
        QCOMPARE(rows->recordCount(), 2);
        // setField finds the column regardless of case; the current row is the first by price,
        // 'first' at 1.5.
        QVERIFY(rows->setField("unit price", 9.0));
        QVERIFY(rows->update());
        rows->moveNext();
        // After moveNext the current row is 'second', which is the one deleted.
        QVERIFY(rows->deleteRecord());

        rows = db.SelectRows(table);
        QVERIFY(rows);
        QCOMPARE(rows->recordCount(), 1);
        QCOMPARE(rows->stringValue("Name"), QString("first"));
        // Only 'first' remains, carrying the 9.0 that update wrote.
        QCOMPARE(rows->doubleValue("Unit Price"), 9.0);

        QVERIFY(db.SQLExecute("DROP TABLE " + Database::QuoteIdentifier(table)));
        QVERIFY(!db.TableExists(table));
    }

    // Inserts keep their statements prepared for the next row: rows of alternating columns
    // land whole, each with its own values (a picture never carries over to the next row),
    // and a kept statement holds nothing open: the table drops, and one made again under the
    // name with other columns takes the same insert.
    void insertsThatReuseTheirStatementsLeaveNothingOpen() {
        Database db;
        createItems(db, itemsPath());
        for (int i = 0; i < 6; ++i) {
            QList<QPair<QString, QVariant>> fields{{"Name", QString::number(i)}, {"Quantity", i}};
            // Even rows get a picture of a distinct length and odd rows none, so a picture left
            // bound on a kept statement would show up in an odd row.
            if (i % 2 == 0) fields.append({"Image", QByteArray(3000 + i, 'x')});
            QVERIFY(db.InsertRecord("Items", fields));
        }
        // A null QVariant stores NULL, and field() then reads back invalid.
        QVERIFY(db.InsertRecord("Items", {{"Name", "last"}, {"Quantity", QVariant()}}));
        auto rows = db.SelectRows("Items", {}, {}, "rowid");
        QVERIFY(rows);
        for (int i = 0; i < 7; ++i, rows->moveNext()) {
            QCOMPARE(rows->stringValue("Name"), i < 6 ? QString::number(i) : QString("last"));
            QCOMPARE(rows->field("Quantity").isValid(), i != 6);
            QCOMPARE(rows->field("Image").toByteArray(),
                     i % 2 == 0 && i < 6 ? QByteArray(3000 + i, 'x') : QByteArray());
        }
        QVERIFY(db.Commit());
        // The drop succeeds only while no statement on the table is still running, so the kept
        // inserts must hold nothing open.
        QVERIFY(db.SQLExecute("DROP TABLE Items"));
        QVERIFY(db.SQLExecute("CREATE TABLE Items(Name varchar, Quantity text)"));
        // The new table has other columns and a text Quantity; the same insert call must work
        // against it, not use the old table's statement.
        QVERIFY(db.InsertRecord("Items", {{"Name", "again"}, {"Quantity", 1}}));
        QCOMPARE(countRows(db, "Items"), 1);
        QVERIFY(db.Close());
    }

    void connectRefusesFilesThatHoldNoDatabase_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Database::Cause>("cause");

        // A fixed seed makes the noise the same on every run.
        QRandomGenerator random(1904);
        QByteArray noise(8192, '\0');
        for (char& byte : noise) byte = char(random.bounded(256));
        const auto damaged = Database::Cause::Damaged;
        QTest::newRow("random bytes") << true << noise << damaged;
        QTest::newRow("text") << true << QByteArray("Name,Price\r\"Shirt\",12.5\r") << damaged;
        QTest::newRow("empty") << true << QByteArray() << damaged;
        // The 16 bytes of SQLite's header text, with its ending nul, and then noise up to 4096
        // bytes in all.
        QTest::newRow("header then noise")
            << true << QByteArray("SQLite format 3", 16) + noise.left(4080) << damaged;

        // A real database cut after its first page: the schema names pages that are gone.
        QTemporaryDir scratch;
        const QString path = scratch.filePath("whole.rsd");
        {
            // Scoped so the connection's destruction lands the pending inserts before the file is
            // read.
            Database db;
            createItems(db, path);
            for (int i = 0; i < 20; ++i)
                QVERIFY(db.InsertRecord("Items", {{"Name", "item"}, {"Image", noise}}));
        }
        // Only the first page is kept: the header is intact but the schema points past the end.
        QTest::newRow("cut short") << true << readFile(path).left(4096) << damaged;
        QTest::newRow("cut inside its last page") << true << readFile(path).chopped(100) << damaged;
        QTest::newRow("missing") << false << QByteArray() << Database::Cause::Missing;
    }
    void connectRefusesFilesThatHoldNoDatabase() {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QFETCH(Database::Cause, cause);
        if (exists) writeFile(itemsPath(), content);
        Database db;
        // Each row must be refused; a refused connect leaves SQLExecute failing too and, as the
        // last checks show, neither makes nor changes the file.
        QVERIFY(!db.Connect(itemsPath()));
        QVERIFY(!db.isConnected());
        QVERIFY(db.Error());
        QCOMPARE(db.cause(), cause);
        QVERIFY(!db.ErrorMessage().isEmpty());
        QVERIFY(!db.SQLExecute("CREATE TABLE T(a)"));
        QCOMPARE(QFileInfo::exists(itemsPath()), exists);
        if (exists) QCOMPARE(readFile(itemsPath()), content);
    }

    // A name the system fails to look up is no missing file: the failure is told with the
    // system's reason, and the file is left as it is.
    void aFailedLookUpIsNoMissingFile_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<Database::Cause>("cause");
        QTest::newRow("I/O error") << EIO << Database::Cause::IoError;
        QTest::newRow("permission") << EACCES << Database::Cause::NoPermission;
    }
    void aFailedLookUpIsNoMissingFile() {
        QFETCH(int, error);
        QFETCH(Database::Cause, cause);
        // Run once with a real database in place and once with no file, so the errno, not the
        // file's presence, decides the cause.
        for (const bool there : {true, false}) {
            QFile::remove(itemsPath());
            if (there) {
                Database made;
                createItems(made, itemsPath());
            }
            const QByteArray before = there ? readFile(itemsPath()) : QByteArray();
            const QString path = itemsPath();
            platform::SafeFile::setCallHookForTesting(
                [&](platform::SafeFile::Call call, const QString& asked) {
                    if (call != platform::SafeFile::Call::LookUp || asked != path) return true;
                    errno = error;
                    return false;
                });
            Database db;
            const bool connected = db.Connect(path);
            // Cleared right after Connect so the hook touches neither the checks below nor later
            // cases.
            platform::SafeFile::setCallHookForTesting({});
            QVERIFY(!connected);
            QCOMPARE(db.cause(), cause);
            QCOMPARE(db.systemError(), error);
            QCOMPARE(db.ErrorMessage(), QString("The database file could not be looked up (%1).")
                                            .arg(QString::fromLocal8Bit(std::strerror(error))));
            QCOMPARE(QFileInfo::exists(path), there);
            if (there) QCOMPARE(readFile(path), before);
        }
    }

    // Only what SQLite says of the file itself makes it damaged; where it only says it could not
    // open or read, the system's reason tells the rest, and an errno left by an earlier call
    // never turns another failure into one of the system's.
    void failuresAreTracedToTheirCause_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("systemError");
        QTest::addColumn<Database::Cause>("cause");
        using C = Database::Cause;
        QTest::newRow("not a database") << SQLITE_NOTADB << 0 << C::Damaged;
        // A corrupt report makes the file damaged even with EACCES given alongside: what SQLite
        // says of the file wins over the errno.
        QTest::newRow("malformed") << SQLITE_CORRUPT << EACCES << C::Damaged;
        QTest::newRow("busy") << SQLITE_BUSY << 0 << C::Busy;
        QTest::newRow("locked in this process") << SQLITE_LOCKED_SHAREDCACHE << 0 << C::Busy;
        QTest::newRow("full") << SQLITE_FULL << 0 << C::DiskFull;
        QTest::newRow("cannot open: permission") << SQLITE_CANTOPEN << EACCES << C::NoPermission;
        QTest::newRow("cannot open: not permitted") << SQLITE_CANTOPEN << EPERM << C::NoPermission;
        QTest::newRow("cannot open: name too long")
            << SQLITE_CANTOPEN << ENAMETOOLONG << C::PathTooLong;
        QTest::newRow("cannot open: a folder") << SQLITE_CANTOPEN << EISDIR << C::NotAFile;
        // A file that cannot be opened, with no errno to trace, is Other.
        QTest::newRow("cannot open: no reason") << SQLITE_CANTOPEN << 0 << C::Other;
        QTest::newRow("write error: no space") << SQLITE_IOERR_WRITE << ENOSPC << C::DiskFull;
        QTest::newRow("read error") << SQLITE_IOERR_READ << EIO << C::IoError;
        // A read error stays IoError even when no errno was kept.
        QTest::newRow("read error, no reason kept") << SQLITE_IOERR_READ << 0 << C::IoError;
        QTest::newRow("cannot open: I/O error") << SQLITE_CANTOPEN << EIO << C::IoError;
        // Out of memory is Other whatever errno comes with it.
        QTest::newRow("out of memory in the file layer") << SQLITE_IOERR_NOMEM << EIO << C::Other;
        QTest::newRow("write error") << SQLITE_IOERR_WRITE << EIO << C::IoError;
        QTest::newRow("out of memory in a read") << SQLITE_IOERR_NOMEM << 0 << C::Other;
        // A plain SQL error never borrows the errno, even one that would mean permission.
        QTest::newRow("syntax error, stale errno") << SQLITE_ERROR << EACCES << C::Other;
    }
    // causeOf is called directly with code pairs, so a stale errno can be given without provoking
    // one.
    void failuresAreTracedToTheirCause() {
        QFETCH(int, code);
        QFETCH(int, systemError);
        QFETCH(Database::Cause, cause);
        QCOMPARE(Database::causeOf(code, systemError), cause);
    }

    // SQLite reads a file up to its last page: what lies past it does not make it damaged.
    void aFileLongerThanItsPagesConnectsWithEveryRow() {
        {
            Database db;
            createItems(db, itemsPath());
            for (int i = 0; i < 40; ++i)
                QVERIFY(
                    db.InsertRecord("Items", {{"Name", "item"}, {"Image", QByteArray(900, 'x')}}));
        }
        // Appends one page plus 13 bytes of filler after the last page.
        writeFile(itemsPath(), readFile(itemsPath()) + QByteArray(4096 + 13, char(0xA5)));
        Database db;
        QVERIFY(db.Connect(itemsPath()));
        QCOMPARE(countRows(db, "Items"), 40);
        QVERIFY(db.checkWholeFile());
    }

    // The opening reads the file's structure only; damage inside is for the whole-file check.
    void damageInsideConnectsAndFailsTheWholeFileCheck() {
        {
            Database db;
            createItems(db, itemsPath());
            for (int i = 0; i < 20; ++i)
                QVERIFY(
                    db.InsertRecord("Items", {{"Name", "item"}, {"Image", QByteArray(3000, 'x')}}));
            // Committed and checked whole before the damage, so a later failure of the check comes
            // from the damage alone.
            QVERIFY(db.Commit());
            QVERIFY(db.checkWholeFile());
        }
        // Damages the root page of the Items table; Connect must still succeed, and only the
        // whole-file check finds it.
        damageInside(itemsPath(), Damage::TableRoot, "Items");
        Database db;
        QVERIFY(db.Connect(itemsPath()));
        QVERIFY(!db.checkWholeFile());
        QVERIFY(db.Error());
        QVERIFY(!db.ErrorMessage().isEmpty());
    }

    void createdFileConnects() {
        {
            // Scoped so this connection closes before the file is connected again.
            Database db;
            QVERIFY(db.CreateDatabaseFile(itemsPath()));
            QVERIFY(db.isConnected());
            QCOMPARE(db.path(), itemsPath());
        }
        Database db;
        QVERIFY(db.Connect(itemsPath()));
        QVERIFY(!db.Error());
        // A newly created file holds no tables.
        QVERIFY(db.TableNames().isEmpty());
    }

    void createDatabaseFileRefuses_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("existsAfter");
        QTest::newRow("an existing file") << "items.rsd" << true;
        // No folder is made for the file: the refused create leaves nothing at that path.
        QTest::newRow("a missing folder") << "missing/items.rsd" << false;
    }
    void createDatabaseFileRefuses() {
        QFETCH(QString, name);
        QFETCH(bool, existsAfter);
        {
            Database db;
            createItems(db, itemsPath());
        }
        // For the first row this is the very file createItems made, which must survive the refused
        // create and still hold Items.
        const QString path = dir_.filePath(name);
        Database db;
        QVERIFY(!db.CreateDatabaseFile(path));
        QVERIFY(db.Error());
        QVERIFY(!db.isConnected());
        QCOMPARE(QFileInfo::exists(path), existsAfter);
        QVERIFY(db.Connect(itemsPath()));
        QVERIFY(db.TableExists("Items"));
    }

    // Each way of ending the program's implicit transaction, seen from a second connection.
    void pendingChangesLandOnlyWhenCommitted_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("commit") << "commit" << 2;
        QTest::newRow("rollback") << "rollback" << 0;
        QTest::newRow("close") << "close" << 2;
        QTest::newRow("destruction") << "destroy" << 2;
        QTest::newRow("vacuum") << "vacuum" << 2;
    }
    void pendingChangesLandOnlyWhenCommitted() {
        QFETCH(QString, ending);
        QFETCH(int, rowsAfter);
        // Held in a unique_ptr so the destroy ending can end the writer midway.
        auto writer = std::make_unique<Database>();
        createItems(*writer, itemsPath());
        Database reader;
        QVERIFY(reader.Connect(itemsPath()));

        // No transaction until the first change; InsertRecord opens one implicitly.
        QVERIFY(!writer->inTransaction());
        QVERIFY(writer->InsertRecord("Items", {{"Name", "one"}}));
        QVERIFY(writer->inTransaction());
        QVERIFY(writer->SQLExecute("INSERT INTO Items (Name) VALUES (?)", {"two"}));
        QCOMPARE(countRows(*writer, "Items"), 2);
        // The reader sees none of the pending rows until the writer's transaction ends.
        QCOMPARE(countRows(reader, "Items"), 0);

        if (ending == "commit") QVERIFY(writer->Commit());
        if (ending == "rollback") writer->Rollback();
        if (ending == "close") QVERIFY(writer->Close());
        if (ending == "destroy") writer.reset();
        // Two rows after VACUUM means the pending rows land along with it.
        if (ending == "vacuum") QVERIFY(writer->SQLExecute("VACUUM"));

        QCOMPARE(countRows(reader, "Items"), rowsAfter);
        // Skipped after destroy or close; otherwise the writer must have left its transaction and
        // see the same count.
        if (writer && writer->isConnected()) {
            QVERIFY(!writer->inTransaction());
            QCOMPARE(countRows(*writer, "Items"), rowsAfter);
        }
    }

    void failingStatementIsReportedAndLeavesThePendingChange_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("syntax") << "INSRT INTO Items VALUES (1)" << QVariantList{};
        QTest::newRow("missing table") << "INSERT INTO Nowhere VALUES (?)" << QVariantList{1};
        // Keys already holds 1; in the two-row insert the duplicate comes second, after 2 was
        // placed.
        QTest::newRow("duplicate key") << "INSERT INTO Keys VALUES (?)" << QVariantList{1};
        QTest::newRow("duplicate late in a multi-row insert")
            << "INSERT INTO Keys VALUES (?), (?)" << QVariantList{2, 1};
        QTest::newRow("too few values")
            << "INSERT INTO Items (Name, Quantity) VALUES (?, ?)" << QVariantList{"x"};
        QTest::newRow("too many values")
            << "INSERT INTO Items (Name) VALUES (?)" << QVariantList{"x", "y"};
        QTest::newRow("value that cannot be stored")
            << "INSERT INTO Items (Name) VALUES (?)"
            << QVariantList{QVariant::fromValue(QPointF(1, 2))};
        // A statement of blanks only is a failure as well, not a silent success.
        QTest::newRow("empty") << "  " << QVariantList{};
    }
    void failingStatementIsReportedAndLeavesThePendingChange() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        Database db;
        createItems(db, itemsPath());
        QVERIFY(db.SQLExecute("CREATE TABLE Keys(K integer PRIMARY KEY)"));
        QVERIFY(db.InsertRecord("Keys", {{"K", 1}}));
        QVERIFY(db.Commit());
        QVERIFY(db.InsertRecord("Items", {{"Name", "kept"}}));

        // The failing statement alone is undone: the 'kept' row stays pending and the transaction
        // open.
        QVERIFY(!db.SQLExecute(sql, values));
        QVERIFY(db.Error());
        QVERIFY(!db.ErrorMessage().isEmpty());
        QVERIFY(db.inTransaction());

        QVERIFY(db.InsertRecord("Items", {{"Name", "after"}}));
        QVERIFY(!db.Error());
        // A later success clears the earlier error and its message.
        QVERIFY(db.ErrorMessage().isEmpty());
        QVERIFY(db.Commit());
        Database other;
        QVERIFY(other.Connect(itemsPath()));
        // 'kept' and 'after' land; the 2 of the failed two-row insert does not, so Keys holds only
        // its committed 1.
        QCOMPARE(countRows(other, "Items"), 2);
        QCOMPARE(countRows(other, "Keys"), 1);
    }

    // Some failures (a full disk, a rollback asked for by the schema) make the database drop the
    // whole pending change, not just the failing statement. The change between two commits must
    // then fail as a whole: nothing written after the loss may land without what was lost.
    void failureThatUndoesThePendingChangeLetsNoPartOfItLand_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("sql");
        QTest::newRow("disk full")
            << ""
            << "INSERT INTO Items (Name, Image) VALUES ('big', zeroblob(200000))";
        QTest::newRow("conflict that rolls back")
            << "CREATE TABLE Keys(K integer PRIMARY KEY); INSERT INTO Keys VALUES (1)"
            << "INSERT OR ROLLBACK INTO Keys VALUES (1)";
        QTest::newRow("trigger that rolls back")
            << "CREATE TRIGGER Refuse BEFORE DELETE ON Items BEGIN SELECT RAISE(ROLLBACK, "
               "'refused'); END"
            << "DELETE FROM Items";
    }
    void failureThatUndoesThePendingChangeLetsNoPartOfItLand() {
        QFETCH(QString, setup);
        QFETCH(QString, sql);
        Database db;
        createItems(db, itemsPath());
        if (!setup.isEmpty()) QVERIFY(db.SQLExecute(setup));
        QVERIFY(db.Commit());
        const auto pages = db.SQLSelect("PRAGMA page_count");
        QVERIFY(pages);
        // Caps the file at its present page count for every row; the 'first' insert below still
        // succeeds under it.
        QVERIFY(db.SQLExecute("PRAGMA max_page_count = " + pages->field(0).toString()));
        QVERIFY(db.Commit());
        QVERIFY(db.InsertRecord("Items", {{"Name", "first"}}));

        QVERIFY(!db.SQLExecute(sql));
        QVERIFY(db.Error());
        // Once the pending change is lost, further changes and the commit must fail, not open a
        // fresh transaction that would land 'second' without 'first'.
        QVERIFY(!db.InsertRecord("Items", {{"Name", "second"}}));
        QVERIFY(!db.Commit());

        Database other;
        QVERIFY(other.Connect(itemsPath()));
        // Nothing of the lost change reached the file.
        QCOMPARE(countRows(other, "Items"), 0);
        // Once the failure is answered, the connection works as before.
        QVERIFY(db.InsertRecord("Items", {{"Name", "later"}}));
        QVERIFY(db.Commit());
        // Only 'later' lands after the failure is answered.
        QCOMPARE(countRows(other, "Items"), 1);
    }

    // A write or sync of SQLite's rollback journal that the system fails is told with the
    // system's reason, though SQLite has closed the journal by the time the failure reaches the
    // connection, and asks the system's layer for it only after a statement, never after a
    // commit; the file keeps what it held.
    void aFailedJournalCallIsToldWithTheSystemsReason_data() {
        QTest::addColumn<bool>("sync");
        QTest::addColumn<int>("error");
        QTest::addColumn<Database::Cause>("cause");
        QTest::newRow("a write, the disk full") << false << ENOSPC << Database::Cause::DiskFull;
        QTest::newRow("a write, the drive failing") << false << EIO << Database::Cause::IoError;
        QTest::newRow("the sync of a commit") << true << EIO << Database::Cause::IoError;
    }
    void aFailedJournalCallIsToldWithTheSystemsReason() {
        QFETCH(bool, sync);
        QFETCH(int, error);
        QFETCH(Database::Cause, cause);
        // Every static is reset so no earlier row's state carries over.
        JournalFault::armed = false;
        JournalFault::sync = sync;
        JournalFault::error = error;
        JournalFault::failures = 0;
        Database db;
        {
            // The shim lives only in this block; the Close and the check after it use the real
            // file methods.
            const ShimFiles shim("journal-fault", JournalFault::journal, JournalFault::methods());
            createItems(db, itemsPath());
            QVERIFY(db.InsertRecord("Items", {{"Name", "kept"}}));
            QVERIFY(db.Commit());
            // Armed only after setup has committed; the fault may meet the insert or the commit,
            // hence the chain of both.
            JournalFault::armed = true;
            const bool changed = db.InsertRecord("Items", {{"Name", "lost"}}) && db.Commit();
            JournalFault::armed = false;
            QVERIFY(!changed);
            // Exactly one injected failure, since each method fails only while failures is 0.
            QCOMPARE(JournalFault::failures, 1);
            QCOMPARE(db.systemError(), error);
            QCOMPARE(db.cause(), cause);
            // Answers the failed change so the connection can close once the shim is gone.
            db.Rollback();
        }
        QVERIFY(db.Close());
        Database other;
        QVERIFY(other.Connect(itemsPath()));
        QVERIFY(other.checkWholeFile());
        // Only the committed 'kept' row is there, and the file passes the whole check.
        QCOMPARE(countRows(other, "Items"), 1);
    }

    void rollbackAnswersALostPendingChange() {
        Database db;
        createItems(db, itemsPath());
        QVERIFY(
            db.SQLExecute("CREATE TABLE Keys(K integer PRIMARY KEY); INSERT INTO Keys VALUES (1)"));
        QVERIFY(db.Commit());
        QVERIFY(db.InsertRecord("Items", {{"Name", "first"}}));
        // INSERT OR ROLLBACK on a duplicate key drops the whole pending change, 'first' included.
        QVERIFY(!db.SQLExecute("INSERT OR ROLLBACK INTO Keys VALUES (1)"));

        db.Rollback();
        QVERIFY(!db.Error());
        QVERIFY(db.InsertRecord("Items", {{"Name", "later"}}));
        QVERIFY(db.Commit());
        // 'first' went with the dropped change, so only 'later' is counted.
        QCOMPARE(countRows(db, "Items"), 1);
    }

    // A change the database dropped itself still counts as pending until it is answered, so
    // the caller's rollback of what is pending answers it and the connection works again.
    void droppedChangeCountsAsPendingUntilRolledBack() {
        Database db;
        createItems(db, itemsPath());
        QVERIFY(
            db.SQLExecute("CREATE TABLE Keys(K integer PRIMARY KEY); INSERT INTO Keys VALUES (1)"));
        QVERIFY(db.Commit());
        QVERIFY(db.InsertRecord("Items", {{"Name", "first"}}));
        QVERIFY(!db.SQLExecute("INSERT OR ROLLBACK INTO Keys VALUES (1)"));
        QVERIFY(db.pendingLost());
        QVERIFY(db.inTransaction());

        // The guard a caller would write: inTransaction stays true for a lost change, so this
        // rollback runs and clears it.
        if (db.inTransaction()) db.Rollback();
        QVERIFY(!db.inTransaction());
        QVERIFY(!db.pendingLost());
        QVERIFY(db.InsertRecord("Items", {{"Name", "later"}}));
        QVERIFY(db.Close());
        Database other;
        QVERIFY(other.Connect(itemsPath()));
        QCOMPARE(countRows(other, "Items"), 1);
    }

    void failedSelectGivesNoRecordSet() {
        Database db;
        createItems(db, itemsPath());
        // A missing table, then an unknown table, then a text of two statements; each gives no
        // record set.
        QVERIFY(!db.SQLSelect("SELECT * FROM Nowhere"));
        QVERIFY(db.Error());
        QVERIFY(!db.SelectRows("Nowhere"));
        QVERIFY(!db.SQLSelect("SELECT 1; SELECT 2"));
        const auto empty = db.SelectRows("Items", "Name = ?", {"none"});
        QVERIFY(empty);
        QVERIFY(!db.Error());
        QVERIFY(empty->bof() && empty->eof());
        // An empty result still knows its columns, in the table's order.
        QCOMPARE(empty->columnNames(), (QStringList{"Name", "Quantity", "Image"}));
    }

    void fieldsAreFoundByNameIgnoringCase_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("as made") << "Quantity" << true;
        QTest::newRow("lower") << "quantity" << true;
        QTest::newRow("upper") << "QUANTITY" << true;
        QTest::newRow("mixed") << "qUaNtItY" << true;
        QTest::newRow("no such column") << "Quantit" << false;
    }
    void fieldsAreFoundByNameIgnoringCase() {
        QFETCH(QString, name);
        QFETCH(bool, found);
        Database db;
        createItems(db, itemsPath());
        QVERIFY(db.InsertRecord("Items", {{"Name", "Shirt"}, {"Quantity", 7}}));
        const auto rows = db.SelectRows("Items");
        QVERIFY(rows);
        QCOMPARE(rows->hasField(name), found);
        // For an unknown column, intValue reads 0 and field() an invalid QVariant.
        QCOMPARE(rows->intValue(name), found ? 7 : 0);
        QCOMPARE(rows->field(name).isValid(), found);
    }

    // A value bound with ? comes back with the storage class it was bound as, and every field
    // reads as text, integer and double.
    void boundValuesReadBackInEveryForm_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("storedAs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("int64");
        QTest::addColumn<int>("int32");
        QTest::addColumn<double>("real");
        QTest::newRow("integer") << QVariant(42) << "integer"
                                 << "42" << 42LL << 42 << 42.0;
        // 5000000000 is past the int range, so intValue holds it at 2147483647 while int64Value
        // keeps it whole.
        QTest::newRow("large integer") << QVariant(5000000000LL) << "integer"
                                       << "5000000000" << 5000000000LL << 2147483647 << 5e9;
        QTest::newRow("bool") << QVariant(true) << "integer"
                              << "1" << 1LL << 1 << 1.0;
        // Doubles become integers toward zero: 19.99 gives 19 and -2.5 gives -2.
        QTest::newRow("double") << QVariant(19.99) << "real"
                                << "19.99" << 19LL << 19 << 19.99;
        QTest::newRow("negative double") << QVariant(-2.5) << "real"
                                         << "-2.5" << -2LL << -2 << -2.5;
        // Text reads as numbers by its leading digits: '12.5abc' gives 12 and 12.5.
        QTest::newRow("text with a number first") << QVariant(QString("12.5abc")) << "text"
                                                  << "12.5abc" << 12LL << 12 << 12.5;
        QTest::newRow("text beyond ASCII") << QVariant(QString("Caf\u00e9 \u2615")) << "text"
                                           << "Caf\u00e9 \u2615" << 0LL << 0 << 0.0;
        // A leading U+FEFF stops any number from being read, so 0, and the text keeps the mark.
        QTest::newRow("text starting with U+FEFF")
            << QVariant(QStringLiteral("\ufeff12 \ufeff")) << "text"
            << QStringLiteral("\ufeff12 \ufeff") << 0LL << 0 << 0.0;
        // Bytes beginning with a UTF-8 byte-order mark read as text starting with U+FEFF, and as
        // no number.
        QTest::newRow("bytes starting with a byte-order mark")
            << QVariant(QByteArray("\xef\xbb\xbf"
                                   "7 up"))
            << "blob" << QStringLiteral("\ufeff7 up") << 0LL << 0 << 0.0;
        // A null QString binds as empty text while an invalid QVariant binds NULL; both read as
        // empty text and 0.
        QTest::newRow("empty text is not NULL") << QVariant(QString()) << "text"
                                                << "" << 0LL << 0 << 0.0;
        QTest::newRow("null") << QVariant() << "null"
                              << "" << 0LL << 0 << 0.0;
        // Bytes read as numbers like text: '7 up' gives 7.
        QTest::newRow("bytes") << QVariant(QByteArray("7 up")) << "blob"
                               << "7 up" << 7LL << 7 << 7.0;
    }
    void boundValuesReadBackInEveryForm() {
        QFETCH(QVariant, value);
        QFETCH(QString, storedAs);
        QFETCH(QString, text);
        QFETCH(qint64, int64);
        QFETCH(int, int32);
        QFETCH(double, real);
        Database db;
        QVERIFY(db.CreateDatabaseFile(itemsPath()));
        // The same value is bound twice, once to read back and once for typeof to name its storage
        // class.
        const auto rows = db.SQLSelect("SELECT ? AS v, typeof(?) AS t", {value, value});
        QVERIFY(rows);
        QCOMPARE(rows->stringValue("t"), storedAs);
        QCOMPARE(rows->stringValue("v"), text);
        QCOMPARE(rows->int64Value("v"), int64);
        QCOMPARE(rows->intValue("v"), int32);
        QCOMPARE(rows->doubleValue("v"), real);
    }

    void updateAndDeleteTouchOnlyTheCurrentRow() {
        Database db;
        createItems(db, itemsPath());
        for (const auto& [name, quantity] :
             QList<QPair<QString, int>>{{"Same", 1}, {"Same", 2}, {"Other", 3}})
            QVERIFY(db.InsertRecord("Items", {{"Name", name}, {"Quantity", quantity}}));

        // Ordered by rowid so the first current row is ('Same', 1).
        auto rows = db.SelectRows("Items", "Name = ?", {"Same"}, "rowid");
        QVERIFY(rows);
        QCOMPARE(rows->recordCount(), 2);
        QVERIFY(rows->setField("quantity", 10));
        // setField changes the set's copy at once; update then writes it to the table.
        QCOMPARE(rows->intValue("Quantity"), 10);
        QVERIFY(rows->update());
        QCOMPARE(quantities(db), (QList<int>{10, 2, 3}));

        // The current row leaves both table and set, and the next row, ('Same', 2), becomes
        // current.
        QVERIFY(rows->deleteRecord());
        QCOMPARE(quantities(db), (QList<int>{2, 3}));
        QCOMPARE(rows->recordCount(), 1);
        QCOMPARE(rows->intValue("Quantity"), 2);
        QVERIFY(rows->setField("Quantity", 20));
        QVERIFY(rows->update());
        QCOMPARE(quantities(db), (QList<int>{20, 3}));
    }

    void deletingWhileWalkingVisitsEveryRowOnce() {
        Database db;
        createItems(db, itemsPath());
        for (int q = 1; q <= 5; ++q) QVERIFY(db.InsertRecord("Items", {{"Quantity", q}}));
        auto rows = db.SelectRows("Items", {}, {}, "Quantity");
        QVERIFY(rows);
        QList<int> visited;
        while (!rows->eof()) {
            const int q = rows->intValue("Quantity");
            visited.append(q);
            // A delete moves on by itself, so moveNext runs only when nothing was deleted; 2 and 3
            // are deleted in a row, 5 at the end.
            if (q == 2 || q == 3 || q == 5)
                QVERIFY(rows->deleteRecord());
            else
                rows->moveNext();
        }
        QCOMPARE(visited, (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(quantities(db), (QList<int>{1, 4}));
    }

    void updateRefusesWithoutAWritableRow_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("past the last row") << "eof";
        QTest::newRow("set from a plain select") << "plain";
        QTest::newRow("row deleted meanwhile") << "deleted";
        QTest::newRow("database closed") << "closed";
        QTest::newRow("database destroyed") << "destroyed";
    }
    void updateRefusesWithoutAWritableRow() {
        QFETCH(QString, situation);
        auto db = std::make_unique<Database>();
        createItems(*db, itemsPath());
        QVERIFY(db->InsertRecord("Items", {{"Name", "a"}, {"Quantity", 1}}));
        QVERIFY(db->InsertRecord("Items", {{"Name", "b"}, {"Quantity", 2}}));
        QVERIFY(db->Commit());

        // A set from SQLSelect is not tied to a table, so it cannot write; every other situation
        // uses a table set.
        auto rows = situation == "plain" ? db->SQLSelect("SELECT * FROM Items")
                                         : db->SelectRows("Items", {}, {}, "rowid");
        QVERIFY(rows);
        // setField succeeds in every situation; only update and deleteRecord refuse.
        QVERIFY(rows->setField("Quantity", 9));
        if (situation == "eof") {
            rows->moveLast();
            rows->moveNext();
        }
        if (situation == "deleted") QVERIFY(db->SQLExecute("DELETE FROM Items WHERE Name = 'a'"));
        if (situation == "closed") QVERIFY(db->Close());
        // The set outlives its Database here, and update must fail rather than use the gone
        // connection.
        if (situation == "destroyed") db.reset();

        QVERIFY(!rows->update());
        if (db) {
            QVERIFY(db->Error());
            // Ends whatever is pending so the check reads what landed; its result is not checked.
            db->Commit();
        }
        // deleteRecord is tried only where no row is current or the set cannot write, so it cannot
        // change what the check counts.
        if (situation == "eof" || situation == "plain") QVERIFY(!rows->deleteRecord());

        Database check;
        QVERIFY(check.Connect(itemsPath()));
        // Only the outside DELETE of 'a' changes the table; every refused update leaves 1 and 2.
        const QList<int> expected = situation == "deleted" ? QList<int>{2} : QList<int>{1, 2};
        QCOMPARE(quantities(check), expected);
    }

    void blobsRoundTrip_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray mixed(5000, '\0');
        // The bytes cycle through all 256 values, zeros included, so a blob treated as C text
        // would be cut short.
        for (int i = 0; i < mixed.size(); ++i) mixed[i] = char((i * 7) % 256);
        QTest::newRow("few kB with zeros") << mixed;
        QTest::newRow("only zeros") << QByteArray(1000, '\0');
        QTest::newRow("empty") << QByteArray();
    }
    void blobsRoundTrip() {
        QFETCH(QByteArray, bytes);
        Database db;
        createItems(db, itemsPath());
        QVERIFY(db.InsertRecord("Items", {{"Name", "pic"}, {"Image", bytes}}));
        QVERIFY(db.Commit());
        auto rows = db.SelectRows("Items");
        QVERIFY(rows);
        // Even an empty blob reads back as a QByteArray, not as some other type.
        QCOMPARE(rows->field("Image").metaType(), QMetaType::fromType<QByteArray>());
        QCOMPARE(rows->blobValue("Image"), bytes);

        QByteArray reversed = bytes;
        std::reverse(reversed.begin(), reversed.end());
        QVERIFY(rows->setField("Image", reversed));
        QVERIFY(rows->update());
        rows = db.SelectRows("Items");
        QVERIFY(rows);
        QCOMPARE(rows->blobValue("Image"), reversed);
    }

    void tableDropsRightAfterSelect() {
        Database db;
        createItems(db, itemsPath());
        QVERIFY(db.InsertRecord("Items", {{"Name", "a"}}));
        QVERIFY(db.InsertRecord("Items", {{"Name", "b"}}));
        QVERIFY(db.Commit());
        // Both kinds of set are held across the drop, which must still succeed, and the table set
        // still reads its first row afterwards.
        const auto plain = db.SQLSelect("SELECT * FROM Items");
        const auto rows = db.SelectRows("Items");
        QVERIFY(plain && rows);
        QVERIFY(db.SQLExecute("DROP TABLE Items"));
        QVERIFY(db.Commit());
        QVERIFY(!db.TableExists("Items"));
        QCOMPARE(rows->stringValue("Name"), QString("a"));
    }

    void savepointRollbackKeepsEarlierRows() {
        Database db;
        createItems(db, itemsPath());
        // Quotes in the savepoint name check that the name is quoted as an identifier.
        const QString mark = "row \"1\"";
        QVERIFY(db.InsertRecord("Items", {{"Name", "before"}}));
        QVERIFY(db.Savepoint(mark));
        QVERIFY(db.InsertRecord("Items", {{"Name", "dropped"}}));
        QVERIFY(db.RollbackToSavepoint(mark));
        QVERIFY(db.Savepoint(mark));
        QVERIFY(db.InsertRecord("Items", {{"Name", "kept"}}));
        QVERIFY(db.ReleaseSavepoint(mark));
        // Releasing the savepoint leaves the outer implicit transaction open, with 'before' and
        // 'kept' pending.
        QVERIFY(db.inTransaction());
        // This second release fails, so the rollback to the mark also ended that savepoint: none
        // of the name is left.
        QVERIFY(!db.ReleaseSavepoint(mark));
        QVERIFY(db.Commit());

        Database other;
        QVERIFY(other.Connect(itemsPath()));
        const auto rows = other.SQLSelect("SELECT Name FROM Items ORDER BY rowid");
        QVERIFY(rows);
        QStringList names;
        // Walks a copy of the set, leaving rows itself untouched at its start.
        for (auto r = *rows; !r.eof(); r.moveNext()) names.append(r.stringValue("Name"));
        QCOMPARE(names, (QStringList{"before", "kept"}));
    }

    void navigationStopsAtBothEnds() {
        Database db;
        createItems(db, itemsPath());
        for (int q = 1; q <= 3; ++q) QVERIFY(db.InsertRecord("Items", {{"Quantity", q}}));
        auto rows = db.SelectRows("Items", {}, {}, "Quantity");
        QVERIFY(rows);
        QVERIFY(!rows->bof() && !rows->eof());
        QCOMPARE(rows->intValue("Quantity"), 1);
        // Moving past the end stops at eof however often; there rowid reads 0 and fields are
        // invalid.
        for (int i = 0; i < 5; ++i) rows->moveNext();
        QVERIFY(rows->eof());
        QCOMPARE(rows->rowid(), qint64(0));
        QVERIFY(!rows->field("Quantity").isValid());
        rows->movePrevious();
        QCOMPARE(rows->intValue("Quantity"), 3);
        // A seek far before the first row stops at bof.
        rows->seek(-7);
        QVERIFY(rows->bof());
        rows->moveFirst();
        QCOMPARE(rows->intValue("Quantity"), 1);
        // rowid is the table's own row id, the same whichever set reads the row.
        QCOMPARE(rows->rowid(), db.SelectRows("Items", "Quantity = 1")->rowid());
    }

    void executeRunsEveryStatementWithItsValues() {
        Database db;
        QVERIFY(db.CreateDatabaseFile(itemsPath()));
        // Three statements in one text; the values go out in order across their placeholders, 1 to
        // the first ? and 2 to the second.
        QVERIFY(
            db.SQLExecute("CREATE TABLE T(a); INSERT INTO T VALUES (?); "
                          "INSERT INTO T VALUES (?);",
                          {1, 2}));
        // The row id of the second insert.
        QCOMPARE(db.lastInsertRowid(), qint64(2));
        const auto rows = db.SQLSelect("SELECT group_concat(a) AS all_a FROM T");
        QVERIFY(rows);
        // Result columns are found regardless of case.
        QCOMPARE(rows->stringValue("ALL_A"), QString("1,2"));
    }

    // A commit that finds the file busy keeps its change and asks again. The busy handler
    // stands in for the busy timeout running out: the first wait gives up, the second finds the
    // reader gone.
    void aCommitThatFindsTheFileBusyAsksAgainAndLands() {
        Database db;
        createItems(db, itemsPath());
        sqlite3* reader = nullptr;
        // A raw connection outside Database; BEGIN plus a read holds the file so the commit cannot
        // write until the reader ends.
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(itemsPath()).constData(), &reader,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        QCOMPARE(
            sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM Items;", nullptr, nullptr, nullptr),
            SQLITE_OK);
        QVERIFY(db.InsertRecord("Items", {{"Name", "Kept"}}));
        struct Waits {
            sqlite3* reader;
            int count = 0;
        } waits{reader};
        sqlite3_busy_handler(
            db.handle(),
            [](void* data, int) {
                auto* w = static_cast<Waits*>(data);
                // The first call returns 0 so SQLite gives up busy; the second ends the reader's
                // transaction and returns 1 to try again.
                if (++w->count == 1) return 0;
                sqlite3_exec(w->reader, "COMMIT", nullptr, nullptr, nullptr);
                return 1;
            },
            &waits);

        QVERIFY(db.Commit());

        // Two calls show that Commit asked again after its busy failure.
        QCOMPARE(waits.count, 2);
        QVERIFY(!db.inTransaction());
        sqlite3_close_v2(reader);
        Database other;
        QVERIFY(other.Connect(itemsPath()));
        QCOMPARE(countRows(other, "Items"), 1);
    }

    // A reader that never lets go ends the commit after a bounded number of waits; the change
    // is still pending, so it lands once the file is free.
    void aCommitGivesUpOnAFileThatStaysBusy() {
        Database db;
        createItems(db, itemsPath());
        sqlite3* reader = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(itemsPath()).constData(), &reader,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        QCOMPARE(
            sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM Items;", nullptr, nullptr, nullptr),
            SQLITE_OK);
        QVERIFY(db.InsertRecord("Items", {{"Name", "Waiting"}}));
        int waits = 0;
        sqlite3_busy_handler(
            db.handle(),
            [](void* data, int) {
                ++*static_cast<int*>(data);
                return 0;
            },
            &waits);

        QVERIFY(!db.Commit());
        QVERIFY(db.Error());
        // The handler never lets SQLite wait, so each commit attempt calls it once and the count
        // equals Database::CommitAttempts.
        QCOMPARE(waits, Database::CommitAttempts);
        // A busy failure keeps the change pending.
        QVERIFY(db.inTransaction());

        sqlite3_close_v2(reader);
        // With the reader closed, the same pending change commits.
        QVERIFY(db.Commit());
        QCOMPARE(countRows(db, "Items"), 1);
    }
};

QTEST_MAIN(DatabaseTest)
#include "DatabaseTest.moc"
