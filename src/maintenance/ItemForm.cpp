#include "maintenance/ItemForm.h"

#include "platform/Num.h"

namespace {

// A number field's text as the row keeps it: the plain form of the number typed, or empty when
// nothing is typed; none when the text reads as no number.
std::optional<QString> storedNumber(const QString& typed) {
    if (typed.trimmed().isEmpty()) return QString();
    return platform::PlainTyped(typed);
}

QString storedText(const QString& typed) { return storedNumber(typed).value_or(QString()); }

}  // namespace

ItemForm ItemForm::fromRecord(const ItemRecord& item) {
    ItemForm form;
    form.name = item.name;
    form.productId = item.id.toUpper();
    form.category = item.category;
    form.retailPrice = platform::EditableNumber(platform::Str(item.price));
    form.inventory = platform::Str(item.quantity);
    form.information = ItemRecord::detailsPart(item.description, DetailsPart::Information);
    form.wholesalePrice = platform::EditableNumber(
        ItemRecord::detailsPart(item.description, DetailsPart::WholesalePrice));
    form.itemCost =
        platform::EditableNumber(ItemRecord::detailsPart(item.description, DetailsPart::ItemCost));
    form.unitSales =
        platform::EditableNumber(ItemRecord::detailsPart(item.description, DetailsPart::UnitSales));
    form.picture = item.image;
    return form;
}

ItemRecord ItemForm::toRecord() const {
    ItemRecord item;
    item.name = name;
    item.id = productId.toUpper();
    item.category = category;
    item.price = platform::Val(storedText(retailPrice));
    item.quantity = platform::Int32Typed(inventory).value_or(0);
    // The details keep the typed numbers, but in the plain form every reader of them takes.
    item.description = ItemRecord::composeDetails(information, storedText(wholesalePrice),
                                                  storedText(itemCost), storedText(unitSales));
    item.image = picture;
    return item;
}

ItemForm::Problem ItemForm::problem() const {
    // Only the empty text is no name: a name of blanks is the owner's choice.
    if (name.isEmpty()) return Problem::EmptyName;
    // A number that reads no other way is refused rather than stored as another number.
    if (!storedNumber(retailPrice)) return Problem::RetailPrice;
    if (!storedNumber(wholesalePrice)) return Problem::WholesalePrice;
    if (!storedNumber(itemCost)) return Problem::ItemCost;
    if (!storedNumber(unitSales)) return Problem::UnitSales;
    if (!inventory.trimmed().isEmpty() && !platform::Int32Typed(inventory))
        return Problem::Inventory;
    // Nothing escapes the separator, so a text that would make one where the parts join
    // would shift every later part.
    if (!ItemRecord::detailsKeepParts(information, storedText(wholesalePrice), storedText(itemCost),
                                      storedText(unitSales)))
        return Problem::SeparatorInDetails;
    if (category.isEmpty()) return Problem::NoCategory;
    return Problem::None;
}

namespace {

QString numberText(const QString& field) {
    return QStringLiteral(
               "The %1 must be a number, such as 12.50. Please change it and save again.")
        .arg(field);
}

}  // namespace

QString ItemForm::problemText(Problem problem) {
    switch (problem) {
        case Problem::SeparatorInDetails:
            return QStringLiteral(
                       "The text \"%1\" cannot be used in the information, wholesale price, item "
                       "cost or unit sales. Please change it and save again.")
                .arg(ItemRecord::kDetailsSeparator);
        case Problem::NoCategory:
            return QStringLiteral(
                "There is no category to put the item in. Please make a category first.");
        case Problem::RetailPrice:
            return numberText(QStringLiteral("retail price"));
        case Problem::WholesalePrice:
            return numberText(QStringLiteral("wholesale price"));
        case Problem::ItemCost:
            return numberText(QStringLiteral("item cost"));
        case Problem::UnitSales:
            return numberText(QStringLiteral("unit sales"));
        case Problem::Inventory:
            return QStringLiteral(
                "The inventory must be a whole number from -2147483648 to 2147483647. Please "
                "change it and save again.");
        case Problem::None:
        case Problem::EmptyName:
            break;
    }
    return {};
}

QString ItemForm::problemTold(Problem problem) const {
    const QString text = problemText(problem);
    const QString* typed = nullptr;
    switch (problem) {
        case Problem::RetailPrice:
            typed = &retailPrice;
            break;
        case Problem::WholesalePrice:
            typed = &wholesalePrice;
            break;
        case Problem::ItemCost:
            typed = &itemCost;
            break;
        case Problem::UnitSales:
            typed = &unitSales;
            break;
        case Problem::Inventory:
            typed = &inventory;
            break;
        default:
            break;
    }
    return typed ? platform::TypedRefusal(*typed, text) : text;
}

QString ItemForm::productIdText(const QString& typed) {
    QString text = typed;
    text.replace(QLatin1Char(':'), QLatin1Char('-'));
    return text;
}
