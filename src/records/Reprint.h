#pragma once

#include <QList>
#include <QString>

#include "pos/ReceiptText.h"

// What the history's Print... puts on a receipt: the reprint text the details left in its
// hidden field, line by line as the receipt's two columns.
class Reprint {
public:
    // Every line of `reprintText` (CR-ended), in order. The item block lies between the text's
    // last two separator lines (a company address may hold such a line of its own, the totals
    // never do): each item's label is the text before its last "::" and its value the amount
    // after it, so a name holding "::" stays whole. A totals line splits at its first "::"; the
    // head's lines and every line without "::" print whole, without a value. The receipt's ID,
    // the date, the time, each count and amount are kept whole (ReceiptRow::whole).
    static QList<ReceiptRow> receiptRows(const QString& reprintText);
};
