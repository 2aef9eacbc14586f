#include "store/ItemStore.h"

#include <algorithm>

#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"

bool ItemStore::CommitWithStamp(double& lastupdate) {
    const std::shared_ptr<platform::Database> db = Globals::thedatabase;
    if (!db) return false;

    // The time is taken before the commit, so a slow commit does not move it.
    const double now = platform::Clock::totalSeconds();
    if (!db->Commit()) {
        db->Rollback();
        platform::Alerts::beep();
        platform::Alerts::message(
            QStringLiteral("The changes could not be saved to the item database."));
        return false;
    }

    const double last = std::max(lastupdate, DatabaseStamp::read().value_or(lastupdate));
    const double stamp = std::max(now, last + kStampStep);
    lastupdate = stamp;
    // A stamp that cannot be written costs only the other copies' reload; the commit stands,
    // so the backup must still follow it.
    DatabaseStamp::write(stamp);
    Globals::databasechanged_bak = true;
    return true;
}
