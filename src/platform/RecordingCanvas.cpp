/*
 * Records each drawText and drawPicture as a Drawn item with the current page, font size and
 * boldness, and passes each call on to a target canvas when one is given. Measures come from the
 * target, or without one from the font size alone. texts, pictures and find then search the record
 * by kind, page or text.
 */
#include "platform/RecordingCanvas.h"

#include <algorithm>

namespace platform {

RecordingCanvas::RecordingCanvas(QSizeF pageSize, int resolution)
    : pageSize_(pageSize), resolution_(resolution) {}

RecordingCanvas::RecordingCanvas(PrintCanvas& target)
    : target_(&target), pageSize_(target.pageSize()), resolution_(target.resolution()) {}

QSizeF RecordingCanvas::pageSize() const { return pageSize_; }

int RecordingCanvas::resolution() const { return resolution_; }

void RecordingCanvas::setFont(const QString& name, int size, bool bold) {
    family = name;
    size_ = size;
    bold_ = bold;
    if (target_) target_->setFont(name, size, bold);
}

// Alone at size 10, lines are 12 apart and "abc" is 18 wide.
double RecordingCanvas::lineHeight() const { return target_ ? target_->lineHeight() : 1.2 * size_; }

double RecordingCanvas::textWidth(const QString& line) const {
    return target_ ? target_->textWidth(line) : 0.6 * size_ * double(line.size());
}

void RecordingCanvas::drawText(double x, double y, const QString& text) {
    double width = 0;
    // "ab\ncde" at size 10 with no target gives a box 18 wide and 24 high.
    for (const QString& line : linesOf(text)) width = std::max(width, textWidth(line));
    drawn.append(
        {Drawn::Text, pages, QRectF(x, y, width, textHeight(text)), printable(text), size_, bold_});
    if (target_) target_->drawText(x, y, text);
}

void RecordingCanvas::drawPicture(const QImage& picture, double x, double y) {
    drawn.append(
        {Drawn::Picture, pages, QRectF(QPointF(x, y), QSizeF(picture.size())), {}, 0, false});
    if (target_) target_->drawPicture(picture, x, y);
}

void RecordingCanvas::newPage() {
    // pages starts at 1, so after the first newPage drawings count as page 2.
    ++pages;
    if (target_) target_->newPage();
}

QList<RecordingCanvas::Drawn> RecordingCanvas::texts(int page) const {
    return drawnOf(Drawn::Text, page);
}

QList<RecordingCanvas::Drawn> RecordingCanvas::pictures(int page) const {
    return drawnOf(Drawn::Picture, page);
}

QList<RecordingCanvas::Drawn> RecordingCanvas::drawnOf(Drawn::Kind kind, int page) const {
    QList<Drawn> out;
    for (const Drawn& item : drawn)
        if (item.kind == kind && (page == 0 || item.page == page)) out << item;
    return out;
}

std::optional<RecordingCanvas::Drawn> RecordingCanvas::find(const QString& text) const {
    for (const Drawn& item : drawn)
        if (item.kind == Drawn::Text && (item.text == text || linesOf(item.text).contains(text)))
            return item;
    return std::nullopt;
}

}  // namespace platform
