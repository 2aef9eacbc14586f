#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "store/ItemStore.h"
#include "store/SalesTotals.h"

namespace platform {
class Database;
}

// The whole of one sale or one undo, written down before any of it lasts, so that a crash at any
// moment leaves it wholly done or wholly absent after the next start: the record's name and
// bytes, each totals file's contents before and after, and each item row's stock and details
// before and after. Every step can run twice with the result of once, so the start-up finishes
// a journal left behind by running its steps again, and removes the journal last.
//
// A journal is a hidden file in the folder ".journal" of the application's folder: a first line
// "Quorvel journal 1 <SHA-256 of the rest, in hex>", then the change as JSON. One that does not
// check out is set aside under a hidden name and nothing of it is applied.
class SaleJournal {
public:
    enum class Kind { Sale, Undo };

    struct Totals {
        SalesTotals::Period period = SalesTotals::Period::Day;
        QDate date;
        QByteArray before;
        QByteArray after;

        bool operator==(const Totals&) const = default;
    };

    Kind kind = Kind::Sale;
    // The record's file name in "Transactions" (SaleRecord::name) and its bytes: what a sale
    // writes, what an undo removes.
    QString recordName;
    QByteArray recordBytes;
    QList<ItemStore::RowChange> rows;
    QList<Totals> totals;
    // A sale's record is already filed: the journal keeps its name only to tell of it.
    bool recordDone = false;
    // Kept after a step failed while the program went on: the steps listed are known not to
    // have reached the files, which may have changed since, so each one's difference goes on
    // top of what they hold. The start-up first writes such a journal again as an ordinary one
    // from the files as they are (settled), then finishes it.
    bool relative = false;
    // Part of the change has lasted: finished, never dropped as unapplied.
    bool settled = false;

    bool operator==(const SaleJournal&) const = default;

    // Adds one row's change; a second change of the same row keeps the first before values and
    // takes the later after values, as the row goes through both.
    void addRow(const ItemStore::RowChange& change);

    QByteArray bytes() const;
    // None when the bytes are not a whole journal of this program.
    static std::optional<SaleJournal> parse(const QByteArray& bytes);

    // ".journal" in the application's folder, made when missing.
    static QString folder();
    // Writes the journal whole and synced under a new name in folder(); the path, none when it
    // could not be written.
    std::optional<QString> file() const;
    // Writes the journal again over `path`, after a step changed it.
    bool refile(const QString& path) const;

    // The steps. Each leaves the same result when it runs again.

    // The sale's record under its name: written unless the name already holds these bytes.
    // Taken when another file bears the name.
    enum class RecordStep { Done, Taken, Failed };
    RecordStep fileRecord() const;
    // The undo's record gone: removed under its name while it holds these bytes, and under
    // hiddenRecordPath(). False when a file could not be removed.
    bool removeRecord() const;
    // Where an undo hides the record while it runs, so it leaves the history at once.
    static QString hiddenRecordPath(const QString& recordName);
    // One totals file's step: its contents now (the file made when missing) and with `change`
    // added, or taken off when `takeOff`. None when the file cannot be made or read.
    static std::optional<Totals> totalsStep(SalesTotals::Period period, QDate date,
                                            const SalesTotals& change, bool takeOff);
    // The totals file of `step` at its after contents: a file still at its before contents (or
    // missing, when it was made empty) takes them; one changed otherwise since gets the
    // difference added; one at its after contents stays.
    static bool applyTotals(const Totals& step);
    // Every row at its after values (ItemStore::finishRowChange); pending, the caller commits.
    bool finishRows(platform::Database& db) const;

    // The relative journal as an ordinary one over the files and rows as they are now: each
    // step's before values are what they hold, its after values those plus its difference.
    // Rows no longer there drop out. False when a row or a file cannot be read.
    bool settle(platform::Database& db);
    // The journal's work is all done: nothing left to apply.
    bool empty() const;

    // True when nothing of the journal has reached the files: the record as it was before
    // (absent for a sale, present for an undo), every row and totals file at its before values.
    bool nothingApplied(platform::Database& db) const;

    // What the start-up found and did.
    struct Recovery {
        // One line per sale or undo finished.
        QStringList completed;
        // Sales or undos that could not be finished: their journals stay for the next start.
        QStringList kept;
        // Journals that could not be read, by the hidden name they were set aside under.
        QStringList damaged;
        // Journals of which nothing had been applied: removed.
        int discarded = 0;

        // What to tell the user, once; empty when there is nothing to tell.
        QString message() const;
    };
    // Finishes every journal left in folder(), oldest first, committing through `commit` (no
    // call when no row changes); a journal of which nothing was applied is removed as it is.
    static Recovery recover(platform::Database* db, const std::function<bool()>& commit);
    // recover() over a connection of its own to the live item database, for the start-up
    // before the store is opened; a commit writes the database stamp and marks the database
    // changed for the backup. Journals stay when the database cannot be opened.
    static Recovery recoverAtStart();

    // Keeps other running copies' start-up recovery away from a journal while it is applied.
    class Lock {
    public:
        Lock();
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        int fd_ = -1;
    };

    // Called by a sale and an undo after each of their steps, by name ("journal", "record",
    // "commit", ...); a test stops the process there.
    using StepHook = std::function<void(const char* step)>;
    static void setStepHookForTesting(StepHook hook);
    static void step(const char* name);
};
