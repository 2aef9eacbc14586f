#pragma once

#include <QString>
#include <QStringList>

// A payment type's fee on a sale. An entry of the payment list is the type's name, NUL, and
// its fee in percent; the fee is charged on the sale's total (tax included), worked out once
// and rounded to the nearest cent, then added both to the tax/fees and to the total, so the
// sub total and the tax/fees always add up to the total shown.
class PaymentFee {
public:
    static QString name(const QString& entry);
    // The fee percent the entry names; 0 when its fee text is missing or holds no number.
    static double percentOf(const QString& entry);
    // The fee percent of the type in pop-up row `row`, which stands for list element row + 1;
    // 0 for no row (-1) and for a row past the end of the list.
    static double percent(const QStringList& paymentTypes, int row);
    // The fee on `total` at `percent`, in whole cents.
    static double amount(double total, double percent);
};
