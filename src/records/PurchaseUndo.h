#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "store/SaleJournal.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"

namespace platform {
class Database;
}

// Takes recorded sales back out of the books. Undoing a sale puts its units back into stock,
// takes them off the items' unit sales, subtracts the sale from the month's and the day's totals
// of its date (the date its record's name tells) and deletes its record; a sale is undone
// wholly or not at all, so it can never be restocked twice (removing a record alone is
// SaleRemoval's). The sale is taken off exactly as it was added, whatever the signs of its units
// and amounts (a sale below cost, a discount, a return), so a period whose sales are all gone comes
// to exactly 0. A period that no longer counts the sale (UncountedSales: the Sales window moved
// or deleted its file, or the sale was re-dated there while its old date's file did not count
// it) or whose file is gone is left as it is and the user told why.
class PurchaseUndo {
public:
    // A day's or month's totals file that an undo or a re-dating left as it was, and why.
    struct TotalsLeft {
        // The record of the sale undone or re-dated.
        QString record;
        SalesTotals::Period period = SalesTotals::Period::Day;
        // The sale's date (a re-dating's old one) and, for a re-dating, its new one.
        QDate date;
        QDate to;
        SaleJournal::Left why = SaleJournal::Left::Missing;
        // Where the Sales window moved the sale's share of the period (Moved): the file's name.
        QString where = {};

        bool operator==(const TotalsLeft&) const = default;
    };
    // What to tell the user of them, one line each naming the period; empty for none.
    static QString told(const QList<TotalsLeft>& left);

    // Makes the pending change of the item database permanent (the main window's
    // UpdateDatabase); false when it could not.
    using Commit = std::function<bool()>;

    enum class Result {
        Undone,
        // The record was already gone: nothing to take back, its row goes.
        Missing,
        // The record could not be read (no regular file, or larger than any sale writes) or
        // lacks a separator line: kept, nothing changed.
        Unreadable,
        // A step failed: everything of this sale was put back as it was, the record included;
        // also when there is no item database.
        Failed,
        // A step failed and what was done could not all be put back: the undo is left to be
        // finished by its journal at the next start (or the next sale or undo).
        Later,
        // A sale or undo of this record, cut short, is still to be finished: nothing changed.
        Pending,
        // A totals file it would write may not be written by this user: nothing changed.
        Refused,
    };

    // The items of a sale undone whose category no longer exists (renamed or deleted since),
    // under the category the record names.
    struct GoneCategory {
        QString category;
        QStringList items;

        bool operator==(const GoneCategory&) const = default;
    };

    struct Run {
        // The records (by name) whose rows go: undone or already gone.
        QStringList handled;
        // Records kept because they could not be read.
        QStringList unreadable;
        // Records kept because their sale or undo is still to be finished.
        QStringList pending;
        // Items no longer in their table, by name, once each: their units still count in the
        // totals.
        QStringList goneItems;
        // Items whose category no longer exists, by the category: their units still count too.
        QList<GoneCategory> goneCategories;
        // The run stopped at a sale that could not be undone (Failed): its record.
        QString failed;
        // The run stopped at a sale whose undo is left to be finished (Later).
        QStringList later;
        // Why the sale the run stopped at (Failed or Later) could not be undone now: what could
        // not be done, where, and the system's reason when it gave one.
        QString failedWhy;
        // Totals files of the sales undone that were left as they were.
        QList<TotalsLeft> totalsLeft;
        // The run stopped at a sale refused (Refused): the record and why.
        QString refused;
        QString refusedWhy;
    };

    // Undoes the sale whose record in SaleRecord::folder() is named `name`: the stock changes
    // wait in one transaction of `db` while the whole undo is written to a journal
    // (SaleJournal); then the record is hidden, the totals files are rewritten, `commit` runs,
    // and the hidden record and the journal are deleted last. Any failure rolls the
    // transaction back and puts the totals and the record's name back; a crash is finished
    // from the journal at the next start. Journals left by a copy that stopped are finished
    // first. The totals files left as they were (TotalsLeft) are added to `totalsLeft`. An item
    // not found goes to `goneCategories` under its category when that category no longer
    // exists and the list is given, else to `goneItems`. Every totals file it would write is
    // checked for writing first: one this user may not write refuses the undo (Refused). Why
    // it was refused, failed or left for later goes to `reason`, naming the place (the item
    // database, a totals file, the journal's or the records' folder) and the system's reason.
    static Result undo(platform::Database* db, const QString& name, const Commit& commit,
                       QStringList& goneItems, QList<TotalsLeft>* totalsLeft = nullptr,
                       QList<GoneCategory>* goneCategories = nullptr, QString* reason = nullptr);
    // What to tell the user of the items whose stock an undo left as it was: one line for the
    // items no longer in the inventory, one for each category no longer there; empty for none.
    static QString toldGone(const Run& run);

    // Undoes the sales in the order given and stops at the first that fails.
    static Run undoAll(platform::Database* db, const QStringList& names, const Commit& commit);

    // Re-dates the record named `from` by giving it the name `to`, never over another record,
    // and moves its units, net profit and taxes from the day's and month's totals files of its
    // old date to those of the new one, through a journal like an undo's: the record and the
    // totals move together or not at all. Journals left by a copy that stopped are finished
    // first (through `db` and `commit`); a record whose sale or undo is still to be finished,
    // or that cannot be read whole (SaleRecord::load), is not re-dated (Failed). Where the old
    // date's day or month file is left as it is (TotalsLeft), that period's totals are not moved
    // at all: the new date's file is not given what the old one still holds. A totals file it
    // would write that this user may not write refuses it (Failed, the reason in `refused`).
    struct Redate {
        SaleRecord::Rename outcome = SaleRecord::Rename::Unchanged;
        // The record moved, but a totals file, or only the list of uncounted sales
        // (`listKept`), could not be rewritten: the journal keeps that for the next start.
        bool journalKept = false;
        // Not moved now (Failed), but the journal that stays moves the record and its totals at
        // the next start.
        bool later = false;
        // The periods whose totals were not moved.
        QList<TotalsLeft> totalsLeft = {};
        // Why it was refused before anything changed: a file it needs could not be read or may
        // not be written, or the sale is still being finished.
        QString refused = {};
        bool listKept = false;
        // Which file of that list could not be written, and the system's reason.
        QString listWhy = {};
    };
    static Redate redate(platform::Database* db, const QString& from, const QString& to,
                         const Commit& commit);
};
