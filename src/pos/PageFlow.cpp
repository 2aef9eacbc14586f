/*
 * Lays rows of lines down the page from `top` and starts a new page when the next line would pass
 * the page's foot. After each new page it calls `pageHead`, so continued pages can repeat their
 * headings. The `used` flag keeps a page with nothing drawn on it from being broken again.
 */
#include "pos/PageFlow.h"

#include <algorithm>

#include "platform/PrintCanvas.h"

PageFlow::PageFlow(platform::PrintCanvas& canvas, double lineHeight, double top)
    : y(top),
      canvas_(canvas),
      lineHeight_(lineHeight),
      top_(top),
      pageHeight_(canvas.pageSize().height()) {}

void PageFlow::keepTogether(double height) {
    // Breaks only when the block would fit on a fresh page. A block taller than a page starts
    // where it is.
    if (y + height > pageHeight_ && top_ + height <= pageHeight_) breakPage();
}

void PageFlow::breakPage() {
    if (!used) return;
    canvas_.newPage();
    y = top_;
    used = false;
    if (pageHead) pageHead();
}

void PageFlow::drawRow(const QList<Cell>& cells) {
    qsizetype lines = 1;
    for (const Cell& cell : cells) lines = std::max(lines, cell.lines.size());
    qsizetype from = 0;
    double top = y;
    for (qsizetype line = 0; line < lines; ++line) {
        // What the page holds of the row is drawn before the page ends.
        if (used && y + lineHeight_ > pageHeight_) {
            drawPart(cells, from, line, top);
            breakPage();
            from = line;
            top = y;
        }
        used = true;
        y += lineHeight_;
    }
    drawPart(cells, from, lines, top);
}

void PageFlow::drawLines(double x, const QStringList& lines) { drawRow({{x, lines}}); }

void PageFlow::drawPart(const QList<Cell>& cells, qsizetype from, qsizetype to, double top) {
    for (const Cell& cell : cells) {
        const QStringList part = cell.lines.mid(from, to - from);
        // A part of blank lines has nothing to show.
        if (std::any_of(part.begin(), part.end(), [](const QString& l) { return !l.isEmpty(); }))
            canvas_.drawText(cell.x, top, part.join(u'\n'));
    }
}
