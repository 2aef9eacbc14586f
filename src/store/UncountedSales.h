#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "store/FileBounds.h"
#include "store/SalesTotals.h"

// The sales whose share of a day's or a month's totals no longer lies in the totals file of
// their own date, because the Sales window moved that file to another date or deleted it, or
// because the sale was re-dated while its share stayed where it was. Every other sale is counted
// by the files its record's date names. An undo or a re-dating asks here whether a period still
// counts its sale, whatever the signs of the sums: a period may rightly be below zero.
//
// Kept in "Revenue/.uncounted" (hidden, so the Sales window never lists it), a text of
// CR-ended lines: "Quorvel uncounted 1", then one line per sale and period:
// "<record name> day|month moved <period name>", "<record name> day|month deleted" or
// "<record name> day|month notmoved". No file is no such sale. It is changed only under the
// journal lock, by the steps of a journal (SaleJournal), which carries the file's new bytes.
class UncountedSales {
public:
    using Period = SalesTotals::Period;

    // Where a sale's share of a period is, when not in its own date's file: in the file named
    // `file` (the Sales window moved it there), nowhere because the Sales window deleted the
    // file that held it, or nowhere because the sale was re-dated to this date while its old
    // date's file no longer counted it.
    enum class Why { Moved, Deleted, NotMoved };
    struct Where {
        Why why = Why::Moved;
        QString file;

        bool operator==(const Where&) const = default;
    };

    static constexpr qint64 kMaxBytes = FileBounds::kUncounted;
    static QString path();
    // The list as it stands (empty when there is no file); none when the file cannot be read
    // or does not read as such a list, with why in `why`.
    static std::optional<UncountedSales> load(QString* why = nullptr);
    static std::optional<UncountedSales> parse(const QByteArray& bytes);
    QByteArray bytes() const;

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
    // The sale is gone: nothing more to know of it.
    void drop(const QString& record);

    // The records in "Transactions" whose own date lies in the period named `file`.
    static QStringList recordsOf(Period period, const QString& file);
    // The sales the period's file `file` counts: `own` (its date's records) less those counted
    // elsewhere, and those moved into it.
    QStringList countedBy(Period period, const QString& file, const QStringList& own) const;

    bool operator==(const UncountedSales&) const = default;

private:
    QMap<QString, Where> days_;
    QMap<QString, Where> months_;

    QMap<QString, Where>& of(Period period) { return period == Period::Day ? days_ : months_; }
    const QMap<QString, Where>& of(Period period) const {
        return period == Period::Day ? days_ : months_;
    }
};
