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

bool CsvReader::next(QStringList& fields) {
    fields.clear();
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
            for (;;) {
                if (at_ >= end) break;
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
