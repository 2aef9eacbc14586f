#include "support/SqliteFileShim.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

sqlite3_vfs* real = nullptr;
sqlite3_vfs shim;
SqliteFileShim::Hook readHook;
SqliteFileShim::Hook writeHook;

// The shim's file: its own methods and the file's name, then the real file.
struct File {
    sqlite3_file base;
    QByteArray* name;
};

sqlite3_file* inner(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(file) + 1);
}
const QByteArray& nameOf(sqlite3_file* file) { return *reinterpret_cast<File*>(file)->name; }

int xClose(sqlite3_file* f) {
    delete reinterpret_cast<File*>(f)->name;
    return inner(f)->pMethods->xClose(inner(f));
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    if (readHook)
        if (const int rc = readHook(nameOf(f), o, n); rc != SQLITE_OK) return rc;
    return inner(f)->pMethods->xRead(inner(f), b, n, o);
}
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (writeHook)
        if (const int rc = writeHook(nameOf(f), o, n); rc != SQLITE_OK) return rc;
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

// Version 2: the memory-mapped reads of version 3 are left to the real file's absence.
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
    const int rc = real->xOpen(real, name, inner(f), flags, out);
    if (rc != SQLITE_OK || !inner(f)->pMethods) return rc;
    file->name = new QByteArray(name ? QByteArray(name) : QByteArray());
    file->base.pMethods = &methods;
    return SQLITE_OK;
}

}  // namespace

SqliteFileShim::SqliteFileShim(Hook read, Hook write) {
    real = sqlite3_vfs_find(nullptr);
    readHook = std::move(read);
    writeHook = std::move(write);
    shim = *real;
    shim.iVersion = std::min(real->iVersion, 2);
    shim.zName = "file-shim";
    shim.szOsFile = int(sizeof(File)) + real->szOsFile;
    shim.xOpen = xOpen;
    shim.pNext = nullptr;
    sqlite3_vfs_register(&shim, 1);
}

SqliteFileShim::~SqliteFileShim() {
    sqlite3_vfs_unregister(&shim);
    sqlite3_vfs_register(real, 1);
    readHook = {};
    writeHook = {};
}
