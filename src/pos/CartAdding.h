#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "pos/CartRow.h"
#include "pos/CartTotals.h"

// The cart's rows while one Return adds the selected items, one unit each: an item finds its row
// by a key rather than a scan of the cart, and whether the cart still fits money texts follows
// row by row rather than totalling the whole cart for every add. The rows, their order and what
// is refused are those of CartRow::add followed by CartTotals::fitMoneyText.
class CartAdding {
public:
    CartAdding(QList<CartRow> rows, double defaultRate);

    // One more unit of the item, as CartRow::add gives it; the index of the row written, or none
    // with the cart unchanged when a line or a total would then be past what a money text holds.
    std::optional<int> add(const ListedItem& item, bool wholesale, const QString& entry);

    const QList<CartRow>& rows() const { return rows_; }

private:
    // What one row brings to the fit of the cart: whether its line fits, and the size of its
    // terms in the totals, which bounds how far the totals can reach.
    struct Share {
        double size = 0;
        bool fits = true;
    };
    // An item as CartRow::sells compares it.
    struct Key {
        QString name;
        QString category;
        QString table;
        qint64 rowid = 0;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) {
        return qHashMulti(seed, key.name, key.category, key.table, key.rowid);
    }
    static Key keyOf(const QString& name, const QString& category, const QString& table,
                     qint64 rowid);

    Share shareOf(const CartRow& row);
    void take(const Share& share, int sign);
    // Whether the rows as they stand fit money texts, as CartTotals::fitMoneyText tells.
    bool fits() const;

    QList<CartRow> rows_;
    std::vector<Share> shares_;
    // The last row that sells each item in the cart.
    QHash<Key, int> rowOf_;
    double defaultRate_;
    CartTotals::EntryTerms terms_;
    // The sum of every row's size, and the rows whose line does not fit.
    double sizes_ = 0;
    int unfit_ = 0;
};
