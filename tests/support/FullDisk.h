#pragma once

#include <QString>

#include "support/ShimFiles.h"

// For its lifetime, SQLite finds the disk full for files whose name ends with `name` (their
// journals included): a write that would take such a file past `room` bytes fails as it would
// on a full disk. So do the whole-file writes of platform::SafeFile to such a file: one of more
// than `room` bytes fails, and the old file stays. Every other file is written as usual.
class FullDisk {
public:
    FullDisk(const QString& name, qint64 room);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    ShimFiles shim_;
};
