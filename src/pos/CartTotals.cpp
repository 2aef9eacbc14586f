/*
 * Works out the cart's sub total, taxes and fees, and total from each row's line-total money text
 * and its category entry. EntryTerms reads each distinct entry's rate and fee once, however many
 * rows carry it. fitMoneyText checks every line's quantity times unit price first, then the three
 * totals.
 */
#include "pos/CartTotals.h"

#include <cmath>

#include "maintenance/CategoryEntry.h"
#include "platform/Num.h"
#include "pos/CartRow.h"
#include "store/Globals.h"

using platform::Str;
using platform::Val;

// Writing the default rate to text and reading it back makes it count exactly as a rate read from
// a stored entry would.
CartTotals::EntryTerms::EntryTerms(double defaultRate) : textRate_(Val(Str(defaultRate))) {}

const CartTotals::EntryTerms::Terms& CartTotals::EntryTerms::of(const QString& entry) {
    auto parsed = parsed_.constFind(entry);
    if (parsed == parsed_.constEnd())
        parsed = parsed_.insert(entry,
                                {CategoryEntry::rate(entry, textRate_), CategoryEntry::fee(entry)});
    return *parsed;
}

CartTotals CartTotals::of(const QList<CartRow>& rows, double defaultRate) {
    CartTotals totals;
    EntryTerms terms(defaultRate);
    for (const CartRow& row : rows) {
        const double line = Globals::getAmount(row.cell(CartRow::LineTotal));
        const EntryTerms::Terms& entry = terms.of(row.cell(CartRow::Entry));
        totals.subTotal += line;
        totals.taxFees += entry.rate * line;
        totals.taxFees += entry.fee;
    }
    // The sum is rounded once after all lines, not line by line.
    totals.taxFees = Globals::roundUpCents(totals.taxFees);
    totals.total = Globals::roundUpCents(totals.subTotal + totals.taxFees);
    return totals;
}

// Scaling by 100 makes an amount near the double maximum overflow to infinity, so the cents are
// covered too; a NaN amount also fails.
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
