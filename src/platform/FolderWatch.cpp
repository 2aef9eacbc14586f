#include "platform/FolderWatch.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace platform {
namespace {

// File systems whose folders change only through this computer's kernel, which reports each
// change to a watch. Network and user-space file systems are left out: another computer, or the
// program behind them, can change a folder without a word.
bool reportsEveryChange(const char* path) {
    struct statfs system {};
    if (::statfs(path, &system) != 0) return false;
    switch (static_cast<unsigned long>(system.f_type)) {
        case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
        case BTRFS_SUPER_MAGIC:
        case XFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

constexpr uint32_t kNames = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kFolderLost = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

}  // namespace

FolderWatch::~FolderWatch() { stop(); }

bool FolderWatch::watching() const { return fd_ >= 0 && owner_ == ::getpid(); }

void FolderWatch::stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FolderWatch::start(const QString& path) {
    stop();
    path_ = QFile::encodeName(path);
    struct stat folder {};
    if (!reportsEveryChange(path_.constData())) return false;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    // The folder's identity is taken after the watch is on it, so a folder swapped in between
    // shows as another folder at the first take.
    if (::inotify_add_watch(fd, path_.constData(), kNames | kFolderLost | IN_ONLYDIR) < 0 ||
        ::stat(path_.constData(), &folder) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    owner_ = ::getpid();
    device_ = folder.st_dev;
    inode_ = folder.st_ino;
    return true;
}

bool FolderWatch::take(const std::function<void(Change, const char* name)>& each) {
    if (!watching()) {
        stop();
        return false;
    }
    alignas(inotify_event) char buffer[64 * 1024];
    bool whole = true;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Nothing more queued; anything else leaves what was missed unknown.
            if (errno != EAGAIN) whole = false;
            break;
        }
        if (got == 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & (IN_Q_OVERFLOW | kFolderLost)) {
                whole = false;
                continue;
            }
            if (!whole || event->len == 0) continue;
            if (event->mask & (IN_CREATE | IN_MOVED_TO))
                each(Change::Added, event->name);
            else if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                each(Change::Gone, event->name);
        }
    }
    // A folder whose parent was moved away reports nothing of its own: what stands at the path
    // now must still be the folder watched.
    struct stat folder {};
    if (whole && (::stat(path_.constData(), &folder) != 0 || folder.st_dev != device_ ||
                  folder.st_ino != inode_))
        whole = false;
    if (!whole) stop();
    return whole;
}

}  // namespace platform
