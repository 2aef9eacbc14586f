#include "pos/KeypadExpression.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/Num.h"

namespace {

// Recursive descent over the text; every rule returns none as soon as anything is wrong, so a
// fault anywhere fails the whole evaluation.
class Parser {
public:
    Parser(QStringView text, const QLocale& locale, QString* unreadNumber)
        : text_(text), locale_(locale), unreadNumber_(unreadNumber) {}

    std::optional<double> whole() {
        const auto value = sum();
        skipBlanks();
        if (!value || at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    QStringView text_;
    const QLocale& locale_;
    QString* unreadNumber_;
    qsizetype at_ = 0;
    int depth_ = 0;

    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == u' ' || text_[at_] == u'\t')) ++at_;
    }

    // The next character after blanks, or NUL at the end.
    char16_t peek() {
        skipBlanks();
        return at_ < text_.size() ? text_[at_].unicode() : u'\0';
    }

    static std::optional<double> finite(double value) {
        if (!std::isfinite(value)) return std::nullopt;
        return value;
    }

    std::optional<double> sum() {
        auto left = product();
        while (left) {
            const char16_t op = peek();
            if (op != u'+' && op != u'-') break;
            ++at_;
            const auto right = product();
            if (!right) return std::nullopt;
            left = finite(op == u'+' ? *left + *right : *left - *right);
        }
        return left;
    }

    std::optional<double> product() {
        auto left = signedOperand();
        while (left) {
            const char16_t op = peek();
            if (op != u'*' && op != u'/') break;
            ++at_;
            const auto right = signedOperand();
            if (!right) return std::nullopt;
            if (op == u'/' && *right == 0) return std::nullopt;
            left = finite(op == u'*' ? *left * *right : *left / *right);
        }
        return left;
    }

    // Signs are counted in a loop rather than by recursion, so a long run of them cannot
    // exhaust the stack.
    std::optional<double> signedOperand() {
        bool negative = false;
        for (char16_t c = peek(); c == u'+' || c == u'-'; c = peek()) {
            if (c == u'-') negative = !negative;
            ++at_;
        }
        const auto value = operand();
        if (!value) return std::nullopt;
        return negative ? -*value : *value;
    }

    std::optional<double> operand() {
        if (peek() != u'(') return number();
        if (++depth_ > KeypadExpression::kMaxNesting) return std::nullopt;
        ++at_;
        const auto value = sum();
        if (!value || peek() != u')') return std::nullopt;
        ++at_;
        --depth_;
        return value;
    }

    static bool endsNumber(char16_t c) {
        return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'(' || c == u')' ||
               c == u' ' || c == u'\t';
    }

    // Everything up to the next operator, parenthesis or blank is one number, digits and the
    // locale's signs alike, read as the user wrote it.
    std::optional<double> number() {
        skipBlanks();
        const qsizetype start = at_;
        while (at_ < text_.size() && !endsNumber(text_[at_].unicode())) ++at_;
        if (at_ == start) return std::nullopt;
        const QStringView written = text_.mid(start, at_ - start);
        const std::optional<QString> plain = platform::PlainTyped(written.toString(), locale_);
        if (!plain) {
            if (unreadNumber_) *unreadNumber_ = written.toString();
            return std::nullopt;
        }
        const std::string digits = plain->toStdString();
        double value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return finite(value);
    }
};

}  // namespace

std::optional<double> KeypadExpression::evaluate(QStringView text, const QLocale& locale,
                                                 QString* unreadNumber) {
    return Parser(text, locale, unreadNumber).whole();
}
