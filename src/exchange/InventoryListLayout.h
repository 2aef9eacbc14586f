#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace platform {
class PrintCanvas;
}

// The printed inventory list: the rows of the main window's result list as a plain table in
// the columns chosen, under a bold heading line that every page repeats. Columns stand at fixed
// places, closing up past the ones left out; a cell is drawn whole, so a long one runs into the
// next column. Rows are one line of the print font apart, and never less than kRowStep.
class InventoryListLayout {
public:
    // The six columns the user can choose, in print order.
    enum Column { Description, Category, Inventory, Sales, Price, Id, ColumnCount };
    using Columns = std::array<bool, ColumnCount>;

    // `rows` hold the list's cells in ResultRow order; `size` is in points.
    static void print(platform::PrintCanvas& canvas, const QList<QStringList>& rows,
                      const Columns& columns, const QString& font, int size);

    static QString heading(Column column);

    // Where the heading line and the first row start on every page, and the left edge.
    static constexpr double kLeft = 35;
    static constexpr double kTop = 35;
    static constexpr double kHeadingGap = 5;
    static constexpr double kRowStep = 15;
};
