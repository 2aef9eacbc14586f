#include "records/SalesTotalsList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/DateParser.h"
#include "platform/Num.h"
#include "platform/Reason.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"
#include "store/FileBounds.h"
#include "store/FolderUnreadable.h"
#include "store/Globals.h"
#include "store/SaleJournal.h"
#include "store/SaleRecord.h"
#include "store/TotalsWriteCheck.h"
#include "store/UncountedSales.h"
#include "store/UncountedStore.h"

namespace {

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

QString SalesTotalsList::monthOfDay(const QString& dayName) {
    const std::optional<int> key = SalesTotals::dateKey(Period::Day, dayName);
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
        if (!SalesTotals::dateKey(period, file.fileName())) continue;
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
            return order(SalesTotals::dateKey(period, a.name).value_or(0),
                         SalesTotals::dateKey(period, b.name).value_or(0));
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
// finished first, none that stays writes one of them, and none may still change what the
// periods count.
bool periodsSettled(SalesTotals::Period period, const QStringList& names,
                    const SaleJournal::Lock& lock, platform::Database* db,
                    const SalesTotalsList::Commit& commit) {
    if (SaleJournal::recover(lock, db, commit).unsettled) return false;
    for (const std::optional<SaleJournal>& journal : SaleJournal::remaining()) {
        if (!journal) return false;
        if (journal->cancelled) continue;
        if (journal->changesUncounted()) return false;
        if (journal->kind == SaleJournal::Kind::DayMove && period == journal->dayPeriod &&
            (names.contains(SalesTotals::name(period, journal->dayFrom)) ||
             (journal->dayTo.isValid() &&
              names.contains(SalesTotals::name(period, journal->dayTo)))))
            return false;
        for (const SaleJournal::Totals& step : journal->totals)
            if (step.period == period && names.contains(SalesTotals::name(period, step.date)))
                return false;
    }
    return true;
}

// Why a period that a journal still to be finished writes is left as it is.
QString stillFinishing() {
    return QStringLiteral(
        "a sale, undo or move that writes it is still being finished after an "
        "interruption");
}

// The date of a day's totals name (the first of the month for a month's), invalid for any
// other name.
QDate dateOf(SalesTotals::Period period, const QString& name) {
    const std::optional<int> key = SalesTotals::dateKey(period, name);
    if (!key) return QDate();
    return QDate(*key / 10000, *key / 100 % 100, std::max(1, *key % 100));
}

// What the month `month` holds of the day file `day`, whose bytes are `bytes`, for the sales
// `counted` that the day counts: all the day holds, less the shares of those sales that the
// Sales window put in another month or nowhere. The sales whose month share `month` holds go to
// `inMonth`. None, with why in `told`, when part of the day cannot be placed: a record that
// does not read, or a removed sale's share that lies in another month.
std::optional<SalesTotals> monthShare(const UncountedSales& counting, const QString& day,
                                      const QByteArray& bytes, const QString& month,
                                      const QStringList& counted, QStringList& inMonth,
                                      QString& told) {
    using Period = SalesTotals::Period;
    SalesTotals share = SalesTotals::parse(bytes);
    for (const QString& record : counted) {
        if (counting.countedIn(record, Period::Month) == month) {
            inMonth << record;
            continue;
        }
        const SaleRecord::Loaded loaded = SaleRecord::load(SaleRecord::path(record));
        const std::optional<SaleRecord> sale =
            loaded.status == SaleRecord::Load::Read
                ? SaleRecord::parse(platform::TextEncoding::decodeUnknown(loaded.bytes))
                : std::nullopt;
        if (!sale) {
            told = QStringLiteral(
                       "the record of the sale of %1, whose share of the month lies "
                       "elsewhere, cannot be read")
                       .arg(SaleRecord::dateLine(
                                platform::Clock::fromTotalSeconds(platform::Val(record)))
                                .chopped(2));
            return std::nullopt;
        }
        share -= sale->totals();
    }
    QStringList elsewhere;
    for (const QString& removed : counting.removedMonthsOf(day))
        if (removed != month)
            elsewhere << (removed.isEmpty() ? QStringLiteral("nowhere, its month deleted")
                                            : SalesTotalsList::shownDate(removed));
    if (!elsewhere.isEmpty()) {
        elsewhere.sort();
        told = QStringLiteral(
                   "the day holds shares of removed sales whose month is not %1 (they "
                   "lie in %2), so what %1 holds of the day cannot be told")
                   .arg(SalesTotalsList::shownDate(month), elsewhere.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    return share;
}

// Moves the period's totals file of `from` to the date `to`, or deletes it (no `to`), through a
// journal (SaleJournal::Kind::DayMove), with what the periods count (UncountedSales): the sales
// the file counted are counted where it goes, or nowhere once it is deleted. A day moved into
// another month takes from the old month's totals to the new one's the shares the old month
// holds of it, and only those. Every file it writes is checked first, the file is renamed (or
// removed), then the two months and the list of uncounted sales are rewritten. A stop at any
// step is finished or dropped by the next finish of the journals. The caller holds the journal
// lock.
SalesTotalsList::Redate movePeriod(SalesTotals::Period period, QDate from, std::optional<QDate> to,
                                   QString* told) {
    using Redate = SalesTotalsList::Redate;
    using Period = SalesTotals::Period;
    const auto tell = [told](const QString& why) {
        if (told) *told = why;
    };
    // A totals file it must read that does not read refuses the move, told with why.
    const auto unreadTotals = [&](Period of, QDate date) {
        const QString path = SalesTotals::path(of, date);
        tell(platform::WithReason(QStringLiteral("its sales totals file \"%1\" cannot be read")
                                      .arg(QDir::toNativeSeparators(path)),
                                  FileBounds::read(FileBounds::Kind::Totals, path).why));
        return Redate::Refused;
    };
    if (to && QFileInfo::exists(SalesTotals::path(period, *to))) return Redate::Taken;
    const std::optional<QByteArray> bytes = SalesTotals::load(SalesTotals::path(period, from));
    if (!bytes) return unreadTotals(period, from);
    const QString fromName = SalesTotals::name(period, from);
    const QString toName = to ? SalesTotals::name(period, *to) : QString();
    QString unread;
    QHash<QString, QDate> ownDays;
    const QStringList own = UncountedSales::recordsOf(period, fromName, &unread, &ownDays);
    // Read as holding no sale, the folder would leave the file's sales counted where it was.
    if (!unread.isEmpty()) {
        tell(QStringLiteral("the sales records in \"%1\" cannot be read (%2)")
                 .arg(QDir::toNativeSeparators(SaleRecord::folder()), unread));
        return Redate::Refused;
    }
    // Told of the list, its file and why.
    const auto unreadList = [&](const QString& why) {
        tell(QStringLiteral("the list \"%1\" of the sales the totals count elsewhere cannot be "
                            "read (%2)")
                 .arg(QDir::toNativeSeparators(UncountedSales::path()), why));
        return Redate::Refused;
    };
    std::optional<UncountedStore> list = UncountedStore::open(&unread);
    std::optional<UncountedSales> counting =
        list ? UncountedSales::loadPeriod(*list, period, fromName, toName, own, &unread)
             : std::nullopt;
    if (!counting) return unreadList(unread);
    // Where each sale the file counts lies follows from the day it was counted under, whatever
    // the computer's time zone is now: those moved into the file are told by their records.
    for (auto it = ownDays.cbegin(); it != ownDays.cend(); ++it)
        counting->setCountedDay(it.key(), *it);
    SaleJournal journal;
    journal.kind = SaleJournal::Kind::DayMove;
    journal.dayPeriod = period;
    journal.dayFrom = from;
    journal.dayTo = to.value_or(QDate());
    journal.dayBytes = *bytes;
    const QStringList counted = counting->countedBy(period, fromName, own);
    const QSet<QString> ownSet(own.cbegin(), own.cend());
    for (const QString& record : counted)
        if (!ownSet.contains(record))
            counting->setCountedDay(record, SaleRecord::countedDay(record));
    UncountedSales after = *counting;
    for (const QString& record : counted) {
        if (to)
            after.countIn(record, period, toName);
        else
            after.set(record, period,
                      UncountedSales::Where{UncountedSales::Why::Deleted, fromName});
    }
    after.moveRemoved(period, fromName, toName);
    Redate outcome = Redate::Renamed;
    const QString month = SalesTotals::name(Period::Month, from);
    if (to && period == Period::Day && month != SalesTotals::name(Period::Month, *to)) {
        const QString newMonth = SalesTotals::name(Period::Month, *to);
        QStringList inMonth;
        QString why;
        const std::optional<SalesTotals> share =
            monthShare(*counting, fromName, *bytes, month, counted, inMonth, why);
        SaleJournal::Totals off =
            SaleJournal::totalsStep(Period::Month, from, share.value_or(SalesTotals()), true);
        SaleJournal::Totals on =
            SaleJournal::totalsStep(Period::Month, *to, share.value_or(SalesTotals()), false);
        off.off = true;
        on.off = false;
        // A month's file that cannot be read (a folder, a pipe, a link leading nowhere, no
        // permission) would leave the day moved without its month.
        if (off.after.isEmpty()) return unreadTotals(Period::Month, from);
        if (on.after.isEmpty()) return unreadTotals(Period::Month, *to);
        if (!share) {
            // What cannot be placed in the old month is moved nowhere: the new month could count
            // it twice, or the old one lose what its own sales make it.
            outcome = Redate::MonthNotCounting;
            tell(why);
        } else if (inMonth.isEmpty() && *share == SalesTotals()) {
            // The old month holds nothing of the day: neither month changes.
        } else if (SaleJournal::leftAsItIs(off) != SaleJournal::Left::None) {
            outcome = Redate::MonthMissing;
        } else {
            journal.totals << off << on;
            for (const QString& record : inMonth) after.countIn(record, Period::Month, newMonth);
            after.moveRemovedMonth(toName, month, newMonth);
        }
    }
    // Every file of the list it writes is read whole first, each once, and the change worked
    // out from that: one that does not read would leave the move lasted and the list unwritten.
    std::optional<UncountedStore::Checked> checked;
    if (!(after == *counting)) {
        journal.uncountedChange = counting->changeTo(after);
        checked = list->check(*journal.uncountedChange, &unread);
        if (!checked) return unreadList(unread);
    }
    // A move with a file this user may not write would be half done, and its retry would fail
    // the same way; one that would grow the list past its bound is refused before it starts.
    std::optional<QString> why = TotalsWriteCheck::refusal(journal);
    if (!why && checked) why = checked->tooLarge();
    if (why) {
        tell(*why);
        return Redate::Refused;
    }
    const std::optional<QString> path = journal.file();
    if (!path) {
        tell(SaleJournal::notWritten());
        return Redate::Refused;
    }
    SaleJournal::step("journal");

    const SaleJournal::RecordStep moved = journal.moveDay();
    if (moved != SaleJournal::RecordStep::Written) {
        // A journal that cannot be cancelled moves the day at the next finish.
        const QString why = platform::SafeFile::lastError();
        if (!journal.cancel(*path)) return Redate::Later;
        if (moved == SaleJournal::RecordStep::Taken) return Redate::Taken;
        tell(platform::WithReason(QStringLiteral("its file could not be renamed"), why));
        return Redate::Failed;
    }
    journal.dayMoved = true;
    SaleJournal::step("day");
    bool kept = false;
    for (qsizetype i = 0; i < journal.totals.size(); ++i) {
        kept = !journal.writeTotals(*path, i) || kept;
        SaleJournal::step(i == 0 ? "old month" : "new month");
    }
    const bool listKept = !kept && checked && !UncountedStore::write(*checked, nullptr, told);
    SaleJournal::step("uncounted");
    if (kept || listKept) {
        journal.refile(*path);
        return kept ? Redate::MonthsLater : Redate::ListLater;
    }
    // Ended as every finished journal is, so a copy of it that turns up later is never run.
    journal.cancel(*path);
    return outcome;
}

}  // namespace

SalesTotalsList::Redate SalesTotalsList::redate(Period period, const QString& name, QDate date,
                                                platform::Database* db, const Commit& commit,
                                                QString* told) {
    const QString to = SalesTotals::name(period, date);
    if (to == name) return Redate::Unchanged;
    const SaleJournal::Lock lock;
    if (!periodsSettled(period, {name, to}, lock, db, commit)) {
        if (told) *told = stillFinishing();
        return Redate::Refused;
    }
    const QDir dir(folder(period));
    const QString from = dir.filePath(name);
    const QDate was = dateOf(period, name);
    if (!QFileInfo(from).isFile() || !was.isValid()) return Redate::Missing;
    // The new name is made in the period's folder.
    if (!QFileInfo::exists(dir.filePath(to)))
        if (const std::optional<QString> why = TotalsWriteCheck::refusal(dir.filePath(to))) {
            if (told) *told = *why;
            return Redate::Refused;
        }
    return movePeriod(period, was, date, told);
}

SalesTotalsList::Removal SalesTotalsList::remove(Period period, const QString& name,
                                                 platform::Database* db, const Commit& commit,
                                                 QString* told) {
    const SaleJournal::Lock lock;
    if (!periodsSettled(period, {name}, lock, db, commit)) {
        if (told) *told = stillFinishing();
        return Removal::Refused;
    }
    const QString path = QDir(folder(period)).filePath(name);
    if (!QFileInfo::exists(path)) return Removal::Missing;
    const QDate date = dateOf(period, name);
    // A file of another name is no period's: nothing counts in it.
    if (!date.isValid()) {
        if (platform::SafeFile::remove(path)) return Removal::Removed;
        if (told) *told = platform::SafeFile::lastError();
        return Removal::Failed;
    }
    switch (movePeriod(period, date, std::nullopt, told)) {
        case Redate::Renamed:
            return Removal::Removed;
        case Redate::MonthsLater:
        case Redate::ListLater:
            return Removal::ListLater;
        case Redate::Later:
            return Removal::Later;
        case Redate::Refused:
            return Removal::Refused;
        default:
            break;
    }
    return QFileInfo::exists(path) ? Removal::Failed : Removal::Removed;
}
