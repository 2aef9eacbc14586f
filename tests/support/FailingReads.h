#pragma once

#include <QMetaType>
#include <QString>

#include "support/ShimFiles.h"

// For its lifetime, SQLite's reads of the database files whose name ends with `name` (not their
// journals) are counted from 1, and the read numbered `failAt` fails once, as a failing drive
// fails it: errno EIO, kept as the file's last error. Every other read goes through; 0 fails
// none, to count the reads of a sound run. Once it is gone, no read fails. One at a time; the reads
// of every thread are counted.
class FailingReads {
public:
    // What the failing read answers SQLite.
    enum class As {
        // A plain read error.
        ReadError,
        // What SQLite's own Unix file layer answers for EIO: a file system at fault, which
        // SQLite then reports to its caller as a malformed file.
        CorruptFileSystem,
        // The same, with the system's error that SQLite asks its layer for after the read an
        // older one (ENOENT, of a journal looked for before): only the file's own last error
        // says EIO, as where other calls came between the read and the question. The first read
        // of a file (its header, at its opening) fails as CorruptFileSystem.
        CorruptFileSystemOlderError,
    };
    FailingReads(const QString& name, int failAt, As as = As::ReadError);
    ~FailingReads();
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // The reads counted so far, the failed one included.
    int reads() const;
    // Whether the read numbered `failAt` came, and failed.
    bool failed() const;

private:
    ShimFiles shim_;
};

Q_DECLARE_METATYPE(FailingReads::As)
