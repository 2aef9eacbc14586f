#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace platform {

// One printed page after another. Every coordinate and size is in points (1/72 inch) from the
// top left of the page's printable area, whatever the device's resolution, so a layout places
// its columns alike on a 72 and a 1200 dots-per-inch printer. A text's y is the top of its first
// line; the lines of a text that holds line ends stand one below the other.
class PrintCanvas {
public:
    virtual ~PrintCanvas() = default;

    // The printable area of a page, in points.
    virtual QSizeF pageSize() const = 0;
    // The device's dots per inch; the layouts need not know it.
    virtual int resolution() const = 0;

    // The font of what is measured and drawn next; `size` in points.
    virtual void setFont(const QString& family, int size, bool bold = false) = 0;
    // The distance from one line's top to the next one's in the current font.
    virtual double lineHeight() const = 0;
    // The advance of one line of text in the current font.
    virtual double textWidth(const QString& line) const = 0;

    virtual void drawText(double x, double y, const QString& text) = 0;
    // The picture at its own size, one pixel to one point.
    virtual void drawPicture(const QImage& picture, double x, double y) = 0;
    // Ends the page; what is drawn next goes on a new one.
    virtual void newPage() = 0;

    // The height of a text's lines (CR, LF or CR LF end a line; a last line end adds none).
    double textHeight(const QString& text) const;
    // The text broken into lines no wider than `width`: at its own line ends, then between
    // words, and a word wider than the width between its characters, after the indent it starts
    // its line with. Never empty: an empty text is one empty line. The texts of `whole`
    // (amounts, IDs, dates, times), as they print and each where it first starts a word, are
    // never broken at their blanks, so each stands on one line where `wholeWidth` fits the
    // width.
    QStringList wrap(const QString& text, double width, const QStringList& whole = {}) const;
    // The width that wrap needs to keep every text of `whole` in `text` on one line: its widest
    // word holding a part of one (0 when none does).
    double wholeWidth(const QString& text, const QStringList& whole) const;
    // A text's own lines (as textHeight counts them), whether or not it is valid UTF-16.
    static QStringList linesOf(const QString& text);
    // Where each character of a text ends, as a reader counts characters (a letter with its
    // accents, an emoji, a letter outside the basic plane: one each): the only places a line
    // may break inside a word.
    static QList<qsizetype> characterEnds(QStringView text);
    // The text as it prints: a tab or any other control character but a line end is a blank,
    // both drawn and measured, so that it takes a blank's room at every size.
    static QString printable(const QString& text);
    // Whether a text measured `measured` wide fits in `width`: a width worked out from a text's
    // own measure holds that text whatever the rounding of the sums on the way.
    static bool fits(double measured, double width);

private:
    // The lines of a word wider than `width` but its last onto `out`, broken between its
    // characters; its last line is returned.
    QString breakWord(const QString& word, double width, QStringList& out) const;

    static constexpr double kRounding = 1e-6;
};

}  // namespace platform
