#include "pos/ReceiptLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/PrintCanvas.h"
#include "pos/InvoiceLayout.h"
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
    // The labels keep at least half the page, however wide a value is.
    const double valueWidth = std::min(widest + 20, page.width() / 2);
    const double valueX = page.width() - valueWidth + 10;
    const double labelWidth = std::max(valueX - kColumnGap, 1.0);
    const double valueWrap = std::max(page.width() - valueX, 1.0);

    double y = 0;
    if (!style.logo.isNull()) {
        canvas.drawPicture(style.logo, std::floor(page.width() / 2 - style.logo.width() / 2.0), 0);
        y = style.logo.height() + 15;
    }
    bool pageHasText = false;
    for (const ReceiptRow& row : rows) {
        const QStringList labels = canvas.wrap(row.label, labelWidth);
        const QStringList values = canvas.wrap(row.value, valueWrap);
        const double height = lineHeight * double(std::max(labels.size(), values.size()));
        if (pageHasText && y + height > page.height()) {
            canvas.newPage();
            y = 0;
            pageHasText = false;
        }
        if (!row.label.isEmpty()) canvas.drawText(0, y, labels.join(u'\n'));
        if (!row.value.isEmpty()) canvas.drawText(valueX, y, values.join(u'\n'));
        y += height;
        pageHasText = true;
    }
}

void ReceiptLayout::printSale(platform::PrintCanvas& canvas, const ReceiptText& receipt,
                              bool invoice, const ReceiptStyle& style) {
    if (invoice && !style.logo.isNull())
        InvoiceLayout::print(canvas, receipt, style);
    else
        print(canvas, receipt.rows(invoice), style);
}
