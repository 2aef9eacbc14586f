#pragma once

#include <QHash>
#include <QList>
#include <QString>

class CartRow;

// The three amounts under the cart list, worked out from its rows: each line counts at the
// cents its line total shows; tax is charged per line at its category's rate (the default rate
// where the category carries none or is not listed) and the category's fixed fee once per
// line; the taxes and fees and the total are rounded up to whole cents, the sub total is not.
class CartTotals {
public:
    double subTotal = 0;
    double taxFees = 0;
    double total = 0;

    static CartTotals of(const QList<CartRow>& rows, double defaultRate);

    // Whether a money text holds the amount to the cent; past that it would show no number.
    static bool fitsMoneyText(double amount);
    // Whether the money text of the amount, the plain text a sale record keeps of it and the
    // amount itself all tell the same cents: below 10^13 in size, so that the whole part and the
    // cents take at most the 15 digits a record writes.
    static bool holdsExactly(double amount);
    // Whether every line's quantity times unit price and the three amounts fit money texts.
    static bool fitMoneyText(const QList<CartRow>& rows, double defaultRate);

    // Each category entry's tax rate and fee as the totals count them, read once however many
    // rows carry the entry.
    class EntryTerms {
    public:
        struct Terms {
            double rate = 0;
            double fee = 0;
        };
        explicit EntryTerms(double defaultRate);
        const Terms& of(const QString& entry);

    private:
        // The default rate goes through text like a stored rate, so both count alike.
        double textRate_;
        QHash<QString, Terms> parsed_;
    };
};
