#include "pos/ReceiptLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/PrintCanvas.h"
#include "pos/FittedSize.h"
#include "pos/InvoiceLayout.h"
#include "pos/PageFlow.h"
#include "pos/ReceiptLogo.h"
#include "store/Globals.h"

ReceiptStyle ReceiptStyle::fromSettings() {
    ReceiptStyle style;
    if (!Globals::rTextFont.isEmpty()) style.font = Globals::rTextFont;
    if (Globals::rTextSize > 0) style.size = Globals::rTextSize;
    style.logo = Globals::logoPic;
    return style;
}

namespace {

// Where a receipt's columns stand in the canvas's current font: the values' left edge, the
// width a label may take beside a value and the width a value may take.
struct ReceiptColumns {
    double valueX;
    double labelWidth;
    double valueWidth;
};

ReceiptColumns receiptColumns(const platform::PrintCanvas& canvas, const QList<ReceiptRow>& rows) {
    const double pageWidth = canvas.pageSize().width();
    double widest = 0;
    for (const ReceiptRow& row : rows)
        for (const QString& line : platform::PrintCanvas::linesOf(row.value))
            widest = std::max(widest, canvas.textWidth(line));
    // The labels keep at least a third of the page, however wide a value is; an amount in
    // large type on small paper still prints whole.
    const double column = std::min(widest + 20, pageWidth * 2 / 3);
    const double valueX = pageWidth - column + 10;
    return {valueX, std::max(valueX - ReceiptLayout::kColumnGap, 1.0),
            std::max(pageWidth - valueX, 1.0)};
}

}  // namespace

void ReceiptLayout::print(platform::PrintCanvas& canvas, const QList<ReceiptRow>& rows,
                          const ReceiptStyle& style) {
    const QSizeF page = canvas.pageSize();
    // A line fits on a page, every character in its column and every amount, ID and date whole
    // on its line.
    const int size = FittedSize(style.size, [&](int size) {
        canvas.setFont(style.font, size);
        const ReceiptColumns columns = receiptColumns(canvas, rows);
        return canvas.lineHeight() <= page.height() &&
               RowsFit(canvas, rows, columns.labelWidth, columns.valueWidth, page.width());
    });
    canvas.setFont(style.font, size);
    const double lineHeight = canvas.lineHeight();
    const ReceiptColumns columns = receiptColumns(canvas, rows);

    PageFlow flow(canvas, lineHeight, 0);
    if (!style.logo.isNull()) {
        // The logo leaves room for the gap and one line below it on its page.
        const QImage logo =
            ReceiptLogo(style.logo, QSizeF(page.width(), page.height() - kLogoGap - lineHeight));
        canvas.drawPicture(logo, std::floor(page.width() / 2 - logo.width() / 2.0), 0);
        flow.y = logo.height() + kLogoGap;
        flow.used = true;
    }
    for (const ReceiptRow& row : rows) {
        // A line without a value (the company, the receipt's ID) has the page's whole width.
        flow.drawRow(
            {{0, canvas.wrap(row.label, row.value.isEmpty() ? page.width() : columns.labelWidth,
                             row.whole)},
             {columns.valueX, canvas.wrap(row.value, columns.valueWidth, row.whole)}});
    }
}

void ReceiptLayout::printSale(platform::PrintCanvas& canvas, const ReceiptText& receipt,
                              bool invoice, const ReceiptStyle& style) {
    if (invoice && !style.logo.isNull())
        InvoiceLayout::print(canvas, receipt, style);
    else
        print(canvas, receipt.rows(invoice), style);
}
