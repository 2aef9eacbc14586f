#pragma once

#include "platform/SqlitePages.h"

// Counts the reads of the program's own page reader, failing the `failAt`-th (none with 0) as
// the system failing it with EIO, while it lives.
class PageReadFault {
public:
    explicit PageReadFault(long failAt) {
        platform::SqlitePages::setReadFaultForTesting([this, failAt](qint64) {
            const bool fail = ++reads == failAt;
            fired = fired || fail;
            return fail;
        });
    }
    ~PageReadFault() { platform::SqlitePages::setReadFaultForTesting({}); }
    PageReadFault(const PageReadFault&) = delete;
    PageReadFault& operator=(const PageReadFault&) = delete;

    long reads = 0;
    bool fired = false;
};
