#include "exchange/CsvRecords.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace {

// The least the window takes of the bytes at a time: few windows, and little text beside them.
constexpr qsizetype kWindowBytes = 1 << 20;

// The bytes of the text in UTF-8.
qsizetype utf8Length(QStringView text) {
    qsizetype bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A surrogate is half of a character of four bytes.
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3;
    }
    return bytes;
}

}  // namespace

CsvRecords::CsvRecords(QStringView text) : text_(text), reader_(text) {}

CsvRecords::CsvRecords(const QByteArray& utf8, qsizetype from)
    : bytes_(utf8.isNull() ? QByteArray("") : utf8),
      decodedUpTo_(from),
      windowFrom_(from),
      reader_(text_) {}

qsizetype CsvRecords::done() const {
    if (bytes_.isNull()) return reader_.position();
    if (text_.isEmpty()) return decodedUpTo_;
    return windowFrom_ + qsizetype(double(reader_.position()) * double(decodedUpTo_ - windowFrom_) /
                                   double(text_.size()));
}

bool CsvRecords::next() {
    for (;;) {
        const qsizetype start = reader_.position();
        const int startLine = reader_.line();
        spans_.clear();
        // Its room kept for the next record's.
        unquoted_.resize(0);
        const bool read = reader_.next(spans_, unquoted_);
        const bool more = !bytes_.isNull() && decodedUpTo_ < bytes_.size();
        // A quote still open at the window's end may close in the lines after it.
        if (read && (!more || reader_.quoting() != CsvReader::Quoting::NeverClosed)) return true;
        if (!more) return false;
        if (read)
            moveWindow(start, startLine);
        else
            moveWindow(reader_.position(), reader_.line());
    }
}

void CsvRecords::moveWindow(qsizetype start, int startLine) {
    // At least as many bytes as the record left unfinished holds already: a record that runs
    // on is read again only each time its length doubles, so a file takes time in proportion
    // to its length.
    const qsizetype size = bytes_.size();
    qsizetype end = std::min(size, decodedUpTo_ + std::max(kWindowBytes, text_.size() - start));
    // Up to a line's end, CR LF kept together: line ends and the signs that split fields are
    // ASCII, which UTF-8 never uses inside another character, so the window ends between
    // characters and between records.
    const char* const bytes = bytes_.constData();
    const auto lineEndsBefore = [bytes, size](qsizetype at) {
        const char before = bytes[at - 1];
        return before == '\n' || (before == '\r' && (at == size || bytes[at] != '\n'));
    };
    while (end < size && !lineEndsBefore(end)) ++end;
    // The window's room is used again: what is left of it moves to its front, and the bytes
    // are decoded right after it.
    const qsizetype left = text_.size() - start;
    windowFrom_ = decodedUpTo_ - utf8Length(text_.sliced(start));
    if (start > 0 && left > 0)
        std::memmove(window_.data(), window_.constData() + start, size_t(left) * sizeof(QChar));
    window_.resize(left + (end - decodedUpTo_));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar* const decodedEnd = utf8.appendToBuffer(
        window_.data() + left, QByteArrayView(bytes + decodedUpTo_, end - decodedUpTo_));
    window_.resize(decodedEnd - window_.constData());
    text_ = window_;
    decodedUpTo_ = end;
    linesBefore_ += startLine - 1;
    reader_ = CsvReader(text_);
}
