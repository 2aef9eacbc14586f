#include "exchange/CsvText.h"

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kComma = u',';
constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

bool needsQuotes(QStringView text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == kComma || u == kQuote || u == kCr || u == kLf) return true;
    }
    return false;
}

void appendQuoted(QString& out, QStringView text) {
    out += kQuote;
    for (const QChar c : text) {
        if (c.unicode() == kQuote) out += kQuote;
        out += c;
    }
    out += kQuote;
}

}  // namespace

QString CsvText::field(const QString& text) {
    if (!needsQuotes(text)) return text;
    QString quoted;
    quoted.reserve(text.size() + 4);
    appendQuoted(quoted, text);
    return quoted;
}

void CsvText::appendField(QString& out, QStringView text) {
    if (needsQuotes(text))
        appendQuoted(out, text);
    else
        out += text;
}

QString CsvText::line(const QStringList& fields) {
    QString joined;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) joined += kComma;
        appendField(joined, fields[i]);
    }
    return joined;
}

void CsvReader::stepLineEnd() {
    const char16_t c = text_[at_].unicode();
    ++at_;
    if (c == kCr && at_ < text_.size() && text_[at_].unicode() == kLf) ++at_;
    ++line_;
}

void CsvReader::appendUpTo(QString& field, char16_t stop) {
    const qsizetype from = at_;
    while (at_ < text_.size()) {
        const char16_t c = text_[at_].unicode();
        if (c == stop || c == kCr || c == kLf) break;
        ++at_;
    }
    field += text_.sliced(from, at_ - from);
}

void CsvReader::readQuoted(QString& field) {
    const qsizetype end = text_.size();
    ++at_;
    bool crossesLines = false;
    while (at_ < end) {
        const char16_t c = text_[at_].unicode();
        if (c == kQuote) {
            if (at_ + 1 < end && text_[at_ + 1].unicode() == kQuote) {
                field += kQuote;
                at_ += 2;
                continue;
            }
            ++at_;
            if (crossesLines && at_ < end) {
                const char16_t after = text_[at_].unicode();
                if (after != kComma && after != kCr && after != kLf) quoting_ = Quoting::StrayClose;
            }
            return;
        }
        if (c == kCr || c == kLf) {
            // Kept as written, CR LF included; only the count of lines moves on.
            const qsizetype from = at_;
            stepLineEnd();
            field += text_.sliced(from, at_ - from);
            crossesLines = true;
            continue;
        }
        // The run of plain text up to the next quote or line end, at once.
        appendUpTo(field, kQuote);
    }
    quoting_ = Quoting::NeverClosed;
}

bool CsvReader::next(QStringList& fields) {
    fields.clear();
    quoting_ = Quoting::Closed;
    const qsizetype end = text_.size();
    if (at_ >= end) return false;
    recordLine_ = line_;
    for (;;) {
        QString field;
        if (at_ < end && text_[at_].unicode() == kQuote) readQuoted(field);
        appendUpTo(field, kComma);
        fields.append(std::move(field));
        if (at_ >= end || text_[at_].unicode() != kComma) break;
        ++at_;
    }
    endLine_ = line_;
    if (at_ < end) {
        stepLineEnd();
    } else if (const char16_t last = text_[end - 1].unicode(); last == kCr || last == kLf) {
        // The text ended with a line end inside a quote that never closed: no line follows it.
        --endLine_;
    }
    return true;
}
