#pragma once

#include <sys/types.h>

#include <QList>

// For its lifetime the calling thread acts as an ordinary user, as the program runs on a shop's
// machine: user and group "nobody", no supplementary groups and no capabilities, so the system
// refuses it files as their owners and modes say. Only this thread changes (the system calls are
// made directly: the C library's would change every thread of the process), and root's ids,
// groups and capabilities come back at the end. Made only when the tests run as root; otherwise
// they run as an ordinary user already.
class OrdinaryUser {
public:
    static constexpr uid_t kId = 65534;

    OrdinaryUser();
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    bool made() const { return made_; }

private:
    QList<gid_t> groups_;
    bool made_ = false;
};
