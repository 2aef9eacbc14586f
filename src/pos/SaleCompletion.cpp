#include "pos/SaleCompletion.h"

#include <QFile>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "pos/PaymentFee.h"
#include "store/Globals.h"
#include "store/ItemStore.h"
#include "store/SaleJournal.h"
#include "store/SalesTotals.h"

namespace {

void noteOnce(QStringList& names, const QString& name) {
    if (!names.contains(name)) names << name;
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

SaleCompletion::Outcome SaleCompletion::complete(platform::Database* db, const Sale& sale,
                                                 const Commit& commit) {
    Outcome outcome;
    outcome.itemCost = itemCost(sale.rows);
    outcome.netProfit =
        netProfit(Globals::getAmount(sale.subTotal), Globals::getAmount(sale.total),
                  PaymentFee::percent(Globals::paymenttypes, sale.paymentRow), outcome.itemCost);
    SaleRecord filed = record(sale, outcome.netProfit);
    outcome.units = filed.units();
    const SalesTotals totals{outcome.units, outcome.netProfit, filed.taxFees};

    const SaleJournal::Lock lock;
    SaleJournal journal;
    journal.kind = SaleJournal::Kind::Sale;

    // The stock changes wait in one transaction, so nothing of the sale lasts before its
    // journal does.
    for (const CartRow& row : sale.rows) {
        if (!row.isStockRow()) continue;
        const QString name = row.cell(CartRow::Name);
        const QString table = row.table.isEmpty() ? row.cell(CartRow::Category) : row.table;
        ItemStore::RowChange rowChange;
        const ItemStore::StockChange change =
            db ? ItemStore::changeStockAndSales(*db, table, row.rowid, name,
                                                platform::Val(row.cell(CartRow::Quantity)),
                                                &rowChange)
               : ItemStore::StockChange::Failed;
        if (change == ItemStore::StockChange::Changed) journal.addRow(rowChange);
        if (change == ItemStore::StockChange::ItemGone) noteOnce(outcome.goneItems, name);
        if (change == ItemStore::StockChange::Failed) noteOnce(outcome.failedItems, name);
    }
    SaleJournal::step("rows");

    // The record's name fixes the date every file takes the sale under. It is taken only once
    // the journal holds it; when another running copy takes it in between, the sale moves on
    // to the next free second and the journal is written again.
    std::optional<QString> journalPath;
    std::optional<SaleJournal::Totals> month;
    std::optional<SaleJournal::Totals> day;
    bool nameFree = filed.moveToFreeName(filed.date);
    for (int attempt = 0; attempt < 8; ++attempt) {
        month =
            SaleJournal::totalsStep(SalesTotals::Period::Month, filed.date.date(), totals, false);
        day = SaleJournal::totalsStep(SalesTotals::Period::Day, filed.date.date(), totals, false);
        journal.recordName = SaleRecord::name(filed.date);
        journal.recordBytes = filed.bytes();
        journal.totals.clear();
        if (month) journal.totals << *month;
        if (day) journal.totals << *day;
        if (!journalPath) {
            journalPath = journal.file();
        } else if (!journal.refile(*journalPath)) {
            // A journal naming the old second would file the record twice.
            QFile::remove(*journalPath);
            journalPath.reset();
        }
        if (attempt == 0) SaleJournal::step("journal");
        if (!nameFree) break;
        const SaleJournal::RecordStep step = journal.fileRecord();
        if (step == SaleJournal::RecordStep::Done) {
            outcome.recordPath = SaleRecord::path(journal.recordName);
            break;
        }
        if (step == SaleJournal::RecordStep::Failed) break;
        nameFree = filed.moveToFreeName(filed.date.addSecs(1));
    }
    outcome.date = filed.date;
    SaleJournal::step("record");

    outcome.committed = commit();
    SaleJournal::step("commit");
    outcome.monthAdded = month && SaleJournal::applyTotals(*month);
    SaleJournal::step("month");
    outcome.dayAdded = day && SaleJournal::applyTotals(*day);
    SaleJournal::step("day");

    // What failed stays in the journal, and only that, for the next start to finish on top of
    // whatever the files hold by then; a file the journal could not read stays out of it.
    if (journalPath) {
        SaleJournal rest = journal;
        rest.relative = true;
        rest.recordDone = outcome.recordPath.has_value();
        if (outcome.committed) rest.rows.clear();
        rest.totals.clear();
        if (month && !outcome.monthAdded) rest.totals << *month;
        if (day && !outcome.dayAdded) rest.totals << *day;
        outcome.journalKept = !rest.empty();
        // A journal that cannot be narrowed stays whole: finishing it still brings every file
        // to the sale.
        if (outcome.journalKept)
            rest.refile(*journalPath);
        else
            QFile::remove(*journalPath);
    }
    SaleJournal::step("done");
    return outcome;
}

QString SaleCompletion::Outcome::problems() const {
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
