#pragma once

#include <QByteArray>
#include <QString>

#include "maintenance/ItemRecord.h"

// What an item window holds: the texts of its fields as typed, the chosen category and the
// picture, and how they turn into an item row. The initial values are those of a new window.
class ItemForm {
public:
    QString name;
    QString productId;
    QString category;
    QString retailPrice = QStringLiteral("0");
    QString wholesalePrice = QStringLiteral("0");
    QString itemCost = QStringLiteral("0");
    QString unitSales = QStringLiteral("0");
    // Line breaks are kept as typed.
    QString information;
    QString inventory = QStringLiteral("1");
    // The picture as the save stores it: JPEG bytes, or the stored bytes of an item opened for
    // editing, kept as they are; empty when the item has no picture.
    QByteArray picture;

    // The row's values as the Edit Item window shows them: numbers as plain text (with the
    // locale's decimal sign where it would read the point as grouping), the product ID
    // in upper case, the four parts of the details as stored (a missing part is empty).
    static ItemForm fromRecord(const ItemRecord& item);

    // The row the saves write: the name as typed, the product ID in upper case, the retail price
    // and stock read as typed numbers (platform::PlainTyped; an empty field reads as 0, the
    // stock's fraction is dropped), the details joined from the information as typed and the
    // three numbers in the plain form (empty where nothing is typed). Only a form whose
    // problem() is None reads so; any other number reads as 0.
    ItemRecord toRecord() const;

    // Why a save must not write this form; None when it may. A number field that reads as no
    // number, or a stock beyond the 32-bit count, is refused by its field.
    enum class Problem {
        None,
        EmptyName,
        RetailPrice,
        WholesalePrice,
        ItemCost,
        UnitSales,
        Inventory,
        SeparatorInDetails,
        NoCategory,
    };
    Problem problem() const;
    // The words for a problem that is told, not only beeped; empty for None and EmptyName.
    static QString problemText(Problem problem);
    // The same, with both readings of the refused field's number where it reads two ways
    // (platform::TwoWaysNote).
    QString problemTold(Problem problem) const;

    // The product ID field's rule: every ":" becomes "-", one character for one.
    static QString productIdText(const QString& typed);
};
