#pragma once

#include <QString>
#include <atomic>
#include <optional>

#include "support/FailingReads.h"
#include "support/ShimFiles.h"

// Makes one read of a database file fail as a failing disk does (the system saying EIO), through a
// VFS that wraps the default one and is made the default while it lives. Only connections opened
// while it lives read through it. Reads are counted on every such connection that opens the file at
// `path` as a database, from every thread.
class RebuildReadFault {
public:
    explicit RebuildReadFault(const QString& path);
    ~RebuildReadFault();
    RebuildReadFault(const RebuildReadFault&) = delete;
    RebuildReadFault& operator=(const RebuildReadFault&) = delete;

    bool installed() const { return installed_; }
    // Counts reads from 0 again; the `n`-th read from here (counting from 1) fails, answered
    // as `as` says, and every other one reads. With `n` 0 nothing fails.
    void failRead(long n, FailingReads::As as = FailingReads::As::ReadError);
    long reads() const { return reads_.load(); }
    // The read that was to fail came.
    bool fired() const { return fired_.load(); }

private:
    friend struct RebuildReadFaultReads;
    bool installed_ = false;
    std::optional<ShimFiles> shim_;
    std::atomic<long> reads_{0};
    std::atomic<bool> fired_{false};
};
