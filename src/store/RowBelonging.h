#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "store/DatabaseCopy.h"
#include "store/ItemPageRows.h"

class PageRowPlacement;

// What a salvage keeps live in a table of its fresh store, once every row of a damaged file
// is in: only rows that say they belong there. An item row keeps its own category's name in
// its Category field (every writer of whole rows keeps it so), so a row under a table that
// says it belongs elsewhere came in through a damaged link: another table's page, an inner page
// of another order, the category list's page. Where a table's rows share another value (a
// converted old file may hold one), that value stands for the table; in a table whose name is
// blanks alone, so does an empty Category, which an older conversion wrote there.
class RowBelonging {
public:
    using Written = DatabaseCopy::Written;

    // Takes out of `table` the rows that say they belong elsewhere: a row that the table it
    // names (by its Category, or by its ID where a column order was read the wrong way round)
    // holds already under the same rowid and name is a second copy and is dropped; any other
    // goes to the table `recovered` gives (made when first asked for), and is handed to
    // `moved` by its name. How many went there; none when a statement fails.
    static std::optional<qint64> sortOut(PageRowPlacement& placement, const QString& table,
                                         const std::function<QString()>& recovered,
                                         const std::function<void(const QString&)>& moved,
                                         Written& written);

    // Takes the deleted rows that SQL read through a link to a free page out of the tables
    // that hold them under their rowid and name. How many; none when a statement fails.
    static std::optional<qint64> dropFreed(PageRowPlacement& placement,
                                           const QList<ItemPageRows::Scan::Freed>& freed,
                                           Written& written);

    // Takes the records with no item row's shape that SQL read as rows of a table out of the
    // tables that hold them under their rowid and name. How many, per table; none when a
    // statement fails.
    static std::optional<QList<QPair<QString, qint64>>> dropNotItems(
        PageRowPlacement& placement, const QList<ItemPageRows::Scan::NotItem>& records,
        Written& written);

    // Takes the row `rowid` out of `table`, when it holds it under the name `name`. False when
    // a statement fails.
    static bool dropRow(PageRowPlacement& placement, const QString& table, qint64 rowid,
                        const QString& name, Written& written);
};
