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

void CsvReader::skipUpTo(char16_t stop) {
    const qsizetype end = text_.size();
    while (at_ < end) {
        const char16_t c = text_[at_].unicode();
        if (c == stop || c == kCr || c == kLf) break;
        ++at_;
    }
}

CsvReader::Span CsvReader::readQuoted(QString& unquoted) {
    const qsizetype end = text_.size();
    ++at_;
    const qsizetype start = at_;
    // Where the field starts in `unquoted` once a doubled quote made it copy its text there, and
    // how far the text is copied.
    qsizetype copiedFrom = -1;
    qsizetype copiedUpTo = start;
    const auto field = [&](qsizetype upTo) {
        if (copiedFrom < 0) return Span::inText(start, upTo - start);
        unquoted += text_.sliced(copiedUpTo, upTo - copiedUpTo);
        return Span::inUnquoted(copiedFrom, unquoted.size() - copiedFrom);
    };
    bool crossesLines = false;
    while (at_ < end) {
        const char16_t c = text_[at_].unicode();
        if (c == kQuote) {
            if (at_ + 1 < end && text_[at_ + 1].unicode() == kQuote) {
                if (copiedFrom < 0) copiedFrom = unquoted.size();
                // The text up to the first of the two quotes, that quote included.
                unquoted += text_.sliced(copiedUpTo, at_ + 1 - copiedUpTo);
                at_ += 2;
                copiedUpTo = at_;
                continue;
            }
            const Span read = field(at_);
            ++at_;
            if (crossesLines && at_ < end) {
                const char16_t after = text_[at_].unicode();
                if (after != kComma && after != kCr && after != kLf) quoting_ = Quoting::StrayClose;
            }
            return read;
        }
        if (c == kCr || c == kLf) {
            // Kept as written, CR LF included; only the count of lines moves on.
            stepLineEnd();
            crossesLines = true;
            continue;
        }
        // The run of plain text up to the next quote or line end.
        ++at_;
        while (at_ < end) {
            const char16_t next = text_[at_].unicode();
            if (next == kQuote || next == kCr || next == kLf) break;
            ++at_;
        }
    }
    quoting_ = Quoting::NeverClosed;
    return field(end);
}

bool CsvReader::next(QStringList& fields) {
    fields.clear();
    QList<Span> spans;
    QString unquoted;
    if (!next(spans, unquoted)) return false;
    fields.reserve(spans.size());
    for (const Span& span : std::as_const(spans))
        fields.append(span.in(text_, unquoted).toString());
    return true;
}

bool CsvReader::next(QList<Span>& spans, QString& unquoted) {
    quoting_ = Quoting::Closed;
    const qsizetype end = text_.size();
    if (at_ >= end) return false;
    recordLine_ = line_;
    for (;;) {
        const bool quoted = at_ < end && text_[at_].unicode() == kQuote;
        Span read = quoted ? readQuoted(unquoted) : Span::inText(at_, 0);
        // The text up to the next comma; after a closing quote it belongs to the field as well.
        const qsizetype from = at_;
        skipUpTo(kComma);
        if (!quoted) {
            read = Span::inText(from, at_ - from);
        } else if (at_ > from) {
            const qsizetype copiedFrom = read.isUnquoted() ? read.from() : unquoted.size();
            if (!read.isUnquoted()) unquoted += text_.sliced(read.from(), read.size());
            unquoted += text_.sliced(from, at_ - from);
            read = Span::inUnquoted(copiedFrom, unquoted.size() - copiedFrom);
        }
        spans.append(read);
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
