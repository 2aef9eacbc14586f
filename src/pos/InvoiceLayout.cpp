#include "pos/InvoiceLayout.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/PrintCanvas.h"
#include "store/SaleRecord.h"

namespace {

constexpr int kColumnCount = int(std::size(InvoiceLayout::kColumns));

// The width a column's text may take: up to the next column, or to the page's right margin.
double columnWidth(int column, double pageWidth) {
    const double end =
        column + 1 < kColumnCount ? InvoiceLayout::kColumns[column + 1].headingX : pageWidth;
    return std::max(end - InvoiceLayout::kColumns[column].textX - InvoiceLayout::kColumnGap, 1.0);
}

void drawHeadings(platform::PrintCanvas& canvas, const ReceiptStyle& style, double y) {
    canvas.setFont(style.font, style.size, true);
    for (const InvoiceLayout::Column& column : InvoiceLayout::kColumns)
        canvas.drawText(column.headingX, y, QString::fromLatin1(column.heading));
    canvas.setFont(style.font, style.size);
}

}  // namespace

void InvoiceLayout::print(platform::PrintCanvas& canvas, const ReceiptText& receipt,
                          const ReceiptStyle& style) {
    canvas.setFont(style.font, style.size);
    const double lineHeight = canvas.lineHeight();
    const QSizeF page = canvas.pageSize();
    const QImage& logo = style.logo;

    canvas.drawPicture(logo, kMargin, kMargin);
    const double companyX = logo.width() + 25 + kMargin;
    const QStringList company = canvas.wrap(receipt.companyName + u'\n' + receipt.companyAddress,
                                            std::max(page.width() - companyX - kMargin, 1.0));
    const double companyHeight = lineHeight * double(company.size());
    const double companyY =
        std::floor(kMargin + (logo.height() / 2.0 - companyHeight / 2.0) + lineHeight);
    canvas.drawText(companyX, companyY, company.join(u'\n'));

    const double headingY =
        std::floor(std::max(double(logo.height()), companyHeight) + lineHeight + kMargin);
    canvas.drawText(
        kMargin, headingY,
        QStringLiteral("Invoice ID: ") + receipt.receiptId() + u'\n' + receipt.dateText());

    const double columnY = headingY + 3 * lineHeight;
    drawHeadings(canvas, style, columnY);
    // Each column's text begins with an empty line.
    double y = columnY + 2 * lineHeight;
    for (const ReceiptItem& item : receipt.items) {
        const QString cells[kColumnCount] = {item.id, SaleRecord::shownQuantity(item.quantity),
                                             item.name, item.amount};
        QStringList wrapped[kColumnCount];
        qsizetype lines = 1;
        for (int c = 0; c < kColumnCount; ++c) {
            wrapped[c] = canvas.wrap(cells[c], columnWidth(c, page.width()));
            lines = std::max(lines, wrapped[c].size());
        }
        const double height = lineHeight * double(lines);
        if (y + height > page.height()) {
            canvas.newPage();
            drawHeadings(canvas, style, kMargin);
            y = kMargin + 2 * lineHeight;
        }
        for (int c = 0; c < kColumnCount; ++c)
            if (!cells[c].isEmpty()) canvas.drawText(kColumns[c].textX, y, wrapped[c].join(u'\n'));
        y += height;
    }

    // The totals begin two empty lines below the last item, all on one page, each label and
    // value whole on its line. At the usual sizes the labels stand kTotalsLabelOffset left of
    // the Total column and the values in it; larger type moves the labels further left, so
    // that they end before the values, and the values left, so that they end on the page.
    const QList<ReceiptRow> totals = receipt.totalsRows();
    double labelWidth = 0;
    double valueWidth = 0;
    for (const ReceiptRow& row : totals) {
        labelWidth = std::max(labelWidth, canvas.textWidth(row.label));
        valueWidth = std::max(valueWidth, canvas.textWidth(row.value));
    }
    const double valueX =
        std::max(0.0, std::min(kColumns[kColumnCount - 1].headingX, page.width() - valueWidth));
    const double labelX =
        std::max(0.0, std::min(valueX - kTotalsLabelOffset, valueX - kColumnGap - labelWidth));
    y += 2 * lineHeight;
    if (y + lineHeight * double(totals.size()) > page.height()) {
        canvas.newPage();
        y = kMargin;
    }
    for (const ReceiptRow& row : totals) {
        if (!row.label.isEmpty()) canvas.drawText(labelX, y, row.label);
        if (!row.value.isEmpty()) canvas.drawText(valueX, y, row.value);
        y += lineHeight;
    }
}
