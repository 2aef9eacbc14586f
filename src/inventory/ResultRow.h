#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

// One row of the main window's result list: eight text cells and, unseen, where its item was
// found (its category table and its rowid there), so that an action on the row reaches that
// very item even when two items of a table share a name. The cart, the export and the printing
// read the cells by these names.
class ResultRow {
public:
    enum Column {
        Name,
        // The item's category, as its row stores it.
        Category,
        Stock,
        // The price the shop sells at as a plain number: the wholesale price while selling at
        // wholesale, else the retail price.
        PlainPrice,
        // The whole ItemDetails text.
        Details,
        // The unit sales as the locale writes them (platform::ShownNumber): "4,125" in German.
        UnitSales,
        // PlainPrice as money.
        ShownPrice,
        ProductId,
        ColumnCount
    };
    // Where the result list keeps a row's place, unseen, beyond its shown cells: the category
    // table's name and the rowid there as text.
    static constexpr int TableCell = ColumnCount;
    static constexpr int RowIdCell = ColumnCount + 1;

    QStringList cells = QStringList(ColumnCount);
    QString table;
    qint64 rowid = 0;

    QString cell(Column at) const { return cells.value(at); }

    // The table and rowid as one value to keep with a row (a Place), and back: "" and 0 from a
    // tag that holds none.
    QVariant tag() const;
    static QString tableOf(const QVariant& tag);
    static qint64 rowidOf(const QVariant& tag);

    // The number a UnitSales cell shows, from its UTF-8 as the list holds it: read as Val reads
    // it, the locale's decimal sign taken for the point.
    static double unitSalesOf(QByteArrayView cellUtf8);

    struct Place {
        QString table;
        qint64 rowid = 0;
    };
};
// Its members move as plain bytes, so a growing list of rows moves them as a block.
Q_DECLARE_TYPEINFO(ResultRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(ResultRow::Place)
