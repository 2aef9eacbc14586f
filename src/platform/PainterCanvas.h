#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <functional>

#include "platform/PrintCanvas.h"

class QPainter;

namespace platform {

// A canvas over a painter on any device (a printer, a PDF file, a picture). Points become device
// dots here, and the font is made at its size in dots, so what is measured is what is drawn.
class PainterCanvas : public PrintCanvas {
public:
    // `nextPage` ends the device's page and starts the next; `pageSize` is in points.
    PainterCanvas(QPainter& painter, QSizeF pageSize, int resolution,
                  std::function<void()> nextPage);

    QSizeF pageSize() const override;
    int resolution() const override;
    void setFont(const QString& family, int size, bool bold = false) override;
    double lineHeight() const override;
    double textWidth(const QString& line) const override;
    void drawText(double x, double y, const QString& text) override;
    void drawPicture(const QImage& picture, double x, double y) override;
    void newPage() override;

private:
    double dots(double points) const { return points * scale_; }

    QPainter& painter_;
    QSizeF pageSize_;
    int resolution_;
    double scale_;
    std::function<void()> nextPage_;
    QFont font_;
    QFontMetricsF metrics_;
};

}  // namespace platform
