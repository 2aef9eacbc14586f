#include "records/SalesTotalsList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/AppFolder.h"
#include "platform/DateParser.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "store/FileBounds.h"
#include "store/FolderUnreadable.h"
#include "store/Globals.h"
#include "store/SaleJournal.h"
#include "store/TotalsWriteCheck.h"

namespace {

// The number of `count` digits at `from`, or -1 when any of them is no digit.
int digits(const QString& text, int from, int count) {
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

template <class T>
int order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

QStringList SalesPeriod::cells() const {
    return {SalesTotalsList::shownDate(name), platform::Str(units), Globals::getDollar(netProfit),
            Globals::getDollar(taxFees)};
}

QString SalesTotalsList::shownDate(const QString& name) {
    return QString(name).replace(u'-', u'/');
}

QString SalesTotalsList::folder(Period period) {
    const QString path =
        platform::AppFolder::filePath(period == Period::Day ? QStringLiteral("Revenue/Daily")
                                                            : QStringLiteral("Revenue/Monthly"));
    if (!QFileInfo(path).isDir()) QDir().mkpath(path);
    return path;
}

std::optional<int> SalesTotalsList::dateKey(Period period, const QString& name) {
    const bool day = period == Period::Day;
    if (name.size() != (day ? 10 : 7) || name[2] != u'-' || (day && name[5] != u'-'))
        return std::nullopt;
    const int month = digits(name, 0, 2);
    const int date = day ? digits(name, 3, 2) : 1;
    const int year = digits(name, day ? 6 : 3, 4);
    if (month < 0 || date < 0 || year < 0 || !QDate(year, month, date).isValid())
        return std::nullopt;
    return year * 10000 + month * 100 + (day ? date : 0);
}

QString SalesTotalsList::monthOfDay(const QString& dayName) {
    const std::optional<int> key = dateKey(Period::Day, dayName);
    if (!key) return {};
    return SalesTotals::name(Period::Month, QDate(*key / 10000, *key / 100 % 100, 1));
}

QList<SalesPeriod> SalesTotalsList::read(Period period, Unread* unread) {
    const QDir dir(folder(period));
    QList<SalesPeriod> rows;
    // The listing gives no sign of a folder it could not open: an empty list would read as a
    // shop that sold nothing.
    if (unread) *unread = {FolderUnreadable::of(dir.path()), {}};
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name)) {
        if (!dateKey(period, file.fileName())) continue;
        // Read once, so that a file that does not read is told with the reason its read gave.
        const FileBounds::Read bytes = FileBounds::read(FileBounds::Kind::Totals, file.filePath());
        if (!bytes.bytes) {
            if (unread)
                unread->periods << QStringLiteral("%1 (%2)").arg(shownDate(file.fileName()),
                                                                  bytes.why);
            continue;
        }
        const SalesTotals totals = SalesTotals::parse(*bytes.bytes);
        rows.append({file.fileName(), totals.units, totals.netProfit(), totals.taxFees()});
    }
    return rows;
}

QString SalesTotalsList::told(Period period, const Unread& unread) {
    if (!unread.folder.isEmpty())
        return QStringLiteral(
                   "The %1 sales totals in \"%2\" could not be read (%3). The list "
                   "shows none of them until they can be read.")
            .arg(period == Period::Day ? QStringLiteral("daily") : QStringLiteral("monthly"),
                 QDir::toNativeSeparators(folder(period)), unread.folder);
    if (!unread.periods.isEmpty())
        return QStringLiteral("These sales totals could not be read and are not listed: %1.")
            .arg(unread.periods.join(QStringLiteral(", ")));
    return QString();
}

int SalesTotalsList::compare(const SalesPeriod& a, const SalesPeriod& b, Period period,
                             int column) {
    switch (column) {
        case Date:
            return order(dateKey(period, a.name).value_or(0), dateKey(period, b.name).value_or(0));
        case Sales:
            return order(a.units, b.units);
        case NetProfit:
            return order(a.netProfit, b.netProfit);
        case TaxFees:
            return order(a.taxFees, b.taxFees);
    }
    return 0;
}

void SalesTotalsList::sort(QList<SalesPeriod>& rows, Period period, int column,
                           Qt::SortOrder direction) {
    std::stable_sort(rows.begin(), rows.end(),
                     [period, column, direction](const SalesPeriod& a, const SalesPeriod& b) {
                         const int result = compare(a, b, period, column);
                         return direction == Qt::AscendingOrder ? result < 0 : result > 0;
                     });
}

std::optional<int> SalesTotalsList::showLastCount(const QString& showLastText) {
    if (showLastText.trimmed().isEmpty()) return 0;
    const std::optional<QString> plain = platform::PlainTyped(showLastText);
    if (!plain) return std::nullopt;
    return platform::ValInt32(*plain);
}

void SalesTotalsList::trim(QList<SalesPeriod>& rows, const QString& showLastText) {
    // "0.5" is above 0 with a whole part of 0: it keeps no row.
    const QString plain = platform::PlainTyped(showLastText).value_or(QString());
    if (!(platform::Val(plain) > 0)) return;
    const qsizetype keep = platform::ValInt32(plain);
    if (keep < rows.size()) rows.remove(0, rows.size() - keep);
}

double SalesTotalsList::netProfit(const QList<SalesPeriod>& rows) {
    double sum = 0;
    for (const SalesPeriod& row : rows) sum += row.netProfit;
    return sum;
}

QString SalesTotalsList::totalLabel(const QStringList& netProfitCells,
                                    const QList<bool>& selected) {
    double list = 0;
    double selection = 0;
    int count = 0;
    for (qsizetype i = 0; i < netProfitCells.size(); ++i) {
        const double amount = Globals::getAmount(netProfitCells[i]);
        list += amount;
        if (selected.value(i)) {
            selection += amount;
            ++count;
        }
    }
    return Globals::getDollar(count >= 2 ? selection : list);
}

std::optional<QDate> SalesTotalsList::typedDate(Period period, const QString& text) {
    using platform::DateParser;
    if (period == Period::Month)
        if (const std::optional<QDate> month = DateParser::parseMonthYear(text)) return month;
    return DateParser::parseMonthDayYear(text);
}

namespace {

// Whether the period's files `names` are free to change: the journals left in the folder are
// finished first, and none that stays writes one of them.
bool periodsSettled(SalesTotals::Period period, const QStringList& names,
                    const SaleJournal::Lock& lock, platform::Database* db,
                    const SalesTotalsList::Commit& commit) {
    if (SaleJournal::recover(lock, db, commit).unsettled) return false;
    for (const std::optional<SaleJournal>& journal : SaleJournal::remaining()) {
        if (!journal) return false;
        if (journal->cancelled) continue;
        if (journal->kind == SaleJournal::Kind::DayMove && period == SalesTotals::Period::Day &&
            (names.contains(SalesTotals::name(period, journal->dayFrom)) ||
             names.contains(SalesTotals::name(period, journal->dayTo))))
            return false;
        for (const SaleJournal::Totals& step : journal->totals)
            if (step.period == period && names.contains(SalesTotals::name(period, step.date)))
                return false;
    }
    return true;
}

// The date of a day's totals name, invalid for any other name.
QDate dayOf(const QString& name) {
    const std::optional<int> key = SalesTotalsList::dateKey(SalesTotals::Period::Day, name);
    return key ? QDate(*key / 10000, *key / 100 % 100, *key % 100) : QDate();
}

// Moves the day's totals file `from` to the day `to` of another month, and what it holds from
// the old month's totals to the new one's, through a journal (SaleJournal::Kind::DayMove): every
// file it writes is checked first, the file is renamed, then the two months are rewritten. A
// stop at any step is finished or dropped by the next finish of the journals. The caller holds
// the journal lock.
SalesTotalsList::Redate moveDay(QDate from, QDate to, QString* refused) {
    using Redate = SalesTotalsList::Redate;
    using Period = SalesTotals::Period;
    const QString fromPath = SalesTotals::path(Period::Day, from);
    if (QFileInfo::exists(SalesTotals::path(Period::Day, to))) return Redate::Taken;
    const std::optional<QByteArray> bytes = SalesTotals::load(fromPath);
    if (!bytes) return Redate::Failed;
    SaleJournal journal;
    journal.kind = SaleJournal::Kind::DayMove;
    journal.dayFrom = from;
    journal.dayTo = to;
    journal.dayBytes = *bytes;
    const SalesTotals moving = SalesTotals::parse(*bytes);
    const SaleJournal::Totals off = SaleJournal::totalsStep(Period::Month, from, moving, true);
    const SaleJournal::Totals on = SaleJournal::totalsStep(Period::Month, to, moving, false);
    // A month's file that cannot be read (a folder, a pipe, a link leading nowhere, no
    // permission) would leave the day moved without its month.
    if (off.after.isEmpty() || on.after.isEmpty()) return Redate::Failed;
    // What the old month no longer holds is moved nowhere: the new month would count it twice.
    const SaleJournal::Left left = SaleJournal::leftAsItIs(off);
    if (left == SaleJournal::Left::None) journal.totals << off << on;
    // The day moved with a month this user may not write would be half done, and its retry
    // would fail the same way.
    if (const std::optional<QString> why = TotalsWriteCheck::refusal(journal.totals)) {
        if (refused) *refused = *why;
        return Redate::Refused;
    }
    const std::optional<QString> path = journal.file();
    if (!path) return Redate::Failed;
    SaleJournal::step("journal");

    const SaleJournal::RecordStep moved = journal.moveDay();
    if (moved != SaleJournal::RecordStep::Written) {
        // A journal that cannot be cancelled moves the day at the next finish.
        if (!journal.cancel(*path)) return Redate::Later;
        return moved == SaleJournal::RecordStep::Taken ? Redate::Taken : Redate::Failed;
    }
    journal.dayMoved = true;
    SaleJournal::step("day");
    bool kept = false;
    for (qsizetype i = 0; i < journal.totals.size(); ++i) {
        kept = !journal.writeTotals(*path, i) || kept;
        SaleJournal::step(i == 0 ? "old month" : "new month");
    }
    if (kept) {
        journal.refile(*path);
        return Redate::MonthsLater;
    }
    // Ended as every finished journal is, so a copy of it that turns up later is never run.
    journal.cancel(*path);
    if (left == SaleJournal::Left::Missing) return Redate::MonthMissing;
    if (left != SaleJournal::Left::None) return Redate::MonthShort;
    return Redate::Renamed;
}

}  // namespace

SalesTotalsList::Redate SalesTotalsList::redate(Period period, const QString& name, QDate date,
                                                platform::Database* db, const Commit& commit,
                                                QString* refused) {
    const QString to = SalesTotals::name(period, date);
    if (to == name) return Redate::Unchanged;
    const SaleJournal::Lock lock;
    if (!periodsSettled(period, {name, to}, lock, db, commit)) return Redate::Failed;
    const QDir dir(folder(period));
    const QString from = dir.filePath(name);
    if (!QFileInfo(from).isFile()) return Redate::Missing;
    // The new name is made in the period's folder.
    if (!QFileInfo::exists(dir.filePath(to)))
        if (const std::optional<QString> why = TotalsWriteCheck::refusal(dir.filePath(to))) {
            if (refused) *refused = *why;
            return Redate::Refused;
        }
    // A day moved into another month takes its totals with it; within its month they stay.
    const QDate day = period == Period::Day ? dayOf(name) : QDate();
    if (day.isValid() &&
        SalesTotals::name(Period::Month, day) != SalesTotals::name(Period::Month, date))
        return moveDay(day, date, refused);
    switch (platform::SafeFile::renameNoReplace(from, dir.filePath(to))) {
        case platform::SafeFile::NewFile::Written:
            return Redate::Renamed;
        case platform::SafeFile::NewFile::Taken:
            return Redate::Taken;
        case platform::SafeFile::NewFile::Failed:
            break;
    }
    return Redate::Failed;
}

SalesTotalsList::Removal SalesTotalsList::remove(Period period, const QString& name,
                                                 platform::Database* db, const Commit& commit) {
    const SaleJournal::Lock lock;
    if (!periodsSettled(period, {name}, lock, db, commit)) return Removal::Failed;
    const QString path = QDir(folder(period)).filePath(name);
    if (!QFileInfo::exists(path)) return Removal::Missing;
    return platform::SafeFile::remove(path) ? Removal::Removed : Removal::Failed;
}
