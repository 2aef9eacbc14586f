/*
 * Builds a ShimFiles layer whose read method counts the reads of the watched main database files
 * in shared atomics and fails one chosen read. The watched name, count and failure mode live in
 * module-global state that countedReads sets before the shim is built.
 */
#include "support/FailingReads.h"

#include <QByteArray>
#include <atomic>
#include <cerrno>

namespace {

QByteArray watchedName;
std::atomic<int> readCount{0};
std::atomic<int> failingRead{0};
std::atomic<bool> failedOnce{false};
int failingCode = SQLITE_IOERR_READ;
int askedError = 0;

bool isWatched(const char* name, int flags) {
    return (flags & SQLITE_OPEN_MAIN_DB) && name && QByteArray(name).endsWith(watchedName);
}

int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    // The pre-increment makes the first read number 1, so a failingRead of 0 never matches.
    if (++readCount == failingRead) {
        failedOnce = true;
        // Past the file's first read, CorruptFileSystemOlderError fails through ShimFiles::fail
        // with ENOENT as the asked error; the file's first read takes the plain path below.
        if (askedError != 0 && ShimFiles::shim(f)->reads > 1)
            return ShimFiles::fail(f, failingCode, EIO, askedError);
        errno = EIO;
        ShimFiles::shim(f)->lastError = EIO;
        return failingCode;
    }
    // Every other read is passed to the real file's own method.
    sqlite3_file* real = ShimFiles::real(f);
    return real->pMethods->xRead(real, b, n, o);
}

// The reads of the files named `name` counted, the one numbered `failAt` failing as `as` says.
sqlite3_io_methods countedReads(const QString& name, int failAt, FailingReads::As as) {
    watchedName = name.toUtf8();
    readCount = 0;
    failingRead = failAt;
    failedOnce = false;
    failingCode = as == FailingReads::As::ReadError ? SQLITE_IOERR_READ : SQLITE_IOERR_CORRUPTFS;
    askedError = as == FailingReads::As::CorruptFileSystemOlderError ? ENOENT : 0;
    sqlite3_io_methods methods{};
    methods.xRead = xRead;
    return methods;
}

}  // namespace

FailingReads::FailingReads(const QString& name, int failAt, As as)
    : shim_("failing-reads", isWatched, countedReads(name, failAt, as)) {}

FailingReads::~FailingReads() {
    // Connections opened meanwhile keep the shim's files: their reads go through from now on.
    failingRead = 0;
}

int FailingReads::reads() const { return readCount; }

bool FailingReads::failed() const { return failedOnce; }
