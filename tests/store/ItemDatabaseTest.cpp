#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QtTest>

#include "platform/Alerts.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/FolderLock.h"
#include "platform/SafeFile.h"
#include "store/Backupthread.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "support/AlertRecorder.h"
#include "support/FailingReads.h"
#include "support/PageReadFault.h"
#include "support/PermissionsEnforced.h"
#include "support/PipeWatchdog.h"
#include "support/ShopFile.h"
#include "support/StoreFile.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"
#include "support/UnopenableShop.h"

using platform::Database;

namespace {

const QByteArray kDamaged = "this file is no database";
const QString kLive = "ItemsDatabase.rsd";
const QString kDamagedName = "ItemsDatabase(Damaged).rsd";
const QString kBackup = "ItemsDatabase_bak.rsd";

// How far a first start got in making the database before it was stopped.
enum class Step { EmptyFile, Header, HeaderAndJournal, Complete };

// Leaves at `path` what a start stopped after `step` leaves: the file as it stood, and beside
// it the journal of the transaction that was making the tables.
void leaveCreationStep(const QString& path, Step step) {
    if (step == Step::EmptyFile) {
        writeFile(path, "");
        return;
    }
    QTemporaryDir work;
    const QString made = work.filePath("made.rsd");
    Database db;
    QVERIFY(db.CreateDatabaseFile(made));
    if (step == Step::HeaderAndJournal) {
        QVERIFY(db.SQLExecute(ItemSchema::createCategoryList()));
        QVERIFY(db.SQLExecute(ItemSchema::createTableOrderA("None")));
        QVERIFY(QFile::copy(made + "-journal", path + "-journal"));
        QVERIFY(QFile::copy(made, path));
        db.Rollback();
    }
    if (step == Step::Complete) {
        QVERIFY(db.SQLExecute(ItemSchema::createCategoryList()));
        QVERIFY(db.InsertRecord(ItemSchema::kCategoryList, {{"Name", "None"}}));
        QVERIFY(db.SQLExecute(ItemSchema::createTableOrderA("None")));
    }
    QVERIFY(db.Close());
    if (step != Step::HeaderAndJournal) QVERIFY(QFile::copy(made, path));
}

// Another program's connection to a file, holding it in the way a test asks.
class OtherProgram {
public:
    explicit OtherProgram(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~OtherProgram() { sqlite3_close(db_); }
    bool run(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* db_ = nullptr;
};

enum class Hold { WriteAheadLog, WriteLock };

// A store file at `path` whose table "None" holds `count` items with pictures, enough to fill
// many pages.
void makeStoreWithItems(const QString& path, int count) {
    makeStoreFile(path, "Stock");
    Database db;
    QVERIFY(db.Connect(path));
    for (int i = 0; i < count; ++i)
        QVERIFY(db.InsertRecord("None", {{"Name", QString("Item %1").arg(i)},
                                         {"Searchterms", QString("item %1").arg(i)},
                                         {"Price", 1.5 + i},
                                         {"Quantity", i},
                                         {"Image", QByteArray(700, char('a' + i % 26))}}));
    QVERIFY(db.Close());
}

int itemCount(Database& db, const QString& table) {
    const auto rows = db.SQLSelect("SELECT count(*) AS n FROM " + Database::QuoteIdentifier(table));
    return rows ? rows->intValue("n") : -1;
}

// A folder below `base` whose path is longer than the database opens.
QString tooLongFolder(const QString& base) {
    QString folder = base;
    while (folder.toUtf8().size() <= Database::maxPathBytes())
        folder += "/" + QString(100, QChar('d'));
    [&] { QVERIFY(QDir().mkpath(folder)); }();
    return folder;
}

// Why a sound live file cannot be opened.
enum class Refusal { PathTooLong, NoPermission, Folder };

enum class Live { None, Damaged };
// Damage after which SQLite no longer opens a shop's file as a database.
enum class Unopenable { SchemaPage, Header, CutInHalf };
enum class BackupKind { None, Pipe };

enum class Backup { None, Good, Damaged };
enum class Old { None, Damaged };

// What lies under a name of ours in place of a file that can be opened.
enum class Place { LinkToNothing, LinkLoop, Pipe };

// Puts `place` at `path`; says where a link leads, or "" for a pipe.
QString putPlace(Place place, const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    switch (place) {
        case Place::LinkToNothing: {
            // The file lies on a drive that is not connected: its folder is not there either.
            const QString target = folder + "/Drive/" + QFileInfo(path).fileName();
            [&] { QVERIFY(QFile::link(target, path)); }();
            return target;
        }
        case Place::LinkLoop: {
            const QString other = folder + "/loop";
            [&] { QVERIFY(QFile::link(other, path) && QFile::link(path, other)); }();
            return other;
        }
        case Place::Pipe:
            makePipe(path);
            return QString();
    }
    return QString();
}

// Whether `path` holds `place` as putPlace() left it, its link's bytes the same.
bool holdsPlace(Place place, const QString& path, const QString& target) {
    const QFileInfo info(path);
    if (place == Place::Pipe) return !info.isSymLink() && info.exists() && !info.isFile();
    char bytes[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), bytes, sizeof bytes);
    return length >= 0 && QByteArray(bytes, length) == QFile::encodeName(target) && !info.exists();
}

}  // namespace

Q_DECLARE_METATYPE(Hold)
Q_DECLARE_METATYPE(Refusal)
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Live)
Q_DECLARE_METATYPE(Unopenable)
Q_DECLARE_METATYPE(BackupKind)
Q_DECLARE_METATYPE(Backup)
Q_DECLARE_METATYPE(Old)
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Backupthread::Outcome)

class ItemDatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        Backupthread::stop();
        Backupthread::forgetToldForTesting();
        Backupthread::keepBackup(QString());
        Globals::ResetAll();
    }

    void createsANewCommittedDatabaseWhenThereIsNone() {
        TempAppFolder folder;
        AlertRecorder alerts;
        ItemDatabase::open();
        QVERIFY(alerts.events.isEmpty());
        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());

        // A second connection sees the list while the first stays open: it was committed.
        Database other;
        QVERIFY(other.Connect(folder.file(kLive)));
        QCOMPARE(categoryList(other), QStringList{"None"});
        QCOMPARE(other.ColumnNames("None"),
                 QStringList({"Name", "Searchterms", "ID", "Category", "Price", "Quantity", "Image",
                              "Description"}));
        auto items = other.SQLSelect("SELECT * FROM \"None\"");
        QVERIFY(items && items->recordCount() == 0);
    }

    // Another running copy holds the folder while it makes the store (or converts the old
    // file): this one touches nothing and says so; once the other is done, it opens the store
    // that copy made.
    void aSecondCopyLeavesTheMakingToTheFirst_data() {
        QTest::addColumn<bool>("oldFile");
        QTest::newRow("no file") << false;
        QTest::newRow("an old-format file") << true;
    }
    void aSecondCopyLeavesTheMakingToTheFirst() {
        QFETCH(bool, oldFile);
        TempAppFolder folder;
        if (oldFile) writeFile(folder.file("ItemsDatabase.db"), kDamaged);
        const QStringList before = filesIn(folder.path());
        AlertRecorder alerts;
        {
            platform::FolderLock other;
            QCOMPARE(other.take(folder.path()), platform::FolderLock::State::Held);
            ItemDatabase::open();
        }
        QVERIFY(!Globals::thedatabase || !Globals::thedatabase->isConnected());
        QCOMPARE(filesIn(folder.path()), before);
        QCOMPARE(alerts.events,
                 QStringList({"beep",
                              "message: Another running copy of the program is making or "
                              "restoring the item database, so this one left it as it is: quit, "
                              "and start again once the other copy has opened it."}));

        Globals::ResetAll();
        alerts.events.clear();
        ItemDatabase::open();
        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        QVERIFY(QFileInfo::exists(folder.file(kLive)));
    }

    void bothColumnOrdersNameTheSameColumns() {
        QTemporaryDir dir;
        Database db;
        QVERIFY(db.CreateDatabaseFile(dir.filePath("x.rsd")));
        QVERIFY(db.SQLExecute(ItemSchema::createTableOrderA("Nuts \"and\" Bolts")));
        QVERIFY(db.SQLExecute(ItemSchema::createTableOrderB("Paint; drop")));
        QStringList a = db.ColumnNames("Nuts \"and\" Bolts");
        QStringList b = db.ColumnNames("Paint; drop");
        QCOMPARE(a.indexOf("ID") < a.indexOf("Category"), true);
        QCOMPARE(b.indexOf("Category") < b.indexOf("ID"), true);
        a.sort(Qt::CaseInsensitive);
        b.sort(Qt::CaseInsensitive);
        QCOMPARE(a.join(',').toLower(), b.join(',').toLower());
    }

    // The five failures of the opening, each in a fresh application folder.
    void opensCreatesOrRestores_data() {
        QTest::addColumn<bool>("folderMissing");
        QTest::addColumn<Live>("live");
        QTest::addColumn<Backup>("backup");
        QTest::addColumn<Old>("old");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("files");

        const QString opened =
            "message: The database file could not be opened. The damaged file is kept as "
            "\"{folder}/ItemsDatabase(Damaged).rsd\".";
        QTest::newRow("creation fails")
            << true << Live::None << Backup::None << Old::None
            << QStringList{"message: Error creating the item database file."} << false
            << QStringList{};
        QTest::newRow("damaged live, backup connects")
            << false << Live::Damaged << Backup::Good << Old::None
            << QStringList{"beep", opened, "message: The backup database file loaded successfully."}
            << true << QStringList{kLive, kDamagedName, kBackup};
        // Nothing of the damaged file reads as a store either, so the shop starts afresh; the
        // file stays aside.
        const QString nothingRead =
            "message: No item could be read from the damaged file, so an empty database was made.";
        QTest::newRow("damaged live, damaged backup")
            << false << Live::Damaged << Backup::Damaged << Old::None
            << QStringList{"beep", opened, "beep",
                           "message: The backup database file could not be loaded.", nothingRead}
            << true << QStringList{kLive, kDamagedName, kBackup};
        QTest::newRow("damaged live, no backup")
            << false << Live::Damaged << Backup::None << Old::None
            << QStringList{"beep", opened, nothingRead} << true << QStringList{kLive, kDamagedName};
        QTest::newRow("old file cannot be read")
            << false << Live::None << Backup::None << Old::Damaged
            << QStringList{"beep", "message: The old database file could not be loaded."} << true
            << QStringList{"ItemsDatabase.db", kLive};
        // A new empty file here would soon be backed up over the only good copy.
        QTest::newRow("live file gone, backup there")
            << false << Live::None << Backup::Good << Old::None
            << QStringList{"message: The backup database file loaded successfully."} << true
            << QStringList{kLive, kBackup};
        QTest::newRow("live file gone, damaged backup: a new database")
            << false << Live::None << Backup::Damaged << Old::None
            << QStringList{"beep", "message: The backup database file could not be loaded."} << true
            << QStringList{kLive, kBackup};
    }
    void opensCreatesOrRestores() {
        QFETCH(bool, folderMissing);
        QFETCH(Live, live);
        QFETCH(Backup, backup);
        QFETCH(Old, old);
        QFETCH(QStringList, events);
        QFETCH(bool, connected);
        QFETCH(QStringList, files);

        TempAppFolder folder;
        if (live == Live::Damaged) writeFile(folder.file(kLive), kDamaged);
        if (backup == Backup::Good) makeStoreFile(folder.file(kBackup), "Restored");
        if (backup == Backup::Damaged) writeFile(folder.file(kBackup), "damaged backup");
        if (old == Old::Damaged) writeFile(folder.file("ItemsDatabase.db"), kDamaged);
        const QByteArray backupBytes = readFile(folder.file(kBackup));
        if (folderMissing) platform::AppFolder::setPath(folder.file("missing"));

        AlertRecorder alerts;
        ItemDatabase::open();

        for (QString& event : events) event.replace("{folder}", folder.path());
        QCOMPARE(alerts.events, events);
        files.sort();
        QCOMPARE(filesIn(folder.path()), files);
        QCOMPARE(Globals::thedatabase && Globals::thedatabase->isConnected(), connected);
        QCOMPARE(Globals::thedatabase == nullptr, folderMissing);
        if (live == Live::Damaged) QCOMPARE(readFile(folder.file(kDamagedName)), kDamaged);
        if (old == Old::Damaged) QCOMPARE(readFile(folder.file("ItemsDatabase.db")), kDamaged);
        if (backup != Backup::None) QCOMPARE(readFile(folder.file(kBackup)), backupBytes);
        // The live name holds the backup's copy, except where a damaged backup gave way to a
        // new database.
        if (backup == Backup::Good) QCOMPARE(readFile(folder.file(kLive)), backupBytes);
        if (connected)
            QCOMPARE(categoryList(*Globals::thedatabase), backup == Backup::Good
                                                              ? QStringList({"None", "Restored"})
                                                              : QStringList{"None"});
    }

    // A first start can be stopped at any point of making the database. The next start must
    // find a whole store: the file being built never had the live name, and a live file left
    // without its category list by an older version is set aside for a new one or the backup.
    void aFirstStartStoppedDuringCreationLeavesAWholeStore_data() {
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("withBackup");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("files");

        const QString building = ".ItemsDatabase.rsd.creating";
        const QStringList setAside = {
            "beep",
            "message: The database file could not be opened. The damaged file is kept as "
            "\"{folder}/ItemsDatabase(Damaged).rsd\"."};
        const QStringList restored =
            setAside + QStringList{"message: The backup database file loaded successfully."};
        for (auto [name, step] :
             {std::pair{"empty file", Step::EmptyFile}, std::pair{"header only", Step::Header},
              std::pair{"header and journal", Step::HeaderAndJournal}}) {
            QTest::addRow("hidden file, %s", name)
                << building << step << false << QStringList{} << QStringList{kLive};
            // A journal goes with the file it belongs to.
            QStringList files = {kLive, kDamagedName};
            if (step == Step::HeaderAndJournal) files << kDamagedName + "-journal";
            QTest::addRow("live name, %s", name) << kLive << step << false << setAside << files;
        }
        QTest::newRow("hidden file, complete but not renamed")
            << building << Step::Complete << false << QStringList{} << QStringList{kLive};
        QTest::newRow("live name, header only, backup there")
            << kLive << Step::Header << true << restored
            << QStringList{kLive, kDamagedName, kBackup};
    }
    void aFirstStartStoppedDuringCreationLeavesAWholeStore() {
        QFETCH(QString, leftover);
        QFETCH(Step, step);
        QFETCH(bool, withBackup);
        QFETCH(QStringList, events);
        QFETCH(QStringList, files);

        TempAppFolder folder;
        leaveCreationStep(folder.file(leftover), step);
        if (step == Step::HeaderAndJournal)
            QVERIFY(QFile::exists(folder.file(leftover + "-journal")));
        if (withBackup) makeStoreFile(folder.file(kBackup), "Restored");
        AlertRecorder alerts;

        ItemDatabase::open();

        for (QString& event : events) event.replace("{folder}", folder.path());
        QCOMPARE(alerts.events, events);
        files.sort();
        QCOMPARE(filesIn(folder.path()), files);
        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        QCOMPARE(categoryList(*Globals::thedatabase),
                 withBackup ? QStringList({"None", "Restored"}) : QStringList{"None"});
        QVERIFY(Globals::thedatabase->TableExists("None"));

        // The store is whole for good: the start after this one uses it as it is.
        Globals::ResetAll();
        alerts.events.clear();
        ItemDatabase::open();
        QVERIFY(alerts.events.isEmpty());
        QCOMPARE(categoryList(*Globals::thedatabase),
                 withBackup ? QStringList({"None", "Restored"}) : QStringList{"None"});
    }

    void anEarlierSetAsideFileIsKept() {
        TempAppFolder folder;
        writeFile(folder.file(kDamagedName), "first damage");
        writeFile(folder.file("ItemsDatabase(Damaged 2).rsd"), "second damage");
        writeFile(folder.file(kLive), kDamaged);
        makeStoreFile(folder.file(kBackup), "Restored");
        AlertRecorder alerts;

        ItemDatabase::open();

        QVERIFY(Globals::thedatabase->isConnected());
        QCOMPARE(readFile(folder.file(kDamagedName)), QByteArray("first damage"));
        QCOMPARE(readFile(folder.file("ItemsDatabase(Damaged 2).rsd")),
                 QByteArray("second damage"));
        QCOMPARE(readFile(folder.file("ItemsDatabase(Damaged 3).rsd")), kDamaged);
        QCOMPARE(alerts.messages(),
                 QStringList({"The database file could not be opened. The damaged file is kept "
                              "as \"" +
                                  folder.file("ItemsDatabase(Damaged 3).rsd") + "\".",
                              "The backup database file loaded successfully."}));
    }

    void aChosenBackupIsRestoredFromWhereItLies() {
        TempAppFolder folder;
        QTemporaryDir elsewhere;
        writeFile(folder.file(kLive), kDamaged);
        makeStoreFile(folder.file(kBackup), "Default backup");
        makeStoreFile(elsewhere.filePath("Chosen.rsd"), "Chosen backup");
        Globals::databaseBackupFile = elsewhere.filePath("Chosen.rsd");
        AlertRecorder alerts;

        ItemDatabase::open();

        QVERIFY(Globals::thedatabase->isConnected());
        QCOMPARE(categoryList(*Globals::thedatabase), QStringList({"None", "Chosen backup"}));
        QVERIFY(QFile::exists(elsewhere.filePath("Chosen.rsd")));
    }

    // A sound file that another program holds open, in write-ahead logging with a committed
    // row only in its log, or under its write lock past the busy timeout: the opening never
    // takes it for a damaged one.
    void aFileAnotherProgramHoldsIsNeverSetAside_data() {
        QTest::addColumn<Hold>("hold");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("categories");
        QTest::newRow("write-ahead log") << Hold::WriteAheadLog << QStringList{}
                                         << QStringList{"None", "Live", "From another tool"};
        QTest::newRow("write lock")
            << Hold::WriteLock
            << QStringList{"beep",
                           "message: The database file is in use by another program and could "
                           "not be opened. It was left as it is: quit, and start again once the "
                           "other program has let go of it."}
            << QStringList{};
    }

    void aFileAnotherProgramHoldsIsNeverSetAside() {
        QFETCH(Hold, hold);
        QFETCH(QStringList, events);
        QFETCH(QStringList, categories);
        TempAppFolder folder;
        makeStoreFile(folder.file(kLive), "Live");
        makeStoreFile(folder.file(kBackup), "Backup");
        OtherProgram other(folder.file(kLive));
        if (hold == Hold::WriteAheadLog) {
            QVERIFY(
                other.run("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                          "INSERT INTO categorylist3750 (Name) VALUES ('From another tool')"));
            QVERIFY(QFileInfo(folder.file(kLive + "-wal")).size() > 0);
        } else {
            QVERIFY(other.run("BEGIN EXCLUSIVE"));
        }
        AlertRecorder alerts;

        ItemDatabase::open();

        QCOMPARE(alerts.events, events);
        QVERIFY(!QFile::exists(folder.file(kDamagedName)));
        QCOMPARE(categoryList(*Globals::thedatabase), categories);
        QCOMPARE(Globals::thedatabase->isConnected(), !categories.isEmpty());
        Globals::thedatabase.reset();
        other.run("COMMIT");
        Database backup;
        QVERIFY(backup.Connect(folder.file(kBackup)));
        QCOMPARE(categoryList(backup), QStringList({"None", "Backup"}));
    }

    // The message about damage inside the live file promises only what holds: the backup only
    // when one opens as a store, the rebuild only when the item database is open for it.
    void theDamageMessagePromisesOnlyWhatHolds_data() {
        QTest::addColumn<Backup>("backup");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("message");
        const QString damaged = "The item database is damaged inside.";
        const QString kept = " The last good backup is kept as it is.";
        const QString repair =
            " Choose File > Rebuild Database to write every row that can still be read into a "
            "fresh file.";
        QTest::newRow("good backup, open") << Backup::Good << true << damaged + kept + repair;
        QTest::newRow("cut backup, open") << Backup::Damaged << true << damaged + repair;
        QTest::newRow("good backup, not open") << Backup::Good << false << damaged + kept;
        QTest::newRow("no backup, not open") << Backup::None << false << damaged;
    }
    void theDamageMessagePromisesOnlyWhatHolds() {
        QFETCH(Backup, backup);
        QFETCH(bool, open);
        QFETCH(QString, message);
        TempAppFolder folder;
        makeStoreFile(folder.file(kLive), "Stock");
        if (backup != Backup::None) makeStoreFile(folder.file(kBackup), "Stock");
        if (backup == Backup::Damaged) {
            const QByteArray whole = readFile(folder.file(kBackup));
            writeFile(folder.file(kBackup), whole.left(whole.size() / 2));
        }
        Globals::thedatabase = std::make_shared<Database>();
        if (open) QVERIFY(Globals::thedatabase->Connect(folder.file(kLive)));
        AlertRecorder alerts;

        ItemDatabase::tellDamagedInside();

        QCOMPARE(alerts.events, QStringList({"beep", "message: " + message}));
    }

    // SQLite reads a file up to its last page and never past it: bytes appended after it are
    // no damage, and the file is the store as it was last committed.
    void aFileLongerThanItsPagesOpensWithEveryRow_data() {
        QTest::addColumn<int>("appended");
        QTest::newRow("a page appended") << 4096;
        QTest::newRow("stray bytes appended") << 37;
    }
    void aFileLongerThanItsPagesOpensWithEveryRow() {
        QFETCH(int, appended);
        TempAppFolder folder;
        makeStoreWithItems(folder.file(kLive), 300);
        makeStoreFile(folder.file(kBackup), "Older backup");
        {
            QFile live(folder.file(kLive));
            QVERIFY(live.open(QIODevice::Append));
            QCOMPARE(live.write(QByteArray(appended, char(0x5A))), qint64(appended));
        }
        const QByteArray bytes = readFile(folder.file(kLive));
        AlertRecorder alerts;

        ItemDatabase::open();

        QCOMPARE(alerts.events, QStringList{});
        QCOMPARE(filesIn(folder.path()), QStringList({kLive, kBackup}));
        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        QCOMPARE(categoryList(*Globals::thedatabase), QStringList({"None", "Stock"}));
        QCOMPARE(itemCount(*Globals::thedatabase, "None"), 300);
        QVERIFY(Globals::thedatabase->checkWholeFile());
        Globals::thedatabase.reset();
        QCOMPARE(readFile(folder.file(kLive)), bytes);
    }

    // A sound file the program is refused (a path longer than the database opens, no
    // permission, a folder under its name) is not damaged: it stays as it is, byte for byte,
    // the user is told why, and the backup beside it is not put in its place.
    void aFileThatCannotBeOpenedForNoDamageIsLeftInPlace_data() {
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QString>("message");
        QTest::newRow("path too long")
            << Refusal::PathTooLong
            << QString(
                   "The database file could not be opened because the path of its folder is "
                   "too long: the database opens paths of at most %1 bytes, and \"{live}\" "
                   "has {length}. It was left as it is: quit, move the program's folder to a "
                   "shorter path, and start again.")
                   .arg(Database::maxPathBytes());
        QTest::newRow("no permission")
            << Refusal::NoPermission
            << QString(
                   "The database file could not be opened because the system refused this "
                   "user access to it. It was left as it is: quit, allow this user to read "
                   "and write \"{live}\", and start again.");
        QTest::newRow("a folder under its name")
            << Refusal::Folder
            << QString(
                   "The database file could not be opened because \"{live}\" is not a "
                   "regular file. It was left as it is: quit, move it elsewhere, and start "
                   "again.");
    }
    void aFileThatCannotBeOpenedForNoDamageIsLeftInPlace() {
        QFETCH(Refusal, refusal);
        QFETCH(QString, message);
        TempAppFolder folder;
        const QString appFolder =
            refusal == Refusal::PathTooLong ? tooLongFolder(folder.path()) : folder.path();
        platform::AppFolder::setPath(appFolder);
        const QString live = ItemSchema::livePath();
        const QString backup = ItemSchema::backupPath();
        QCOMPARE(live, appFolder + "/" + kLive);
        // Made where the database can reach, then moved into place.
        QTemporaryDir work;
        makeStoreFile(work.filePath(kBackup), "Backup");
        QVERIFY(QFile::copy(work.filePath(kBackup), backup));
        if (refusal == Refusal::Folder) {
            QVERIFY(QDir().mkdir(live));
        } else {
            makeStoreWithItems(work.filePath(kLive), 20);
            QVERIFY(QFile::copy(work.filePath(kLive), live));
        }
        const QByteArray liveBytes = readFile(live);
        const QByteArray backupBytes = readFile(backup);
        if (refusal == Refusal::NoPermission)
            QVERIFY(QFile::setPermissions(live, QFileDevice::WriteOwner));
        message.replace("{live}", live);
        message.replace("{length}", QString::number(live.toUtf8().size()));
        AlertRecorder alerts;

        {
            const PermissionsEnforced enforced;
            if (refusal == Refusal::NoPermission) {
                // The case holds only where the system does refuse the read.
                const int fd = ::open(QFile::encodeName(live).constData(), O_RDONLY);
                if (fd >= 0) ::close(fd);
                QVERIFY2(fd < 0 && errno == EACCES, "the file's permissions are not enforced");
            }
            ItemDatabase::open();
        }

        QCOMPARE(alerts.events, QStringList({"beep", "message: " + message}));
        QVERIFY(Globals::thedatabase && !Globals::thedatabase->isConnected());
        QCOMPARE(filesIn(appFolder),
                 refusal == Refusal::Folder ? QStringList{kBackup} : QStringList({kLive, kBackup}));
        QVERIFY(QFileInfo(live).isDir() == (refusal == Refusal::Folder));
        QVERIFY(QFile::setPermissions(live, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readFile(live), liveBytes);
        QCOMPARE(readFile(backup), backupBytes);
    }

    // A named pipe as the backup would hold the start-up for good once opened: it is refused
    // as a backup that cannot be loaded, without being opened.
    void aPipeAsTheBackupIsNotWaitedOn_data() {
        QTest::addColumn<Live>("live");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("categories");
        const QStringList notLoaded = {"beep",
                                       "message: The backup database file could not be loaded."};
        QTest::newRow("damaged live file")
            << Live::Damaged
            << QStringList{"beep",
                           "message: The database file could not be opened. The damaged file is "
                           "kept as \"{folder}/ItemsDatabase(Damaged).rsd\"."} +
                   notLoaded +
                   QStringList{
                       "message: No item could be read from the damaged file, so an "
                       "empty database was made."}
            << QStringList{"None"};
        QTest::newRow("no live file") << Live::None << notLoaded << QStringList{"None"};
    }
    void aPipeAsTheBackupIsNotWaitedOn() {
        QFETCH(Live, live);
        QFETCH(QStringList, events);
        QFETCH(QStringList, categories);
        TempAppFolder folder;
        if (live == Live::Damaged) writeFile(folder.file(kLive), kDamaged);
        makePipe(folder.file(kBackup));
        AlertRecorder alerts;

        ItemDatabase::open();

        for (QString& event : events) event.replace("{folder}", folder.path());
        QCOMPARE(alerts.events, events);
        // The pipe is still there, as it was.
        QVERIFY(QFileInfo::exists(folder.file(kBackup)) &&
                !QFileInfo(folder.file(kBackup)).isFile());
        QVERIFY(Globals::thedatabase);
        QCOMPARE(Globals::thedatabase->isConnected(), !categories.isEmpty());
        if (!categories.isEmpty()) QCOMPARE(categoryList(*Globals::thedatabase), categories);
    }

    // A link whose target is gone (its drive not connected, say), links that loop, or a named
    // pipe under the live name: no missing file and no damaged one. It stays as it is, the user
    // is told what it is, no store is made beside it and the sound backup is not copied over it;
    // neither a backup period nor the whole-file check opens it, nor replaces the backup.
    void aNameThatLeadsToNoFileIsLeftAsItIs_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Backupthread::Outcome>("backedUp");
        QTest::newRow("a link to a drive not connected")
            << Place::LinkToNothing
            << QString(
                   "The database file could not be opened because \"{live}\" is a link to "
                   "\"{target}\", which is not there. It was left as it is: quit, connect the "
                   "drive it leads to or mend the link, and start again.")
            << Backupthread::Outcome::NoDatabase;
        QTest::newRow("links that loop")
            << Place::LinkLoop
            << QString(
                   "The database file could not be opened because \"{live}\" is a link that "
                   "loops: its links lead back to one another, never to a file. It was left as "
                   "it is: quit, mend the link, and start again.")
            << Backupthread::Outcome::NoDatabase;
        QTest::newRow("a named pipe")
            << Place::Pipe
            << QString(
                   "The database file could not be opened because \"{live}\" is not a regular "
                   "file. It was left as it is: quit, move it elsewhere, and start again.")
            << Backupthread::Outcome::Failed;
    }
    void aNameThatLeadsToNoFileIsLeftAsItIs() {
        QFETCH(Place, place);
        QFETCH(QString, message);
        QFETCH(Backupthread::Outcome, backedUp);
        TempAppFolder folder;
        makeStoreFile(folder.file(kBackup), "Backup");
        const QByteArray backupBytes = readFile(folder.file(kBackup));
        const QString live = folder.file(kLive);
        const QString target = putPlace(place, live);
        message.replace("{live}", live).replace("{target}", target);
        const PipeWatchdog watchdog(live);
        AlertRecorder alerts;

        ItemDatabase::open();

        QCOMPARE(alerts.events, QStringList({"beep", "message: " + message}));
        QVERIFY(Globals::thedatabase && !Globals::thedatabase->isConnected());
        QVERIFY(holdsPlace(place, live, target));
        QCOMPARE(filesIn(folder.path()), QStringList{kBackup});
        QVERIFY(!QFileInfo::exists(folder.file("Drive")));

        // A backup period with a change waiting for its copy, and the check that reads the
        // whole live file.
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), backedUp);
        QVERIFY(Backupthread::startCheck());
        QCOMPARE(Backupthread::wait(), Backupthread::Outcome::Failed);

        QVERIFY(!watchdog.fired());
        QVERIFY(holdsPlace(place, live, target));
        QCOMPARE(readFile(folder.file(kBackup)), backupBytes);
        QCOMPARE(filesIn(folder.path()), QStringList{kBackup});
    }

    // A backup that could not be loaded is never replaced by the empty store the opening made
    // instead: it may be the shop's only copy of its items. A backup that reads but cannot be put
    // in place is not followed by an empty store at all.
    void aBackupThatDidNotLoadIsNeverReplacedByAnEmptyStore_data() {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("made");
        QTest::addColumn<Backupthread::Outcome>("backedUp");
        QTest::newRow("a damaged backup")
            << "damaged" << QString("The backup database file could not be loaded.") << true
            << Backupthread::Outcome::Refused;
        QTest::newRow("a link to a drive not connected")
            << "link"
            << QString(
                   "The backup database file could not be loaded. \"{backup}\" is a link to "
                   "\"{target}\", which is not there.")
            << true << Backupthread::Outcome::Failed;
        QTest::newRow("a sound backup, a folder that cannot be written")
            << "folder not writable"
            << QString(
                   "The backup database file could not be loaded. It could not be copied to "
                   "\"{live}\" (Permission denied), so nothing was made in its place: quit, make "
                   "room on the disk or allow this user to write the folder, and start again.")
            << false << Backupthread::Outcome::NothingChanged;
    }
    void aBackupThatDidNotLoadIsNeverReplacedByAnEmptyStore() {
        QFETCH(QString, backup);
        QFETCH(QString, message);
        QFETCH(bool, made);
        QFETCH(Backupthread::Outcome, backedUp);
        TempAppFolder folder;
        const QString backupPath = folder.file(kBackup);
        QString target;
        if (backup == "damaged") writeFile(backupPath, "damaged backup");
        if (backup == "link") target = putPlace(Place::LinkToNothing, backupPath);
        if (backup == "folder not writable") makeStoreFile(backupPath, "Backup");
        const QByteArray backupBytes = readFile(backupPath);
        message.replace("{live}", folder.file(kLive))
            .replace("{backup}", backupPath)
            .replace("{target}", target);
        AlertRecorder alerts;

        {
            const PermissionsEnforced enforced;
            if (backup == "folder not writable")
                QVERIFY(QFile::setPermissions(folder.path(),
                                              QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            ItemDatabase::open();
            QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner |
                                                             QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner));
        }

        QCOMPARE(alerts.events, QStringList({"beep", "message: " + message}));
        QVERIFY(Globals::thedatabase);
        QCOMPARE(Globals::thedatabase->isConnected(), made);
        QCOMPARE(QFileInfo::exists(folder.file(kLive)), made);
        if (made) {
            // The shop goes on in the new store, whose changes wait for their backup.
            QVERIFY(Globals::thedatabase->InsertRecord(ItemSchema::kCategoryList,
                                                       {{"Name", "Sold meanwhile"}}));
            QVERIFY(Globals::thedatabase->Commit());
            Globals::databasechanged_bak = true;
        }
        QCOMPARE(Backupthread::runOnce(), backedUp);

        if (backup == "link") {
            QVERIFY(holdsPlace(Place::LinkToNothing, backupPath, target));
        } else {
            QCOMPARE(readFile(backupPath), backupBytes);
        }
        // Another file under the backup's name (the kept one moved away) is backed up as usual.
        if (backup == "damaged") {
            QVERIFY(QFile::rename(backupPath, folder.file("Kept aside.rsd")));
            writeFile(backupPath, "another file");
            QCOMPARE(Backupthread::runOnce(), Backupthread::Outcome::Copied);
            Database copy;
            QVERIFY(copy.Connect(backupPath));
            QCOMPARE(categoryList(copy), QStringList({"None", "Sold meanwhile"}));
        }
    }

    // A backup that the system fails to read at the restore (a failing drive), or whose copy it
    // fails to read, is no backup that will not load: the user is told the system's reason,
    // nothing is made or salvaged under the live name, the database stays unconnected and no
    // backup period replaces the backup. The next start restores it.
    void aBackupThatFailsToReadIsRestoredAtTheNextStart_data() {
        QTest::addColumn<Live>("live");
        QTest::addColumn<int>("backupRead");
        QTest::addColumn<int>("copyRead");
        QTest::newRow("the backup's first read") << Live::Damaged << 1 << 0;
        QTest::newRow("the backup's second read") << Live::Damaged << 2 << 0;
        QTest::newRow("a later read of the backup") << Live::Damaged << 4 << 0;
        QTest::newRow("the backup's first read, no live file") << Live::None << 1 << 0;
        QTest::newRow("a read of its copy, no live file") << Live::None << 0 << 1;
    }
    void aBackupThatFailsToReadIsRestoredAtTheNextStart() {
        QFETCH(Live, live);
        QFETCH(int, backupRead);
        QFETCH(int, copyRead);
        TempAppFolder folder;
        const QString livePath = folder.file(kLive);
        const QString backupPath = folder.file(kBackup);
        QByteArray harmed;
        if (live == Live::Damaged) {
            // A header SQLite does not take, over pages that a salvage would read items from.
            makeStoreWithItems(livePath, 20);
            overwriteWithNoise(livePath, 0, 100);
            harmed = readFile(livePath);
        }
        // More than two of the copy's reads.
        makeStoreWithItems(backupPath, 4000);
        const QByteArray backupBytes = readFile(backupPath);
        QVERIFY(backupBytes.size() > 2 << 20);
        int reads = 0;
        platform::SafeFile::setReadHookForTesting(
            [&](const QString& path) { return path != backupPath || ++reads != backupRead; });
        const auto unhook = qScopeGuard([] { platform::SafeFile::setReadHookForTesting({}); });
        AlertRecorder alerts;

        {
            const FailingReads copyReads("/" + kLive, copyRead,
                                         FailingReads::As::CorruptFileSystem);
            ItemDatabase::open();
            QVERIFY(copyRead == 0 || copyReads.failed());
        }
        platform::SafeFile::setReadHookForTesting({});
        QVERIFY(reads >= backupRead);

        QStringList told;
        if (live == Live::Damaged)
            told << "beep"
                 << "message: The database file could not be opened. The damaged file is kept "
                    "as \"" +
                        folder.file(kDamagedName) + "\".";
        told << "beep"
             << "message: The backup database file could not be loaded. \"" +
                    (copyRead ? livePath : backupPath) +
                    "\" could not be read: the system said \"" +
                    QString::fromLocal8Bit(strerror(EIO)) +
                    "\". The backup was left as it is, and nothing was made in its place: quit, "
                    "and start again.";
        QCOMPARE(alerts.events, told);
        QVERIFY(Globals::thedatabase && !Globals::thedatabase->isConnected());
        // The file set aside stays noted: were the backup gone by the next start, its items
        // would be read from it.
        const QStringList files = live == Live::Damaged
                                      ? QStringList{".ItemsDatabase-salvage", kDamagedName, kBackup}
                                      : QStringList{kBackup};
        QCOMPARE(filesIn(folder.path()), files);
        QCOMPARE(readFile(folder.file(kDamagedName)), harmed);
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Backupthread::Outcome::NoDatabase);
        QCOMPARE(filesIn(folder.path()), files);
        QCOMPARE(readFile(backupPath), backupBytes);

        // The next start, the drive reading again.
        alerts.events.clear();
        ItemDatabase::open();
        QCOMPARE(alerts.events,
                 QStringList{"message: The backup database file loaded successfully."});
        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        QCOMPARE(itemCount(*Globals::thedatabase, "None"), 4000);
        QCOMPARE(readFile(backupPath), backupBytes);
        QCOMPARE(readFile(folder.file(kDamagedName)), harmed);
        QVERIFY(!QFileInfo::exists(folder.file(".ItemsDatabase-salvage")));
    }

    // With no backup that loads, a live file SQLite cannot open gives up its rows to a fresh
    // store at once: every row on a leaf page the damage left intact comes back, in its own
    // category, and nothing that was not in the file.
    void anUnopenableFileIsSalvagedWhenNoBackupLoads_data() {
        QTest::addColumn<Unopenable>("harm");
        QTest::addColumn<BackupKind>("backup");
        QTest::newRow("schema page, no backup") << Unopenable::SchemaPage << BackupKind::None;
        QTest::newRow("header, no backup") << Unopenable::Header << BackupKind::None;
        QTest::newRow("cut in half, no backup") << Unopenable::CutInHalf << BackupKind::None;
        QTest::newRow("schema page, a pipe as the backup")
            << Unopenable::SchemaPage << BackupKind::Pipe;
    }
    void anUnopenableFileIsSalvagedWhenNoBackupLoads() {
        QFETCH(Unopenable, harm);
        QFETCH(BackupKind, backup);
        TempAppFolder folder;
        ShopShape shape;
        shape.tables = 6;
        shape.bigTableRows = 600;
        const ShopFile shop = makeShopFile(folder.file(kLive), shape, 11);
        const QByteArray whole = readFile(folder.file(kLive));
        QSet<quint32> damaged;
        quint32 pagesLeft = shop.pages;
        switch (harm) {
            case Unopenable::SchemaPage:
                overwriteWithNoise(folder.file(kLive), 0, shop.pageSize);
                damaged.insert(1);
                break;
            case Unopenable::Header:
                overwriteWithNoise(folder.file(kLive), 0, 100);
                break;
            case Unopenable::CutInHalf:
                pagesLeft = shop.pages / 2;
                QVERIFY(QFile::resize(folder.file(kLive), qint64(pagesLeft) * shop.pageSize));
                break;
        }
        const QByteArray harmed = readFile(folder.file(kLive));
        if (backup == BackupKind::Pipe) makePipe(folder.file(kBackup));
        AlertRecorder alerts;

        ItemDatabase::open();

        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        Database& db = *Globals::thedatabase;
        const QSet<int> intact = shop.rowsOnIntactLeaves(damaged, pagesLeft);
        QVERIFY(intact.size() > shop.rows.size() / 3);
        for (int row : intact) {
            const ShopRow& expected = shop.rows[row];
            const auto found =
                db.SQLSelect("SELECT Price FROM " + Database::QuoteIdentifier(expected.table) +
                                 " WHERE Name = ?",
                             {expected.item.name});
            QVERIFY2(found && !found->eof(), qPrintable(expected.item.name));
            QCOMPARE(found->doubleValue("Price"), expected.item.price);
        }
        qint64 kept = 0;
        auto tables =
            db.SQLSelect("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> ?",
                         {ItemSchema::kCategoryList});
        QVERIFY(tables);
        for (; !tables->eof(); tables->moveNext()) {
            auto names = db.SQLSelect("SELECT Name FROM " +
                                      Database::QuoteIdentifier(tables->stringValue("name")));
            QVERIFY(names);
            for (; !names->eof(); names->moveNext(), ++kept)
                QVERIFY2(shop.byName.contains(names->stringValue("Name")),
                         qPrintable(names->stringValue("Name")));
        }
        QVERIFY(kept >= intact.size());
        // The damaged file is kept as it was left, and the user is told what came back.
        QCOMPARE(readFile(folder.file(kDamagedName)), harmed);
        QVERIFY(harmed != whole);
        const QString told =
            QString(
                "message: No backup could be loaded, so the items were read from the "
                "damaged file itself: %1 items in ")
                .arg(kept);
        QVERIFY2(std::any_of(alerts.events.begin(), alerts.events.end(),
                             [&](const QString& event) { return event.startsWith(told); }),
                 qPrintable(alerts.events.join("\n")));
    }

    // A read the system fails while the start salvages a file it set aside (a failing drive) is
    // no damage, whichever read of that file it is: the user is told the system's reason, the
    // file set aside stays as it is, nothing is made under the live name that the next start
    // would take for the shop's store, and the database stays unconnected, so no backup is
    // made. The next start salvages the file again, into the store a salvage without the fault
    // makes, and the start after that opens that store.
    void aReadErrorInTheStartsSalvageIsTriedAgainAtTheNextStart_data() {
        QTest::addColumn<long>("read");
        QTest::addColumn<QStringList>("salvaged");
        long reads = 0;
        QStringList salvaged;
        {
            TempAppFolder folder;
            writeUnopenableShop(folder.file(kLive));
            AlertRecorder alerts;
            const PageReadFault counting(0);
            ItemDatabase::open();
            reads = counting.reads;
            if (Globals::thedatabase && Globals::thedatabase->isConnected())
                salvaged = storeDump(*Globals::thedatabase);
            Globals::ResetAll();
        }
        if (reads <= 20 || salvaged.size() < 100)
            QTest::newRow("counting the reads") << -1L << QStringList();
        for (long n = 1; n <= reads; ++n) QTest::addRow("read %ld", n) << n << salvaged;
    }
    void aReadErrorInTheStartsSalvageIsTriedAgainAtTheNextStart() {
        QFETCH(long, read);
        QFETCH(QStringList, salvaged);
        QVERIFY(read > 0);
        TempAppFolder folder;
        writeUnopenableShop(folder.file(kLive));
        const QByteArray harmed = readFile(folder.file(kLive));
        AlertRecorder alerts;
        {
            const PageReadFault fault(read);
            ItemDatabase::open();
            QVERIFY(fault.fired);
        }
        QVERIFY(Globals::thedatabase);
        if (Globals::thedatabase->isConnected()) {
            QCOMPARE(storeDump(*Globals::thedatabase), salvaged);
            return;
        }
        QCOMPARE(alerts.events,
                 QStringList({"beep",
                              "message: The database file could not be opened. The damaged file "
                              "is kept as \"" +
                                  folder.file(kDamagedName) + "\".",
                              "beep",
                              "message: The items could not be read from the damaged file \"" +
                                  folder.file(kDamagedName) +
                                  "\", because the system failed to read or write a file: the "
                                  "system said \"" +
                                  QString::fromLocal8Bit(strerror(EIO)) +
                                  "\". The damaged file was left as it is, and nothing was made "
                                  "in its place: quit, and start again."}));
        QVERIFY(!QFileInfo::exists(folder.file(kLive)));
        QCOMPARE(readFile(folder.file(kDamagedName)), harmed);
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Backupthread::Outcome::NoDatabase);
        QVERIFY(!QFileInfo::exists(folder.file(kBackup)));

        // The next start, the drive reading again.
        alerts.events.clear();
        ItemDatabase::open();
        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        QCOMPARE(storeDump(*Globals::thedatabase), salvaged);
        QVERIFY2(alerts.events.size() == 1 &&
                     alerts.events[0].startsWith("message: No backup could be loaded, so the "
                                                 "items were read from the damaged file itself"),
                 qPrintable(alerts.events.join("\n")));
        QCOMPARE(readFile(folder.file(kDamagedName)), harmed);
        QCOMPARE(filesIn(folder.path()), QStringList({kDamagedName, kLive}));

        alerts.events.clear();
        Globals::thedatabase->Close();
        ItemDatabase::open();
        QCOMPARE(alerts.events, QStringList());
        QCOMPARE(storeDump(*Globals::thedatabase), salvaged);
    }

    void anExistingDatabaseIsOpenedAndTheOldFileIgnored() {
        TempAppFolder folder;
        makeStoreFile(folder.file(kLive), "Live");
        writeFile(folder.file("ItemsDatabase.db"), kDamaged);
        AlertRecorder alerts;

        ItemDatabase::open();

        QVERIFY(alerts.events.isEmpty());
        QCOMPARE(categoryList(*Globals::thedatabase), QStringList({"None", "Live"}));
        QCOMPARE(filesIn(folder.path()), QStringList({"ItemsDatabase.db", kLive}));
    }
};

QTEST_MAIN(ItemDatabaseTest)
#include "ItemDatabaseTest.moc"
