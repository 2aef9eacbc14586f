#pragma once

#include "pos/ReceiptLayout.h"
#include "pos/ReceiptText.h"

namespace platform {
class PrintCanvas;
}

// An invoice: the logo at the top left, the company beside it centred on the logo's height,
// "Invoice ID: <id>" and the date below, then four columns (Product ID, Quantity, Description,
// Total) and the totals under the Total column. A cell too wide for its column wraps inside it,
// so no column runs into the next. An invoice that fits takes one page; items that do not fit
// go on to further pages under the column headings again, an item that reaches a page's foot
// between its lines, and the totals follow the last item. On small paper or in large type
// nothing is dropped: a logo too large for the page is drawn smaller, the company goes below
// the logo when the room beside it cannot hold its words, the columns share a page too narrow
// for their usual places, a total's label wraps rather than run into its value, and type too
// large for the paper is drawn smaller, so that every character fits in its column, every ID,
// quantity, amount, date and time whole on one line of its column, and the headings with an
// item's first line on a page.
class InvoiceLayout {
public:
    static void print(platform::PrintCanvas& canvas, const ReceiptText& receipt,
                      const ReceiptStyle& style);

    struct Column {
        const char* heading;
        double headingX;
        double textX;
    };
    // In points from the page's left edge.
    static constexpr Column kColumns[] = {{"Product ID", 50, 55},
                                          {"Quantity", 160, 180},
                                          {"Description", 260, 265},
                                          {"Total", 470, 475}};
    // The margin of the logo, the heading and a continued page's headings.
    static constexpr double kMargin = 40;
    // The totals' labels stand this far left of the Total column, or further when they are
    // wider.
    static constexpr double kTotalsLabelOffset = 100;
    // The space kept between a column's text and the next column.
    static constexpr double kColumnGap = 5;
};
