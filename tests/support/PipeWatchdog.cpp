/*
 * A background thread waits out the grace period, then every 100 ms tries a non-blocking open of
 * the pipe's writing end and sets fired_ when it succeeds, until the destructor sets ending_ and
 * wakes it.
 */
#include "support/PipeWatchdog.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <chrono>

PipeWatchdog::PipeWatchdog(const QString& pipe, int seconds) {
    thread_ = std::thread([this, name = QFile::encodeName(pipe), seconds] {
        std::unique_lock lock(mutex_);
        if (done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return ending_; })) return;
        while (!ending_) {
            // Without waiting: the writing end opens only while a reader waits on the pipe.
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                fired_ = true;
                ::close(fd);
            }
            done_.wait_for(lock, std::chrono::milliseconds(100), [this] { return ending_; });
        }
    });
}

PipeWatchdog::~PipeWatchdog() {
    {
        const std::lock_guard lock(mutex_);
        // This is set under the mutex, so the thread's wait predicate cannot miss it between its
        // check and its sleep.
        ending_ = true;
    }
    done_.notify_all();
    thread_.join();
}
