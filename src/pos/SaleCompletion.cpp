#include "pos/SaleCompletion.h"

#include <QFile>
#include <QSet>

#include "maintenance/CategoryEntry.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/Reason.h"
#include "platform/SafeFile.h"
#include "pos/PaymentFee.h"
#include "store/CategoryName.h"
#include "store/Globals.h"
#include "store/ItemStore.h"
#include "store/SaleJournal.h"
#include "store/SalesTotals.h"
#include "store/TotalsWriteCheck.h"

namespace {

void noteOnce(QStringList& names, const QString& name) {
    if (!names.contains(name)) names << name;
}

// The tables of `db` by CategoryNameKey, as the database compares names (ASCII letters in either
// case alike): read once for a whole sale, since a look at the file outside a transaction costs
// several system calls for each line.
QSet<QString> tableKeys(platform::Database& db) {
    QSet<QString> keys;
    for (const QString& name : db.TableNames()) keys.insert(CategoryNameKey(name));
    return keys;
}

// The cart row with its item found again when its category was renamed while it sat in the cart
// (its table gone, its items moved to the new one): the one category table holding a row of
// its name and product ID, and that row's category. As it was when its table is there (in
// `tables`, or asked of `db` when that list could not be read), or when no table or more than
// one holds such a row.
CartRow followedItem(platform::Database& db, const QSet<QString>& tables, const CartRow& row) {
    const QString table = row.table.isEmpty() ? row.cell(CartRow::Category) : row.table;
    if (!row.isStockRow()) return row;
    if (tables.isEmpty() ? db.TableExists(table) : tables.contains(CategoryNameKey(table)))
        return row;
    const QString id = row.cell(CartRow::ProductId) == QLatin1String("None")
                           ? QString()
                           : row.cell(CartRow::ProductId);
    const std::optional<QStringList> entries = ItemStore::categoryEntries(db);
    CartRow found = row;
    int holding = 0;
    QSet<QString> seen;
    for (const QString& entry : entries.value_or(QStringList())) {
        const QString other = ConvertCategoryName(CategoryEntry::name(entry));
        if (seen.contains(CategoryNameKey(other))) continue;
        seen.insert(CategoryNameKey(other));
        std::optional<platform::RecordSet> items =
            ItemStore::selectByName(db, other, row.cell(CartRow::Name));
        for (; items && !items->eof(); items->moveNext()) {
            if (items->stringValue("ID") != id) continue;
            found.table = other;
            found.rowid = items->rowid();
            found.setCell(CartRow::Category, items->stringValue("Category"));
            ++holding;
            break;
        }
    }
    return holding == 1 ? found : row;
}

}  // namespace

QDateTime SaleCompletion::saleDate() {
    const QDateTime now = platform::Clock::now();
    return now.addMSecs(-now.time().msec());
}

double SaleCompletion::itemCost(const QList<CartRow>& rows) {
    double cost = 0;
    for (const CartRow& row : rows)
        cost += Globals::getAmount(row.cell(CartRow::UnitCost)) *
                Globals::getAmount(row.cell(CartRow::Quantity));
    return cost;
}

double SaleCompletion::netProfit(double subTotal, double total, double feePercent,
                                 double itemCost) {
    const double afterFee = Globals::roundUpCents(subTotal - total * (feePercent / 100));
    return Globals::roundUpCents(afterFee - itemCost);
}

SaleRecord SaleCompletion::record(const Sale& sale, double netProfit) {
    SaleRecord record = SaleRecord::dated(sale.date);
    for (const CartRow& row : sale.rows)
        record.lines << SaleLine{row.cell(CartRow::Name), row.cell(CartRow::Category),
                                 row.cell(CartRow::Quantity), row.cell(CartRow::ProductId),
                                 Globals::getAmount(row.cell(CartRow::LineTotal))};
    record.paymentType = sale.paymentName;
    record.subTotal = Globals::getAmount(sale.subTotal);
    record.taxFees = Globals::getAmount(sale.taxFees);
    record.total = Globals::getAmount(sale.total);
    record.cashTender = Globals::getAmount(sale.cashTender);
    record.changeDue = Globals::getAmount(sale.changeDue);
    // As the money text shows it.
    record.netProfit = Globals::getAmount(Globals::getDollar(netProfit));
    return record;
}

namespace {

SaleCompletion::Outcome notRecorded(SaleCompletion::Outcome outcome, const QString& reason) {
    outcome.recorded = false;
    outcome.notRecorded =
        QStringLiteral("The sale could not be recorded, so nothing of it was changed: %1.")
            .arg(reason);
    return outcome;
}

// The refusal could not be made to last: the journal, as it was last written, records the whole
// sale at the next finish, so the sale stands and must not be checked out again.
SaleCompletion::Outcome recordedLater(SaleCompletion::Outcome outcome, const QString& reason) {
    SaleCompletion::Outcome later;
    later.date = outcome.date;
    later.units = outcome.units;
    later.itemCost = outcome.itemCost;
    later.netProfit = outcome.netProfit;
    later.later = true;
    later.notRecorded = reason;
    return later;
}

QString because(const QString& what) {
    return platform::WithReason(what, platform::SafeFile::lastError());
}

}  // namespace

SaleCompletion::Outcome SaleCompletion::complete(platform::Database* db, const Sale& given,
                                                 const Commit& commit) {
    const SaleJournal::Lock lock;
    Sale sale = given;
    if (db) {
        const QSet<QString> tables = tableKeys(*db);
        for (CartRow& row : sale.rows) row = followedItem(*db, tables, row);
    }
    Outcome outcome;
    outcome.date = sale.date;
    outcome.itemCost = itemCost(sale.rows);
    outcome.netProfit =
        netProfit(Globals::getAmount(sale.subTotal), Globals::getAmount(sale.total),
                  PaymentFee::percent(Globals::paymenttypes, sale.paymentRow), outcome.itemCost);
    SaleRecord filed = record(sale, outcome.netProfit);
    outcome.units = filed.units();
    const SalesTotals totals = filed.totals();

    // What a copy that stopped left is finished first, so no step of this sale is ever taken
    // for one of its steps.
    if (SaleJournal::recover(lock, db, commit).unsettled)
        return notRecorded(outcome,
                           QStringLiteral("an interrupted sale or undo could not be completed "
                                          "first; it will be tried again at the next start"));
    SaleJournal journal;
    journal.kind = SaleJournal::Kind::Sale;
    std::optional<QString> journalPath;
    // Nothing of a refused sale lasts: the pending stock changes are rolled back and its journal
    // cancelled, so no finish ever records it.
    const auto refuse = [&](const QString& reason) {
        if (db && db->inTransaction()) db->Rollback();
        if (!journalPath || journal.cancel(*journalPath)) return notRecorded(outcome, reason);
        return recordedLater(outcome, reason);
    };

    // The stock changes wait in one transaction, which commits the journal's mark, so nothing
    // of the sale lasts before its journal does. A row that cannot be changed now is changed
    // when the journal is finished.
    for (const CartRow& row : sale.rows) {
        if (!row.isStockRow()) continue;
        const QString name = row.cell(CartRow::Name);
        const QString table = row.table.isEmpty() ? row.cell(CartRow::Category) : row.table;
        const double quantity = platform::Val(row.cell(CartRow::Quantity));
        qint64 changedRowid = 0;
        const ItemStore::StockChange change =
            db ? ItemStore::changeStockAndSales(*db, table, row.rowid, name, quantity,
                                                &changedRowid)
               : ItemStore::StockChange::Failed;
        if (change == ItemStore::StockChange::Changed)
            journal.rows << SaleJournal::Row{table, changedRowid, name, quantity, true, {}, {}};
        if (change == ItemStore::StockChange::ItemGone) noteOnce(outcome.goneItems, name);
        if (change == ItemStore::StockChange::Failed) {
            journal.rows << SaleJournal::Row{table, row.rowid, name, quantity, false, {}, {}};
            noteOnce(outcome.failedItems, name);
        }
    }
    if (db) {
        journal.mark = SaleJournal::markPending(*db);
        if (journal.mark == 0)
            return refuse(QStringLiteral("the item database could not be changed"));
    }
    SaleJournal::step("rows");

    // The record's name fixes the date every file takes the sale under. It is taken only once
    // the journal holds it; when another file bears it, the sale moves on to the next free
    // second and the journal is written again.
    bool nameFree = filed.moveToFreeName(filed.date);
    for (int attempt = 0; attempt < 8; ++attempt) {
        journal.totals = {
            SaleJournal::totalsStep(SalesTotals::Period::Month, filed.date.date(), totals, false),
            SaleJournal::totalsStep(SalesTotals::Period::Day, filed.date.date(), totals, false)};
        // A sale whose totals cannot be read would be recorded with its totals left undone for
        // good: it is refused before anything of it lasts.
        for (const SaleJournal::Totals& step : journal.totals)
            if (step.after.isEmpty())
                return refuse(QStringLiteral("its sales totals file \"%1\" cannot be read")
                                  .arg(SalesTotals::path(step.period, step.date)));
        // Nor is one whose totals this user may not write.
        if (const std::optional<QString> why = TotalsWriteCheck::refusal(journal.totals))
            return refuse(*why);
        // Both noted as being written from the first, so neither file needs the journal written
        // again before it: no one else writes them while the lock is held, so whether each
        // write lasted is told by the file holding its after contents.
        for (SaleJournal::Totals& step : journal.totals) step.state = SaleJournal::State::Writing;
        journal.recordName = SaleRecord::name(filed.date);
        journal.recordBytes = filed.bytes();
        // A journal naming the old second would file the record twice.
        if (journalPath && !journal.refile(*journalPath)) {
            SaleJournal old = journal;
            if (!old.cancel(*journalPath))
                return refuse(because(QStringLiteral("its journal could not be written")));
            journalPath.reset();
            // The old journal's id is ended with it.
            journal.id = SaleJournal::newId();
        }
        if (!journalPath) journalPath = journal.file();
        if (!journalPath)
            return refuse(because(QStringLiteral("its journal could not be written")));
        if (attempt == 0) SaleJournal::step("journal");
        if (!nameFree) break;
        const SaleJournal::RecordStep step = journal.fileRecord();
        if (step == SaleJournal::RecordStep::Written || step == SaleJournal::RecordStep::Done) {
            outcome.recordPath = SaleRecord::path(journal.recordName);
            break;
        }
        if (step == SaleJournal::RecordStep::Failed) break;
        nameFree = filed.moveToFreeName(filed.date.addSecs(1));
    }
    if (!outcome.recordPath)
        return refuse(because(
            QStringLiteral("its record could not be written to the folder \"Transactions\"")));
    outcome.date = filed.date;
    journal.recordDone = true;
    SaleJournal::step("record");

    outcome.committed = commit();
    if (!outcome.committed) {
        if (db && db->inTransaction()) db->Rollback();
        // Only the record lasted: taken back, the sale changes nothing. A record that stays is
        // finished as a sale.
        if (platform::SafeFile::remove(*outcome.recordPath)) {
            journal.recordDone = false;
            return refuse(QStringLiteral("it could not be saved to the item database"));
        }
    }
    // Once committed, only the rows that failed before are left to change; after a failed
    // commit the mark tells the next finish which rows lasted.
    if (outcome.committed) {
        journal.rows.removeIf([](const SaleJournal::Row& row) { return row.inCommit; });
        journal.mark = 0;
    }
    SaleJournal::step("commit");
    outcome.monthAdded = journal.writeNoted(0);
    SaleJournal::step("month");
    outcome.dayAdded = journal.writeNoted(1);
    SaleJournal::step("day");

    // What failed stays in the journal, and only that, for the next finish to apply on top of
    // whatever the files hold by then.
    outcome.journalKept = !journal.rows.isEmpty() || !outcome.monthAdded || !outcome.dayAdded;
    if (outcome.journalKept)
        journal.refile(*journalPath);
    else
        journal.end(*journalPath);
    SaleJournal::step("done");
    return outcome;
}

QString SaleCompletion::Outcome::problems() const {
    if (later)
        return QStringLiteral(
                   "The sale could not be recorded now: %1. Its journal could not be taken back "
                   "either, so the whole sale will be recorded when Quorvel next starts or "
                   "records another sale. Do not check it out again.")
            .arg(notRecorded);
    QStringList told;
    if (!recordPath)
        told << QStringLiteral("Its record could not be written to the folder \"Transactions\".");
    if (!monthAdded)
        told << QStringLiteral("It could not be added to the sales totals of the month %1.")
                    .arg(SalesTotals::name(SalesTotals::Period::Month, date.date()));
    if (!dayAdded)
        told << QStringLiteral("It could not be added to the sales totals of the day %1.")
                    .arg(SalesTotals::name(SalesTotals::Period::Day, date.date()));
    if (!goneItems.isEmpty())
        told << QStringLiteral(
                    "These items are no longer in the inventory, so their stock and "
                    "unit sales were not changed: %1.")
                    .arg(goneItems.join(QStringLiteral(", ")));
    if (!failedItems.isEmpty())
        told << QStringLiteral("The stock and unit sales of these items could not be changed: %1.")
                    .arg(failedItems.join(QStringLiteral(", ")));
    if (journalKept)
        told << QStringLiteral("What failed will be tried again when Quorvel next starts.");
    if (told.isEmpty()) return {};
    return QStringLiteral("The sale is complete, but:\n") + told.join(u'\n');
}
