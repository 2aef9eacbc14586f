/*
 * Draws the sales report on a PrintCanvas: a bold heading, one line per row at fixed column
 * places, then the total line, opening a new page with the heading drawn again whenever a row or
 * the total would pass the page's bottom.
 */
#include "records/SalesReport.h"

#include "platform/PrintCanvas.h"

namespace {

const QString kFont = QStringLiteral("Geneva");

void heading(platform::PrintCanvas& canvas) {
    static const QString titles[4] = {QStringLiteral("Month"), QStringLiteral("# of Sales"),
                                      QStringLiteral("Revenue"), QStringLiteral("Sales Tax")};
    canvas.setFont(kFont, SalesReport::kFontSize, true);
    for (int i = 0; i < 4; ++i)
        canvas.drawText(SalesReport::kHeadingX[i], SalesReport::kHeadingY, titles[i]);
    // Back to regular weight so the rows after a heading are not drawn bold.
    canvas.setFont(kFont, SalesReport::kFontSize, false);
}

}  // namespace

void SalesReport::print(platform::PrintCanvas& canvas, const QList<QStringList>& rows,
                        const QString& total) {
    heading(canvas);
    const double bottom = canvas.pageSize().height();
    const double lineHeight = canvas.lineHeight();
    // Where the next row goes, and the last row drawn on this page (none yet: the total then
    // stands as it does under an empty list).
    double y = kFirstRowY;
    double lastRow = kFirstRowY - kRowStep;
    for (const QStringList& row : rows) {
        // A row at the top of a page is drawn even if it overflows, so an oversized line cannot
        // start page after page.
        if (y + lineHeight > bottom && y > kFirstRowY) {
            canvas.newPage();
            heading(canvas);
            y = kFirstRowY;
        }
        for (int i = 0; i < 4; ++i) canvas.drawText(kCellX[i], y, row.value(i));
        lastRow = y;
        y += kRowStep;
    }
    double totalY = lastRow + kTotalGap;
    if (totalY + lineHeight > bottom && lastRow >= kFirstRowY) {
        canvas.newPage();
        heading(canvas);
        // Placed as after an empty list: 55 - 15 + 40 = 80.
        totalY = kFirstRowY - kRowStep + kTotalGap;
    }
    canvas.drawText(kTotalX, totalY, QStringLiteral("Total Revenue: ") + total);
}
