#pragma once

// The one commit through which every change of the item database becomes permanent: it commits
// Globals::thedatabase, writes the database stamp that other running copies watch and marks the
// database changed for the backup.
class ItemStore {
public:
    // Takes the time, commits, and on success sets lastupdate to the stamp it writes: the later of
    // the time taken and the last stamp (lastupdate or the file's) plus a millisecond, so stamps
    // only grow and two commits in one instant are both seen. A commit that finds the file busy
    // waits and asks again (Database::Commit) before it counts as failed. A failed commit rolls
    // back, beeps and says so, leaving lastupdate, the stamp and the backup mark alone; false then,
    // and also (silently) when there is no database.
    static bool CommitWithStamp(double& lastupdate);

    static constexpr double kStampStep = 0.001;
};
