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
class CsvReader {
public:
    explicit CsvReader(QStringView text) : text_(text) {}

    // The next record's fields; false when the text is used up.
    bool next(QStringList& fields);
    // The line the last record began on, counted from 1; CR, LF and CR LF each end a line,
    // inside quoted fields too, as a text editor counts them.
    int recordLine() const { return recordLine_; }
    // How far the reading has come, in characters.
    qsizetype position() const { return at_; }
    qsizetype size() const { return text_.size(); }

private:
    QStringView text_;
    qsizetype at_ = 0;
    int line_ = 1;
    int recordLine_ = 0;
};
