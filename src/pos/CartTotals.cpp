#include "pos/CartTotals.h"

#include <QHash>
#include <cmath>
#include <utility>

#include "maintenance/CategoryEntry.h"
#include "platform/Num.h"
#include "pos/CartRow.h"
#include "store/Globals.h"

using platform::Str;
using platform::Val;

CartTotals CartTotals::of(const QList<CartRow>& rows, double defaultRate) {
    CartTotals totals;
    // The default rate goes through text like a stored rate, so both count alike.
    const double textRate = Val(Str(defaultRate));
    // Each entry's rate and fee, read once however many rows carry it.
    QHash<QString, std::pair<double, double>> entries;
    for (const CartRow& row : rows) {
        const double line = Globals::getAmount(row.cell(CartRow::LineTotal));
        const QString entry = row.cell(CartRow::Entry);
        auto parsed = entries.constFind(entry);
        if (parsed == entries.constEnd())
            parsed = entries.insert(
                entry, {CategoryEntry::rate(entry, textRate), CategoryEntry::fee(entry)});
        totals.subTotal += line;
        totals.taxFees += parsed->first * line;
        totals.taxFees += parsed->second;
    }
    totals.taxFees = Globals::roundUpCents(totals.taxFees);
    totals.total = Globals::roundUpCents(totals.subTotal + totals.taxFees);
    return totals;
}

bool CartTotals::fitsMoneyText(double amount) { return std::isfinite(amount * 100); }

bool CartTotals::holdsExactly(double amount) { return std::abs(amount) < 1e13; }

bool CartTotals::fitMoneyText(const QList<CartRow>& rows, double defaultRate) {
    for (const CartRow& row : rows)
        if (!fitsMoneyText(Val(row.cell(CartRow::Quantity)) * Val(row.cell(CartRow::UnitPrice))))
            return false;
    const CartTotals totals = of(rows, defaultRate);
    return fitsMoneyText(totals.subTotal) && fitsMoneyText(totals.taxFees) &&
           fitsMoneyText(totals.total);
}
