/*
 * Makes a path, and with whole everything under it, unwritable by clearing write bits or handing
 * it to another user. Each entry's mode and owner are kept and put back by the destructor, and
 * refused() checks write access with the effective ids.
 */
#include "support/UnwritablePlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>

namespace {

// "nobody" on Debian: no test file is ever its own.
constexpr uid_t kOtherUser = 65534;

}  // namespace

UnwritablePlace::UnwritablePlace(const QString& path, How how, bool whole) : path_(path) {
    QStringList paths{path};
    if (whole) {
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) paths << it.next();
    }
    for (const QString& at : paths) {
        const QByteArray name = QFile::encodeName(at);
        struct stat info {};
        // Links are skipped, because chmod and chown would follow them to their targets; entries
        // that cannot be stat'ed are skipped too.
        if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode)) continue;
        kept_ << Kept{at, info.st_mode & 07777, info.st_uid, info.st_gid};
        // 07555 drops every write bit and keeps the rest.
        const bool changed = how == How::ReadOnly
                                 ? ::chmod(name.constData(), info.st_mode & 07555) == 0
                                 : ::chown(name.constData(), kOtherUser, kOtherUser) == 0;
        // One failed change makes made() false for the whole place.
        made_ = made_ && changed;
    }
}

UnwritablePlace::~UnwritablePlace() {
    // Inner names first, the place itself last.
    for (auto kept = kept_.crbegin(); kept != kept_.crend(); ++kept) {
        const QByteArray name = QFile::encodeName(kept->path);
        // If the owner cannot be put back, the mode is left unchanged as well.
        if (::lchown(name.constData(), kept->owner, kept->group) != 0) continue;
        ::chmod(name.constData(), kept->mode);
    }
}

bool UnwritablePlace::refused() const {
    return ::faccessat(AT_FDCWD, QFile::encodeName(path_).constData(), W_OK, AT_EACCESS) != 0;
}
