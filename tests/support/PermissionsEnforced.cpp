/*
 * Clears CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER from the thread's effective
 * capabilities with raw capget and capset calls. The earlier sets are kept so that the destructor
 * can put them back.
 */
#include "support/PermissionsEnforced.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

namespace {

// Version 3 takes two data structs, and pid 0 names the calling thread.
__user_cap_header_struct header() { return {_LINUX_CAPABILITY_VERSION_3, 0}; }

bool getCaps(__user_cap_data_struct* data) {
    __user_cap_header_struct head = header();
    return ::syscall(SYS_capget, &head, data) == 0;
}

bool setCaps(const __user_cap_data_struct* data) {
    __user_cap_header_struct head = header();
    return ::syscall(SYS_capset, &head, data) == 0;
}

}  // namespace

PermissionsEnforced::PermissionsEnforced() {
    if (!getCaps(saved_)) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        lowered[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
    changed_ = setCaps(lowered);
}

PermissionsEnforced::~PermissionsEnforced() {
    if (changed_) setCaps(saved_);
}
