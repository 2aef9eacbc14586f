#pragma once

namespace platform {

// SQLite's default file layer with the system's error of a failed call kept. SQLite asks the
// layer for the system's reason only once a failure has reached the connection, and by then it
// has rolled back and closed the file that failed (its rollback journal, say): the errno the
// default layer gives then belongs to a later call, or to none. A failed commit SQLite does not
// ask about at all. Here every failing open, read, write, truncation, sync or size of a file
// keeps its errno, the layer gives that one when asked (sqlite3_system_errno), and lastError()
// gives it where SQLite did not ask.
//
// The errno is kept for the thread the failing call ran on: a connection runs each of its calls
// on one thread under its own lock, and SQLite asks within the call that met the failure. It is
// kept until the next such failure on the thread, which passes its call here too: every call of
// a file, and the layer's own deletions, look-ups and paths.
class ErrorKeepingVfs {
public:
    // The layer's name for sqlite3_open_v2; registered at the first call, never as the default.
    static const char* name();
    // The errno of the last call on this thread that failed as SQLite's I/O errors and failed
    // openings do; 0 when none did, or the system gave no errno.
    static int lastError();
};

}  // namespace platform
