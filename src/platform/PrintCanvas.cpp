#include "platform/PrintCanvas.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace platform {

namespace {

// One word of a line as wrap takes it: the blanks before it and the text up to the next blank
// a line may break at.
struct Word {
    QString text;
    // Whether it holds a part of a text kept whole.
    bool whole = false;
};

// The words of one line as it prints. The blanks inside a text of `whole` (at the first place
// where it starts a word) join its parts into one word.
QList<Word> wordsOf(const QString& line, const QStringList& whole) {
    QList<bool> kept(line.size(), false);
    for (const QString& text : whole) {
        // Looked up as it prints, so that a tab inside it is the blank the line holds there.
        const QString part = PrintCanvas::printable(text).trimmed();
        if (part.isEmpty()) continue;
        qsizetype at = line.indexOf(part);
        while (at > 0 && line[at - 1] != u' ') at = line.indexOf(part, at + 1);
        if (at < 0) continue;
        std::fill(kept.begin() + at, kept.begin() + at + part.size(), true);
    }
    QList<Word> words;
    qsizetype start = 0;
    while (start < line.size()) {
        qsizetype end = start;
        while (end < line.size() && line[end] == u' ') ++end;
        while (end < line.size() && (line[end] != u' ' || kept[end])) ++end;
        words.append(
            {line.mid(start, end - start),
             std::any_of(kept.begin() + start, kept.begin() + end, [](bool k) { return k; })});
        start = end;
    }
    return words;
}

QString withoutLeadingBlanks(QString text) {
    qsizetype blanks = 0;
    while (blanks < text.size() && text[blanks] == u' ') ++blanks;
    return text.mid(blanks);
}

}  // namespace

QStringList PrintCanvas::linesOf(const QString& text) {
    // Looked for character by character: a text that is no valid UTF-16 (a surrogate half from
    // a paste or an import) still has its lines.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c != u'\r' && c != u'\n') continue;
        lines << text.mid(start, at - start);
        if (c == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n') ++at;
        start = at + 1;
    }
    lines << text.mid(start);
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QList<qsizetype> PrintCanvas::characterEnds(QStringView text) {
    QList<qsizetype> ends;
    if (text.isEmpty()) return ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) ends << at;
    return ends;
}

QString PrintCanvas::printable(const QString& text) {
    QString out = text;
    for (QChar& character : out)
        if (character.category() == QChar::Other_Control && character != u'\r' &&
            character != u'\n')
            character = u' ';
    return out;
}

bool PrintCanvas::fits(double measured, double width) { return measured <= width + kRounding; }

double PrintCanvas::textHeight(const QString& text) const {
    return lineHeight() * double(linesOf(text).size());
}

QStringList PrintCanvas::wrap(const QString& text, double width, const QStringList& whole) const {
    QStringList out;
    for (const QString& line : linesOf(printable(text))) {
        QList<Word> words;
        for (const Word& word : wordsOf(line, whole)) {
            // A text kept whole that no line can hold breaks like any other.
            if (word.whole && !fits(textWidth(withoutLeadingBlanks(word.text)), width))
                words << wordsOf(word.text, {});
            else
                words << word;
        }
        QString current;
        // Words keep the blanks before them, so indents and spacing print as given.
        for (const Word& word : words) {
            if (fits(textWidth(current + word.text), width)) {
                current += word.text;
                continue;
            }
            const bool startsLine = current.isEmpty();
            if (!startsLine) {
                out << current;
                current.clear();
            }
            // The blanks at a break belong to neither line, nor do those that would push a
            // word past the width of a line of its own.
            QString rest = withoutLeadingBlanks(word.text);
            // But a word that breaks between its characters all the same keeps the indent it
            // starts its line with (the three blanks before a single piece's name on a
            // receipt), where that leaves room for its first character.
            const qsizetype indent = word.text.size() - rest.size();
            if (startsLine && indent > 0 && !fits(textWidth(rest), width) &&
                fits(textWidth(word.text.left(indent + characterEnds(rest).value(0))), width))
                rest = word.text;
            current = breakWord(rest, width, out);
        }
        out << current;
    }
    return out;
}

QString PrintCanvas::breakWord(const QString& word, double width, QStringList& out) const {
    // Between whole characters as a reader sees them (an emoji, a letter outside the basic
    // plane, a letter and its accents): half a character is no text, and its line would print
    // as something else.
    const QList<qsizetype> ends = characterEnds(word);
    qsizetype start = 0;
    qsizetype next = 0;
    // Each line takes as many characters as fit, and at least one: a character wider than the
    // width stands alone.
    while (next + 1 < ends.size() && !fits(textWidth(word.sliced(start)), width)) {
        qsizetype fit = next;
        while (fit + 1 < ends.size() &&
               fits(textWidth(word.sliced(start, ends[fit + 1] - start)), width))
            ++fit;
        out << word.sliced(start, ends[fit] - start);
        start = ends[fit];
        next = fit + 1;
    }
    return word.sliced(start);
}

double PrintCanvas::wholeWidth(const QString& text, const QStringList& whole) const {
    double widest = 0;
    for (const QString& line : linesOf(printable(text)))
        for (const Word& word : wordsOf(line, whole))
            if (word.whole) widest = std::max(widest, textWidth(withoutLeadingBlanks(word.text)));
    return widest;
}

}  // namespace platform
