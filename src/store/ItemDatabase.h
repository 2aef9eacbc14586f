#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace platform {
class Database;
}

// The opening of the item database "ItemsDatabase.rsd" at start-up: convert an old-format
// file, create a new database, or set a file that cannot be connected aside and restore the
// backup. Its files and tables are named in ItemSchema.
class ItemDatabase {
public:
    // Makes a new database file with the category list holding "None" and an empty table
    // "None" (order A), committed, and connects to it. The file is built under a hidden name
    // beside `path` and takes its name only when whole. None when the file cannot be made or
    // `path` is taken; `diskFull`, when given, tells whether the disk had no room for it.
    static std::shared_ptr<platform::Database> createNew(const QString& path,
                                                         bool* diskFull = nullptr);

    // Whether `db` is connected to the live item database file.
    static bool opensTheLiveFile(const std::shared_ptr<platform::Database>& db);

    // The suffixes of SQLite's companions of a database file: its journal, or its write-ahead
    // log and the log's index.
    static inline const QStringList kCompanionSuffixes = {
        QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

    // Moves a file, with its journal or write-ahead log, to `target`, a name that
    // ItemSchema::nextDamagedPath() gave (asked now when empty); the new path, or "" when the
    // rename did not happen.
    static QString setAside(const QString& path, const QString& target = QString());

    // The opening at start-up. Afterwards Globals::thedatabase holds a connected database with
    // a category list, an unconnected one (the file and its backup could not be opened), or
    // nothing (a new file could not be made). A live file that holds no store (empty, or
    // without a category list) counts as damaged; when there is no backup either, a new
    // database takes its place at once. Only a file that fails for what it holds is set aside
    // (its new name is told). A file another program holds is not damaged: one it holds in
    // write-ahead logging is opened as it stands, and one it keeps locked beyond the busy
    // timeout is left where it is, unconnected, with nothing restored or made in its place; so
    // is one that cannot be opened for another reason that is no damage (no permission, a path
    // too long, no regular file, a read the system failed). A backup that is not a regular file is
    // never opened. A backup the system fails to read is no backup that will not load: told with
    // the system's reason, nothing is made or salvaged in its place and the database stays
    // unconnected, so the next start tries it again. Each failure is told through
    // platform::Alerts. A restore, a salvage (and the clearing of its note), a conversion or a
    // new store is made by one running copy at a time: another started meanwhile is told so and
    // touches nothing.
    static void open();

    // The live file could not be read, for the reason `db`'s last failure gives: a read error of
    // the system, which is no damage.
    static QString readErrorText(const platform::Database& db);

    // The live file found damaged inside while the program runs (the opening reads only its
    // structure; a background check reads the rest). The file stays open and in use: every
    // change the run saved is in it, and setting it aside would drop them. The user is told, with
    // a beep, that the backup is kept (when one opens as a store) and that Rebuild Database is
    // the repair (when it can run).
    static void tellDamagedInside();

private:
    // The opening, up to where it would make or restore a file under the live name: false there
    // unless `locked`, the lock that keeps other copies out being held, with nothing changed yet.
    static bool openFile(bool locked);
    // The opening's answer to a live file that would not open; `noStore` when it held no store.
    static void restoreBackup(const std::shared_ptr<platform::Database>& db, bool noStore);
    // Loads the backup into the free live name, else salvages the file set aside as `kept`
    // there (none when `kept` is empty).
    static void loadBackupOrSalvage(const std::shared_ptr<platform::Database>& db,
                                    const QString& kept, bool noStore);
    // With no backup that loads: the rows of the file set aside as `kept` are salvaged from its
    // pages into a fresh store that then takes the live name (StartSalvage), and the user is
    // told what came back; a salvage that ran to its end and found nothing leaves a new empty
    // store, told. A salvage cut short (a read or write the system failed, a full disk) is told
    // with its reason: the file stays as it is, nothing is made under the live name, the
    // database stays unconnected, and the next start salvages the file again (PendingSalvage).
    static void salvageAtOpening(const QString& kept, bool noStore);
    // At a start that finds no live file: the salvage an earlier start noted and did not end,
    // run again. A note that is not to be followed is told, and the file set aside last is found
    // by its own name; one the system failed to look up or read (or whose file it failed to look
    // up) is told with its reason, and nothing is made. False when there is no salvage to run
    // again.
    static bool resumeSalvage();
};
