#include "pos/CartTotals.h"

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
