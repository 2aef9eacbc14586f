#pragma once

#include <QString>

#include "store/DatabaseRebuild.h"

// The start's salvage of a live file that would not open, with no backup that loads: the items
// of the file set aside are read from its pages into a fresh store under a hidden name of its
// own (ItemSchema::salvagePath()), which is committed, read back, synced and only then given the
// live name, in one step that never replaces a file there. The note of the salvage
// (PendingSalvage) is written before the file is set aside and stays until the fresh store bears
// the live name: a kill, a full disk or a read or write the system fails anywhere in it leaves
// the file set aside as it was, the note, and nothing under the live name, so the next start
// salvages again, first removing a fresh file a salvage cut short left behind.
class StartSalvage {
public:
    enum class Outcome {
        // The fresh store bears the live name, the note is gone.
        Salvaged,
        // The salvage ran to its end and found nothing of a store: no item, no category list
        // entry. Nothing was made; the note stays until a store bears the live name.
        FoundNothing,
        // The system failed to open or read the file set aside, or to open, read, write or
        // sync the fresh store: `why` says what it said.
        ReadError,
        // The disk had no room for the fresh store.
        DiskFull,
        // The fresh store could not be written, did not read back whole, or could not take the
        // live name (`why` then says why).
        WriteFailed,
    };
    struct Result {
        Outcome outcome = Outcome::WriteFailed;
        DatabaseRebuild::Report report;
        // What the system said, where it said anything.
        QString why;
    };

    // Salvages the file set aside at `kept` into a fresh store under the live name.
    static Result run(const QString& kept);

    // What the user is told of a salvage that ended with neither a store nor nothing found: the
    // reason, the file set aside left as it is, nothing made in its place.
    static QString failureMessage(const Result& result, const QString& kept);
};
