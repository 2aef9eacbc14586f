/*
 * Finds other processes' record locks on a file by reading the kernel's /proc/locks listing and
 * matching its lines by the file's device and inode, never by opening the file. heldOn stats the
 * path, reads the listing up to kMaxListing bytes through SafeFile::readUpTo and hands both to
 * parse, which does all the matching. runsThisProgram compares a holder's program file with this
 * process's through the /proc/<pid>/exe links.
 */
#include "platform/FileLocks.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QList>

#include "platform/SafeFile.h"

namespace platform {

namespace {

// The system's list is a few lines per lock held on the machine.
constexpr qint64 kMaxListing = 16 << 20;

QString programFile(qint64 pid) {
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // A program file replaced while it runs is listed under its old name and this mark.
    target.remove(QStringLiteral(" (deleted)"));
    return target;
}

}  // namespace

QList<FileLocks::Lock> FileLocks::parse(const QByteArray& listing, quint32 major, quint32 minor,
                                        quint64 inode) {
    // The listing writes the device as two-digit hexadecimal major and minor and the inode in
    // decimal: major 254, minor 0, inode 10952740 gives "fe:00:10952740", matched below without
    // regard to case.
    const QByteArray file = QByteArray::number(major, 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor, 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(inode);
    const qint64 self = ::getpid();
    QList<Lock> locks;
    // "1: POSIX  ADVISORY  WRITE 974 fe:00:10952740 1073741825 1073741825"; a waiting request
    // is listed with "->" before its kind.
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A waiting request's "->" adds a field, so its line has nine fields and fails the count
        // as well.
        if (fields.size() != 8 || fields.at(1) == "->") continue;
        if (fields.at(1) != "POSIX" && fields.at(1) != "OFDLCK") continue;
        if (fields.at(5).compare(file, Qt::CaseInsensitive) != 0) continue;
        Lock lock;
        bool numbers = true;
        bool ok = false;
        lock.pid = fields.at(4).toLongLong(&ok);
        numbers = numbers && ok;
        lock.start = fields.at(6).toLongLong(&ok);
        numbers = numbers && ok;
        // "EOF" leaves end at -1, a lock to the end of the file.
        if (fields.at(7) != "EOF") {
            lock.end = fields.at(7).toLongLong(&ok);
            numbers = numbers && ok;
        }
        lock.write = fields.at(3) == "WRITE";
        // A line with any number that fails to read is dropped, as is a lock of this process.
        if (!numbers || lock.pid == self) continue;
        locks.append(lock);
    }
    return locks;
}

QList<FileLocks::Lock> FileLocks::heldOn(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    const std::optional<SafeFile::Part> listing =
        SafeFile::readUpTo(QStringLiteral("/proc/locks"), kMaxListing);
    if (!listing) return {};
    return parse(listing->bytes, ::major(info.st_dev), ::minor(info.st_dev), info.st_ino);
}

bool FileLocks::runsThisProgram(qint64 pid) {
    if (pid <= 0) return false;
    const QString theirs = programFile(pid);
    const QString ours = programFile(::getpid());
    // Either link unread gives no match; the same file name in another folder counts as the same
    // program.
    return !theirs.isEmpty() && !ours.isEmpty() &&
           (theirs == ours || QFileInfo(theirs).fileName() == QFileInfo(ours).fileName());
}

}  // namespace platform
