#pragma once

#include <QStringList>

namespace platform {
class PrintCanvas;
}

// Text set down the pages from a cursor: a block that does not fit below what the page holds
// starts the next page at `top`, unless the page holds nothing yet.
class PageFlow {
public:
    PageFlow(platform::PrintCanvas& canvas, double lineHeight, double top);

    double y;
    // Whether the page holds anything yet.
    bool used = false;

    // Where a block of `height` starts; the cursor is not moved.
    double place(double height);
    // The next block starts a new page, unless this one holds nothing yet.
    void breakPage();
    // Lines one below the other from the cursor, on as many pages as they need; the cursor
    // ends below the last.
    void drawLines(double x, const QStringList& lines);

private:
    platform::PrintCanvas& canvas_;
    const double lineHeight_;
    const double top_;
    const double pageHeight_;
    // Pages begun, so that a run of lines ends where its page does.
    int page_ = 1;
};
