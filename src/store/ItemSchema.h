#pragma once

#include <QString>

// Where the item database's files lie in the application's folder, and the statements that
// make its tables: shared by the opening, the old-format conversion, the rebuild and the backup,
// so none of them needs another.
class ItemSchema {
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
    // The set-aside name given last: the one before nextDamagedPath(); empty when none is taken.
    static QString lastDamagedPath();
    // The hidden fresh store the start's salvage writes, which takes the live name only once it
    // is whole.
    static QString salvagePath();
    // One form per file, so that two names of one file compare equal: the real path, links and
    // ".." resolved; for a file not there yet, its folder's real path and its name.
    static QString fileKey(const QString& path);
    // The rollback journal SQLite keeps beside the database file at `path`.
    static QString journalPath(const QString& path);
    // Removes the database file at `path` and its journal; true when neither is left. A journal
    // left beside a new file of the same name would be played into it.
    static bool removeDatabaseFile(const QString& path);

    // "create table" statements for a category table, its name quoted. Order A puts ID before
    // Category, order B Category before ID; readers go by column name, so both read alike.
    static QString createTableOrderA(const QString& table);
    static QString createTableOrderB(const QString& table);
    static QString createCategoryList();
};
