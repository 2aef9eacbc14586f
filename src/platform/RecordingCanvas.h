#pragma once

#include <QList>
#include <QRectF>
#include <optional>

#include "platform/PrintCanvas.h"

namespace platform {

// A canvas that keeps what is drawn as data, for tests. Alone it measures with fixed metrics
// (every character 0.6 of the font size wide, lines 1.2 of it apart), so positions are exact
// and need no font of the machine; over another canvas it measures with that canvas and passes
// every drawing on, so what a real device drew can be checked against the record.
class RecordingCanvas : public PrintCanvas {
public:
    struct Drawn {
        enum Kind { Text, Picture };
        Kind kind = Text;
        // Counted from 1.
        int page = 1;
        // The text's lines as drawn, or the picture's size; from the measures of the canvas.
        QRectF box;
        // As it prints (PrintCanvas::printable).
        QString text;
        int size = 0;
        bool bold = false;
    };

    explicit RecordingCanvas(QSizeF pageSize = QSizeF(612, 792), int resolution = 72);
    explicit RecordingCanvas(PrintCanvas& target);

    QSizeF pageSize() const override;
    int resolution() const override;
    void setFont(const QString& family, int size, bool bold = false) override;
    double lineHeight() const override;
    double textWidth(const QString& line) const override;
    void drawText(double x, double y, const QString& text) override;
    void drawPicture(const QImage& picture, double x, double y) override;
    void newPage() override;

    QList<Drawn> drawn;
    int pages = 1;
    QString family;

    // What is drawn of one kind, or on one page (0: every page).
    QList<Drawn> texts(int page = 0) const;
    QList<Drawn> pictures(int page = 0) const;
    // The first text drawn whose text equals `text` or holds it as one of its lines.
    std::optional<Drawn> find(const QString& text) const;

private:
    QList<Drawn> drawnOf(Drawn::Kind kind, int page) const;

    PrintCanvas* target_ = nullptr;
    QSizeF pageSize_;
    int resolution_ = 72;
    int size_ = 10;
    bool bold_ = false;
};

}  // namespace platform
