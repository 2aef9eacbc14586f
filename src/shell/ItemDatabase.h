#pragma once

#include <QString>
#include <memory>

namespace platform {
class Database;
}

// The item database "ItemsDatabase.rsd" in the application's folder: its companion files, the
// statements that make its tables, and the opening at start-up (convert an old-format file,
// create a new database, or set a damaged file aside and restore the backup).
class ItemDatabase {
public:
    static inline const QString kCategoryList = QStringLiteral("categorylist3750");
    static inline const QString kFirstCategory = QStringLiteral("None");

    static QString livePath();
    static QString oldFormatPath();
    static QString defaultBackupPath();
    // Globals::databaseBackupFile when one is chosen, else the default beside the application.
    static QString backupPath();
    // "ItemsDatabase(Damaged).rsd", or "ItemsDatabase(Damaged 2).rsd", 3, ... when taken.
    static QString nextDamagedPath();

    // "create table" statements for a category table, its name quoted. Order A puts ID before
    // Category, order B Category before ID; readers go by column name, so both read alike.
    static QString createTableOrderA(const QString& table);
    static QString createTableOrderB(const QString& table);
    static QString createCategoryList();

    // Makes a new database file with the category list holding "None" and an empty table
    // "None" (order A), committed, and connects to it. The file is built under a hidden name
    // beside `path` and takes its name only when whole. None when the file cannot be made or
    // `path` is taken.
    static std::shared_ptr<platform::Database> createNew(const QString& path);

    // Moves a file, with its journal, to nextDamagedPath(); the new path, or "" when the rename
    // did not happen.
    static QString setAside(const QString& path);

    // The opening at start-up. Afterwards Globals::thedatabase holds a connected database with
    // a category list, an unconnected one (the file and its backup could not be opened), or
    // nothing (a new file could not be made). A live file that holds no store (empty, or
    // without a category list) counts as damaged; when there is no backup either, a new
    // database takes its place at once. Each failure is told through platform::Alerts.
    static void open();
};
