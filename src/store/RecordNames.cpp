#include "store/RecordNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "store/FolderUnreadable.h"

namespace RecordNames {
namespace {

// The seconds a record's name stands for: 20 digits, after a minus sign for a date before 1904;
// none for any other name. Read from the entry's own bytes, as every name of the folder is
// asked this.
std::optional<double> secondsOf(const char* name) {
    const bool negative = name[0] == '-';
    const char* digits = name + (negative ? 1 : 0);
    double seconds = 0;
    int count = 0;
    for (; digits[count] != '\0'; ++count) {
        if (count == 20 || digits[count] < '0' || digits[count] > '9') return std::nullopt;
        seconds = seconds * 10 + (digits[count] - '0');
    }
    if (count != 20) return std::nullopt;
    return negative ? -seconds : seconds;
}

}  // namespace

std::optional<QStringList> within(const QString& folder, double from, double to, QString* why) {
    const auto unread = [&](int error) -> std::optional<QStringList> {
        const QString reason = FolderUnreadable::why(folder, error);
        if (reason.isEmpty()) return QStringList();
        if (why) *why = reason;
        return std::nullopt;
    };
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return unread(errno ? errno : EIO);
    QStringList names;
    int error = 0;
    for (;;) {
        // Only a zero errno after the last entry tells the end of the folder from a failure.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const std::optional<double> seconds = secondsOf(entry->d_name);
        if (!seconds || *seconds < from || *seconds >= to) continue;
        // Only the few names of the span are looked at: a link is followed as a listing of
        // files follows it.
        struct stat target {};
        if (entry->d_type == DT_REG ||
            ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
             ::fstatat(::dirfd(dir), entry->d_name, &target, 0) == 0 && S_ISREG(target.st_mode)))
            names << QString::fromLatin1(entry->d_name);
    }
    ::closedir(dir);
    if (error != 0) {
        if (why) *why = QString::fromLocal8Bit(std::strerror(error));
        return std::nullopt;
    }
    return names;
}

}  // namespace RecordNames
