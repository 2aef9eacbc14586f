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

    explicit CsvReader(QStringView text) : text_(text) {}

    // The next record's fields; false when the text is used up.
    bool next(QStringList& fields);
    Quoting quoting() const { return quoting_; }
    // The lines the last record began and ended on, counted from 1; CR, LF and CR LF each end a
    // line, inside quoted fields too, as a text editor counts them.
    int recordLine() const { return recordLine_; }
    int recordEndLine() const { return endLine_; }
    // How far the reading has come, in characters.
    qsizetype position() const { return at_; }
    qsizetype size() const { return text_.size(); }

private:
    // Steps over the line end (CR, LF or CR LF) at the reading position.
    void stepLineEnd();
    // Appends the text from the reading position up to `stop`, a line end or the text's end.
    void appendUpTo(QString& field, char16_t stop);
    // Reads the quoted field that starts at the reading position into `field`.
    void readQuoted(QString& field);

    QStringView text_;
    Quoting quoting_ = Quoting::Closed;
    qsizetype at_ = 0;
    int line_ = 1;
    int recordLine_ = 0;
    int endLine_ = 0;
};
