#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {
class PrintCanvas;
}

// The printed sales report: a bold heading line, one line per row of the Sales window's list
// (its four cells as shown) and a total line, in Geneva 10 at fixed places. The first page
// keeps the places of the one-page report (heading at 35, row k at 40 + 15 k, the total 40
// below the last row); rows that do not fit go on further pages, each headed again, so no row
// is lost. The total line repeats the window's total label, `total` (the net profit of every
// period read, or of the rows chosen), so paper and screen never disagree.
class SalesReport {
public:
    static void print(platform::PrintCanvas& canvas, const QList<QStringList>& rows,
                      const QString& total);

    static constexpr int kFontSize = 10;
    static constexpr double kHeadingY = 35;
    static constexpr double kFirstRowY = 55;
    static constexpr double kRowStep = 15;
    static constexpr double kTotalGap = 40;
    static constexpr double kHeadingX[4] = {40, 160, 290, 420};
    static constexpr double kCellX[4] = {40, 170, 290, 420};
    static constexpr double kTotalX = 300;
};
