/*
 * Draws and measures on a QPainter in points: each coordinate and font size is multiplied by
 * resolution/72 to reach device dots, and each measure is divided by the same scale on the way
 * back. setFont builds the font at its size in dots and measures it against the painter's device.
 * newPage hands the page break to the caller's function and then puts the current font back on the
 * painter.
 */
#include "platform/PainterCanvas.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace platform {

PainterCanvas::PainterCanvas(QPainter& painter, QSizeF pageSize, int resolution,
                             std::function<void()> nextPage)
    : painter_(painter),
      pageSize_(pageSize),
      resolution_(resolution > 0 ? resolution : 72),
      scale_(resolution_ / 72.0),
      nextPage_(std::move(nextPage)),
      metrics_(QFont()) {
    setFont(QString(), 10);
}

QSizeF PainterCanvas::pageSize() const { return pageSize_; }

int PainterCanvas::resolution() const { return resolution_; }

void PainterCanvas::setFont(const QString& family, int size, bool bold) {
    font_ = QFont();
    if (!family.isEmpty()) font_.setFamilies({family});
    // Hinting fits glyphs to the dots of one size; unhinted, the measure holds at any size.
    font_.setHintingPreference(QFont::PreferNoHinting);
    // A size below 1 counts as 1; 10 points at 300 dpi is 41.67 dots, set as 42 pixels.
    font_.setPixelSize(std::max(1, int(std::lround(dots(std::max(size, 1))))));
    font_.setBold(bold);
    // Must follow every font change, or widths and line heights would come from the old font.
    metrics_ = QFontMetricsF(font_, painter_.device());
    painter_.setFont(font_);
}

double PainterCanvas::lineHeight() const { return metrics_.lineSpacing() / scale_; }

double PainterCanvas::textWidth(const QString& line) const {
    // Qt advances a tab to its next tab stop, whatever the size of the type.
    return metrics_.horizontalAdvance(printable(line)) / scale_;
}

void PainterCanvas::drawText(double x, double y, const QString& text) {
    const QStringList lines = linesOf(printable(text));
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter_.drawText(QPointF(dots(x), dots(y + lineHeight() * double(i)) + metrics_.ascent()),
                          lines[i]);
}

void PainterCanvas::drawPicture(const QImage& picture, double x, double y) {
    // A 100 by 50 pixel picture at 300 dpi covers about 417 by 208 dots.
    painter_.drawImage(QRectF(dots(x), dots(y), dots(picture.width()), dots(picture.height())),
                       picture);
}

void PainterCanvas::newPage() {
    if (nextPage_) nextPage_();
    // Set again so the new page draws in the current font whatever the callback did to the
    // painter.
    painter_.setFont(font_);
}

}  // namespace platform
