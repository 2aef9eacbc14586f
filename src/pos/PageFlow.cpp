#include "pos/PageFlow.h"

#include "platform/PrintCanvas.h"

PageFlow::PageFlow(platform::PrintCanvas& canvas, double lineHeight, double top)
    : y(top),
      canvas_(canvas),
      lineHeight_(lineHeight),
      top_(top),
      pageHeight_(canvas.pageSize().height()) {}

double PageFlow::place(double height) {
    if (y + height > pageHeight_) breakPage();
    used = true;
    return y;
}

void PageFlow::breakPage() {
    if (!used) return;
    canvas_.newPage();
    ++page_;
    y = top_;
    used = false;
}

void PageFlow::drawLines(double x, const QStringList& lines) {
    QStringList run;
    double runY = y;
    for (const QString& line : lines) {
        const int before = page_;
        const double at = place(lineHeight_);
        if (page_ != before && !run.isEmpty()) {
            canvas_.drawText(x, runY, run.join(u'\n'));
            run.clear();
        }
        if (run.isEmpty()) runY = at;
        run << line;
        y = at + lineHeight_;
    }
    if (!run.isEmpty()) canvas_.drawText(x, runY, run.join(u'\n'));
}
