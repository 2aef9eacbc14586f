#pragma once

#include <linux/capability.h>

// For its lifetime the calling thread is refused files as their permissions say, also when the
// tests run as root: the capabilities that let root open any file are taken out of the thread's
// effective set, and given back at the end. Without them the thread still owns what it made.
class PermissionsEnforced {
public:
    PermissionsEnforced();
    ~PermissionsEnforced();
    PermissionsEnforced(const PermissionsEnforced&) = delete;
    PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;

private:
    __user_cap_data_struct saved_[2] = {};
    bool changed_ = false;
};
