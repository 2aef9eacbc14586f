#include "support/FullDisk.h"

#include <QByteArray>

namespace {

QByteArray limitedName;
qint64 limit = 0;

bool isLimited(const char* name, int) {
    const QByteArray path = name ? QByteArray(name) : QByteArray();
    return path.endsWith(limitedName) || path.endsWith(limitedName + "-journal");
}

int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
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
    : shim_("full-disk", isLimited, limitedWrites(name, room)) {}

FullDisk::~FullDisk() = default;
