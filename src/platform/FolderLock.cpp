/*
 * Takes an exclusive non-blocking flock on the folder's own descriptor, kept open in fd_ until the
 * destructor closes it and so lets the lock go.
 */
#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace platform {

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

FolderLock::State FolderLock::take(const QString& folder) {
    if (fd_ >= 0) return State::Held;
    fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return State::Held;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return State::Held;
    // Only EWOULDBLOCK means another holder; any other flock failure counts as Held.
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
    return taken ? State::Taken : State::Held;
}

}  // namespace platform
