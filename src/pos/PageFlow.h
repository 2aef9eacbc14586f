#pragma once

#include <QList>
#include <QStringList>
#include <functional>

namespace platform {
class PrintCanvas;
}

// Text set down the pages from a cursor, a line at a time: a line that does not fit below what
// the page holds goes on at the top of the next page, and whatever went before it stays on its
// own page at its own height. Nothing is drawn past a page's foot, unless a single line is
// taller than a whole page.
class PageFlow {
public:
    PageFlow(platform::PrintCanvas& canvas, double lineHeight, double top);

    // Lines of one column of a row, drawn from `x`.
    struct Cell {
        double x;
        QStringList lines;
    };

    double y;
    // Whether the page holds anything yet.
    bool used = false;
    // Drawn at the top of each page the flow begins, from the cursor, which it moves below
    // itself (the column headings of a list that goes on). None when empty.
    std::function<void()> pageHead;

    // A block of `height` that should stand on one page starts the next page when it does not
    // fit below what this one holds but fits on a page of its own.
    void keepTogether(double height);
    // The next line starts a new page, unless this one holds nothing yet.
    void breakPage();
    // A row of cells side by side, their lines one below the other from the cursor, each line
    // level with the same line of the other cells; a row taller than the room left carries on
    // over as many pages as it needs. The cursor ends below its last line.
    void drawRow(const QList<Cell>& cells);
    // One cell's lines.
    void drawLines(double x, const QStringList& lines);

private:
    // The cells' lines from `from` up to `to`, at `top` of this page.
    void drawPart(const QList<Cell>& cells, qsizetype from, qsizetype to, double top);

    platform::PrintCanvas& canvas_;
    const double lineHeight_;
    const double top_;
    const double pageHeight_;
};
