#include "pos/CartAdding.h"

#include <cmath>

#include "platform/Num.h"
#include "pos/CartTotals.h"
#include "store/CategoryName.h"
#include "store/Globals.h"

using platform::Val;

namespace {

// While every term of the totals adds up to less than this, no sum of them, however rounded,
// comes near what a money text holds (about 1.8e306): the cart fits without adding it up.
constexpr double kSurelyFits = 1e300;

}  // namespace

CartAdding::CartAdding(QList<CartRow> rows, double defaultRate)
    : rows_(std::move(rows)), defaultRate_(defaultRate), terms_(defaultRate) {
    shares_.reserve(static_cast<size_t>(rows_.size()));
    for (qsizetype at = 0; at < rows_.size(); ++at) {
        const CartRow& row = rows_[at];
        shares_.push_back(shareOf(row));
        take(shares_.back(), 1);
        // A later row of the same item overwrites an earlier one: the last one is found.
        if (row.isStockRow())
            rowOf_.insert(
                keyOf(row.cell(CartRow::Name), row.cell(CartRow::Category), row.table, row.rowid),
                static_cast<int>(at));
    }
}

CartAdding::Key CartAdding::keyOf(const QString& name, const QString& category,
                                  const QString& table, qint64 rowid) {
    return {name.toCaseFolded(), CategoryNameKey(category), CategoryNameKey(table), rowid};
}

CartAdding::Share CartAdding::shareOf(const CartRow& row) {
    const CartTotals::EntryTerms::Terms& entry = terms_.of(row.cell(CartRow::Entry));
    const double line = Globals::getAmount(row.cell(CartRow::LineTotal));
    const double size = std::abs(line) + std::abs(entry.rate * line) + std::abs(entry.fee);
    return {size, CartTotals::fitsMoneyText(Val(row.cell(CartRow::Quantity)) *
                                            Val(row.cell(CartRow::UnitPrice)))};
}

void CartAdding::take(const Share& share, int sign) {
    sizes_ += sign * share.size;
    if (!share.fits) unfit_ += sign;
}

bool CartAdding::fits() const {
    if (unfit_ > 0) return false;
    // A NaN size is no bound either: the totals are worked out as they are.
    if (sizes_ < kSurelyFits) return true;
    return CartTotals::fitMoneyText(rows_, defaultRate_);
}

std::optional<int> CartAdding::add(const ListedItem& item, bool wholesale, const QString& entry) {
    const Key key = keyOf(item.name, item.category, item.table, item.rowid);
    const auto found = rowOf_.constFind(key);
    const int at = found == rowOf_.constEnd() ? -1 : *found;
    // The row as it stood, put back when the add is refused.
    const std::optional<CartRow> before =
        at >= 0 ? std::optional<CartRow>(rows_[at]) : std::nullopt;
    const int written = CartRow::addAt(rows_, at, item, wholesale, entry);
    const Share share = shareOf(rows_[written]);
    if (at >= 0) take(shares_[static_cast<size_t>(at)], -1);
    take(share, 1);
    if (!fits()) {
        take(share, -1);
        if (at >= 0) {
            take(shares_[static_cast<size_t>(at)], 1);
            rows_[at] = *before;
        } else {
            rows_.removeLast();
        }
        return std::nullopt;
    }
    if (at >= 0) {
        shares_[static_cast<size_t>(at)] = share;
    } else {
        shares_.push_back(share);
        if (rows_[written].isStockRow()) rowOf_.insert(key, written);
    }
    return written;
}
