#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "store/FileBounds.h"
#include "store/SalesTotals.h"
#include "store/UncountedSales.h"

namespace platform {
class Database;
}

// The whole of one sale or one undo, written down before any of it lasts, so that a crash, a
// full disk or a failed write leaves it wholly done or wholly absent once it is finished: the
// record's name and bytes, each item row's change in stock and unit sales, and each totals
// file's change. Every step knows whether it lasted from a mark written with it, never from
// contents that another sale could reproduce: the stock changes are committed together with the
// journal's mark in the item database (its user version), and a totals file's rewrite is noted
// in the journal before it starts (a sale's two with its first journal) and once it is done. The
// record's own name (one second, never reused) holding its bytes tells that it was filed.
//
// A journal is written and finished only under the journal lock (Lock). Whoever takes the lock
// first finishes every journal left in the folder before it changes anything of its own, so no
// journal is ever finished over a later sale's changes.
//
// A journal is a hidden file in the folder ".journal" of the application's folder: a first line
// "Quorvel journal 2 <SHA-256 of the rest, in hex>", then the change as JSON. One that does not
// check out is set aside under a hidden name and nothing of it is applied. A journal of the
// first kind, left by an earlier version, is read into this kind and finished.
//
// A change refused after its journal was written, or finished, cancels the journal: written
// again marked cancelled, which no finish ever runs, then removed; a sale finished whole is
// removed as it stands (end()), since each of its steps tells that it lasted. Its id names the
// change whatever the journal's file is called, and the ids of changes finished or refused are
// kept (EndedJournals), so a copy of a journal is never run twice, also one that turns up later.
// A journal of a later kind than this version writes is set aside unread.
class SaleJournal {
public:
    // A re-dating gives the record a new name and moves its totals to the new date's files. A
    // day's move is a change of the Sales window: a day's or a month's totals file given the
    // name of another date, or deleted; a day moved into another month moves what it holds from
    // the old month's totals file to the new one's.
    enum class Kind { Sale, Undo, Redate, DayMove };

    // One item row's change: the stock lowered by the whole units of `quantity` and the unit
    // sales raised by `quantity` itself (an undo's is negative), on the row `rowid` while it bears
    // `name`, else on the first row of that name (ItemStore::changeStockAndSales).
    struct Row {
        QString table;
        qint64 rowid = 0;
        QString name;
        double quantity = 0;
        // Pending in the transaction that commits `mark`: lasted exactly when the item
        // database's user version is the mark. Otherwise not applied yet.
        bool inCommit = false;
        // A journal of the first kind tells an applied row by its values after the change.
        std::optional<qint64> quantityAfter;
        QString detailsAfter;

        bool operator==(const Row&) const = default;
    };

    // Where a totals file's step stands: not applied, being rewritten to `after` (lasted when
    // the file holds it), or done.
    enum class State { Todo, Writing, Done };

    struct Totals {
        SalesTotals::Period period = SalesTotals::Period::Day;
        QDate date;
        // What the step adds (an undo's is negative).
        SalesTotals change;
        // The file's contents before and after the step, when the step is being written.
        QByteArray before;
        QByteArray after;
        State state = State::Todo;
        // Whether the step takes the sale (or the day) off the file that counted it; none in a
        // journal of an earlier version, which tells it by the step's date.
        std::optional<bool> off = std::nullopt;

        bool operator==(const Totals&) const = default;
    };

    Kind kind = Kind::Sale;
    // Which change this is, whatever file holds it: a fresh random id for a new journal; for one
    // written without an id, its kind and record names.
    QString id = newId();
    // When the journal was first written, in milliseconds since 1970; 0 when it does not say.
    qint64 written = QDateTime::currentMSecsSinceEpoch();
    // Refused, or finished: never run, removed by the next finish once its id is noted.
    bool cancelled = false;
    // The record's file name in "Transactions" (SaleRecord::name) and its bytes: what a sale
    // writes, what an undo removes.
    QString recordName;
    QByteArray recordBytes;
    // A re-dating's new record name.
    QString newName;
    // An undo that takes only the record out of the history (the Transactions window's Remove):
    // no stock and no totals change, only the list of uncounted sales learns of the removed
    // sale, so every finish runs it as it runs an undo. Told as a removal.
    bool removal = false;
    // A day's move: the period of the totals file (a day's, or a month's), the date whose file
    // moves, the date it moves to (none when the file is deleted), the file's bytes, and
    // whether the file has its new name or is gone (noted once it has).
    SalesTotals::Period dayPeriod = SalesTotals::Period::Day;
    QDate dayFrom;
    QDate dayTo;
    QByteArray dayBytes;
    bool dayMoved = false;
    // What the change does to the list of the sales the totals no longer count where their
    // dates say (UncountedSales), when it alters it: the lines it sets and drops, applied as its
    // last step but the undo's removal of its record. A journal of an earlier version carries
    // the list whole instead (`uncounted`), written in the present form.
    std::optional<UncountedSales::Change> uncountedChange;
    std::optional<QByteArray> uncounted;
    // Whether the change alters the list of uncounted sales.
    bool changesUncounted() const { return uncountedChange || uncounted; }
    // A sale's record is already filed: the journal keeps its name only to tell of it.
    bool recordDone = false;
    // The user version the commit of the rows in `inCommit` sets; 0 for none.
    qint64 mark = 0;
    QList<Row> rows;
    QList<Totals> totals;

    bool operator==(const SaleJournal&) const = default;

    // The bytes of a journal holding a record no larger than SaleRecord::kMaxBytes (in base64)
    // and its rows and totals, with room to spare: a larger file is no journal of ours and is
    // never read whole, and a larger journal is never written.
    static constexpr qint64 kMaxBytes = FileBounds::kJournal;

    QByteArray bytes() const;
    // None when the bytes are not a whole journal of this program, or hold a number out of its
    // range or a record name that is not a record's.
    static std::optional<SaleJournal> parse(const QByteArray& bytes);

    // ".journal" in the application's folder, made when missing.
    static QString folder();
    // Writes the journal whole and synced under a new name in folder(); the path, none when it
    // could not be written (SafeFile::lastError() tells why).
    std::optional<QString> file() const;
    // Why file() failed, as a change refused for it tells: the folder and the system's reason.
    static QString notWritten();
    // Writes the journal again over `path`, after a step changed it.
    bool refile(const QString& path) const;
    // Makes a refusal or a finish last: the journal at `path` written again marked cancelled,
    // which no finish ever runs, its id noted as ended (EndedJournals), then the file removed;
    // when it cannot be written again, removed and its id noted. False when neither could be
    // done: the journal then stays as it was last written, to be finished.
    bool cancel(const QString& path);
    // Makes a finish last whose every step tells by itself that it lasted (the record under its
    // name, the mark in the database, each totals file holding its after contents): the journal
    // at `path` removed as it stands, then its id noted as ended. A stop before the removal leaves
    // a journal that the next finish finds wholly done and ends quietly. False when it could not
    // be removed: it then stays, finished, for the next finish to end.
    bool end(const QString& path) const;
    static QString newId();

    // A fresh mark, other than the user version `db` holds now, set as its user version in the
    // pending transaction; 0 when it could not be set.
    static qint64 markPending(platform::Database& db);

    // The steps. Each leaves the same result when it runs again.

    // The sale's record under its name: written unless the name already holds these bytes.
    // Taken when another file bears the name.
    enum class RecordStep { Done, Written, Taken, Failed };
    RecordStep fileRecord() const;
    // The undo's record gone: removed under its name while it holds these bytes, and under
    // hiddenRecordPath(). False when a file could not be removed.
    bool removeRecord() const;
    // The re-dated record under its new name: renamed while the old name holds its bytes.
    // Taken when another file bears the new name.
    RecordStep moveRecord() const;
    // A day's move's totals file under its new name: renamed while the old name holds its bytes;
    // Done when it bears the new name already (its bytes there, none under the old name). Taken
    // when another file bears the new name. A deletion removes the file while it holds its
    // bytes; Done once nothing bears its name.
    RecordStep moveDay() const;
    // The list of uncounted sales changed as `uncountedChange` says (or holding `uncounted`):
    // the parts it touches written unless they are so already (UncountedStore). False when one
    // could not be read or written; `wrote` tells whether a file was changed.
    bool writeUncounted(bool* wrote = nullptr) const;
    // Where an undo hides the record while it runs, so it leaves the history at once.
    static QString hiddenRecordPath(const QString& recordName);
    // One totals file's step: `change` added to it, or taken off when `takeOff`, with the
    // file's contents now (the file made when missing) and after. When the file cannot be read
    // the step has no contents: it is applied later on top of what the file holds then.
    static Totals totalsStep(SalesTotals::Period period, QDate date, const SalesTotals& change,
                             bool takeOff);
    // Why a step that takes a sale (or a day) off a totals file leaves the file as it is:
    // nothing bears its name (Missing), or the file no longer counts the sale, as the list of
    // uncounted sales tells: the Sales window moved (Moved) or deleted (Deleted) the file that
    // held it, or the sale was re-dated to this date while its old date's file no longer
    // counted it (NotMoved). Never the signs of the sums: a period may rightly be below zero, as
    // a sale below cost, a discount or a return make it. An undo or a re-dating never makes a
    // totals file.
    enum class Left { None, Missing, Moved, Deleted, NotMoved };
    static Left leftAsItIs(const Totals& step);
    // Rewrites the totals file of `totals[index]`: the step is noted as being written in the
    // journal at `path` (its after contents taken from the file as it is now when it has
    // none), unless it is noted so there already (Writing, from the contents the file holds
    // now), then written, then noted as done in this journal (written to `path` with the next
    // step). False when it was not applied; the step is then Todo. A step that takes off from
    // a file that is gone (leftAsItIs) is done with nothing written, and so is the step that
    // would give the new date what that file kept: a re-dating or a day's move adds to a period
    // only what it took off the old one, and waits (false) while that is not done.
    bool writeTotals(const QString& path, qsizetype index);
    // A sale's totals step, noted as being written in the journal from the contents the file
    // held when the journal was written under the lock still held: the file takes its after
    // contents without being read again, since no one else writes it meanwhile. False when it
    // was not written; the step is then Todo.
    bool writeNoted(qsizetype index);

    // Every journal left in folder(), in name order; none for one that cannot be read or does
    // not check out.
    static QList<std::optional<SaleJournal>> remaining();
    static QList<std::optional<SaleJournal>> remaining(const QString& journalFolder);
    // Whether a journal left in folder() names the record `recordName`: its sale or undo is
    // still to be finished.
    static bool pendingFor(const QString& recordName);
    // Whether a journal left in folder() names the record `recordName` (as pendingFor) or may
    // still change the list of uncounted sales (one that cannot be read may): what a period
    // counts cannot be told until it is finished. One look at the journals for both.
    static bool pendingOrCounting(const QString& recordName);

    // What a finishing of the journals found and did.
    struct Recovery {
        // One line per sale or undo finished.
        QStringList completed;
        // Sales or undos that could not be finished: their journals stay for the next start.
        QStringList kept;
        // The Sales window's moves and deletions of periods finished, and those that could not
        // be: one line each.
        QStringList moved;
        QStringList movesKept;
        // A journal set aside, by the hidden name it was set aside under, and the change it
        // holds as far as it tells ("the sale of ...", "the undo of the sale of ..."; empty
        // when it does not).
        struct Aside {
            QString what;
            QString journal;
            bool operator==(const Aside&) const = default;
        };
        // Journals that were read and do not check out.
        QList<Aside> damaged;
        // Journals of a later kind than this version knows.
        QStringList later;
        // Journals of a change that had already ended (finished or refused), or that is older
        // than every change still remembered: not run.
        QList<Aside> again;
        // A sale whose journal does not check out but whose record was filed: its record is
        // taken out of the history beside the journal set aside, when the database shows that
        // its stock change did not land or nothing tells whether it did.
        struct Hidden {
            QString sale;
            QString record;
            QString journal;
            // The database shows that the sale's stock change did not land.
            bool stockUnchanged = false;
        };
        QList<Hidden> hidden;
        // Journals that could not be read because of an error, by name and the system's reason:
        // left as they are for the next start.
        struct Unread {
            QString journal;
            QString why;
        };
        QList<Unread> unread;
        // The list of ended journals could not be read (why): the journals waiting were left
        // unrun.
        std::optional<QString> endedUnread;
        // The damaged list of ended journals, by the hidden name it was set aside under; empty
        // when it was sound.
        QString endedAside;
        // Journals of a change another journal holds too, by the hidden name they were set
        // aside under: the change runs once.
        QStringList copies;
        // A journal stays whose steps cannot be told lasted or not once another change is
        // committed: nothing new may be recorded before it is finished.
        bool unsettled = false;

        // What to tell the user, once; empty when there is nothing to tell.
        QString message() const;
    };
    // Keeps other running copies away from the journals while one is written or finished.
    class Lock {
    public:
        Lock();
        // The lock of the journals in `journalFolder`, for a thread that must not read the
        // program's folder while a test moves it.
        explicit Lock(const QString& journalFolder);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        // False when the lock file could not be opened or locked.
        bool held() const { return fd_ >= 0; }

    private:
        int fd_ = -1;
    };
    // Finishes every journal left in folder(), oldest first, committing through `commit`. The
    // caller holds `lock`. A journal whose steps had all lasted is removed without a word.
    static Recovery recover(const Lock& lock, platform::Database* db,
                            const std::function<bool()>& commit);
    // recover() under a lock of its own.
    static Recovery recover(platform::Database* db, const std::function<bool()>& commit);
    // recover() over a connection of its own to the live item database, for the start-up
    // before the store is opened; a commit writes the database stamp and marks the database
    // changed for the backup. Journals stay when the database cannot be opened. It also
    // removes what a kill left behind: the safe writes' hidden temporary files and hidden
    // records of undos whose journal is gone. With `Records::Later` the folder of sale records
    // is left to sweepRecords(), which the caller runs once the start is done.
    enum class Records { Swept, Later };
    static Recovery recoverAtStart(Records records = Records::Swept);
    // What a kill left behind in `recordsFolder` (the folder of sale records), removed under
    // the lock of the journals in `journalFolder`; nothing is removed where the lock cannot be
    // had. Safe on any thread: "Transactions" holds a record for every sale ever made, and its
    // listing must not hold up the start.
    static void sweepRecords(const QString& journalFolder, const QString& recordsFolder);

    // Called when a Lock must wait for another copy; a test lets that copy go on.
    static void setLockWaitHookForTesting(std::function<void()> hook);

    // Called by a sale and an undo after each of their steps, by name ("journal", "record",
    // "commit", ...); a test stops the process there.
    using StepHook = std::function<void(const char* step)>;
    static void setStepHookForTesting(StepHook hook);
    static void step(const char* name);
};
