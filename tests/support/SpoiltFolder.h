#pragma once

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "support/TestFiles.h"

// What can stand where the program keeps a folder of its records, other than the folder: a
// link to a drive not there, a link to itself, a named pipe, a file (a copy gone wrong), and
// the folder itself with no right to read it (mode 000; the caller holds PermissionsEnforced
// so that root is refused too).
inline QStringList spoiltFolderKinds() { return {"dangling", "loop", "pipe", "file", "mode"}; }

// A test's data: a "kind" column with one row for each of them.
inline void spoiltFolderRows() {
    QTest::addColumn<QString>("kind");
    for (const QString& kind : spoiltFolderKinds()) QTest::newRow(qPrintable(kind)) << kind;
}

// Puts `kind` at `path` (made from nothing, or from an empty folder there) and returns the
// words the program tells it with. A folder of mode 000 is given its rights back by
// restoreSpoiltFolder().
inline QString spoilFolder(const QString& path, const QString& kind) {
    QDir().rmdir(path);
    if (kind == "dangling") {
        const QString target = QFileInfo(path).absolutePath() + "/drive/records";
        QFile::link(target, path);
        return QString("a link to \"%1\", which is not there")
            .arg(QDir::toNativeSeparators(target));
    }
    if (kind == "loop") {
        QFile::link(path, path);
        return "a link that loops";
    }
    if (kind == "pipe") {
        makePipe(path);
        return "a named pipe";
    }
    if (kind == "file") {
        writeFile(path, "03-05-2024\r");
        return "a file";
    }
    QDir().mkpath(path);
    writeFile(path + "/x", "x");
    QFile::setPermissions(path, QFileDevice::Permissions());
    return "Permission denied";
}

inline void restoreSpoiltFolder(const QString& path) {
    if (QFileInfo(path).isDir())
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
