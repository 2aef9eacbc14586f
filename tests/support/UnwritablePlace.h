#pragma once

#include <sys/types.h>

#include <QList>
#include <QString>

// For its lifetime a file or folder of a test may not be written by the program: made
// read-only, or given to another user (as after a run under another account), with everything
// in it when `whole`. Modes and owners are put back at the end, so the folder can be removed.
// Root writes it all the same unless a PermissionsEnforced is in force; refused() tells whether
// the system refuses this thread a write there now.
class UnwritablePlace {
public:
    enum class How { ReadOnly, OtherUser };
    UnwritablePlace(const QString& path, How how, bool whole = false);
    ~UnwritablePlace();
    UnwritablePlace(const UnwritablePlace&) = delete;
    UnwritablePlace& operator=(const UnwritablePlace&) = delete;

    // False when it could not be made so (another user's needs root).
    bool made() const { return made_; }
    // Whether a write there is refused to this thread with its own rights.
    bool refused() const;

private:
    struct Kept {
        QString path;
        mode_t mode = 0;
        uid_t owner = 0;
        gid_t group = 0;
    };
    QString path_;
    QList<Kept> kept_;
    bool made_ = true;
};
