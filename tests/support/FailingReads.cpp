#include "support/FailingReads.h"

#include <sqlite3.h>

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <cerrno>

namespace {

sqlite3_vfs* real = nullptr;
sqlite3_vfs shim;
QByteArray watchedName;
std::atomic<int> readCount{0};
std::atomic<int> failingRead{0};
std::atomic<bool> failedOnce{false};
int failingCode = SQLITE_IOERR_READ;

// The shim's file: its own methods, then the real file.
struct File {
    sqlite3_file base;
    bool watched;
    // The file's last error, as SQLite's Unix layer keeps it.
    int lastError;
};

sqlite3_file* inner(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(file) + 1);
}

int xClose(sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); }
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    auto* file = reinterpret_cast<File*>(f);
    if (file->watched && ++readCount == failingRead) {
        failedOnce = true;
        errno = EIO;
        file->lastError = EIO;
        return failingCode;
    }
    return inner(f)->pMethods->xRead(inner(f), b, n, o);
}
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return inner(f)->pMethods->xWrite(inner(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 s) {
    return inner(f)->pMethods->xTruncate(inner(f), s);
}
int xSync(sqlite3_file* f, int flags) { return inner(f)->pMethods->xSync(inner(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* s) {
    return inner(f)->pMethods->xFileSize(inner(f), s);
}
int xLock(sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); }
int xUnlock(sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* r) {
    return inner(f)->pMethods->xCheckReservedLock(inner(f), r);
}
int xFileControl(sqlite3_file* f, int op, void* a) {
    if (op == SQLITE_FCNTL_LAST_ERRNO && reinterpret_cast<File*>(f)->lastError != 0) {
        *static_cast<int*>(a) = reinterpret_cast<File*>(f)->lastError;
        return SQLITE_OK;
    }
    return inner(f)->pMethods->xFileControl(inner(f), op, a);
}
int xSectorSize(sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
int xDeviceCharacteristics(sqlite3_file* f) {
    return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
}
int xShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p) {
    return inner(f)->pMethods->xShmMap(inner(f), i, s, e, p);
}
int xShmLock(sqlite3_file* f, int o, int n, int flags) {
    return inner(f)->pMethods->xShmLock(inner(f), o, n, flags);
}
void xShmBarrier(sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); }
int xShmUnmap(sqlite3_file* f, int d) { return inner(f)->pMethods->xShmUnmap(inner(f), d); }

// Version 2: no memory-mapped reads, so every read of a page passes through xRead.
const sqlite3_io_methods methods = {2,
                                    xClose,
                                    xRead,
                                    xWrite,
                                    xTruncate,
                                    xSync,
                                    xFileSize,
                                    xLock,
                                    xUnlock,
                                    xCheckReservedLock,
                                    xFileControl,
                                    xSectorSize,
                                    xDeviceCharacteristics,
                                    xShmMap,
                                    xShmLock,
                                    xShmBarrier,
                                    xShmUnmap,
                                    nullptr,
                                    nullptr};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    auto* file = reinterpret_cast<File*>(f);
    file->base.pMethods = nullptr;
    file->lastError = 0;
    const int rc = real->xOpen(real, name, inner(f), flags, out);
    if (rc != SQLITE_OK || !inner(f)->pMethods) return rc;
    file->watched = (flags & SQLITE_OPEN_MAIN_DB) && name && QByteArray(name).endsWith(watchedName);
    file->base.pMethods = &methods;
    return SQLITE_OK;
}

}  // namespace

FailingReads::FailingReads(const QString& name, int failAt, As as) {
    failingCode = as == As::ReadError ? SQLITE_IOERR_READ : SQLITE_IOERR_CORRUPTFS;
    real = sqlite3_vfs_find(nullptr);
    watchedName = name.toUtf8();
    readCount = 0;
    failingRead = failAt;
    failedOnce = false;
    shim = *real;
    shim.iVersion = std::min(real->iVersion, 2);
    shim.zName = "failing-reads";
    shim.szOsFile = int(sizeof(File)) + real->szOsFile;
    shim.xOpen = xOpen;
    shim.pNext = nullptr;
    sqlite3_vfs_register(&shim, 1);
}

FailingReads::~FailingReads() {
    // Connections opened meanwhile keep the shim's files: their reads go through from now on.
    failingRead = 0;
    sqlite3_vfs_unregister(&shim);
    sqlite3_vfs_register(real, 1);
}

int FailingReads::reads() const { return readCount; }

bool FailingReads::failed() const { return failedOnce; }
