#include "support/RebuildReadFault.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

// The one fault in place, and what it wraps; tests run on one thread at a time, though the
// connections of a rebuild read from more than one.
struct RebuildReadFaultVfs {
    static inline RebuildReadFault* fault = nullptr;
    static inline QByteArray watched;
    static inline std::atomic<long> failAt{0};
    static inline sqlite3_vfs* real = nullptr;
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_io_methods methods{};
    // The system error of the read that failed on this thread, for SQLite to ask once.
    static inline thread_local int failedErrno = 0;

    // A file of this VFS: the real one's handle follows it in the same block.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool watched;
        int failedErrno;
    };
    static sqlite3_file* realOf(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        auto* own = reinterpret_cast<File*>(file);
        own->real = reinterpret_cast<sqlite3_file*>(own + 1);
        own->failedErrno = 0;
        own->watched = name && (flags & SQLITE_OPEN_MAIN_DB) &&
                       QFileInfo(QString::fromUtf8(name)).absoluteFilePath().toUtf8() == watched;
        own->base.pMethods = nullptr;
        const int rc = real->xOpen(real, name, own->real, flags, outFlags);
        if (own->real->pMethods) own->base.pMethods = &methods;
        return rc;
    }
    static int close(sqlite3_file* file) { return realOf(file)->pMethods->xClose(realOf(file)); }
    static int read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
        if (reinterpret_cast<File*>(file)->watched && fault) {
            const long n = ++fault->reads_;
            if (n == failAt) {
                fault->fired_ = true;
                failedErrno = EIO;
                reinterpret_cast<File*>(file)->failedErrno = EIO;
                errno = EIO;
                return SQLITE_IOERR_READ;
            }
        }
        return realOf(file)->pMethods->xRead(realOf(file), buffer, amount, offset);
    }
    static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
        return realOf(file)->pMethods->xWrite(realOf(file), data, amount, offset);
    }
    static int truncate(sqlite3_file* file, sqlite3_int64 size) {
        return realOf(file)->pMethods->xTruncate(realOf(file), size);
    }
    static int sync(sqlite3_file* file, int flags) {
        return realOf(file)->pMethods->xSync(realOf(file), flags);
    }
    static int fileSize(sqlite3_file* file, sqlite3_int64* size) {
        return realOf(file)->pMethods->xFileSize(realOf(file), size);
    }
    static int lock(sqlite3_file* file, int level) {
        return realOf(file)->pMethods->xLock(realOf(file), level);
    }
    static int unlock(sqlite3_file* file, int level) {
        return realOf(file)->pMethods->xUnlock(realOf(file), level);
    }
    static int checkReservedLock(sqlite3_file* file, int* out) {
        return realOf(file)->pMethods->xCheckReservedLock(realOf(file), out);
    }
    static int fileControl(sqlite3_file* file, int op, void* arg) {
        // As the real file keeps the system's error of its last failed call.
        if (op == SQLITE_FCNTL_LAST_ERRNO && reinterpret_cast<File*>(file)->failedErrno) {
            *static_cast<int*>(arg) = reinterpret_cast<File*>(file)->failedErrno;
            return SQLITE_OK;
        }
        return realOf(file)->pMethods->xFileControl(realOf(file), op, arg);
    }
    static int sectorSize(sqlite3_file* file) {
        return realOf(file)->pMethods->xSectorSize(realOf(file));
    }
    static int deviceCharacteristics(sqlite3_file* file) {
        return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
    }
    static int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
        return realOf(file)->pMethods->xShmMap(realOf(file), region, size, extend, out);
    }
    static int shmLock(sqlite3_file* file, int offset, int n, int flags) {
        return realOf(file)->pMethods->xShmLock(realOf(file), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* file) {
        realOf(file)->pMethods->xShmBarrier(realOf(file));
    }
    static int shmUnmap(sqlite3_file* file, int deleteFlag) {
        return realOf(file)->pMethods->xShmUnmap(realOf(file), deleteFlag);
    }
    static int lastError(sqlite3_vfs*, int size, char* text) {
        if (const int e = failedErrno) {
            failedErrno = 0;
            return e;
        }
        return real->xGetLastError(real, size, text);
    }
};

RebuildReadFault::RebuildReadFault(const QString& path) {
    using V = RebuildReadFaultVfs;
    if (V::fault) return;
    V::real = sqlite3_vfs_find(nullptr);
    if (!V::real) return;
    V::fault = this;
    V::watched = QFileInfo(path).absoluteFilePath().toUtf8();
    V::failAt = 0;
    // Every call but the file's own and the last error goes to the real VFS as it is. Version 2
    // of the file methods has no memory-mapped reads, so every page is read through read().
    V::vfs = *V::real;
    V::vfs.zName = "rebuild-read-fault";
    V::vfs.pNext = nullptr;
    V::vfs.szOsFile = int(sizeof(V::File)) + V::real->szOsFile;
    V::vfs.xOpen = V::open;
    V::vfs.xGetLastError = V::lastError;
    V::methods = {};
    V::methods.iVersion = 2;
    V::methods.xClose = V::close;
    V::methods.xRead = V::read;
    V::methods.xWrite = V::write;
    V::methods.xTruncate = V::truncate;
    V::methods.xSync = V::sync;
    V::methods.xFileSize = V::fileSize;
    V::methods.xLock = V::lock;
    V::methods.xUnlock = V::unlock;
    V::methods.xCheckReservedLock = V::checkReservedLock;
    V::methods.xFileControl = V::fileControl;
    V::methods.xSectorSize = V::sectorSize;
    V::methods.xDeviceCharacteristics = V::deviceCharacteristics;
    V::methods.xShmMap = V::shmMap;
    V::methods.xShmLock = V::shmLock;
    V::methods.xShmBarrier = V::shmBarrier;
    V::methods.xShmUnmap = V::shmUnmap;
    installed_ = sqlite3_vfs_register(&V::vfs, 1) == SQLITE_OK;
    if (!installed_) V::fault = nullptr;
}

void RebuildReadFault::failRead(long n) {
    RebuildReadFaultVfs::failAt = n;
    reads_ = 0;
    fired_ = false;
}

RebuildReadFault::~RebuildReadFault() {
    using V = RebuildReadFaultVfs;
    if (!installed_) return;
    sqlite3_vfs_unregister(&V::vfs);
    // The real VFS was the default before and is again.
    sqlite3_vfs_register(V::real, 1);
    V::fault = nullptr;
}
