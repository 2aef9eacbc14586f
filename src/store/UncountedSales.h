#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "store/FileBounds.h"
#include "store/SalesTotals.h"

class UncountedStore;

// The sales whose share of a day's or a month's totals no longer lies in the totals file of
// their own date, because the Sales window moved that file to another date or deleted it, or
// because the sale was re-dated while its share stayed where it was. Every other sale is counted
// by the files its record's date names. An undo or a re-dating asks here which file counts its
// sale, whatever the signs of the sums: a period may rightly be below zero.
//
// The list is made of lines: "<record name> day|month moved <period name>", "<record name>
// day|month deleted <period name>" or "<record name> day|month notmoved" for a sale and period;
// "removed <day name> <month name, or - for none>" for a day file holding shares of removed
// sales that were not where their dates say; and the lines that let a move of a period find what
// was moved into it: "in <record name> <period name>" for a sale's share moved into that period's
// file, "removedin <month name> <day name>" for removed sales' shares of that day lying in that
// month. Each line lies in one part of the list (shardOf), so that a change reads and writes the
// parts it touches, never the whole list: UncountedStore keeps the parts. A value of this class
// holds the lines read from some parts, or all of them. It is changed only under the journal
// lock, by the steps of a journal (SaleJournal), which carries only the lines the change sets or
// drops.
class UncountedSales {
public:
    using Period = SalesTotals::Period;

    // Where a sale's share of a period is, when not in its own date's file: in the file named
    // `file` (the Sales window moved it there), nowhere because the Sales window deleted the
    // file `file` that held it (unnamed in a list of the first kind), or nowhere because the
    // sale was re-dated to this date while its old date's file no longer counted it.
    enum class Why { Moved, Deleted, NotMoved };
    struct Where {
        Why why = Why::Moved;
        QString file;

        bool operator==(const Where&) const = default;
    };

    // What a change does to the list: the lines it sets (a sale's and period's line replaces the
    // one it had) and the lines it drops, by their keys ("<record> day", "<record> month", or
    // any other line whole). Applied again, it leaves the same list.
    struct Change {
        QStringList set;
        QStringList drop;

        bool isEmpty() const { return set.isEmpty() && drop.isEmpty(); }
        bool operator==(const Change&) const = default;
    };

    // The most bytes a part of the list, or a list of an earlier form, reads.
    static constexpr qint64 kMaxBytes = FileBounds::kUncounted;
    // The most bytes a change may leave a part holding: a change that would grow one past this
    // is refused before any of it lasts, while one that shrinks it always goes through.
    static constexpr qint64 kMostWritten = FileBounds::kUncountedWritten;
    // The list's first file (UncountedStore).
    static QString path();
    // What a change refused because the list does not read tells: the list, then `why`.
    static QString unreadTold(const QString& why);

    // The lines of the records `only` (an undo or a re-dating needs no other), or every line
    // when `only` is empty. Empty when there is no list; none when a file it needs cannot be
    // read or does not read whole, with why in `why`.
    static std::optional<UncountedSales> load(QString* why = nullptr, const QStringList& only = {});
    // The same, read through `store` (UncountedStore::open(), given the same `only`), which
    // keeps the parts it read for the check of the change that follows.
    static std::optional<UncountedSales> load(UncountedStore& store, const QStringList& only,
                                              QString* why = nullptr);
    // What a move or deletion of the period's file `file` (to `to`, empty for a deletion)
    // needs, read through `store`: the lines of the sales of its own date (`own`, their
    // records) and of those moved into it, the removed sales' lines of the day files `file` and
    // `to` or, for a month, of the days whose removed shares lie in it.
    static std::optional<UncountedSales> loadPeriod(UncountedStore& store, Period period,
                                                    const QString& file, const QString& to,
                                                    const QStringList& own, QString* why = nullptr);
    // A whole list of an earlier form: "Quorvel uncounted 1" and its lines, or "Quorvel
    // uncounted 2 <count> <SHA-256>" and its lines; with `only`, the lines of those records.
    static std::optional<UncountedSales> parse(const QByteArray& bytes, QString* why = nullptr,
                                               const QStringList& only = {});
    // Every line of the list, those that find what was moved into a period included.
    QStringList lines() const;

    // The lines `after` differs from this list by, with the lines that find a sale's share in
    // the file it was moved into set and dropped as its own line is.
    Change changeTo(const UncountedSales& after) const;
    // Sets and drops the lines of `change`; false (nothing changed) when a line does not read.
    bool apply(const Change& change);
    // Whether every line of `change` reads as a line of the list or a key of one.
    static bool reads(const Change& change);
    // The part of the list a line, a key or a record's name lies in: the UTC date of the record
    // ("2026-12-05") for a sale's line, else the name of the period file it is about. Empty for
    // a line that does not read.
    static QString shardOf(QStringView line);
    // The key of a line: what a later line of the same key replaces.
    static QString keyOf(QStringView line);

    // The first day of the period a totals file's name stands for; invalid for any other name.
    static QDate dateOf(Period period, const QString& file);
    // The day the sale of `record` was counted under (SaleRecord::countedDay), which its own
    // date's files are those of. A sale not told here is taken to be counted under its date in
    // the computer's time zone, as a record of an earlier version is.
    void setCountedDay(const QString& record, QDate day);
    // The name of the period's totals file of the record's own date: that of the day it was
    // counted under.
    QString ownFile(const QString& record, Period period) const;
    // Where the sale of `record` is counted in `period`, when not in its own date's file.
    std::optional<Where> of(const QString& record, Period period) const;
    // The name of the period's file that counts the sale; empty when none does.
    QString countedIn(const QString& record, Period period) const;
    // Sets where the sale is counted; none for its own date's file.
    void set(const QString& record, Period period, const std::optional<Where>& where);
    // The sale's share counted where `file` says: in its own date's file when that is `file`.
    void countIn(const QString& record, Period period, const QString& file);
    // The sale is undone: nothing more to know of it.
    void drop(const QString& record);
    // The sale's record was removed while its shares stay: where they lie is kept per day file
    // (one line for every removed sale of that day and month), so a move of that day knows
    // which month holds them.
    void removeRecord(const QString& record);

    // The period's file `from` was given the name `to`, or deleted (empty `to`): the removed
    // sales' shares it held go with it.
    void moveRemoved(Period period, const QString& from, const QString& to);
    // The month shares that the day file `day` holds of removed sales moved from the month
    // `from` to the month `to`.
    void moveRemovedMonth(const QString& day, const QString& from, const QString& to);
    // The months that hold removed sales' shares of the day file `day` ("" for none).
    QSet<QString> removedMonthsOf(const QString& day) const;

    // The records in "Transactions" whose own date lies in the period named `file`, in name
    // order: whose sale was counted under a day of it (SaleRecord::countedDay), that day going to
    // `days` when given. `unreadable`, when given, says why the folder could not be read (none
    // are then given): never taken for a period without sales.
    static QStringList recordsOf(Period period, const QString& file, QString* unreadable = nullptr,
                                 QHash<QString, QDate>* days = nullptr);
    // The sales the period's file `file` counts: `own` (its date's records) less those counted
    // elsewhere, and those moved into it.
    QStringList countedBy(Period period, const QString& file, const QStringList& own) const;

    // Equal when they hold the same sales' and removed sales' lines; the lines that find what
    // was moved into a period follow from those.
    bool operator==(const UncountedSales& other) const {
        return days_ == other.days_ && months_ == other.months_ && removed_ == other.removed_;
    }

private:
    friend class UncountedStore;

    QMap<QString, Where> days_;
    QMap<QString, Where> months_;
    // Day file -> the months holding removed sales' shares of it.
    QMap<QString, QSet<QString>> removed_;
    // As read from the parts: period file -> the records whose share was moved into it, and
    // month -> the day files whose removed sales' shares lie in it.
    QMap<QString, QSet<QString>> movedIn_;
    QMap<QString, QSet<QString>> removedIn_;
    // The days the sales asked about were counted under (setCountedDay).
    QHash<QString, QDate> countedDays_;

    QMap<QString, Where>& of(Period period) { return period == Period::Day ? days_ : months_; }
    const QMap<QString, Where>& of(Period period) const {
        return period == Period::Day ? days_ : months_;
    }
    bool readLine(QStringView line);
    // The day, counted from 1 January 1970, that a record's name stands for in UTC; none for a
    // name that is no record's.
    static std::optional<qint64> saleDay(QStringView record);
    void dropKey(const QString& key);
};
