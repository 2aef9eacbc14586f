#pragma once

#include <sqlite3.h>

// A stand-in for SQLite's default file layer, for test helpers that change a few calls of some
// files: registered as the default while it lives, it opens every file through the real layer
// and passes every call on to the real file, except the calls a helper gives its own methods
// for. One at a time.
class ShimFiles {
public:
    // The shim's part of an open file; the real file follows it.
    struct File {
        sqlite3_file base;
        // The name SQLite opened the file under; SQLite keeps it until the file is closed.
        const char* name;
        // Whether the helper's methods apply to this file (chosen by `watch` at its opening).
        bool watched;
        // The file's last error, as SQLite's Unix layer keeps it; 0 passes the question on.
        int lastError;
        // The reads asked of the file so far, the one under way included.
        long reads;
    };
    // Whether a file opened under `name` with `flags` is watched.
    using Watch = bool (*)(const char* name, int flags);
    // Asked before each opening of a file: an errno value fails the opening as the system
    // failing it with that error would; 0 lets it go on.
    using OpenFault = int (*)(const char* name, int flags);

    // `methods` holds the helper's own reads, writes, truncations and syncs; every one left null
    // (and every other method) passes its call on. `openFault`, when given, is asked before
    // each opening.
    ShimFiles(const char* name, Watch watch, const sqlite3_io_methods& methods,
              OpenFault openFault = nullptr);
    ~ShimFiles();
    ShimFiles(const ShimFiles&) = delete;
    ShimFiles& operator=(const ShimFiles&) = delete;

    // Fails a call of `file` as the system failing it with `error` would: the error is kept as
    // the file's last one and as this thread's, which SQLite asks the layer for once; or, where
    // `asked` is given, this thread's is `asked`.
    static int fail(sqlite3_file* file, int code, int error, int asked = 0);

    static File* shim(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
    // The real file behind an open file of the shim.
    static sqlite3_file* real(sqlite3_file* file) {
        return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(file) + 1);
    }
};
