#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

// What a folder holds, every level down and hidden names too: one line per name, sorted, with
// what bears it (the hash of a file's bytes, a link's target as written, a folder, anything
// else). Links are never followed and pipes never opened, so a folder holding hostile names can
// be compared before and after, and a difference shows where it lies.
inline QStringList folderHash(const QString& root) {
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray name = QFile::encodeName(path);
        struct stat info {};
        QByteArray what = "gone";
        if (::lstat(name.constData(), &info) == 0) {
            if (S_ISLNK(info.st_mode)) {
                QByteArray target(4096, '\0');
                const ssize_t length = ::readlink(name.constData(), target.data(), target.size());
                what = "link " + target.left(length < 0 ? 0 : length);
            } else if (S_ISDIR(info.st_mode)) {
                what = "folder";
            } else if (S_ISREG(info.st_mode)) {
                QFile file(path);
                what = "file " +
                       (file.open(QIODevice::ReadOnly)
                            ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                  .toHex()
                            : QByteArray("unreadable"));
            } else {
                what = "other";
            }
        }
        entries.insert(base.relativeFilePath(path), what);
    }
    QStringList lines;
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
        lines << entry.key() + QStringLiteral(": ") + QString::fromUtf8(entry.value());
    return lines;
}
