/*
 * Prints the chosen columns of the result rows as a text table on a PrintCanvas. `kPlaces` gives
 * each column its heading, cell offset and advance, indexed by the Column enum. `print` draws the
 * bold heading line, then one line per row, starting a new page with the headings again when a row
 * would pass the page's foot.
 */
#include "exchange/InventoryListLayout.h"

#include <algorithm>

#include "inventory/ResultRow.h"
#include "platform/PrintCanvas.h"

namespace {

// Placement of one column, indexed in kPlaces by its Column value.
struct ColumnPlace {
    const char* heading;
    // Where the cells start right of the column's x (the heading has none), and how far x
    // moves on past the column.
    double offset;
    double advance;
};

// In Column enum order. ID is printed last, so its advance of 0 moves nothing on.
constexpr ColumnPlace kPlaces[InventoryListLayout::ColumnCount] = {
    {"Description", 5, 175}, {"Category", 3, 85}, {"Inventory", 14, 75},
    {"Sales", 3, 60},        {"Price", 0, 70},    {"ID", 0, 0}};

// Description prefixes the 1-based list position, so row index 0 named "Hammer" prints as "1.
// Hammer"; Id and the count itself fall through to the product ID.
QString cellText(const QStringList& row, int index, InventoryListLayout::Column column) {
    switch (column) {
        case InventoryListLayout::Description:
            return QString::number(index + 1) + QStringLiteral(". ") + row.value(ResultRow::Name);
        case InventoryListLayout::Category:
            return row.value(ResultRow::Category);
        case InventoryListLayout::Inventory:
            return row.value(ResultRow::Stock);
        case InventoryListLayout::Sales:
            return row.value(ResultRow::UnitSales);
        case InventoryListLayout::Price:
            return row.value(ResultRow::ShownPrice);
        case InventoryListLayout::Id:
        case InventoryListLayout::ColumnCount:
            break;
    }
    return row.value(ResultRow::ProductId);
}

}  // namespace

QString InventoryListLayout::heading(Column column) {
    return QString::fromLatin1(kPlaces[column].heading);
}

void InventoryListLayout::print(platform::PrintCanvas& canvas, const QList<QStringList>& rows,
                                const Columns& columns, const QString& font, int size) {
    canvas.setFont(font, size);
    const double lineHeight = canvas.lineHeight();
    // At a line height of 12 the step stays 15; at 18 it grows to 18.
    const double step = std::max(kRowStep, lineHeight);
    const double pageHeight = canvas.pageSize().height();

    const auto drawHeadings = [&] {
        canvas.setFont(font, size, true);
        double x = kLeft;
        for (int k = 0; k < ColumnCount; ++k) {
            if (!columns[k]) continue;
            canvas.drawText(x, kTop, heading(Column(k)));
            x += kPlaces[k].advance;
        }
        canvas.setFont(font, size);
    };

    drawHeadings();
    // With kRowStep 15 and a small font: 35 + 5 + 15 = 55.
    const double firstRow = kTop + kHeadingGap + step;
    double y = firstRow;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A row that would reach past the page's foot starts the next page.
        if (y + lineHeight > pageHeight && y > firstRow) {
            // The `y > firstRow` test puts at least one row on every page, even when the font's
            // line runs past the foot.
            canvas.newPage();
            drawHeadings();
            y = firstRow;
        }
        double x = kLeft;
        for (int k = 0; k < ColumnCount; ++k) {
            if (!columns[k]) continue;
            const QString text = cellText(rows[i], int(i), Column(k));
            // An empty cell draws nothing but still advances x, so the columns stay aligned.
            if (!text.isEmpty()) canvas.drawText(x + kPlaces[k].offset, y, text);
            x += kPlaces[k].advance;
        }
        y += step;
    }
}
