/*
 * Stores a set of rowids as closed ranges in a sorted vector. insert takes the fast path of
 * extending or appending the last run when rowids arrive ascending, otherwise finds the
 * neighbouring runs by binary search and joins the rowid to either or both; contains uses the same
 * search.
 */
#include "store/RowidRuns.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kLast = std::numeric_limits<qint64>::max();

}  // namespace

void RowidRuns::insert(qint64 rowid) {
    // Rowids come in ascending order while a table is copied: the last run grows.
    if (!runs_.empty() && runs_.back().second < rowid) {
        if (runs_.back().second + 1 == rowid)
            runs_.back().second = rowid;
        else
            runs_.emplace_back(rowid, rowid);
        return;
    }
    // The first run that starts after the rowid, and the one before it.
    auto after = std::upper_bound(runs_.begin(), runs_.end(), rowid,
                                  [](qint64 id, const auto& run) { return id < run.first; });
    // Already inside a run: nothing changes.
    if (after != runs_.begin() && std::prev(after)->second >= rowid) return;
    const bool joinsBefore = after != runs_.begin() && std::prev(after)->second + 1 == rowid;
    // The kLast check keeps rowid + 1 from overflowing.
    const bool joinsAfter = after != runs_.end() && rowid != kLast && after->first == rowid + 1;
    // Runs [1,3] and [5,9] with 4 inserted become one run [1,9].
    if (joinsBefore && joinsAfter) {
        std::prev(after)->second = after->second;
        runs_.erase(after);
    } else if (joinsBefore) {
        std::prev(after)->second = rowid;
    } else if (joinsAfter) {
        after->first = rowid;
    } else {
        runs_.insert(after, {rowid, rowid});
    }
}

bool RowidRuns::contains(qint64 rowid) const {
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), rowid,
                                        [](qint64 id, const auto& run) { return id < run.first; });
    return after != runs_.begin() && std::prev(after)->second >= rowid;
}
