#include "pos/ReceiptLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/PrintCanvas.h"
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

void ReceiptLayout::print(platform::PrintCanvas& canvas, const QList<ReceiptRow>& rows,
                          const ReceiptStyle& style) {
    canvas.setFont(style.font, style.size);
    const double lineHeight = canvas.lineHeight();
    const QSizeF page = canvas.pageSize();

    double widest = 0;
    for (const ReceiptRow& row : rows)
        for (const QString& line : platform::PrintCanvas::linesOf(row.value))
            widest = std::max(widest, canvas.textWidth(line));
    // The labels keep at least a third of the page, however wide a value is; an amount in
    // large type on small paper still prints whole.
    const double valueWidth = std::min(widest + 20, page.width() * 2 / 3);
    const double valueX = page.width() - valueWidth + 10;
    const double labelWidth = std::max(valueX - kColumnGap, 1.0);
    const double valueWrap = std::max(page.width() - valueX, 1.0);

    // A row that does not fit below what the page holds starts the next at its top.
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
        const QStringList labels =
            canvas.wrap(row.label, row.value.isEmpty() ? page.width() : labelWidth);
        const QStringList values = canvas.wrap(row.value, valueWrap);
        const double height = lineHeight * double(std::max(labels.size(), values.size()));
        const double y = flow.place(height);
        if (!row.label.isEmpty()) canvas.drawText(0, y, labels.join(u'\n'));
        if (!row.value.isEmpty()) canvas.drawText(valueX, y, values.join(u'\n'));
        flow.y = y + height;
    }
}

void ReceiptLayout::printSale(platform::PrintCanvas& canvas, const ReceiptText& receipt,
                              bool invoice, const ReceiptStyle& style) {
    if (invoice && !style.logo.isNull())
        InvoiceLayout::print(canvas, receipt, style);
    else
        print(canvas, receipt.rows(invoice), style);
}
