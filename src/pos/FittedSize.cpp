/*
 * Picks a print's text size by bisecting over the caller's fit test, and measures whether text
 * fits its columns. The measuring functions use the canvas's current font, so the caller sets the
 * font before calling them.
 */
#include "pos/FittedSize.h"

#include <QSet>
#include <algorithm>

#include "platform/PrintCanvas.h"

int FittedSize(int asked, const std::function<bool(int size)>& fits) {
    // Sizes of 1 or less come back as 1 without testing. Otherwise the asked size is tried first,
    // so a print that fits costs only one test.
    if (asked <= 1 || fits(asked)) return std::max(asked, 1);
    int low = 1;
    int high = asked - 1;
    while (low < high) {
        // The middle rounds up so that `low = middle` always moves. With low 1 and high 2 it tests
        // 2, and the range shrinks each pass.
        const int middle = low + (high - low + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

double WidestCharacter(const platform::PrintCanvas& canvas, const QString& text) {
    // Characters as a line breaks between them: an emoji or a letter with its accents is one.
    QSet<QStringView> seen;
    double widest = 0;
    qsizetype start = 0;
    for (const qsizetype end : platform::PrintCanvas::characterEnds(text)) {
        const QStringView character = QStringView(text).sliced(start, end - start);
        start = end;
        // Line ends draw no glyph, and a character already seen has already been measured.
        if (character.startsWith(u'\r') || character.startsWith(u'\n') || seen.contains(character))
            continue;
        seen.insert(character);
        widest = std::max(widest, canvas.textWidth(character.toString()));
    }
    return widest;
}

bool RowsFit(const platform::PrintCanvas& canvas, const QList<ReceiptRow>& rows, double labelWidth,
             double valueWidth, double lineWidth) {
    using platform::PrintCanvas;
    QString labels;
    QString values;
    for (const ReceiptRow& row : rows) {
        labels += row.label;
        values += row.value;
        if (row.whole.isEmpty()) continue;
        // A row without a value may spread its label across the whole line.
        const double labelRoom = row.value.isEmpty() ? lineWidth : labelWidth;
        if (!PrintCanvas::fits(canvas.wholeWidth(row.label, row.whole), labelRoom) ||
            !PrintCanvas::fits(canvas.wholeWidth(row.value, row.whole), valueWidth))
            return false;
    }
    // Each column's characters are joined into one text, so its widest character is found in a
    // single pass.
    return PrintCanvas::fits(WidestCharacter(canvas, labels), labelWidth) &&
           PrintCanvas::fits(WidestCharacter(canvas, values), valueWidth);
}
