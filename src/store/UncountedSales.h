#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "store/FileBounds.h"
#include "store/SalesTotals.h"

// The sales whose share of a day's or a month's totals no longer lies in the totals file of
// their own date, because the Sales window moved that file to another date or deleted it, or
// because the sale was re-dated while its share stayed where it was. Every other sale is counted
// by the files its record's date names. An undo or a re-dating asks here which file counts its
// sale, whatever the signs of the sums: a period may rightly be below zero.
//
// Kept in "Revenue/.uncounted" (hidden, so the Sales window never lists it), a text of
// CR-ended lines: "Quorvel uncounted 2 <number of lines after it> <SHA-256 of them, in hex>",
// then one line per sale and period: "<record name> day|month moved <period name>",
// "<record name> day|month deleted <period name>" or "<record name> day|month notmoved", and
// one line per day file holding shares of removed sales that were not where their dates say:
// "removed <day name> <month name, or - for none>". The first line shows the list whole: a list
// cut anywhere, emptied or changed in any byte does not read. No file is no such sale; once
// written, the file stays, its first line alone when no sale is left. A list of the first kind
// ("Quorvel uncounted 1" and the sales' lines, "deleted" without a name) is read as it stands and
// written in this form at its next change. It is changed only under the journal lock, by the
// steps of a journal (SaleJournal), which carries only the lines the change sets or drops.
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
    // one it had) and the lines it drops, by their keys ("<record> day", "<record> month", or a
    // removed sales' line whole). Applied again, it leaves the same list.
    struct Change {
        QStringList set;
        QStringList drop;

        bool isEmpty() const { return set.isEmpty() && drop.isEmpty(); }
        bool operator==(const Change&) const = default;
    };

    // The most bytes the list reads; a list past it is none of ours.
    static constexpr qint64 kMaxBytes = FileBounds::kUncounted;
    // The most bytes a change may leave the list holding: a change that would grow it past this
    // is refused before any of it lasts, while one that shrinks it always goes through.
    static constexpr qint64 kMostWritten = FileBounds::kUncountedWritten;
    static QString path();
    // The list as it stands (empty when there is no file); none when the file cannot be read
    // or does not read whole as such a list, with why in `why`. With `only` given, the list is
    // checked whole but holds the lines of those records only (an undo or a re-dating needs no
    // other), so that a long list costs a look, not a list of every line.
    static std::optional<UncountedSales> load(QString* why = nullptr, const QStringList& only = {});
    static std::optional<UncountedSales> parse(const QByteArray& bytes, QString* why = nullptr,
                                               const QStringList& only = {});
    // The list in the present form: its first line even when it holds no sale.
    QByteArray bytes() const;
    // How many bytes bytes() holds, worked out without writing them.
    qint64 size() const;
    // Whether the list was read from a file in the present form.
    bool present() const { return present_; }

    // The lines `after` differs from this list by.
    Change changeTo(const UncountedSales& after) const;
    // Sets and drops the lines of `change`; false (nothing changed) when a line does not read.
    bool apply(const Change& change);
    // Whether every line of `change` reads as a line of the list or a key of one.
    static bool reads(const Change& change);
    // Why a change that leaves the list `after` may not be written: it would grow past
    // kMostWritten; none when it may.
    std::optional<QString> tooLarge(const UncountedSales& after) const;

    // The first day of the period a totals file's name stands for; invalid for any other name.
    static QDate dateOf(Period period, const QString& file);
    // The name of the period's totals file of the record's own date.
    static QString ownFile(const QString& record, Period period);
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

    // The records in "Transactions" whose own date lies in the period named `file`.
    static QStringList recordsOf(Period period, const QString& file);
    // The sales the period's file `file` counts: `own` (its date's records) less those counted
    // elsewhere, and those moved into it.
    QStringList countedBy(Period period, const QString& file, const QStringList& own) const;

    bool operator==(const UncountedSales& other) const {
        return days_ == other.days_ && months_ == other.months_ && removed_ == other.removed_;
    }

private:
    QMap<QString, Where> days_;
    QMap<QString, Where> months_;
    // Day file -> the months holding removed sales' shares of it.
    QMap<QString, QSet<QString>> removed_;
    bool present_ = false;
    // The bytes of the file it was read from in the present form; -1 for none.
    qint64 stored_ = -1;

    QMap<QString, Where>& of(Period period) { return period == Period::Day ? days_ : months_; }
    const QMap<QString, Where>& of(Period period) const {
        return period == Period::Day ? days_ : months_;
    }
    bool readLine(QStringView line);
    void dropKey(const QString& key);
};
