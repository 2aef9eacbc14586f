#include "platform/PrintCanvas.h"

#include <QRegularExpression>

namespace platform {

QStringList PrintCanvas::linesOf(const QString& text) {
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

double PrintCanvas::textHeight(const QString& text) const {
    return lineHeight() * double(linesOf(text).size());
}

QStringList PrintCanvas::wrap(const QString& text, double width) const {
    QStringList out;
    for (const QString& line : linesOf(text)) {
        QString current;
        // Words keep the blanks before them, so indents and spacing print as given.
        qsizetype start = 0;
        while (start < line.size()) {
            qsizetype end = start;
            while (end < line.size() && line[end] == u' ') ++end;
            while (end < line.size() && line[end] != u' ') ++end;
            const QString word = line.mid(start, end - start);
            start = end;
            if (textWidth(current + word) <= width) {
                current += word;
                continue;
            }
            QString rest = word;
            if (!current.isEmpty()) {
                out << current;
                current.clear();
                // The blanks at a break belong to neither line.
                while (rest.startsWith(u' ')) rest.remove(0, 1);
            }
            // A word wider than the whole width breaks between its characters; a character
            // wider than the width stands alone.
            while (rest.size() > 1 && textWidth(rest) > width) {
                qsizetype fit = 1;
                while (fit < rest.size() && textWidth(rest.left(fit + 1)) <= width) ++fit;
                out << rest.left(fit);
                rest = rest.mid(fit);
            }
            current = rest;
        }
        out << current;
    }
    return out;
}

}  // namespace platform
