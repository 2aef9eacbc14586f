#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include "exchange/CsvText.h"

// The records of comma-separated text one after the other, as CsvReader splits them, read from
// a whole text or from UTF-8 bytes decoded a few lines at a time, so that a large file's text
// is never held besides its bytes. A record's fields stand until the next record is read.
class CsvRecords {
public:
    explicit CsvRecords(QStringView text);
    // `utf8` is valid UTF-8 from `from` on; it is shared, not copied, while the records are
    // read.
    CsvRecords(const QByteArray& utf8, qsizetype from);
    CsvRecords(const CsvRecords&) = delete;
    CsvRecords& operator=(const CsvRecords&) = delete;

    // The next record; false when the text is used up.
    bool next();
    qsizetype fieldCount() const { return spans_.size(); }
    QStringView field(qsizetype at) const { return spans_[at].in(text_, unquoted_); }
    CsvReader::Quoting quoting() const { return reader_.quoting(); }
    // The lines the record began and ended on, counted from 1 as CsvReader counts them.
    int recordLine() const { return linesBefore_ + reader_.recordLine(); }
    int recordEndLine() const { return linesBefore_ + reader_.recordEndLine(); }
    // How far the reading has come, and how far it goes: characters of a text, bytes of UTF-8
    // (within a window, in proportion to its characters read).
    qsizetype done() const;
    qsizetype total() const { return bytes_.isNull() ? text_.size() : bytes_.size(); }

private:
    // The window goes on from `start` (on line `startLine` of it) with the next lines of the
    // bytes.
    void moveWindow(qsizetype start, int startLine);

    QByteArray bytes_;
    // The bytes decoded into the window so far, and where its text starts among them.
    qsizetype decodedUpTo_ = 0;
    qsizetype windowFrom_ = 0;
    // The lines of the bytes before the window.
    int linesBefore_ = 0;
    QString window_;
    QStringView text_;
    CsvReader reader_;
    QList<CsvReader::Span> spans_;
    QString unquoted_;
};
