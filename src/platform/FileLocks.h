#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

// The record locks (POSIX or open-file locks, as SQLite takes them) that the system lists for
// a file: who holds a file busy, so that the user can be told which program it is. Read from
// the system's lock list, never by opening the file: closing a descriptor of a file drops every
// record lock this process holds on it.
class FileLocks {
public:
    struct Lock {
        // The holder; -1 for an open-file lock, whose holder the system does not name.
        qint64 pid = -1;
        bool write = false;
        qint64 start = 0;
        // The last byte locked; -1 for a lock to the end of the file.
        qint64 end = -1;
    };

    // The record locks held on the file at `path` by processes other than this one; none where
    // the system keeps no such list.
    static QList<Lock> heldOn(const QString& path);
    // The record locks that a listing in the form of the system's (/proc/locks) names for the
    // file with this device and inode, granted and not waiting, other than this process's.
    static QList<Lock> parse(const QByteArray& listing, quint32 major, quint32 minor,
                             quint64 inode);

    // Whether the process `pid` runs the same program file as this one.
    static bool runsThisProgram(qint64 pid);
};

}  // namespace platform
