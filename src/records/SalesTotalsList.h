#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <optional>

#include "store/SalesTotals.h"

namespace platform {
class Database;
}

// One row of the Sales window: the period's totals file by its stored name, and its totals.
struct SalesPeriod {
    // MM-DD-YYYY for a day, MM-YYYY for a month: the file every action on the row names.
    QString name;
    qint32 units = 0;
    double netProfit = 0;
    double taxFees = 0;

    // The four cells the window and the report show: the name with "/" for "-", the units and
    // the two amounts as money.
    QStringList cells() const;
};

// What the Sales window lists and does, without a window: the totals files of the days or the
// months, their order, the Show Last trim, the totals, and the renames and deletions, each by
// the name the file had when the list was filled.
class SalesTotalsList {
public:
    using Period = SalesTotals::Period;
    enum Column { Date = 0, Sales = 1, NetProfit = 2, TaxFees = 3 };

    // A period's name as its Date cell shows it: every "-" a "/".
    static QString shownDate(const QString& name);

    // "Revenue/Daily" or "Revenue/Monthly", made when missing.
    static QString folder(Period period);

    // The name of the month's totals file that holds the day named `dayName`; empty for a name
    // that is no day's.
    static QString monthOfDay(const QString& dayName);

    // What the list could not read: the folder, with why (FolderUnreadable), or period files
    // by their shown names, each with why.
    struct Unread {
        QString folder;
        QStringList periods;
    };
    // The periods of the folder, in name order: every file with a totals name that reads. What
    // could not be read goes to `unread` when it is given.
    static QList<SalesPeriod> read(Period period, Unread* unread = nullptr);
    // What the window tells of what it could not read; empty when it read everything.
    static QString told(Period period, const Unread& unread);

    // <0, 0 or >0 as `a` sorts before, with or after `b` in `column`: dates as dates, the other
    // columns as numbers.
    static int compare(const SalesPeriod& a, const SalesPeriod& b, Period period, int column);
    // Stable, so rows that compare equal keep their order.
    static void sort(QList<SalesPeriod>& rows, Period period, int column, Qt::SortOrder order);

    // The count a Show Last text stores: the whole part of the number typed, read as the locale
    // writes it (platform::PlainTyped: "1.000" is a thousand in German), 0 for a blank text;
    // none for a text that reads as no number.
    static std::optional<int> showLastCount(const QString& showLastText);
    // Keeps the last n rows, n the whole part of the Show Last text's number as showLastCount
    // reads it; a text whose number is not above 0 (blank, zero, negative) or that reads as no
    // number keeps every row.
    static void trim(QList<SalesPeriod>& rows, const QString& showLastText);

    static double netProfit(const QList<SalesPeriod>& rows);
    // The total label from the Net Profit cells as shown: the sum of the selected ones when two
    // or more are selected, else the sum of all of them.
    static QString totalLabel(const QStringList& netProfitCells, const QList<bool>& selected);

    // The date typed over a period's Date cell, read only in the form the cell shows it whatever
    // the locale, "/" between the numbers: month/day/year for a day; month/year, or a whole
    // month/day/year date, for a month. None for a text that does not read so ("04.03.2026").
    static std::optional<QDate> typedDate(Period period, const QString& text);

    // A period's file is renamed or removed in one step under the journal lock (SaleJournal),
    // after the journals left by a copy that stopped were finished through `db` and `commit`, so
    // no sale or undo of another copy is halfway through it. A period that a journal still to be
    // finished writes is neither renamed nor removed (Refused).
    using Commit = std::function<bool()>;

    // MonthsLater: the day has its new name, but a month's totals could not be rewritten: the
    // journal that stays finishes them and the list of what the periods count. ListLater: the
    // files all moved, but the list of what the periods count could not be rewritten: the
    // journal that stays rewrites it. Later: nothing
    // moved now, and the journal that could not be cancelled moves the day and its months at the
    // next finish. MonthMissing, MonthNotCounting: the day has its new name, but the old month
    // has no totals file, or what it holds of the day cannot be told (a record of the day does
    // not read, or the day holds a removed sale's share that lies in another month): neither
    // month was changed. Refused: a folder or file it would write may not be written by this
    // user, a totals file or the list of what the periods count cannot be read, its journal
    // cannot be written, a journal still to be finished writes the period, or the change would
    // grow the list past its bound: nothing changed. Failed: the file could not be renamed.
    enum class Redate {
        Renamed,
        Unchanged,
        Missing,
        Taken,
        Failed,
        MonthsLater,
        ListLater,
        Later,
        MonthMissing,
        MonthNotCounting,
        Refused
    };
    // Gives the period's file the name of the day or month holding `date`; never onto a file
    // that bears that name already. The sales the file counted are counted under its new name
    // from then on (UncountedSales). A day moved into another month takes from the old month's
    // totals file to the new month's the shares the old month holds of the day (all of it but
    // the shares of its sales that the Sales window put elsewhere), all or nothing, as a
    // re-dated sale does; within its month, and for a month, only the file's name changes. An
    // old month's file that is gone, or whose share of the day cannot be told, is never made or
    // changed: the months are then left as they are. Every place it writes is checked
    // first: one this user may not write refuses it (Refused). Why it was refused, or why the
    // months were left (MonthNotCounting), goes to `told`.
    static Redate redate(Period period, const QString& name, QDate date, platform::Database* db,
                         const Commit& commit, QString* told = nullptr);

    // Deletes the period's file; the sales it counted are counted nowhere from then on
    // (UncountedSales), so an undo never takes them off a file of that name made again later.
    // Refused: a file it would write may not be written by this user, a file it must read does
    // not read whole, or a journal still to be finished writes the period: nothing changed, and
    // why goes to `told`. ListLater: the file is gone, but the list of what the periods count
    // could not be rewritten (why in `told`): the journal that stays rewrites it. Later: nothing
    // removed now, and the journal that could not be cancelled removes it at the next finish.
    enum class Removal { Removed, Missing, Failed, Refused, ListLater, Later };
    static Removal remove(Period period, const QString& name, platform::Database* db,
                          const Commit& commit, QString* told = nullptr);
};
