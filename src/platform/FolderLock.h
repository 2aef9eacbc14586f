#pragma once

#include <QString>

namespace platform {

// An exclusive flock on a folder itself, for work in it that one running copy at a time may do:
// the kernel lets go of it when a process ends however it ends, and it leaves no file behind to
// be tidied. The lock belongs to the open folder, so two threads of one process, each with a
// lock of its own, keep each other out too.
class FolderLock {
public:
    enum class State {
        // Held until the lock is destroyed; also where the folder cannot be opened to be locked
        // or its file system keeps no locks, which cannot keep copies apart: the work goes on as
        // one copy alone would do it, and its own reads and writes tell what fails.
        Held,
        // Another holder has it.
        Taken,
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of `folder` without waiting.
    State take(const QString& folder);

private:
    int fd_ = -1;
};

}  // namespace platform
