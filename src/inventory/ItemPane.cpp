#include "inventory/ItemPane.h"

#include "maintenance/ItemRecord.h"
#include "platform/Num.h"
#include "platform/RecordSet.h"
#include "store/Globals.h"

namespace {

// The item windows store line ends as CR, other writers as LF or CR LF; the label breaks lines
// only at LF and would show a CR as a blank.
QString withLineFeeds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

ItemPane ItemPane::fromRecord(const platform::RecordSet& row, bool useWholeSale) {
    const ItemRecord item = ItemRecord::fromRecordSet(row);
    ItemPane pane;
    pane.name = item.name;
    pane.category = item.category;
    pane.information =
        withLineFeeds(ItemRecord::detailsPart(item.description, DetailsPart::Information));
    pane.cost =
        Globals::getDollar(ItemRecord::detailsValue(item.description, DetailsPart::ItemCost));
    pane.price = Globals::getDollar(
        useWholeSale ? ItemRecord::detailsValue(item.description, DetailsPart::WholesalePrice)
                     : item.price);
    pane.stock = platform::Str(item.quantity);
    pane.id = item.id;
    if (!item.image.isEmpty()) pane.picture = QImage::fromData(item.image);
    return pane;
}

bool ItemPane::stockRefused(const QString& typed) { return !platform::Int32Typed(typed); }

QString ItemPane::stockRefusal(const QString& typed) {
    return platform::TypedRefusal(typed, kStockRefusal);
}

std::optional<int> ItemPane::stockChange(int stored, const QString& typed) {
    const std::optional<int> count = platform::Int32Typed(typed);
    if (!count || *count == stored) return std::nullopt;
    return count;
}
