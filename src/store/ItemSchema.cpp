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

QString ItemSchema::nextDamagedPath() {
    QString path = platform::AppFolder::filePath(QStringLiteral("ItemsDatabase(Damaged).rsd"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path =
            platform::AppFolder::filePath(QStringLiteral("ItemsDatabase(Damaged %1).rsd").arg(n));
    return path;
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
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + u'/' +
                           info.fileName());
}

QString ItemSchema::journalPath(const QString& path) { return path + QStringLiteral("-journal"); }

bool ItemSchema::removeDatabaseFile(const QString& path) {
    const QString journal = journalPath(path);
    QFile::remove(path);
    QFile::remove(journal);
    return !QFileInfo::exists(path) && !QFileInfo::exists(journal);
}
