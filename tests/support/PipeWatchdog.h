#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// For its lifetime, watches a named pipe that nothing of the program may wait on: once `seconds`
// have passed, it opens the pipe's writing end now and then, which lets go of any reader
// waiting there, and says so through fired(). A test that would hang on the pipe fails instead.
class PipeWatchdog {
public:
    explicit PipeWatchdog(const QString& pipe, int seconds = 20);
    ~PipeWatchdog();
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    // True when a reader was found waiting on the pipe.
    bool fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool ending_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};
