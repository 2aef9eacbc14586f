#include "platform/AppFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString& AppFolder::current() {
    static QString folder;
    return folder;
}

QString AppFolder::path() {
    QString& folder = current();
    if (folder.isEmpty()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable()) {
            folder = exeDir;
        } else {
            folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QDir().mkpath(folder);
        }
    }
    return folder;
}

QDir AppFolder::dir() { return QDir(path()); }

QString AppFolder::filePath(const QString& name) { return dir().filePath(name); }

void AppFolder::setPath(const QString& path) { current() = path; }

}  // namespace platform
