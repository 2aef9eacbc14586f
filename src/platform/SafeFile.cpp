#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace platform {

namespace {

SafeFile::BeforeReplaceHook& beforeReplaceHook() {
    static SafeFile::BeforeReplaceHook hook;
    return hook;
}

SafeFile::CallHook& callHook() {
    static SafeFile::CallHook hook;
    return hook;
}

SafeFile::ReadHook& readHook() {
    static SafeFile::ReadHook hook;
    return hook;
}

thread_local QString lastErrorText;
// The system's error number behind lastErrorText; 0 when it is no error of the system's.
thread_local int lastErrorNumber = 0;

// False, with errno set, when a test fails the call.
bool callAllowed(SafeFile::Call call, const QString& path) {
    if (!callHook()) return true;
    errno = 0;
    if (callHook()(call, path)) return true;
    if (errno == 0) errno = EIO;
    return false;
}

// False, with errno set, when a test fails the read.
bool readAllowed(const QString& path) {
    if (!readHook()) return true;
    errno = 0;
    if (readHook()(path)) return true;
    if (errno == 0) errno = EIO;
    return false;
}

void noteError(int error) {
    lastErrorNumber = error ? error : EIO;
    lastErrorText = QString::fromLocal8Bit(std::strerror(lastErrorNumber));
}

// A failure QFile reports, the system's error number taken at once.
void noteFileError(const QFile& file) {
    lastErrorNumber = errno;
    lastErrorText = file.errorString();
}

// A rename or a new name lasts through a power cut only once its folder is on the disk too.
void syncFolder(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (callAllowed(SafeFile::Call::Sync, path)) ::fsync(fd);
    ::close(fd);
}

// Creates a new hidden file beside the target; a name already taken is tried again with
// other random letters, any other failure (no folder, no right to write) ends the attempt.
bool openHiddenTemp(const QFileInfo& target, QFile& temp) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
        temp.setFileName(target.absolutePath() + "/." + target.fileName() + "." + suffix);
        if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return true;
        if (!temp.exists()) {
            noteFileError(temp);
            return false;
        }
    }
    noteError(EEXIST);
    return false;
}

void noteNotAFile() {
    lastErrorNumber = 0;
    lastErrorText = QStringLiteral("Not a regular file");
}

// A pipe, device or folder put where one of our files belongs is left alone.
bool refusedTarget(const QString& path) {
    if (!SafeFile::isOtherThanFile(path)) return false;
    noteNotAFile();
    return true;
}

bool fill(QFile& temp, const QByteArray& bytes) {
    if (temp.write(bytes) != bytes.size() || !temp.flush()) {
        noteFileError(temp);
        return false;
    }
    // The bytes must be on the disk before the rename makes them the file's content.
    if (!callAllowed(SafeFile::Call::Sync, temp.fileName()) || ::fsync(temp.handle()) != 0) {
        noteError(errno);
        return false;
    }
    temp.close();
    if (temp.error() == QFileDevice::NoError) return true;
    noteFileError(temp);
    return false;
}

bool hookAllows(const QString& tempPath) {
    if (!beforeReplaceHook()) return true;
    // A hook that fails the write may say why through errno.
    errno = 0;
    if (beforeReplaceHook()(tempPath)) return true;
    noteError(errno);
    return false;
}

// A hidden temporary file beside the target holding every byte, ready to take the target's
// name; false (and no temporary file left) when it cannot be made so. `keepsPermissions` false
// gives it the permissions of a new file whatever bears the name.
bool prepare(const QFileInfo& target, const QByteArray& bytes, QFile& temp,
             std::optional<QFileDevice::Permissions> permissions = std::nullopt,
             bool keepsPermissions = true) {
    if (!openHiddenTemp(target, temp)) return false;
    // A replaced file keeps who may read it, unless the writer says who may.
    if (permissions) {
        if (!temp.setPermissions(*permissions)) {
            temp.close();
            temp.remove();
            return false;
        }
    } else if (keepsPermissions) {
        // One look at the old file tells both whether it is there and who may read it.
        struct stat old {};
        if (::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &old) == 0)
            ::fchmod(temp.handle(), old.st_mode & 0777);
    }
    if (fill(temp, bytes) && hookAllows(temp.fileName())) return true;
    temp.close();
    temp.remove();
    return false;
}

}  // namespace

int SafeFile::openRegular(const QString& path, Links links) {
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened, so no device is ever opened; opened without waiting, so a
    // pipe put there after the look cannot hold the program either; and looked at again once
    // open, which settles what was opened. A link refused is refused at the opening too, should
    // one take the name after the look.
    const bool follow = links == Links::Follow;
    struct stat info {};
    if (!readAllowed(path) ||
        (follow ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0) {
        noteError(errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        noteNotAFile();
        return -1;
    }
    const int fd = ::open(name.constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (!follow && errno == ELOOP)
            noteNotAFile();
        else
            noteError(errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        noteNotAFile();
        return -1;
    }
    return fd;
}

namespace {

// What a read of the open file gives, a read the system broke off taken again; -1 for a failed
// read, its reason noted.
qint64 readFrom(int fd, char* buffer, qint64 size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size_t(size));
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        noteError(errno);
        return -1;
    }
}

}  // namespace

qint64 SafeFile::readSome(int fd, const QString& path, char* buffer, qint64 size) {
    if (!readAllowed(path)) {
        noteError(errno);
        return -1;
    }
    return readFrom(fd, buffer, size);
}

namespace {

// Up to `maxBytes` bytes of the open file from where it stands; whole false when it holds more.
// A larger file is read only one byte past the limit, however large it is.
std::optional<SafeFile::Part> readOpen(int fd, qint64 size, qint64 maxBytes) {
    SafeFile::Part part;
    // One byte past the limit tells a larger file from one of exactly that size.
    const qint64 wanted = maxBytes < std::numeric_limits<qint64>::max() ? maxBytes + 1 : maxBytes;
    part.bytes.reserve(qsizetype(std::min<qint64>(std::max<qint64>(size, 0), wanted)));
    char buffer[65536];
    qint64 total = 0;
    while (total < wanted) {
        const size_t chunk = size_t(std::min<qint64>(qint64(sizeof buffer), wanted - total));
        const qint64 got = readFrom(fd, buffer, qint64(chunk));
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        part.bytes.append(buffer, qsizetype(got));
        total += got;
    }
    if (total > maxBytes) {
        part.bytes.truncate(qsizetype(maxBytes));
        part.whole = false;
    }
    return part;
}

struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
};

// Up to `maxBytes` bytes of the regular file at `path`; with `wholeOnly`, a larger file gives no
// bytes at all.
std::optional<SafeFile::Part> readRegular(const QString& path, qint64 maxBytes, bool wholeOnly,
                                          SafeFile::Links links = SafeFile::Links::Follow) {
    const int fd = SafeFile::openRegular(path, links);
    if (fd < 0) return std::nullopt;
    const Closer closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        noteError(errno);
        return std::nullopt;
    }
    // Told by its size, a larger file costs nothing; one that grows past the limit while it is
    // read is cut off at it.
    if (wholeOnly && info.st_size > maxBytes) return SafeFile::Part{{}, false};
    std::optional<SafeFile::Part> part = readOpen(fd, info.st_size, maxBytes);
    if (wholeOnly && part && !part->whole) part->bytes.clear();
    return part;
}

}  // namespace

std::optional<SafeFile::Part> SafeFile::readUpTo(const QString& path, qint64 maxBytes) {
    return readRegular(path, maxBytes, false);
}

std::optional<SafeFile::Part> SafeFile::readWhole(const QString& path, qint64 maxBytes) {
    return readRegular(path, maxBytes, true);
}

std::optional<QByteArray> SafeFile::readBounded(const QString& path, qint64 maxBytes) {
    std::optional<Part> part = readWhole(path, maxBytes);
    if (!part || !part->whole) return std::nullopt;
    return std::move(part->bytes);
}

SafeFile::Checked SafeFile::readChecked(const QString& path, qint64 maxBytes, Links links) {
    std::optional<Part> part = readRegular(path, maxBytes, false, links);
    if (part && part->whole) return {ReadOutcome::Read, std::move(part->bytes)};
    if (part) return {ReadOutcome::TooLarge, {}};
    // Looked at once the read failed: a file still there as a regular file could not be read.
    // The read's own reason stays the one told.
    const QString readError = lastError();
    const int readErrorNumber = lastErrorNumber;
    struct stat link {};
    const bool refusedLink = links == Links::Refuse &&
                             ::lstat(QFile::encodeName(path).constData(), &link) == 0 &&
                             S_ISLNK(link.st_mode);
    const Kind kind = kindOf(path);
    lastErrorText = readError;
    lastErrorNumber = readErrorNumber;
    if (refusedLink) return {ReadOutcome::NotAFile, {}};
    switch (kind) {
        case Kind::Nothing:
        case Kind::LinkToNothing:
            return {ReadOutcome::Missing, {}};
        case Kind::File:
        case Kind::Unreachable:
            return {ReadOutcome::Failed, {}};
        default:
            return {ReadOutcome::NotAFile, {}};
    }
}

bool SafeFile::isOtherThanFile(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

std::optional<QString> SafeFile::linkTarget(const QString& path) {
    // The system's own bound on a chain of links.
    constexpr int kMostLinks = 40;
    QString at = QFileInfo(path).absoluteFilePath();
    for (int links = 0; links <= kMostLinks; ++links) {
        const QByteArray name = QFile::encodeName(at);
        struct stat info {};
        if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        QByteArray target(qsizetype(std::max<off_t>(info.st_size, 0)) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        // A link changed while it was read is read again.
        if (length < 0 || length >= target.size()) {
            if (length < 0) return at;
            continue;
        }
        target.truncate(length);
        const QString next = QFile::decodeName(target);
        at = QFileInfo(next).isAbsolute() ? next : QFileInfo(at).absolutePath() + u'/' + next;
    }
    noteError(ELOOP);
    return std::nullopt;
}

SafeFile::Kind SafeFile::kindOf(const QString& path, int* systemError) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        noteError(error);
        if (systemError) *systemError = error;
        if (error == ELOOP) return Kind::LinkLoop;
        if (error != ENOENT && error != ENOTDIR) return Kind::Unreachable;
        struct stat link {};
        return ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode) ? Kind::LinkToNothing
                                                                              : Kind::Nothing;
    }
    if (S_ISREG(info.st_mode)) return Kind::File;
    if (S_ISDIR(info.st_mode)) return Kind::Folder;
    if (S_ISFIFO(info.st_mode)) return Kind::Pipe;
    if (S_ISSOCK(info.st_mode)) return Kind::Socket;
    return Kind::Device;
}

std::optional<SafeFile::Entry> SafeFile::lookUp(const QString& path) {
    struct stat info {};
    if (!callAllowed(Call::LookUp, path) ||
        ::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Entry::Nothing;
        noteError(errno);
        return std::nullopt;
    }
    if (S_ISREG(info.st_mode)) return Entry::File;
    return S_ISLNK(info.st_mode) ? Entry::Link : Entry::Other;
}

bool SafeFile::mayNotChange(const QString& path) {
    return kindOf(path) == Kind::File &&
           ::faccessat(AT_FDCWD, QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(),
                       W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM);
}

bool SafeFile::syncToDrive(const QString& path, bool dataOnly) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(),
                          O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        noteError(errno);
        return false;
    }
    const bool synced =
        callAllowed(Call::Sync, path) && (dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0;
    if (!synced) noteError(errno);
    ::close(fd);
    return synced;
}

SafeFile::NewFile SafeFile::renameNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (!callAllowed(Call::Rename, to)) {
        noteError(errno);
        return SafeFile::NewFile::Failed;
    }
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0) {
        syncFolder(to);
        return SafeFile::NewFile::Written;
    }
    if (errno == EEXIST) return SafeFile::NewFile::Taken;
    // A file system without that rename: a hard link takes a free name just as whole.
    if (errno != EINVAL && errno != ENOSYS) {
        noteError(errno);
        return SafeFile::NewFile::Failed;
    }
    if (::link(source.constData(), target.constData()) != 0) {
        if (errno == EEXIST) return SafeFile::NewFile::Taken;
        noteError(errno);
        return SafeFile::NewFile::Failed;
    }
    ::unlink(source.constData());
    syncFolder(to);
    return SafeFile::NewFile::Written;
}

bool SafeFile::write(const QString& path, const QByteArray& bytes,
                     std::optional<QFileDevice::Permissions> permissions) {
    // Renamed over a link, the file would replace the link and leave the file it leads to as it
    // was; the temporary file is made beside that file, since a rename stays on one drive.
    const std::optional<QString> written = linkTarget(path);
    if (!written) return false;
    const QFileInfo target(*written);
    QFile temp;
    if (refusedTarget(*written) || !prepare(target, bytes, temp, permissions)) return false;
    // rename(2) replaces the old file in one step; QFile::rename refuses an existing target.
    if (callAllowed(Call::Rename, *written) &&
        std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) == 0) {
        syncFolder(*written);
        return true;
    }
    noteError(errno);
    temp.remove();
    return false;
}

bool SafeFile::writeInPlace(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(QFileInfo(path).absoluteFilePath());
    struct stat info {};
    const bool there = ::lstat(QFile::encodeName(target.filePath()).constData(), &info) == 0;
    if (there && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        noteNotAFile();
        return false;
    }
    // A file in place of a link is a new one: the link's target lends it nothing.
    std::optional<QFileDevice::Permissions> permissions;
    if (there && S_ISREG(info.st_mode)) permissions = QFile::permissions(target.filePath());
    QFile temp;
    if (!prepare(target, bytes, temp, permissions, false)) return false;
    // rename(2) replaces a link itself, never the file it leads to.
    if (callAllowed(Call::Rename, target.filePath()) &&
        std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(target.filePath()).constData()) == 0) {
        syncFolder(target.filePath());
        return true;
    }
    noteError(errno);
    temp.remove();
    return false;
}

SafeFile::NewFile SafeFile::writeNew(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    QFile temp;
    if (!prepare(target, bytes, temp)) return NewFile::Failed;
    const NewFile outcome = renameNoReplace(temp.fileName(), target.absoluteFilePath());
    if (outcome != NewFile::Written) temp.remove();
    return outcome;
}

bool SafeFile::remove(const QString& path, Folder folder) {
    if (!callAllowed(Call::Remove, path)) {
        noteError(errno);
        return false;
    }
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        noteError(errno);
        return false;
    }
    if (folder == Folder::Synced) syncFolder(path);
    return true;
}

QString SafeFile::lastError() { return lastErrorText; }

int SafeFile::lastSystemError() { return lastErrorNumber; }

bool SafeFile::lastErrorWasDiskFull() {
    return lastErrorNumber == ENOSPC || lastErrorNumber == EDQUOT;
}

void SafeFile::setCallHookForTesting(CallHook hook) { callHook() = std::move(hook); }

void SafeFile::setReadHookForTesting(ReadHook hook) { readHook() = std::move(hook); }

void SafeFile::setBeforeReplaceHookForTesting(BeforeReplaceHook hook) {
    beforeReplaceHook() = std::move(hook);
}

}  // namespace platform
