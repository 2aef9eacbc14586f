#include "support/OrdinaryUser.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QtGlobal>

OrdinaryUser::OrdinaryUser() {
    if (::geteuid() != 0) return;
    groups_.resize(::getgroups(0, nullptr));
    if (::getgroups(int(groups_.size()), groups_.data()) != int(groups_.size())) return;
    // The saved ids stay root's, so that the thread can take its rights back; while the
    // effective user is not root, the thread holds no capability.
    if (::syscall(SYS_setgroups, 0, nullptr) != 0) return;
    if (::syscall(SYS_setresgid, kId, kId, 0) != 0 || ::syscall(SYS_setresuid, kId, kId, 0) != 0) {
        ::syscall(SYS_setresgid, 0, 0, 0);
        ::syscall(SYS_setgroups, groups_.size(), groups_.constData());
        return;
    }
    made_ = true;
}

OrdinaryUser::~OrdinaryUser() {
    if (!made_) return;
    // Root again first: only root may set the groups back.
    if (::syscall(SYS_setresuid, 0, 0, 0) != 0 || ::syscall(SYS_setresgid, 0, 0, 0) != 0 ||
        ::syscall(SYS_setgroups, groups_.size(), groups_.constData()) != 0)
        qFatal("the test thread could not take root's rights back");
}
