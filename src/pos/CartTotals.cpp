#include "pos/CartTotals.h"

#include "maintenance/CategoryEntry.h"
#include "platform/Num.h"
#include "pos/CartRow.h"
#include "store/Globals.h"

using platform::Str;
using platform::Val;

namespace {
constexpr int kFeeField = 2;
constexpr int kRateField = 3;
}  // namespace

CartTotals CartTotals::of(const QList<CartRow>& rows, double defaultRate) {
    CartTotals totals;
    // The default rate goes through text like a stored rate, so both count alike.
    const QString defaultRateText = Str(defaultRate);
    for (const CartRow& row : rows) {
        const double line = Globals::getAmount(row.cell(CartRow::LineTotal));
        const QString entry = row.cell(CartRow::Entry);
        QString rate = CategoryEntry::field(entry, kRateField);
        if (rate.isEmpty()) rate = defaultRateText;
        totals.subTotal += line;
        totals.taxFees += Val(rate) * line;
        totals.taxFees += Val(CategoryEntry::field(entry, kFeeField));
    }
    totals.taxFees = Globals::roundUpCents(totals.taxFees);
    totals.total = Globals::roundUpCents(totals.subTotal + totals.taxFees);
    return totals;
}
