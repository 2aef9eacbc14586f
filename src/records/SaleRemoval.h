#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {
class Database;
}

// The Transactions window's Remove: a sale's record taken out of the history while its stock and
// totals stay as they are. Where the periods still hold the removed sale's shares is written to
// the list of uncounted sales (UncountedSales::removeRecord), so that a later move of its day
// knows which month holds them. The record's deletion and those lines last together: written
// down first in a journal as an undo's (SaleJournal, marked as a removal), finished or dropped
// by whichever copy next takes the journal lock, or refused with the record kept.
class SaleRemoval {
public:
    // Makes the pending change of the item database permanent; a removal changes none of it,
    // but finishing first what a copy that stopped left may.
    using Commit = std::function<bool()>;

    enum class Result {
        // The record is gone with its lines, or was gone already.
        Removed,
        // A change of this record or of the list of uncounted sales, cut short, is still to be
        // finished: nothing changed.
        Pending,
        // Refused before anything lasted, or put back whole: the record kept, nothing changed.
        Refused,
        // Neither finished nor taken back now: the record is out of the history and its journal
        // finishes the removal at the next start (or the next sale or undo).
        Later,
    };
    struct Outcome {
        Result result = Result::Removed;
        // Why it was refused or left for later: the place and the system's reason.
        QString why = {};
    };

    // Removes the record named `name` in SaleRecord::folder(), after the journals left by a copy
    // that stopped are finished through `db` and `commit`. Every file of the list it will write
    // is read whole and checked for writing first. A file there whose name is no record's is
    // deleted alone: nothing counts it.
    static Outcome remove(platform::Database* db, const QString& name, const Commit& commit);

    struct Run {
        // The records whose rows go: removed, or gone already.
        QStringList removed;
        // Records kept because a change of theirs or of the list is still to be finished.
        QStringList pending;
        // The record the run stopped at (Refused or Later), and how.
        QString stopped;
        Outcome stoppedBy;
    };
    // Removes the records in the order given; stops at the first refused or left for later, as
    // the same cause would stop the next.
    static Run removeAll(platform::Database* db, const QStringList& names, const Commit& commit);
};
