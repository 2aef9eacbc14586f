/*
 * Checks ahead of a safe write whether the system would refuse it. refusal takes the path's link
 * target and asks about that file when it exists. It then walks up to the nearest folder that
 * exists, and denied turns the system's answer into a Refusal.
 */
#include "platform/WriteAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/SafeFile.h"

namespace platform {

namespace {

std::optional<WriteAccess::Refusal> denied(const QString& place, int mode) {
    if (::faccessat(AT_FDCWD, QFile::encodeName(place).constData(), mode, AT_EACCESS) == 0)
        return std::nullopt;
    const int error = errno;
    // Only refused rights or a read-only file system count; any other error is left to the write.
    if (error != EACCES && error != EPERM && error != EROFS) return std::nullopt;
    return WriteAccess::Refusal{place, QString::fromLocal8Bit(std::strerror(error))};
}

bool named(const QString& path) {
    struct stat info {};
    // Present unless lstat reports ENOENT; any other failure still lets denied ask.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 || errno != ENOENT;
}

}  // namespace

std::optional<WriteAccess::Refusal> WriteAccess::refusal(const QString& path) {
    // A link that loops cannot be written at all; its write tells why.
    const std::optional<QString> target = SafeFile::linkTarget(path);
    if (!target) return std::nullopt;
    QString at = QFileInfo(*target).absoluteFilePath();
    if (named(at))
        if (std::optional<Refusal> file = denied(at, W_OK)) return file;
    for (;;) {
        const QString up = QFileInfo(at).absolutePath();
        if (up == at) return std::nullopt;
        // The folder needs write and search rights for the new file to be made in it.
        if (named(up)) return denied(up, W_OK | X_OK);
        at = up;
    }
}

}  // namespace platform
