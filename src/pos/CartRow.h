#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// What the cart takes of one row of the main window's result list (a ResultRow): its cells
// Name to Details and ProductId, and the hidden table and rowid of the item it lists.
struct ListedItem {
    QString name;
    QString category;
    QString stock;
    // The plain retail unit price.
    QString price;
    QString details;
    QString id;
    QString table;
    qint64 rowid = 0;
};

// One row of the shopping cart: nine text cells, the first three shown, and hidden the table
// and rowid of the item it sells (none for a special cost line). A row with an empty category
// is a special cost line: it has no stock to test or to lower.
class CartRow {
public:
    enum Cell {
        Name,
        Quantity,
        // Money text; every total reads it back, so a line counts at the cents it shows.
        LineTotal,
        UnitPrice,
        Category,
        // The stock listed at the latest add.
        Stock,
        UnitCost,
        // "None" when the item has no product ID.
        ProductId,
        // The category's whole entry as listed at the latest add, "" when none is.
        Entry,
        CellCount
    };

    QStringList cells = QStringList(CellCount);
    QString table;
    qint64 rowid = 0;

    QString cell(Cell at) const { return cells.value(at); }
    void setCell(Cell at, const QString& text) { cells[at] = text; }
    bool isStockRow() const { return !cell(Category).isEmpty(); }

    // The hidden table and rowid as the list keeps them with the row, and back.
    QVariant tag() const;
    void setTag(const QVariant& tag);

    // The line total written again from the quantity and the unit price.
    void reprice();

    // The unit price that an add takes: the wholesale price exactly as the item stores it when
    // selling at wholesale, else the listed retail price.
    static QString unitPriceOf(const ListedItem& item, bool wholesale);
    // The same item: names alike but for letter case, category and table alike as the database
    // compares table names, and the same rowid. A special cost line is never the same as a
    // listed item.
    bool sells(const ListedItem& item) const;
    // The last row that sells the item, -1 when none does.
    static int find(const QList<CartRow>& rows, const ListedItem& item);
    // One more unit of the item: its row gains one in quantity and takes the price, stock,
    // cost, product ID and category entry listed now, or a new row of quantity 1 is appended.
    // Returns the index of the row written.
    static int add(QList<CartRow>& rows, const ListedItem& item, bool wholesale,
                   const QString& entry);
    // The same where the item's row is known: `at`, or -1 when no row sells it yet.
    static int addAt(QList<CartRow>& rows, int at, const ListedItem& item, bool wholesale,
                     const QString& entry);

    // Why a special cost of that name and price text cannot be taken; "" when it can. The name
    // must stay on one line and the price be a typed number (platform::PlainTyped; negative ones
    // allowed), read so here and in special.
    static QString refuseSpecial(const QString& name, const QString& price);
    static CartRow special(const QString& name, const QString& price);

    // The outcome of the quantity cell after the user typed into it.
    enum class QuantityEdit { Kept, NotANumber, TooMany, TooLarge, AboveStock };
    // Judges the typed quantity, read as a typed number (platform::PlainTyped) and kept in the
    // plain form: a text that reads as no number, a quantity of more whole units than a sale
    // counts (TooMany), or one whose line total no money text holds (TooLarge) puts back
    // `before`; a stock row asking for more than its stock gets the stock. The line total
    // follows.
    QuantityEdit editQuantity(const QString& before);
    // The quantity cell shows the stored quantity as the locale writes it for typing over
    // (platform::EditableNumber), so that the shown text reads back as the same quantity: a
    // German "0.125" would read as 125. storedQuantity reads the shown text back.
    static QString shownQuantity(const QString& stored);
    static QString storedQuantity(const QString& shown);
    // One unit less, the quantity made whole (truncated); True when nothing is left.
    bool lowerByOne();

    // The order of two rows by the quantity or the line total, as numbers; none for another
    // column, which sorts by text.
    static std::optional<int> compare(const CartRow& row1, const CartRow& row2, int column);
};

// Wholly a plain decimal number: an optional sign, digits, an optional point and fraction, and
// nothing else (no blanks, no thousands separators, no currency symbol).
bool isPlainDecimal(const QString& text);
