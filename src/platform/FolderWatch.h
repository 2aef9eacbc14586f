#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform {

// The changes to one folder's names that the kernel reports (inotify), so that what was listed
// of a folder can be kept current without listing it again. Only on file systems every change
// of which passes through this computer's kernel: a network share changed from another
// computer reports nothing, so there the watch is never started and the folder is listed.
class FolderWatch {
public:
    enum class Change { Added, Gone };

    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches the folder at `path` from now on; false where it cannot be watched (not a local
    // file system, no folder there, the system out of watches): then it must be listed.
    bool start(const QString& path);
    void stop();
    bool watching() const;

    // Hands every change to the folder's names since the last call to `each`, in the order
    // made. False when changes may have been missed (the kernel's queue ran over, the folder
    // was removed or moved, its file system unmounted, or another folder now stands at its
    // path): the watch has stopped and the folder must be listed again.
    bool take(const std::function<void(Change, const char* name)>& each);

private:
    int fd_ = -1;
    // The process that started the watch: a child made by fork() shares its queue, and a report
    // one of them takes is gone for the other.
    pid_t owner_ = 0;
    QByteArray path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace platform
