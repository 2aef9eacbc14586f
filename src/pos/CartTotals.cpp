#include "pos/CartTotals.h"

#include <cmath>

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
    for (const CartRow& row : rows) {
        const double line = Globals::getAmount(row.cell(CartRow::LineTotal));
        const QString entry = row.cell(CartRow::Entry);
        totals.subTotal += line;
        totals.taxFees += CategoryEntry::rate(entry, textRate) * line;
        totals.taxFees += CategoryEntry::fee(entry);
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
