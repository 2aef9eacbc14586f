#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Comma-separated text as spreadsheets write and read it. A field holding a comma, a double
// quote, CR or LF is written between double quotes with each inner quote doubled; every other
// field is written as it is. Records end with CR.
class CsvText {
public:
    static QString field(const QString& text);
    // The field encoded onto the end of `out`.
    static void appendField(QString& out, QStringView text);
    // The fields encoded and joined by commas, without a line end.
    static QString line(const QStringList& fields);

    static constexpr QChar kLineEnd = QChar(13);
};

// Reads the records of comma-separated text one after the other, as RFC 4180 splits them. A
// double quote opens a quoted field only as the field's first character; inside it commas and
// line ends are text and a doubled quote is one quote, and the field runs to its closing quote
// over as many lines as it takes, whatever they hold. Whatever follows the closing quote up to
// the next comma belongs to the field as well. Elsewhere a quote is an ordinary character. A
// record ends at CR, LF or CR LF outside quotes; text without a line end after its last record
// still ends it.
class CsvReader {
public:
    // How the quoted fields of a record closed.
    enum class Quoting {
        // Each one at its closing quote (or the record has none).
        Closed,
        // One was never closed: the record runs to the end of the text.
        NeverClosed,
        // One ran over a line end to a quote with other text after it than a comma or a line
        // end: a quote that opened no field took the lines up to another field's quote along.
        StrayClose,
    };

    // Where one field's text stands: a stretch of the text read or, for a field whose quotes
    // had to be taken out of it (a doubled quote, or text after its closing quote), a stretch of
    // the caller's `unquoted` text. Made without copying a field that needs none.
    class Span {
    public:
        static Span inText(qsizetype from, qsizetype size) { return {from, size}; }
        static Span inUnquoted(qsizetype from, qsizetype size) { return {-1 - from, size}; }
        bool isUnquoted() const { return from_ < 0; }
        qsizetype from() const { return from_ < 0 ? -1 - from_ : from_; }
        qsizetype size() const { return size_; }
        QStringView in(QStringView text, QStringView unquoted) const {
            return (isUnquoted() ? unquoted : text).sliced(from(), size_);
        }

    private:
        Span(qsizetype from, qsizetype size) : from_(from), size_(size) {}
        qsizetype from_;
        qsizetype size_;
    };

    explicit CsvReader(QStringView text) : text_(text) {}

    // The next record's fields; false when the text is used up.
    bool next(QStringList& fields);
    // The same as spans appended to `spans`, the fields that must be unquoted appended to
    // `unquoted` (which may hold other records' fields before them).
    bool next(QList<Span>& spans, QString& unquoted);
    QStringView text() const { return text_; }
    Quoting quoting() const { return quoting_; }
    // The lines the last record began and ended on, counted from 1; CR, LF and CR LF each end a
    // line, inside quoted fields too, as a text editor counts them.
    int recordLine() const { return recordLine_; }
    int recordEndLine() const { return endLine_; }
    // The line the reading has come to.
    int line() const { return line_; }
    // How far the reading has come, in characters.
    qsizetype position() const { return at_; }
    qsizetype size() const { return text_.size(); }

private:
    // Steps over the line end (CR, LF or CR LF) at the reading position.
    void stepLineEnd();
    // Moves the reading position up to `stop`, a line end or the text's end.
    void skipUpTo(char16_t stop);
    // Reads the quoted field that starts at the reading position.
    Span readQuoted(QString& unquoted);

    QStringView text_;
    Quoting quoting_ = Quoting::Closed;
    qsizetype at_ = 0;
    int line_ = 1;
    int recordLine_ = 0;
    int endLine_ = 0;
};
