#include "pos/CartRow.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "maintenance/ItemRecord.h"
#include "platform/Num.h"
#include "pos/CartTotals.h"
#include "store/CategoryName.h"
#include "store/Globals.h"

using platform::Str;
using platform::Val;

namespace {

constexpr int kTagTable = 0;
constexpr int kTagRowId = 1;

bool sameText(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

int order(double a, double b) { return a > b ? 1 : (a < b ? -1 : 0); }

// A sale counts its units as 32-bit whole numbers, in the record and in the totals files: a
// quantity whose whole part leaves that range would be cut there.
bool unitsFit(double quantity) {
    return std::trunc(std::abs(quantity)) <= double(std::numeric_limits<qint32>::max());
}

}  // namespace

bool isPlainDecimal(const QString& text) {
    // Anchored at the very end: "$" would also match before a final line feed.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)")));
    return plain.match(text).hasMatch();
}

QVariant CartRow::tag() const { return QVariantList{table, rowid}; }

void CartRow::setTag(const QVariant& tag) {
    const QVariantList parts = tag.toList();
    table = parts.value(kTagTable).toString();
    rowid = parts.value(kTagRowId).toLongLong();
}

void CartRow::reprice() {
    setCell(LineTotal, Globals::getDollar(Val(cell(Quantity)) * Val(cell(UnitPrice))));
}

QString CartRow::unitPriceOf(const ListedItem& item, bool wholesale) {
    return wholesale ? ItemRecord::detailsPart(item.details, DetailsPart::WholesalePrice)
                     : item.price;
}

bool CartRow::sells(const ListedItem& item) const {
    // Categories are tables: they are one only where the database takes their names as one.
    return isStockRow() && sameText(cell(Name), item.name) &&
           SameCategoryName(cell(Category), item.category) && SameCategoryName(table, item.table) &&
           rowid == item.rowid;
}

int CartRow::find(const QList<CartRow>& rows, const ListedItem& item) {
    for (qsizetype at = rows.size() - 1; at >= 0; --at)
        if (rows[at].sells(item)) return static_cast<int>(at);
    return -1;
}

int CartRow::add(QList<CartRow>& rows, const ListedItem& item, bool wholesale,
                 const QString& entry) {
    return addAt(rows, find(rows, item), item, wholesale, entry);
}

int CartRow::addAt(QList<CartRow>& rows, int at, const ListedItem& item, bool wholesale,
                   const QString& entry) {
    if (at < 0) {
        CartRow added;
        added.setCell(Name, item.name);
        added.setCell(Quantity, QStringLiteral("1"));
        added.table = item.table;
        added.rowid = item.rowid;
        rows.append(added);
        at = static_cast<int>(rows.size()) - 1;
    } else {
        rows[at].setCell(Quantity, Str(Val(rows[at].cell(Quantity)) + 1));
    }
    CartRow& row = rows[at];
    // All units of the row take the price listed now.
    row.setCell(UnitPrice, unitPriceOf(item, wholesale));
    row.reprice();
    row.setCell(Category, item.category);
    row.setCell(Stock, item.stock);
    row.setCell(UnitCost, ItemRecord::detailsPart(item.details, DetailsPart::ItemCost));
    row.setCell(ProductId, item.id.isEmpty() ? QStringLiteral("None") : item.id);
    row.setCell(Entry, entry);
    return at;
}

QString CartRow::refuseSpecial(const QString& name, const QString& price) {
    // A line break would split the sale's record line and the receipt line in two.
    if (name.contains(QChar(13)) || name.contains(QChar(10)))
        return QStringLiteral("The name of a special cost must fit on one line.");
    if (!platform::PlainTyped(price))
        return platform::TypedRefusal(
            price, QStringLiteral("The price must be a plain number, such as 12.50 or -5."));
    return {};
}

CartRow CartRow::special(const QString& name, const QString& price) {
    const double amount = Val(platform::PlainTyped(price).value_or(QString()));
    CartRow row;
    row.setCell(Name, name);
    row.setCell(Quantity, QStringLiteral("1"));
    row.setCell(LineTotal, Globals::getDollar(amount));
    row.setCell(UnitPrice, Str(amount));
    row.setCell(ProductId, QStringLiteral("None"));
    return row;
}

CartRow::QuantityEdit CartRow::editQuantity(const QString& before) {
    QuantityEdit outcome = QuantityEdit::Kept;
    // The quantity as typed in the system's way ("2,5" in German, "1,000" in English), kept in
    // the plain form every reader of a quantity takes.
    const std::optional<QString> typed = platform::PlainTyped(cell(Quantity));
    const double wanted = typed ? Val(*typed) : 0;
    if (!typed)
        outcome = QuantityEdit::NotANumber;
    else if (!unitsFit(wanted))
        outcome = QuantityEdit::TooMany;
    else if (!CartTotals::fitsMoneyText(wanted * Val(cell(UnitPrice))))
        outcome = QuantityEdit::TooLarge;
    setCell(Quantity, outcome == QuantityEdit::Kept ? *typed : before);
    if (outcome == QuantityEdit::Kept && isStockRow() && Val(cell(Stock)) < wanted) {
        setCell(Quantity, Str(Val(cell(Stock))));
        outcome = QuantityEdit::AboveStock;
    }
    reprice();
    return outcome;
}

QString CartRow::shownQuantity(const QString& stored) { return platform::EditableNumber(stored); }

QString CartRow::storedQuantity(const QString& shown) {
    return platform::PlainTyped(shown).value_or(shown);
}

bool CartRow::lowerByOne() {
    // Adding 0 turns the -0 that truncating -0.5 gives into 0, which Str writes without a sign.
    const double left = std::trunc(Val(cell(Quantity)) - 1) + 0.0;
    setCell(Quantity, Str(left));
    reprice();
    return left <= 0;
}

std::optional<int> CartRow::compare(const CartRow& row1, const CartRow& row2, int column) {
    if (column == Quantity) return order(Val(row1.cell(Quantity)), Val(row2.cell(Quantity)));
    if (column == LineTotal) {
        const auto amount = [](const CartRow& row) {
            return Val(Str(Globals::getAmount(row.cell(LineTotal))));
        };
        return order(amount(row1), amount(row2));
    }
    return std::nullopt;
}
