#include "store/FileKindText.h"

#include <QDir>

#include "platform/SafeFile.h"

using platform::SafeFile;

QString FileKindText::of(const QString& path) {
    switch (SafeFile::kindOf(path)) {
        case SafeFile::Kind::Folder:
            return QStringLiteral("a folder");
        case SafeFile::Kind::Pipe:
            return QStringLiteral("a named pipe");
        case SafeFile::Kind::Socket:
            return QStringLiteral("a socket");
        case SafeFile::Kind::Device:
            return QStringLiteral("a device");
        case SafeFile::Kind::LinkLoop:
            return QStringLiteral("a link that loops");
        case SafeFile::Kind::LinkToNothing:
            // The name at the end of the links is the one the user can make reachable again
            // (a drive to connect, say).
            return QStringLiteral("a link to \"%1\", which is not there")
                .arg(QDir::toNativeSeparators(SafeFile::linkTarget(path).value_or(path)));
        default:
            return QString();
    }
}
