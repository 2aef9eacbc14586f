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
    // The fields encoded and joined by commas, without a line end.
    static QString line(const QStringList& fields);

    static constexpr QChar kLineEnd = QChar(13);
};

// Reads the records of comma-separated text one after the other. A double quote opens a quoted
// field only as the field's first character; inside it commas and line ends are text and a
// doubled quote is one quote, and whatever follows its closing quote up to the next comma
// belongs to the field as well. Elsewhere a quote is an ordinary character. A record ends at
// CR, LF or CR LF outside quotes; text without a line end after its last record still ends it.
//
// A quote that is never closed would swallow every line after it, so a quoted field runs past
// a line end only when its closing quote comes before the text ends and before a line that
// holds a whole record of its own (`recordFields` fields or more, when given). Otherwise the
// field ends at the line end and the record is marked unclosed.
class CsvReader {
public:
    explicit CsvReader(QStringView text, int recordFields = 0)
        : text_(text), recordFields_(recordFields) {}

    // The next record's fields; false when the text is used up.
    bool next(QStringList& fields);
    // The last record holds a quoted field that was never closed.
    bool unclosedQuote() const { return unclosed_; }
    // The line the last record began on, counted from 1; CR, LF and CR LF each end a line,
    // inside quoted fields too, as a text editor counts them.
    int recordLine() const { return recordLine_; }
    // How far the reading has come, in characters.
    qsizetype position() const { return at_; }
    qsizetype size() const { return text_.size(); }

private:
    // Whether the quoted field met at the line end at `from` closes in time (see above).
    bool closesInTime(qsizetype from) const;
    // Whether the line starting at `from`, read alone, holds `recordFields_` fields or more.
    bool isWholeRecord(qsizetype from) const;

    QStringView text_;
    int recordFields_ = 0;
    bool unclosed_ = false;
    qsizetype at_ = 0;
    int line_ = 1;
    int recordLine_ = 0;
};
