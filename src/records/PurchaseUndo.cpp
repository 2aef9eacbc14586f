#include "records/PurchaseUndo.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <optional>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/Reason.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"
#include "platform/WriteAccess.h"
#include "records/SalesTotalsList.h"
#include "records/TransactionList.h"
#include "store/DatabaseCopy.h"
#include "store/FileBounds.h"
#include "store/ItemStore.h"
#include "store/SaleJournal.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"
#include "store/TotalsWriteCheck.h"
#include "store/UncountedSales.h"
#include "store/UncountedStore.h"

namespace {

using platform::SafeFile;

using platform::WithReason;

// Why the item database took no change: the file or folder this user may not write (a store
// opened read-only says no more than that it is), else the database's own reason.
QString databaseWhy(const QString& what, const platform::Database& db) {
    const std::optional<platform::WriteAccess::Refusal> refused =
        platform::WriteAccess::refusal(db.path());
    // A read or write the system failed is told by the system's reason, not by what SQLite
    // makes of it ("database disk image is malformed" of a sound store).
    if (!refused)
        return WithReason(what, db.cause() == platform::Database::Cause::IoError
                                    ? DatabaseCopy::systemSaid(db)
                                    : db.ErrorMessage());
    if (QFileInfo(refused->place).isDir())
        return QStringLiteral("%1: the folder \"%2\" cannot be written by this user (%3)")
            .arg(what, QDir::toNativeSeparators(refused->place), refused->why);
    return WithReason(what, refused->why);
}

// The period's file that counts the sale of `record`: its own date's, or the one the Sales
// window moved its share to. None, with why, where its share is nowhere: the Sales window
// deleted the file that held it, or it was re-dated there from a date that no longer counted
// it. Never the signs of the sums.
struct Place {
    QString file;
    SaleJournal::Left why = SaleJournal::Left::None;
    // The file the Sales window deleted (Deleted).
    QString deleted;
};
Place placeOf(const UncountedSales& counting, const QString& record, SalesTotals::Period period) {
    const std::optional<UncountedSales::Where> where = counting.of(record, period);
    if (!where) return {counting.ownFile(record, period), SaleJournal::Left::None, {}};
    switch (where->why) {
        case UncountedSales::Why::Moved:
            return {where->file, SaleJournal::Left::None, {}};
        case UncountedSales::Why::Deleted:
            return {{}, SaleJournal::Left::Deleted, where->file};
        case UncountedSales::Why::NotMoved:
            break;
    }
    return {{}, SaleJournal::Left::NotMoved, {}};
}

// Why a totals file could not be read, as the user is told it.
QString totalsUnread(const QString& file) {
    return WithReason(QStringLiteral("its sales totals file \"%1\" cannot be read")
                          .arg(QDir::toNativeSeparators(file)),
                      FileBounds::read(FileBounds::Kind::Totals, file).why);
}

// Why the list of uncounted sales could not be read, as the user is told it.
void noteOnce(QStringList& names, const QString& name) {
    if (!names.contains(name)) names << name;
}

void noteIn(QList<PurchaseUndo::GoneCategory>& categories, const QString& category,
            const QString& item) {
    for (PurchaseUndo::GoneCategory& known : categories)
        if (known.category == category) return noteOnce(known.items, item);
    categories << PurchaseUndo::GoneCategory{category, {item}};
}

}  // namespace

PurchaseUndo::Result PurchaseUndo::undo(platform::Database* db, const QString& name,
                                        const Commit& commit, QStringList& goneItems,
                                        QList<TotalsLeft>* totalsLeft,
                                        QList<GoneCategory>* goneCategories, QString* reason) {
    // Why the undo was refused, failed or left for later, for the caller to tell.
    const auto tell = [reason](const QString& why) {
        if (reason) *reason = why;
    };
    const SaleJournal::Lock lock;
    // What a copy that stopped left is finished first; a sale or undo of this record still to
    // be finished keeps it from being undone again.
    if (SaleJournal::recover(lock, db, commit).unsettled || SaleJournal::pendingOrCounting(name))
        return Result::Pending;
    const QString path = SaleRecord::path(name);
    if (!QFileInfo::exists(path)) return Result::Missing;
    // A stray file in the folder is no sale's record, whatever it holds.
    if (!TransactionList::isRecordName(name)) return Result::Unreadable;
    // Too large to be a sale's record, or no file at all, it is not guessed at.
    const SaleRecord::Loaded loaded = SaleRecord::load(path);
    if (loaded.status != SaleRecord::Load::Read) return Result::Unreadable;
    const QByteArray& bytes = loaded.bytes;
    const std::optional<SaleRecord> sale =
        SaleRecord::parse(platform::TextEncoding::decodeUnknown(bytes));
    if (!sale) return Result::Unreadable;
    // Taken off the files of the day it was counted under, whatever the zone is now.
    const QDate date = SaleRecord::countedDay(name, sale->utcOffset);
    if (!db) {
        tell(QStringLiteral("the item database is not open"));
        return Result::Failed;
    }
    QString unread;
    std::optional<UncountedStore> list = UncountedStore::open(&unread, {name});
    std::optional<UncountedSales> counting =
        list ? UncountedSales::load(*list, {name}, &unread) : std::nullopt;
    if (!counting) {
        tell(UncountedSales::unreadTold(unread));
        return Result::Failed;
    }
    counting->setCountedDay(name, date);
    // Gone, the sale is counted nowhere. Every file of the list that this writes is read whole
    // now, the part its share was moved into too: one that does not read would leave the undo
    // lasted and the list unwritten.
    UncountedSales after = *counting;
    after.drop(name);
    std::optional<UncountedSales::Change> change;
    std::optional<UncountedStore::Checked> checked;
    if (!(after == *counting)) {
        change = counting->changeTo(after);
        checked = list->check(*change, &unread);
        if (!checked) {
            tell(UncountedSales::unreadTold(unread));
            return Result::Failed;
        }
    }

    SaleJournal journal;
    journal.kind = SaleJournal::Kind::Undo;
    journal.recordName = name;
    journal.recordBytes = bytes;

    // The database's own reason, asked before the rollback answers it.
    const auto rollBack = [&] {
        tell(databaseWhy(QStringLiteral("the item database \"%1\" could not be changed")
                             .arg(QDir::toNativeSeparators(db->path())),
                         *db));
        db->Rollback();
        return Result::Failed;
    };

    // The stock changes wait in one transaction, which commits the journal's mark, so nothing
    // of the undo lasts before its journal does.
    QStringList gone;
    QList<GoneCategory> goneWith;
    for (const SaleLine& line : sale->lines) {
        // A special cost has no stock.
        if (line.category.isEmpty()) continue;
        const double quantity = -platform::Val(line.quantity);
        qint64 changedRowid = 0;
        const ItemStore::StockChange change = ItemStore::changeStockAndSales(
            *db, line.category, 0, line.name, quantity, &changedRowid);
        if (change == ItemStore::StockChange::Failed) return rollBack();
        if (change == ItemStore::StockChange::ItemGone) {
            // The items of a category renamed since are still there under its new name: the
            // record names the category that is gone, not the items.
            if (goneCategories && !db->TableExists(line.category))
                noteIn(goneWith, line.category, line.name);
            else
                noteOnce(gone, line.name);
        }
        if (change == ItemStore::StockChange::Changed)
            journal.rows << SaleJournal::Row{line.category, changedRowid, line.name, quantity,
                                             true,          {},           {}};
    }
    journal.mark = SaleJournal::markPending(*db);
    if (journal.mark == 0) return rollBack();
    const SalesTotals totals = sale->totals();
    QList<TotalsLeft> left;
    for (const SalesTotals::Period period :
         {SalesTotals::Period::Month, SalesTotals::Period::Day}) {
        // Taken off the file that counts it: its own date's, or where the Sales window moved it.
        const Place place = placeOf(*counting, name, period);
        if (place.why != SaleJournal::Left::None) {
            left << TotalsLeft{name, period, date, {}, place.why, place.deleted};
            continue;
        }
        const QDate counted = UncountedSales::dateOf(period, place.file);
        const SaleJournal::Totals step = SaleJournal::totalsStep(period, counted, totals, true);
        // Taken off a file that cannot be read, the undo would be guessed.
        if (step.after.isEmpty()) {
            db->Rollback();
            tell(totalsUnread(SalesTotals::path(period, counted)));
            return Result::Failed;
        }
        if (SaleJournal::leftAsItIs(step) != SaleJournal::Left::None) {
            left << TotalsLeft{name, period, date, {}, SaleJournal::Left::Missing, place.file};
            continue;
        }
        journal.totals << step;
    }
    journal.uncountedChange = change;
    // A file it could not write now would leave the undo half done, and its retry would fail
    // the same way.
    if (const std::optional<QString> refusal = TotalsWriteCheck::refusal(journal)) {
        db->Rollback();
        tell(*refusal);
        return Result::Refused;
    }
    SaleJournal::step("rows");

    const std::optional<QString> journalPath = journal.file();
    if (!journalPath) {
        tell(SaleJournal::notWritten());
        db->Rollback();
        return Result::Failed;
    }
    SaleJournal::step("journal");

    // Hidden, the record leaves the history at once and cannot be undone a second time, by this
    // copy or another; it keeps its bytes until the undo has been committed.
    const QString hidden = SaleJournal::hiddenRecordPath(name);
    if (SafeFile::renameNoReplace(path, hidden) != SafeFile::NewFile::Written) {
        tell(WithReason(QStringLiteral("its record could not be taken out of the folder \"%1\"")
                            .arg(QDir::toNativeSeparators(SaleRecord::folder())),
                        SafeFile::lastError()));
        db->Rollback();
        // A journal that cannot be cancelled undoes the sale at the next finish.
        if (!journal.cancel(*journalPath)) return Result::Later;
        return QFileInfo::exists(path) ? Result::Failed : Result::Missing;
    }
    SaleJournal::step("hide");

    // A failed step puts everything back. What cannot be put back is finished instead: the
    // record stays hidden and the journal keeps the undo for the next finish, which tells by
    // the mark whether the stock changes lasted.
    const auto putBack = [&](const QString& why) {
        tell(why);
        if (db->inTransaction()) db->Rollback();
        bool whole = true;
        for (SaleJournal::Totals& step : journal.totals) {
            if (step.state != SaleJournal::State::Done) continue;
            // An undo makes no totals file: every file it wrote had its contents before.
            if (!SafeFile::write(SalesTotals::path(step.period, step.date), step.before)) {
                whole = false;
                continue;
            }
            step.state = SaleJournal::State::Todo;
        }
        if (whole && SafeFile::renameNoReplace(hidden, path) == SafeFile::NewFile::Written) {
            if (journal.cancel(*journalPath)) return Result::Failed;
            // The record back in the history would be undone by the journal that stays.
            SafeFile::renameNoReplace(path, hidden);
        } else {
            journal.refile(*journalPath);
        }
        return Result::Later;
    };
    for (qsizetype i = 0; i < journal.totals.size(); ++i) {
        if (!journal.writeTotals(*journalPath, i)) {
            const SaleJournal::Totals& step = journal.totals[i];
            return putBack(WithReason(
                QStringLiteral("its sales totals file \"%1\" could not be written")
                    .arg(QDir::toNativeSeparators(SalesTotals::path(step.period, step.date))),
                SafeFile::lastError()));
        }
        SaleJournal::step(journal.totals[i].period == SalesTotals::Period::Month ? "month" : "day");
    }
    if (!commit())
        return putBack(
            databaseWhy(QStringLiteral("it could not be saved to the item database \"%1\"")
                            .arg(QDir::toNativeSeparators(db->path())),
                        *db));
    SaleJournal::step("commit");
    // Lasted now, the undo is finished by its journal when this fails.
    if (QString why; checked && !UncountedStore::write(*checked, nullptr, &why)) {
        tell(QStringLiteral("the list of the sales the totals count elsewhere could not be "
                            "written: ") +
             why);
        return Result::Later;
    }
    SaleJournal::step("uncounted");

    SafeFile::remove(hidden);
    SaleJournal::step("record");
    journal.cancel(*journalPath);
    SaleJournal::step("done");
    for (const QString& item : gone) noteOnce(goneItems, item);
    for (const GoneCategory& category : goneWith)
        for (const QString& item : category.items) noteIn(*goneCategories, category.category, item);
    if (totalsLeft) *totalsLeft << left;
    return Result::Undone;
}

QString PurchaseUndo::toldGone(const Run& run) {
    QStringList lines;
    if (!run.goneItems.isEmpty())
        lines << QStringLiteral(
                     "These items are no longer in the inventory, so their stock and "
                     "unit sales were not changed: %1.")
                     .arg(run.goneItems.join(QStringLiteral(", ")));
    for (const GoneCategory& category : run.goneCategories)
        lines << QStringLiteral(
                     "The category \"%1\" is no longer in the inventory, so the stock "
                     "and unit sales of its items were not changed: %2.")
                     .arg(category.category, category.items.join(QStringLiteral(", ")));
    return lines.join(u'\n');
}

PurchaseUndo::Run PurchaseUndo::undoAll(platform::Database* db, const QStringList& names,
                                        const Commit& commit) {
    Run run;
    for (const QString& name : names) {
        QString why;
        const Result result =
            undo(db, name, commit, run.goneItems, &run.totalsLeft, &run.goneCategories, &why);
        if (result == Result::Refused) {
            run.refused = name;
            run.refusedWhy = why;
            break;
        }
        if (result == Result::Failed || result == Result::Later) {
            if (result == Result::Failed)
                run.failed = name;
            else
                run.later << name;
            run.failedWhy = why;
            break;
        }
        if (result == Result::Pending) {
            run.pending << name;
            continue;
        }
        if (result == Result::Unreadable)
            run.unreadable << name;
        else
            run.handled << name;
    }
    return run;
}

PurchaseUndo::Redate PurchaseUndo::redate(platform::Database* db, const QString& from,
                                          const QString& to, const Commit& commit) {
    using Rename = SaleRecord::Rename;
    if (from == to) return {};
    const SaleJournal::Lock lock;
    // Refused before anything changed, with why.
    const auto refuse = [](const QString& why) {
        return Redate{Rename::Failed, false, false, {}, why};
    };
    if (SaleJournal::recover(lock, db, commit).unsettled || SaleJournal::pendingOrCounting(from))
        return refuse(QStringLiteral("it is still being finished after an interruption"));
    const QString path = SaleRecord::path(from);
    if (!QFileInfo::exists(path)) return {Rename::Missing};
    if (!TransactionList::isRecordName(from)) return {Rename::Failed};
    if (QFileInfo::exists(SaleRecord::path(to))) return {Rename::Taken};
    const SaleRecord::Loaded loaded = SaleRecord::load(path);
    if (loaded.status == SaleRecord::Load::TooLarge)
        return refuse(QStringLiteral("its record is larger than any sale's"));
    if (loaded.status != SaleRecord::Load::Read)
        return refuse(
            WithReason(QStringLiteral("its record could not be read"), SafeFile::lastError()));
    const QByteArray& bytes = loaded.bytes;
    QString unread;
    // The new name's lines too: a removed record's, which the re-dated sale replaces.
    std::optional<UncountedStore> list = UncountedStore::open(&unread, {from, to});
    std::optional<UncountedSales> counting =
        list ? UncountedSales::load(*list, {from, to}, &unread) : std::nullopt;
    if (!counting) return {Rename::Failed, false, false, {}, UncountedSales::unreadTold(unread)};
    // The record keeps its bytes, and with them the zone it was counted in: its old date's files
    // are those of the day it was counted under, and its new name stands for a day of that zone,
    // which need not be the day typed. The new date's files are those of the day typed, in the
    // computer's time zone.
    const std::optional<int> offset = SaleRecord::utcOffsetOf(bytes);
    const QDate was = SaleRecord::countedDay(from, offset);
    const QDate now = platform::Clock::fromTotalSeconds(platform::Val(to)).date();
    counting->setCountedDay(from, was);
    counting->setCountedDay(to, SaleRecord::countedDay(to, offset));
    // The sale keeps where its periods count it, unless its totals move below.
    UncountedSales after = *counting;
    for (const SalesTotals::Period period :
         {SalesTotals::Period::Month, SalesTotals::Period::Day}) {
        const std::optional<UncountedSales::Where> where = counting->of(from, period);
        if (where && where->why != UncountedSales::Why::Moved)
            after.set(to, period, where);
        else
            after.countIn(to, period, where ? where->file : counting->ownFile(from, period));
    }
    after.drop(from);

    SaleJournal journal;
    journal.kind = SaleJournal::Kind::Redate;
    journal.recordName = from;
    journal.newName = to;
    journal.recordBytes = bytes;
    QList<TotalsLeft> left;
    // A record that cannot be read counted nothing to move.
    if (const std::optional<SaleRecord> sale =
            SaleRecord::parse(platform::TextEncoding::decodeUnknown(bytes))) {
        const SalesTotals totals = sale->totals();
        for (const SalesTotals::Period period :
             {SalesTotals::Period::Month, SalesTotals::Period::Day}) {
            if (SalesTotals::name(period, was) == SalesTotals::name(period, now)) continue;
            // The share moves from the file that counts it, its own date's or the one the Sales
            // window moved it to; what is counted nowhere is moved nowhere, as the new date's
            // file would count the sale twice.
            const Place place = placeOf(*counting, from, period);
            const auto notMoved = [&](SaleJournal::Left why, const QString& where) {
                after.set(to, period, UncountedSales::Where{UncountedSales::Why::NotMoved, {}});
                left << TotalsLeft{from, period, was, now, why, where};
            };
            if (place.why != SaleJournal::Left::None) {
                notMoved(place.why, place.deleted);
                continue;
            }
            after.countIn(to, period, SalesTotals::name(period, now));
            // Moved by the Sales window to the new date already: counted right there.
            if (place.file == SalesTotals::name(period, now)) continue;
            SaleJournal::Totals off = SaleJournal::totalsStep(
                period, UncountedSales::dateOf(period, place.file), totals, true);
            SaleJournal::Totals on = SaleJournal::totalsStep(period, now, totals, false);
            off.off = true;
            on.off = false;
            // Every totals file it touches is read first, as a sale's: one that cannot be read
            // (a folder, a pipe, a link leading nowhere, a file too large) would leave the
            // record moved without its totals.
            if (off.after.isEmpty())
                return refuse(totalsUnread(SalesTotals::path(period, off.date)));
            if (on.after.isEmpty()) return refuse(totalsUnread(SalesTotals::path(period, now)));
            if (SaleJournal::leftAsItIs(off) != SaleJournal::Left::None) {
                notMoved(SaleJournal::Left::Missing, place.file);
                continue;
            }
            journal.totals << off << on;
        }
    }
    // Every file of the list it writes is read whole first, the part its share was moved into
    // too, and the change worked out once.
    std::optional<UncountedStore::Checked> checked;
    if (!(after == *counting)) {
        journal.uncountedChange = counting->changeTo(after);
        checked = list->check(*journal.uncountedChange, &unread);
        if (!checked) return {Rename::Failed, false, false, {}, UncountedSales::unreadTold(unread)};
        if (checked->tooLarge()) return {Rename::Failed, false, false, {}, *checked->tooLarge()};
    }
    // The record moved with a totals file it could not write would leave the re-dating half
    // done, and its retry would fail the same way.
    if (const std::optional<QString> why = TotalsWriteCheck::refusal(journal))
        return {Rename::Failed, false, false, {}, *why};
    const std::optional<QString> journalPath = journal.file();
    if (!journalPath) return refuse(SaleJournal::notWritten());
    SaleJournal::step("journal");

    const SaleJournal::RecordStep moved = journal.moveRecord();
    if (moved != SaleJournal::RecordStep::Written) {
        // A journal that cannot be cancelled re-dates the sale at the next finish.
        if (!journal.cancel(*journalPath)) return {Rename::Failed, false, true};
        return {moved == SaleJournal::RecordStep::Taken ? Rename::Taken : Rename::Failed};
    }
    SaleJournal::step("record");
    Redate redated{Rename::Renamed};
    redated.totalsLeft = left;
    for (qsizetype i = 0; i < journal.totals.size(); ++i)
        redated.journalKept = !journal.writeTotals(*journalPath, i) || redated.journalKept;
    SaleJournal::step("totals");
    // What the periods count follows the files once they have moved, as a finish writes it.
    redated.listKept = !redated.journalKept && checked &&
                       !UncountedStore::write(*checked, nullptr, &redated.listWhy);
    redated.journalKept = redated.journalKept || redated.listKept;
    if (redated.journalKept)
        journal.refile(*journalPath);
    else
        journal.cancel(*journalPath);
    return redated;
}

QString PurchaseUndo::told(const QList<TotalsLeft>& left) {
    QStringList lines;
    for (const TotalsLeft& file : left) {
        const QString sale =
            SaleRecord::dateLine(platform::Clock::fromTotalSeconds(platform::Val(file.record)))
                .chopped(2);
        const bool day = file.period == SalesTotals::Period::Day;
        // Periods as the Sales window shows them: 12/05/2026, 12/2026.
        const auto period = [&](const QString& name) {
            return (day ? QStringLiteral("the day ") : QStringLiteral("the month ")) +
                   SalesTotalsList::shownDate(name);
        };
        const QString own = period(SalesTotals::name(file.period, file.date));
        const QString why = [&] {
            switch (file.why) {
                case SaleJournal::Left::None:
                case SaleJournal::Left::Missing:
                case SaleJournal::Left::Moved:
                    break;
                case SaleJournal::Left::Deleted:
                    // A list of an earlier version does not name the file deleted.
                    if (file.where.isEmpty())
                        return day ? QStringLiteral("its day was deleted in the Sales window")
                                   : QStringLiteral("its month was deleted in the Sales window");
                    if (file.where == SalesTotals::name(file.period, file.date))
                        return QStringLiteral("%1 was deleted in the Sales window").arg(own);
                    return QStringLiteral(
                               "its share was moved to %1 in the Sales window, which was deleted "
                               "there")
                        .arg(period(file.where));
                case SaleJournal::Left::NotMoved:
                    return QStringLiteral(
                               "%1 never counted the sale: it was re-dated there from a date "
                               "whose totals no longer counted it")
                        .arg(own);
            }
            return QStringLiteral("there is no sales totals file of %1")
                .arg(file.where.isEmpty() ? own : period(file.where));
        }();
        const QString share = day ? QStringLiteral("its day") : QStringLiteral("its month");
        lines << (file.to.isValid()
                      ? QStringLiteral("The sale of %1 was re-dated, but the totals of %2 were not "
                                       "moved to %3: %4.")
                            .arg(sale, share, period(SalesTotals::name(file.period, file.to)), why)
                      : QStringLiteral("The sale of %1 was undone, but nothing was taken off the "
                                       "totals of %2: %3.")
                            .arg(sale, share, why));
    }
    return lines.join(u'\n');
}
