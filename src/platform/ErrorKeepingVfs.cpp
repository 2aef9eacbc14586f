#include "platform/ErrorKeepingVfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr char kName[] = "error-keeping";

sqlite3_vfs layer{};
// The default layer when this one was registered.
sqlite3_vfs* registeredOver = nullptr;
// The errno of the last call on this thread that failed in a way SQLite asks the reason of.
thread_local int keptError = 0;

// The layer every call is passed on to: the default one of the moment, SQLite's own unless
// another was put in front of it since (a test's that fails calls on purpose).
sqlite3_vfs* below() {
    sqlite3_vfs* found = sqlite3_vfs_find(nullptr);
    return found && found != &layer ? found : registeredOver;
}

// Keeps `error`, the errno right after a call that returned `rc`, where the failure is one that
// SQLite asks the system's reason for; none (0) too, so that no older one stands for it. A short
// read is the end of a file, and no failure.
int keep(int rc, int error) {
    const int primary = rc & 0xff;
    if ((primary == SQLITE_IOERR && rc != SQLITE_IOERR_SHORT_READ && rc != SQLITE_IOERR_NOMEM) ||
        primary == SQLITE_CANTOPEN)
        keptError = error;
    return rc;
}

// The file as this layer opened it: the file of the layer below lives apart, since that layer
// may be another one at each opening.
struct File {
    sqlite3_file base;
    sqlite3_file* inner;
};

sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }
const sqlite3_io_methods* of(sqlite3_file* f) { return inner(f)->pMethods; }

// Passes a call that returns a code on to the file below, keeping the errno of a failure.
template <typename Method, typename... Args>
int passed(sqlite3_file* f, Method method, Args... args) {
    const int rc = (of(f)->*method)(inner(f), args...);
    return rc == SQLITE_OK ? rc : keep(rc, errno);
}

int xClose(sqlite3_file* f) {
    const int rc = passed(f, &sqlite3_io_methods::xClose);
    sqlite3_free(inner(f));
    reinterpret_cast<File*>(f)->inner = nullptr;
    return rc;
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return passed(f, &sqlite3_io_methods::xRead, b, n, o);
}
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return passed(f, &sqlite3_io_methods::xWrite, b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 s) {
    return passed(f, &sqlite3_io_methods::xTruncate, s);
}
int xSync(sqlite3_file* f, int flags) { return passed(f, &sqlite3_io_methods::xSync, flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* s) {
    return passed(f, &sqlite3_io_methods::xFileSize, s);
}
int xLock(sqlite3_file* f, int l) { return passed(f, &sqlite3_io_methods::xLock, l); }
int xUnlock(sqlite3_file* f, int l) { return passed(f, &sqlite3_io_methods::xUnlock, l); }
int xCheckReservedLock(sqlite3_file* f, int* r) {
    return passed(f, &sqlite3_io_methods::xCheckReservedLock, r);
}
int xFileControl(sqlite3_file* f, int op, void* a) {
    return passed(f, &sqlite3_io_methods::xFileControl, op, a);
}
int xSectorSize(sqlite3_file* f) { return of(f)->xSectorSize(inner(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return of(f)->xDeviceCharacteristics(inner(f)); }
int xShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p) {
    return passed(f, &sqlite3_io_methods::xShmMap, i, s, e, p);
}
int xShmLock(sqlite3_file* f, int o, int n, int flags) {
    return passed(f, &sqlite3_io_methods::xShmLock, o, n, flags);
}
void xShmBarrier(sqlite3_file* f) { of(f)->xShmBarrier(inner(f)); }
int xShmUnmap(sqlite3_file* f, int d) { return passed(f, &sqlite3_io_methods::xShmUnmap, d); }
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
    return passed(f, &sqlite3_io_methods::xFetch, o, n, p);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return passed(f, &sqlite3_io_methods::xUnfetch, o, p);
}

// A file offers the version of the methods its file below offers: SQLite asks no more of it.
constexpr sqlite3_io_methods methodsOf(int version) {
    return {version,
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
            xFetch,
            xUnfetch};
}
const sqlite3_io_methods kMethods[] = {methodsOf(1), methodsOf(2), methodsOf(3)};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    File* file = reinterpret_cast<File*>(f);
    file->base.pMethods = nullptr;
    file->inner = nullptr;
    sqlite3_vfs* under = below();
    auto* opened = static_cast<sqlite3_file*>(sqlite3_malloc(under->szOsFile));
    if (!opened) return SQLITE_NOMEM;
    std::memset(opened, 0, size_t(under->szOsFile));
    const int rc = under->xOpen(under, name, opened, flags, out);
    const int error = errno;
    if (rc != SQLITE_OK || !opened->pMethods) {
        // A file that failed to open is closed where its layer says it is open.
        if (opened->pMethods) opened->pMethods->xClose(opened);
        sqlite3_free(opened);
        return keep(rc == SQLITE_OK ? SQLITE_CANTOPEN : rc, error);
    }
    file->inner = opened;
    const int version = opened->pMethods->iVersion;
    file->base.pMethods = &kMethods[version < 1 ? 0 : version > 3 ? 2 : version - 1];
    return SQLITE_OK;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    sqlite3_vfs* under = below();
    const int rc = under->xDelete(under, name, syncDir);
    return rc == SQLITE_OK ? rc : keep(rc, errno);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    sqlite3_vfs* under = below();
    const int rc = under->xAccess(under, name, flags, out);
    return rc == SQLITE_OK ? rc : keep(rc, errno);
}
int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    sqlite3_vfs* under = below();
    const int rc = under->xFullPathname(under, name, size, out);
    return rc == SQLITE_OK ? rc : keep(rc, errno);
}
void* xDlOpen(sqlite3_vfs*, const char* name) { return below()->xDlOpen(below(), name); }
void xDlError(sqlite3_vfs*, int size, char* text) { below()->xDlError(below(), size, text); }
void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return below()->xDlSym(below(), handle, symbol);
}
void xDlClose(sqlite3_vfs*, void* handle) { below()->xDlClose(below(), handle); }
int xRandomness(sqlite3_vfs*, int size, char* out) {
    return below()->xRandomness(below(), size, out);
}
int xSleep(sqlite3_vfs*, int microseconds) { return below()->xSleep(below(), microseconds); }
int xCurrentTime(sqlite3_vfs*, double* now) { return below()->xCurrentTime(below(), now); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    sqlite3_vfs* under = below();
    if (under->iVersion >= 2 && under->xCurrentTimeInt64)
        return under->xCurrentTimeInt64(under, now);
    double day = 0;
    const int rc = under->xCurrentTime(under, &day);
    *now = sqlite3_int64(day * 86400000.0);
    return rc;
}

// SQLite asks again each time it passes the failure on (the statement, then its reset), so the
// kept errno stays until another failure takes its place.
int xGetLastError(sqlite3_vfs*, int size, char* text) {
    if (keptError != 0) return keptError;
    sqlite3_vfs* under = below();
    return under->xGetLastError ? under->xGetLastError(under, size, text) : 0;
}

bool registerLayer() {
    registeredOver = sqlite3_vfs_find(nullptr);
    if (!registeredOver) return false;
    layer.iVersion = 2;
    layer.szOsFile = int(sizeof(File));
    layer.mxPathname = registeredOver->mxPathname;
    layer.zName = kName;
    layer.xOpen = xOpen;
    layer.xDelete = xDelete;
    layer.xAccess = xAccess;
    layer.xFullPathname = xFullPathname;
    layer.xDlOpen = xDlOpen;
    layer.xDlError = xDlError;
    layer.xDlSym = xDlSym;
    layer.xDlClose = xDlClose;
    layer.xRandomness = xRandomness;
    layer.xSleep = xSleep;
    layer.xCurrentTime = xCurrentTime;
    layer.xGetLastError = xGetLastError;
    layer.xCurrentTimeInt64 = xCurrentTimeInt64;
    return sqlite3_vfs_register(&layer, 0) == SQLITE_OK;
}

}  // namespace

int ErrorKeepingVfs::lastError() { return keptError; }

const char* ErrorKeepingVfs::name() {
    static const bool registered = registerLayer();
    // Without it, SQLite's default layer opens the file, and only the reason may be lost.
    return registered ? kName : nullptr;
}

}  // namespace platform
