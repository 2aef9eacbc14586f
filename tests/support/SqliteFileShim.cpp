#include "support/SqliteFileShim.h"

namespace {

SqliteFileShim::Hook readHook;
SqliteFileShim::Hook writeHook;

bool everyFile(const char*, int) { return true; }

int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    if (readHook)
        if (const int rc = readHook(QByteArray(ShimFiles::shim(f)->name), o, n); rc != SQLITE_OK)
            return rc;
    sqlite3_file* real = ShimFiles::real(f);
    return real->pMethods->xRead(real, b, n, o);
}

int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (writeHook)
        if (const int rc = writeHook(QByteArray(ShimFiles::shim(f)->name), o, n); rc != SQLITE_OK)
            return rc;
    sqlite3_file* real = ShimFiles::real(f);
    return real->pMethods->xWrite(real, b, n, o);
}

// Every file's reads and writes put to the hooks first.
sqlite3_io_methods hooked(SqliteFileShim::Hook read, SqliteFileShim::Hook write) {
    readHook = std::move(read);
    writeHook = std::move(write);
    sqlite3_io_methods methods{};
    methods.xRead = xRead;
    methods.xWrite = xWrite;
    return methods;
}

}  // namespace

SqliteFileShim::SqliteFileShim(Hook read, Hook write)
    : shim_("file-shim", everyFile, hooked(std::move(read), std::move(write))) {}

SqliteFileShim::~SqliteFileShim() {
    // Files opened meanwhile keep the shim's methods: their calls go through from now on.
    readHook = {};
    writeHook = {};
}
