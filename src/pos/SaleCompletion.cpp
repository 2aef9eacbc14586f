#include "pos/SaleCompletion.h"

#include "platform/Clock.h"
#include "platform/Database.h"
#include "pos/PaymentFee.h"
#include "store/Globals.h"
#include "store/ItemStore.h"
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

    // The record first: the name it takes fixes the date every later step files the sale under.
    outcome.recordPath = filed.fileNew();
    outcome.date = filed.date;

    for (const CartRow& row : sale.rows) {
        if (!row.isStockRow()) continue;
        const QString name = row.cell(CartRow::Name);
        const QString table = row.table.isEmpty() ? row.cell(CartRow::Category) : row.table;
        const ItemStore::StockChange change =
            db ? ItemStore::changeStockAndSales(*db, table, row.rowid, name,
                                                SaleRecord::unitsOf(row.cell(CartRow::Quantity)))
               : ItemStore::StockChange::Failed;
        if (change == ItemStore::StockChange::ItemGone) noteOnce(outcome.goneItems, name);
        if (change == ItemStore::StockChange::Failed) noteOnce(outcome.failedItems, name);
    }
    outcome.committed = commit();

    const SalesTotals totals{outcome.units, outcome.netProfit, filed.taxFees};
    outcome.monthAdded = SalesTotals::add(SalesTotals::Period::Month, outcome.date.date(), totals);
    outcome.dayAdded = SalesTotals::add(SalesTotals::Period::Day, outcome.date.date(), totals);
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
    if (told.isEmpty()) return {};
    return QStringLiteral("The sale is complete, but:\n") + told.join(u'\n');
}
