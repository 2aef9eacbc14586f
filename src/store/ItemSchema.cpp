/*
 * Works out where the item database's files lie in the application folder and builds the
 * statements that create its tables. The damaged-file names are numbered by checking the folder:
 * the first number whose name is not there is the next name, and the number before it is the last.
 * fileKey turns a path into one form that can be compared with another. removeDatabaseFile deletes
 * a database file together with its rollback journal.
 */
#include "store/ItemSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "store/Backupthread.h"

using platform::Database;

QString ItemSchema::livePath() {
    return platform::AppFolder::filePath(QStringLiteral("ItemsDatabase.rsd"));
}

QString ItemSchema::oldFormatPath() {
    return platform::AppFolder::filePath(QStringLiteral("ItemsDatabase.db"));
}

QString ItemSchema::defaultBackupPath() {
    return platform::AppFolder::filePath(QStringLiteral("ItemsDatabase_bak.rsd"));
}

QString ItemSchema::backupPath() {
    const QString chosen = Backupthread::backupFile();
    return chosen.isEmpty() ? defaultBackupPath() : chosen;
}

namespace {

// The set-aside name numbered `n`; the first one bears no number.
QString damagedPath(int n) {
    return platform::AppFolder::filePath(
        n == 1 ? QStringLiteral("ItemsDatabase(Damaged).rsd")
               : QStringLiteral("ItemsDatabase(Damaged %1).rsd").arg(n));
}

// The number of the first set-aside name that is free.
int firstFreeDamaged() {
    // Counting starts at 1, the unnumbered name. With "(Damaged).rsd" and "(Damaged 2).rsd"
    // present, the loop returns 3. It stops at the first gap, so with only "(Damaged).rsd" and
    // "(Damaged 3).rsd" present it returns 2.
    int n = 1;
    while (QFileInfo::exists(damagedPath(n))) ++n;
    return n;
}

}  // namespace

QString ItemSchema::nextDamagedPath() { return damagedPath(firstFreeDamaged()); }

QString ItemSchema::lastDamagedPath() {
    const int free = firstFreeDamaged();
    // A free number of 1 means even the unnumbered name is absent, so nothing has been set aside
    // yet and the result is empty.
    return free > 1 ? damagedPath(free - 1) : QString();
}

QString ItemSchema::salvagePath() {
    return platform::AppFolder::filePath(QStringLiteral(".ItemsDatabase.rsd.salvaging"));
}

QString ItemSchema::createTableOrderA(const QString& table) {
    return QStringLiteral("create table ") + Database::QuoteIdentifier(table) +
           QStringLiteral(
               "(Name VarChar,Searchterms VarChar,ID VarChar,Category VarChar,Price double, "
               "Quantity integer, Image Blob, Description VarChar)");
}

QString ItemSchema::createTableOrderB(const QString& table) {
    return QStringLiteral("create table ") + Database::QuoteIdentifier(table) +
           QStringLiteral(
               "(Name varchar,Searchterms varchar,Category varchar,ID varchar,Price double, "
               "Quantity integer, Image Blob, Description varchar)");
}

QString ItemSchema::createCategoryList() {
    return QStringLiteral("create table ") + Database::QuoteIdentifier(kCategoryList) +
           QStringLiteral("(Name varchar)");
}

QString ItemSchema::fileKey(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) return info.canonicalFilePath();
    // For a file that is not there yet, its folder's real path is used. When the folder is missing
    // too, canonicalFilePath is empty and the absolute path is used instead, with "." and ".."
    // cleaned out.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + u'/' +
                           info.fileName());
}

QString ItemSchema::journalPath(const QString& path) { return path + QStringLiteral("-journal"); }

bool ItemSchema::removeDatabaseFile(const QString& path) {
    const QString journal = journalPath(path);
    QFile::remove(path);
    QFile::remove(journal);
    // The results of QFile::remove are not checked; success is judged by what is left afterwards,
    // so a file that was never there counts as removed.
    return !QFileInfo::exists(path) && !QFileInfo::exists(journal);
}
