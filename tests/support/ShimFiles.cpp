/*
 * One wrapping VFS is built from a copy of the current default, with only xOpen and xGetLastError
 * replaced. Each opened file gets a File header followed by the real layer's file. Its methods
 * table forwards every call inward, and it routes the reads, writes, truncations and syncs of
 * watched files to the helper's own methods. Module-level statics hold the state of the single
 * live layer. fail() and xGetLastError pass an error through a thread-local slot, so SQLite's
 * question after a failure gets the chosen errno.
 */
#include "support/ShimFiles.h"

#include <algorithm>
#include <cerrno>

namespace {

using F = ShimFiles;

sqlite3_vfs* realLayer = nullptr;
sqlite3_vfs layer;
F::Watch watchFile = nullptr;
F::OpenFault openFault = nullptr;
sqlite3_io_methods own{};
// The error of the call that failed last on this thread, until SQLite asks for it.
thread_local int failedError = 0;

sqlite3_file* inner(sqlite3_file* f) { return F::real(f); }

int xClose(sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); }
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    // This count is kept for every file, watched or not, before the helper's method runs.
    ++F::shim(f)->reads;
    // The helper's method receives the shim file, not the real one, and reaches the real file
    // through real().
    if (F::shim(f)->watched && own.xRead) return own.xRead(f, b, n, o);
    return inner(f)->pMethods->xRead(inner(f), b, n, o);
}
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (F::shim(f)->watched && own.xWrite) return own.xWrite(f, b, n, o);
    return inner(f)->pMethods->xWrite(inner(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 s) {
    if (F::shim(f)->watched && own.xTruncate) return own.xTruncate(f, s);
    return inner(f)->pMethods->xTruncate(inner(f), s);
}
int xSync(sqlite3_file* f, int flags) {
    if (F::shim(f)->watched && own.xSync) return own.xSync(f, flags);
    return inner(f)->pMethods->xSync(inner(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s) {
    return inner(f)->pMethods->xFileSize(inner(f), s);
}
int xLock(sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); }
int xUnlock(sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* r) {
    return inner(f)->pMethods->xCheckReservedLock(inner(f), r);
}
int xFileControl(sqlite3_file* f, int op, void* a) {
    // This answers SQLite's errno question from the shim's own record of a failure, which the real
    // file never saw.
    if (op == SQLITE_FCNTL_LAST_ERRNO && F::shim(f)->lastError != 0) {
        *static_cast<int*>(a) = F::shim(f)->lastError;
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
    F::File* file = F::shim(f);
    // It is cleared first so that, if the opening fails, SQLite sees no methods and does not call
    // xClose on this file.
    file->base.pMethods = nullptr;
    file->name = name;
    file->lastError = 0;
    file->reads = 0;
    if (const int error = openFault ? openFault(name, flags) : 0; error != 0) {
        failedError = error;
        errno = error;
        return SQLITE_CANTOPEN;
    }
    // The real file sits right after File in the same allocation, which szOsFile makes room for.
    const int rc = realLayer->xOpen(realLayer, name, inner(f), flags, out);
    // When the real opening leaves no methods, its result is passed back with the shim's pMethods
    // still null.
    if (rc != SQLITE_OK || !inner(f)->pMethods) return rc;
    file->watched = watchFile(name, flags);
    file->base.pMethods = &methods;
    return SQLITE_OK;
}

int xGetLastError(sqlite3_vfs*, int size, char* text) {
    // An error set by fail() or by an open fault is handed out once; after that the real layer
    // answers again.
    if (const int error = failedError) {
        failedError = 0;
        return error;
    }
    return realLayer->xGetLastError(realLayer, size, text);
}

}  // namespace

int ShimFiles::fail(sqlite3_file* file, int code, int error, int asked) {
    // With asked 0 the thread's error is `error`. For example, fail(f, SQLITE_IOERR_READ, EIO,
    // ENOENT) keeps EIO as the file's last error but makes this thread's next xGetLastError return
    // ENOENT.
    failedError = asked != 0 ? asked : error;
    shim(file)->lastError = error;
    errno = error;
    return code;
}

ShimFiles::ShimFiles(const char* name, Watch watch, const sqlite3_io_methods& methods,
                     OpenFault fault) {
    realLayer = sqlite3_vfs_find(nullptr);
    watchFile = watch;
    openFault = fault;
    own = methods;
    layer = *realLayer;
    // The version is capped at 2, so SQLite calls none of the version-3 system-call hooks copied
    // from the real layer.
    layer.iVersion = std::min(realLayer->iVersion, 2);
    layer.zName = name;
    // This leaves room for the header and, right after it, the real file that real() points to.
    layer.szOsFile = int(sizeof(File)) + realLayer->szOsFile;
    layer.xOpen = xOpen;
    layer.xGetLastError = xGetLastError;
    layer.pNext = nullptr;
    // The layer is registered as the new default; only connections opened from now on use it.
    sqlite3_vfs_register(&layer, 1);
}

ShimFiles::~ShimFiles() {
    // Connections opened meanwhile keep the layer: their files open as usual from now on.
    openFault = nullptr;
    sqlite3_vfs_unregister(&layer);
    sqlite3_vfs_register(realLayer, 1);
}
