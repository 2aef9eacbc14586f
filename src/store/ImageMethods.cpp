#include "store/ImageMethods.h"

#include <QPainter>
#include <algorithm>

void ImageMethods::ScaleFit(const QImage& source, QImage& destination) {
    if (source.isNull() || destination.isNull()) return;
    int w = source.width();
    int h = source.height();
    const double rw = static_cast<double>(w) / destination.width();
    const double rh = static_cast<double>(h) / destination.height();
    if (rw > 1 || rh > 1) {
        const double r = std::max(rw, rh);
        // Rounded, not truncated: w / r of the larger ratio may land a hair below the frame's
        // side and would leave a white line where the picture should touch it. A sliver of a
        // picture keeps one pixel rather than vanishing.
        w = std::max(1, qRound(w / r));
        h = std::max(1, qRound(h / r));
    }
    const int x = (destination.width() - w) / 2;
    const int y = (destination.height() - h) / 2;

    QPainter painter(&destination);
    painter.fillRect(destination.rect(), QColor(255, 255, 255));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(x, y, w, h), source, source.rect());
}

QImage ImageMethods::ResizeFitImage(const QImage& source, int width, int height) {
    if (source.isNull()) return {};
    QImage frame(width, height, QImage::Format_RGB32);
    ScaleFit(source, frame);
    return frame;
}
