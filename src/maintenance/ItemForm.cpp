#include "maintenance/ItemForm.h"

#include "platform/Num.h"

ItemForm ItemForm::fromRecord(const ItemRecord& item) {
    ItemForm form;
    form.name = item.name;
    form.productId = item.id.toUpper();
    form.category = item.category;
    form.retailPrice = platform::Str(item.price);
    form.inventory = platform::Str(item.quantity);
    form.information = ItemRecord::detailsPart(item.description, DetailsPart::Information);
    form.wholesalePrice = ItemRecord::detailsPart(item.description, DetailsPart::WholesalePrice);
    form.itemCost = ItemRecord::detailsPart(item.description, DetailsPart::ItemCost);
    form.unitSales = ItemRecord::detailsPart(item.description, DetailsPart::UnitSales);
    form.picture = item.image;
    return form;
}

ItemRecord ItemForm::toRecord() const {
    ItemRecord item;
    item.name = name;
    item.id = productId.toUpper();
    item.category = category;
    item.price = platform::ValTyped(retailPrice);
    item.quantity = platform::ValInt32Typed(inventory);
    // The details keep the typed texts, but in the plain form every reader of them takes.
    item.description = ItemRecord::composeDetails(
        information, platform::PlainNumberText(wholesalePrice), platform::PlainNumberText(itemCost),
        platform::PlainNumberText(unitSales));
    item.image = picture;
    return item;
}

ItemForm::Problem ItemForm::problem() const {
    // Only the empty text is no name: a name of blanks is the owner's choice.
    if (name.isEmpty()) return Problem::EmptyName;
    // Nothing escapes the separator, so a text that would make one where the parts join
    // would shift every later part.
    if (!ItemRecord::detailsKeepParts(information, platform::PlainNumberText(wholesalePrice),
                                      platform::PlainNumberText(itemCost),
                                      platform::PlainNumberText(unitSales)))
        return Problem::SeparatorInDetails;
    if (category.isEmpty()) return Problem::NoCategory;
    return Problem::None;
}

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
        case Problem::None:
        case Problem::EmptyName:
            break;
    }
    return {};
}

QString ItemForm::productIdText(const QString& typed) {
    QString text = typed;
    text.replace(QLatin1Char(':'), QLatin1Char('-'));
    return text;
}
