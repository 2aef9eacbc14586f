#include "store/FolderUnreadable.h"

#include <dirent.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "platform/SafeFile.h"
#include "store/FileKindText.h"

using platform::SafeFile;

QString FolderUnreadable::why(const QString& path, int systemError) {
    switch (SafeFile::kindOf(path)) {
        case SafeFile::Kind::Nothing:
            // A folder on the way that is a file leaves the name free too, yet nothing can be
            // listed there: told by the system's reason.
            if (systemError == ENOENT) return QString();
            break;
        case SafeFile::Kind::File:
            return QStringLiteral("a file");
        case SafeFile::Kind::Folder:
        case SafeFile::Kind::Unreachable:
            break;
        default:
            return FileKindText::of(path);
    }
    return QString::fromLocal8Bit(std::strerror(systemError ? systemError : EIO));
}

QString FolderUnreadable::of(const QString& path) {
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) return why(path, errno);
    ::closedir(dir);
    return QString();
}
