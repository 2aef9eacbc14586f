// What a stretch of a bench asks of the system, counted two ways:
// - syncs, renames and removals by the program's own calls: fsync, fdatasync, the renames and
//   link, unlink are defined here, in the bench's executable, and each counts itself and calls
//   the C library's own (found with dlsym(RTLD_NEXT)). The executable's definitions come first
//   for every library it loads, SQLite and Qt among them. Include this header in one source file
//   of a program only.
// - every system call of the calling thread and the threads it starts, by the kernel's
//   tracepoint raw_syscalls:sys_enter read through perf_event_open; -1 where the kernel does not
//   give it (no tracefs, or not allowed).
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/perf_event.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace bench {

struct CallCounts {
    long long syncs = 0;
    long long renames = 0;
    long long removals = 0;
    // -1 when not counted.
    long long calls = -1;
};

namespace calls {
inline std::atomic<long long> syncs{0};
inline std::atomic<long long> renames{0};
inline std::atomic<long long> removals{0};

template <typename Function>
Function next(Function, const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
}  // namespace calls

// The running counts; the difference of two is what was asked between them.
class SystemCalls {
public:
    SystemCalls() {
        const long long id = tracepointId();
        if (id < 0) return;
        perf_event_attr attr{};
        attr.type = PERF_TYPE_TRACEPOINT;
        attr.size = sizeof attr;
        attr.config = std::uint64_t(id);
        attr.inherit = 1;
        fd_ = int(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~SystemCalls() {
        if (fd_ >= 0) ::close(fd_);
    }
    SystemCalls(const SystemCalls&) = delete;
    SystemCalls& operator=(const SystemCalls&) = delete;

    CallCounts now() const {
        CallCounts counts{calls::syncs.load(), calls::renames.load(), calls::removals.load(), -1};
        std::uint64_t value = 0;
        // The read that takes the count is counted in it: it is left out.
        if (fd_ >= 0 && ::read(fd_, &value, sizeof value) == sizeof value)
            counts.calls = (long long)value - ++reads_;
        return counts;
    }

private:
    static long long tracepointId() {
        for (const char* path : {"/sys/kernel/tracing/events/raw_syscalls/sys_enter/id",
                                 "/sys/kernel/debug/tracing/events/raw_syscalls/sys_enter/id"}) {
            std::ifstream file(path);
            long long id = -1;
            if (file >> id) return id;
        }
        return -1;
    }

    int fd_ = -1;
    mutable long long reads_ = 0;
};

// The sums of many stretches, and their means per stretch.
class CallTally {
public:
    void add(const CallCounts& before, const CallCounts& after) {
        ++stretches_;
        sum_.syncs += after.syncs - before.syncs;
        sum_.renames += after.renames - before.renames;
        sum_.removals += after.removals - before.removals;
        if (before.calls < 0 || after.calls < 0) callsCounted_ = false;
        sum_.calls += after.calls - before.calls;
    }
    // The mean of one figure per stretch; -1 for the system calls where they were not counted.
    double per(long long CallCounts::*figure) const {
        if (figure == &CallCounts::calls && !callsCounted_) return -1;
        return stretches_ == 0 ? 0 : double(sum_.*figure) / double(stretches_);
    }

private:
    long long stretches_ = 0;
    CallCounts sum_{0, 0, 0, 0};
    bool callsCounted_ = true;
};

}  // namespace bench

extern "C" {

int fsync(int fd) {
    static const auto real = bench::calls::next(&fsync, "fsync");
    ++bench::calls::syncs;
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = bench::calls::next(&fdatasync, "fdatasync");
    ++bench::calls::syncs;
    return real(fd);
}

int rename(const char* from, const char* to) noexcept {
    static const auto real = bench::calls::next(&rename, "rename");
    ++bench::calls::renames;
    return real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    static const auto real = bench::calls::next(&renameat, "renameat");
    ++bench::calls::renames;
    return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
              unsigned int flags) noexcept {
    static const auto real = bench::calls::next(&renameat2, "renameat2");
    ++bench::calls::renames;
    return real(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) noexcept {
    static const auto real = bench::calls::next(&link, "link");
    ++bench::calls::renames;
    return real(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
    static const auto real = bench::calls::next(&linkat, "linkat");
    ++bench::calls::renames;
    return real(fromFolder, from, toFolder, to, flags);
}

int unlink(const char* path) noexcept {
    static const auto real = bench::calls::next(&unlink, "unlink");
    ++bench::calls::removals;
    return real(path);
}

int unlinkat(int folder, const char* path, int flags) noexcept {
    static const auto real = bench::calls::next(&unlinkat, "unlinkat");
    ++bench::calls::removals;
    return real(folder, path, flags);
}

}  // extern "C"
