/*
 * Holds SQLite's writes to the named file and its journal within a byte limit through a ShimFiles
 * write method. It sets the same limit on SafeFile's whole-file replacements through SafeFile's
 * test hook. Both read the name and room from module state.
 */
#include "support/FullDisk.h"

#include <QByteArray>
#include <QFileInfo>
#include <cerrno>

#include "platform/SafeFile.h"

namespace {

QByteArray limitedName;
qint64 limit = 0;

bool isLimited(const char* name, int) {
    const QByteArray path = name ? QByteArray(name) : QByteArray();
    return path.endsWith(limitedName) || path.endsWith(limitedName + "-journal");
}

int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    // A write that would end past the limit fails whole: with room 4096, 1024 bytes at offset 3584
    // would end at 4608, so SQLITE_FULL comes back.
    if (o + n > limit) return SQLITE_FULL;
    sqlite3_file* real = ShimFiles::real(f);
    return real->pMethods->xWrite(real, b, n, o);
}

// The writes of the files named `name` limited to `room` bytes.
sqlite3_io_methods limitedWrites(const QString& name, qint64 room) {
    limitedName = name.toUtf8();
    limit = room;
    sqlite3_io_methods methods{};
    methods.xWrite = xWrite;
    return methods;
}

}  // namespace

FullDisk::FullDisk(const QString& name, qint64 room)
    : shim_("full-disk", isLimited, limitedWrites(name, room)) {
    // A whole-file write fills a hidden ".<name>.<letters>" beside the file first.
    platform::SafeFile::setBeforeReplaceHookForTesting([name, room](const QString& temp) {
        // From ".shop.db.Ab12", the leading dot and the last section are dropped, leaving
        // "shop.db".
        const QString written = QFileInfo(temp).fileName().mid(1).section(u'.', 0, -2);
        if (!written.endsWith(name) || QFileInfo(temp).size() <= room) return true;
        errno = ENOSPC;
        return false;
    });
}

FullDisk::~FullDisk() { platform::SafeFile::setBeforeReplaceHookForTesting({}); }
