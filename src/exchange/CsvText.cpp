#include "exchange/CsvText.h"

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kComma = u',';
constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

bool needsQuotes(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == kComma || u == kQuote || u == kCr || u == kLf) return true;
    }
    return false;
}

}  // namespace

QString CsvText::field(const QString& text) {
    if (!needsQuotes(text)) return text;
    QString quoted;
    quoted.reserve(text.size() + 4);
    quoted += kQuote;
    for (const QChar c : text) {
        if (c.unicode() == kQuote) quoted += kQuote;
        quoted += c;
    }
    quoted += kQuote;
    return quoted;
}

QString CsvText::line(const QStringList& fields) {
    QString joined;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) joined += kComma;
        joined += field(fields[i]);
    }
    return joined;
}

bool CsvReader::isWholeRecord(qsizetype from) const {
    const qsizetype end = text_.size();
    int count = 1;
    bool fieldStart = true;
    for (qsizetype at = from; at < end; ++at) {
        const char16_t c = text_[at].unicode();
        if (c == kCr || c == kLf) break;
        if (c == kComma) {
            if (++count >= recordFields_) return true;
            fieldStart = true;
            continue;
        }
        if (c == kQuote && fieldStart) {
            // A quoted field of the line: its commas are text; one left open ends the line.
            for (++at; at < end; ++at) {
                const char16_t d = text_[at].unicode();
                if (d == kCr || d == kLf) return count >= recordFields_;
                if (d != kQuote) continue;
                if (at + 1 < end && text_[at + 1].unicode() == kQuote)
                    ++at;
                else
                    break;
            }
        }
        fieldStart = false;
    }
    return count >= recordFields_;
}

bool CsvReader::closesInTime(qsizetype from) const {
    const qsizetype end = text_.size();
    qsizetype at = from;
    // Line by line: a line that closes the quote ends the search, one that does not and would
    // be a record of its own shows the quote was left open.
    while (at < end) {
        const char16_t c = text_[at].unicode();
        ++at;
        if (c == kCr && at < end && text_[at].unicode() == kLf) ++at;
        const qsizetype lineStart = at;
        for (; at < end; ++at) {
            const char16_t d = text_[at].unicode();
            if (d == kCr || d == kLf) break;
            if (d != kQuote) continue;
            if (at + 1 < end && text_[at + 1].unicode() == kQuote) {
                ++at;
                continue;
            }
            // Our files close a field right before a comma or a line end. A quote with text
            // after it on a line that is a record of its own opens that record's first field.
            const char16_t after = at + 1 < end ? text_[at + 1].unicode() : kComma;
            return after == kComma || after == kCr || after == kLf || recordFields_ <= 0 ||
                   !isWholeRecord(lineStart);
        }
        if (recordFields_ > 0 && isWholeRecord(lineStart)) return false;
    }
    return false;
}

bool CsvReader::next(QStringList& fields) {
    fields.clear();
    unclosed_ = false;
    const qsizetype end = text_.size();
    if (at_ >= end) return false;
    recordLine_ = line_;
    // Steps over one line end at `at_` (CR LF counts once); false when none is there.
    const auto lineEnd = [this, end] {
        const char16_t c = text_[at_].unicode();
        if (c != kCr && c != kLf) return false;
        ++at_;
        if (c == kCr && at_ < end && text_[at_].unicode() == kLf) ++at_;
        ++line_;
        return true;
    };
    for (;;) {
        QString field;
        if (at_ < end && text_[at_].unicode() == kQuote) {
            ++at_;
            // Asked once, at the field's first line end.
            bool crossesLines = false;
            for (;;) {
                if (at_ >= end) {
                    unclosed_ = true;
                    break;
                }
                const char16_t c = text_[at_].unicode();
                if (c == kQuote) {
                    if (at_ + 1 < end && text_[at_ + 1].unicode() == kQuote) {
                        field += kQuote;
                        at_ += 2;
                        continue;
                    }
                    ++at_;
                    break;
                }
                if (c == kCr || c == kLf) {
                    if (!crossesLines && !closesInTime(at_)) {
                        // The field ends with its line; the record ends there too.
                        unclosed_ = true;
                        break;
                    }
                    crossesLines = true;
                    // Kept as written, CR LF included; only the count of lines moves on.
                    const qsizetype from = at_;
                    lineEnd();
                    field += text_.sliced(from, at_ - from);
                    continue;
                }
                // The run of plain text up to the next quote or line end, at once.
                const qsizetype from = at_;
                while (at_ < end) {
                    const char16_t d = text_[at_].unicode();
                    if (d == kQuote || d == kCr || d == kLf) break;
                    ++at_;
                }
                field += text_.sliced(from, at_ - from);
            }
        }
        const qsizetype from = at_;
        while (at_ < end) {
            const char16_t c = text_[at_].unicode();
            if (c == kComma || c == kCr || c == kLf) break;
            ++at_;
        }
        field += text_.sliced(from, at_ - from);
        fields.append(std::move(field));
        if (at_ >= end) return true;
        if (text_[at_].unicode() == kComma) {
            ++at_;
            continue;
        }
        lineEnd();
        return true;
    }
}
