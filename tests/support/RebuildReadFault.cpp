/*
 * This installs a ShimFiles layer whose read hook counts each read of the watched database file
 * and fails the chosen one. failRead arms the hook, and the destructor removes the layer. The
 * hook's state lives in static members, so the plain function pointer that SQLite calls can reach
 * the single live fault.
 */
#include "support/RebuildReadFault.h"

#include <QByteArray>
#include <QFileInfo>
#include <cerrno>

// The one fault in place; tests run on one thread at a time, though the connections of a
// rebuild read from more than one.
struct RebuildReadFaultReads {
    static inline RebuildReadFault* fault = nullptr;
    static inline QByteArray watched;
    static inline std::atomic<long> failAt{0};
    static inline std::atomic<int> failingCode{SQLITE_IOERR_READ};
    static inline std::atomic<int> askedError{0};

    // Only openings of the main database at the same absolute path are watched, so files opened
    // with other flags read straight through.
    static bool watch(const char* name, int flags) {
        return name && (flags & SQLITE_OPEN_MAIN_DB) &&
               QFileInfo(QString::fromUtf8(name)).absoluteFilePath().toUtf8() == watched;
    }
    static int read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
        if (fault) {
            const long n = ++fault->reads_;
            // With failAt 0 this never matches, since n starts at 1.
            if (n == failAt) {
                fault->fired_ = true;
                // The opening's read of the header has nothing between it and the question.
                return ShimFiles::fail(file, failingCode, EIO,
                                       ShimFiles::shim(file)->reads > 1 ? int(askedError) : 0);
            }
        }
        sqlite3_file* real = ShimFiles::real(file);
        return real->pMethods->xRead(real, buffer, amount, offset);
    }
};

RebuildReadFault::RebuildReadFault(const QString& path) {
    using R = RebuildReadFaultReads;
    // A second fault, or no default VFS to wrap, leaves this one uninstalled.
    if (R::fault || !sqlite3_vfs_find(nullptr)) return;
    R::fault = this;
    R::watched = QFileInfo(path).absoluteFilePath().toUtf8();
    R::failAt = 0;
    sqlite3_io_methods reads{};
    reads.xRead = R::read;
    shim_.emplace("rebuild-read-fault", R::watch, reads);
    installed_ = true;
}

void RebuildReadFault::failRead(long n, FailingReads::As as) {
    RebuildReadFaultReads::failAt = n;
    RebuildReadFaultReads::failingCode =
        as == FailingReads::As::ReadError ? SQLITE_IOERR_READ : SQLITE_IOERR_CORRUPTFS;
    RebuildReadFaultReads::askedError =
        as == FailingReads::As::CorruptFileSystemOlderError ? ENOENT : 0;
    reads_ = 0;
    fired_ = false;
}

RebuildReadFault::~RebuildReadFault() {
    if (!installed_) return;
    // Files opened while the fault lived still call read, which passes every read on once fault is
    // null.
    shim_.reset();
    RebuildReadFaultReads::fault = nullptr;
}
