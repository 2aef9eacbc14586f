/*
 * Turns a kind's byte bound into the reason shown for a file past it, and reads a file whole only
 * when SafeFile finds it within that bound.
 */
#include "store/FileBounds.h"

#include "platform/SafeFile.h"

QString FileBounds::tooLarge(Kind kind) {
    const qint64 bound = most(kind);
    constexpr qint64 kMB = qint64(1) << 20;
    // Bounds of 1 MB or more are shown in whole MB, rounded down. Smaller ones are shown in KB,
    // rounded up: 65728 bytes gives "65 KB".
    return bound >= kMB ? QStringLiteral("larger than %1 MB").arg(bound / kMB)
                        : QStringLiteral("larger than %1 KB").arg((bound + 1023) / 1024);
}

FileBounds::Read FileBounds::read(Kind kind, const QString& path) {
    Read read;
    std::optional<platform::SafeFile::Part> part = platform::SafeFile::readWhole(path, most(kind));
    if (!part) {
        read.why = platform::SafeFile::lastError();
    } else if (!part->whole) {
        read.tooLarge = true;
        read.why = tooLarge(kind);
    } else {
        read.bytes = std::move(part->bytes);
    }
    return read;
}
