/*
 * Works out where the item database and its companion files live in the application folder and
 * opens the database at start-up into Globals::thedatabase. open() runs in a fixed order: it
 * converts an old-format file when no live file exists, brings a missing live file back from the
 * backup, creates a new database when there is still no live file, and otherwise connects to the
 * live file. A live file that will not connect is renamed to a free "Damaged" name, and the backup
 * is then copied into its place. createNew and the table statements build the category list and
 * its first category table.
 */
#include "shell/ItemDatabase.h"

#include <QFile>
#include <QFileInfo>

#include "platform/Alerts.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "shell/Globals.h"
#include "shell/OldItemDatabase.h"

using platform::Alerts;
using platform::Database;

QString ItemDatabase::livePath() {
    return platform::AppFolder::filePath(QStringLiteral("ItemsDatabase.rsd"));
}

QString ItemDatabase::oldFormatPath() {
    return platform::AppFolder::filePath(QStringLiteral("ItemsDatabase.db"));
}

QString ItemDatabase::defaultBackupPath() {
    return platform::AppFolder::filePath(QStringLiteral("ItemsDatabase_bak.rsd"));
}

QString ItemDatabase::backupPath() {
    return Globals::databaseBackupFile.isEmpty() ? defaultBackupPath()
                                                 : Globals::databaseBackupFile;
}

QString ItemDatabase::nextDamagedPath() {
    QString path = platform::AppFolder::filePath(QStringLiteral("ItemsDatabase(Damaged).rsd"));
    // Only names that exist now are skipped: with "(Damaged).rsd" and "(Damaged 2).rsd" present
    // the loop returns "(Damaged 3).rsd", and the name is taken only when setAside renames onto
    // it.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path =
            platform::AppFolder::filePath(QStringLiteral("ItemsDatabase(Damaged %1).rsd").arg(n));
    return path;
}

QString ItemDatabase::createTableOrderA(const QString& table) {
    return QStringLiteral("create table ") + Database::QuoteIdentifier(table) +
           QStringLiteral(
               "(Name VarChar,Searchterms VarChar,ID VarChar,Category VarChar,Price double, "
               "Quantity integer, Image Blob, Description VarChar)");
}

QString ItemDatabase::createTableOrderB(const QString& table) {
    return QStringLiteral("create table ") + Database::QuoteIdentifier(table) +
           QStringLiteral(
               "(Name varchar,Searchterms varchar,Category varchar,ID varchar,Price double, "
               "Quantity integer, Image Blob, Description varchar)");
}

QString ItemDatabase::createCategoryList() {
    return QStringLiteral("create table ") + Database::QuoteIdentifier(kCategoryList) +
           QStringLiteral("(Name varchar)");
}

std::shared_ptr<Database> ItemDatabase::createNew(const QString& path) {
    auto db = std::make_shared<Database>();
    if (!db->CreateDatabaseFile(path)) return nullptr;
    // The list table is made before "None" is inserted into it, and the "None" table after, so the
    // list names the one table the new file holds.
    db->SQLExecute(createCategoryList());
    db->InsertRecord(kCategoryList, {{QStringLiteral("Name"), kFirstCategory}});
    db->SQLExecute(createTableOrderA(kFirstCategory));
    // Committed at once, so the next start finds the list even if this run ends abruptly.
    db->Commit();
    return db;
}

QString ItemDatabase::setAside(const QString& path) {
    const QString target = nextDamagedPath();
    // An empty result tells open() that the live name is still taken by the damaged file.
    return QFile::rename(path, target) ? target : QString();
}

void ItemDatabase::open() {
    const QString backup = backupPath();

    // Conversion runs only when no ".rsd" file exists, so a live file always wins over the old
    // format; whatever the conversion leaves is tested again below.
    if (!QFileInfo::exists(livePath()) && QFileInfo::exists(oldFormatPath()))
        OldItemDatabase::ConvertOldDatabase();

    const QString live = livePath();
    // A live file that is gone while its backup is there (moved away, or lost in a failed
    // restore) comes back from the backup: a new empty database would be backed up over it.
    if (!QFileInfo::exists(live) && QFileInfo::exists(backup)) {
        // A separate object, so Globals::thedatabase changes only when the copy connects.
        auto restored = std::make_shared<Database>();
        if (QFile::copy(backup, live) && restored->Connect(live)) {
            Globals::thedatabase = restored;
            Alerts::message(QStringLiteral("The backup database file loaded successfully."));
            return;
        }
        Alerts::beep();
        Alerts::message(QStringLiteral("The backup database file could not be loaded."));
        // A copy that would not connect is removed, so the next step finds no live file and makes
        // a new database.
        QFile::remove(live);
    }
    if (!QFileInfo::exists(live)) {
        Globals::thedatabase = createNew(live);
        if (!Globals::thedatabase)
            Alerts::message(QStringLiteral("Error creating the item database file."));
        return;
    }

    auto db = std::make_shared<Database>();
    // Stored before Connect, so a failed open still leaves this unconnected object in
    // Globals::thedatabase.
    Globals::thedatabase = db;
    if (db->Connect(live)) return;

    Alerts::beep();
    Alerts::message(QStringLiteral("The database file could not be opened."));
    const bool setAsideDone = !setAside(live).isEmpty();
    // Without a backup the unconnected database stays, and the damaged file stays under its new
    // name when the rename worked.
    if (!QFileInfo::exists(backup)) return;

    // Only a live name that is free again may receive the copy: the damaged file is never lost.
    if (setAsideDone && QFile::copy(backup, live) && db->Connect(live)) {
        Alerts::message(QStringLiteral("The backup database file loaded successfully."));
        return;
    }
    // Reached when the rename, the copy or the second connection failed; Globals::thedatabase
    // keeps the unconnected object.
    Alerts::beep();
    Alerts::message(QStringLiteral("The backup database file could not be loaded."));
}
