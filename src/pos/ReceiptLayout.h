#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include "pos/ReceiptText.h"

namespace platform {
class PrintCanvas;
}

// How receipts and invoices print: the font and its size in points, and the logo (none when
// it is null), drawn at its size in points.
struct ReceiptStyle {
    QString font = QStringLiteral("Geneva");
    int size = 10;
    QImage logo;

    // The receipt settings: Globals::rTextFont, rTextSize and logoPic.
    static ReceiptStyle fromSettings();
};

// A receipt as two columns over as many pages as it needs: the labels from the left edge, the
// values left-aligned in a column whose widest value ends 10 points inside the right edge. A
// label too long for its column wraps under itself, and the next line starts below the taller
// of the two; a row that reaches a page's foot goes on at the top of the next between its
// lines. With a logo, page 1 shows it centred at the top and the text starts 15 points below
// it; a logo too large for the page is drawn smaller, leaving room for the first line. Type too
// large for the paper is drawn smaller, so that a line fits on a page, every character in its
// column and what a row keeps whole (ReceiptRow::whole) on one line of its column.
class ReceiptLayout {
public:
    static void print(platform::PrintCanvas& canvas, const QList<ReceiptRow>& rows,
                      const ReceiptStyle& style);

    // A sale's print: the invoice when invoices are printed and there is a logo, otherwise the
    // receipt (with invoice-form item lines in invoice mode).
    static void printSale(platform::PrintCanvas& canvas, const ReceiptText& receipt, bool invoice,
                          const ReceiptStyle& style);

    // The gap kept between the label column and the value column.
    static constexpr double kColumnGap = 10;
    // The gap between the logo and the text below it.
    static constexpr double kLogoGap = 15;
};
