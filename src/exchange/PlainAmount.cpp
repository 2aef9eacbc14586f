#include "exchange/PlainAmount.h"

#include <charconv>

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

QStringView PlainAmount::number(QStringView field) const {
    const QStringView text = field.trimmed();
    if (InventoryImport::ownSymbolLeads(text, currency_)) return text.sliced(currency_.size());
    return text;
}

std::optional<PlainAmount::Convention> PlainAmount::shows(QStringView field) const {
    const QStringView text = number(field);
    const qsizetype n = text.size();
    if (n == 0 || !isAsciiDigit(text[0])) return std::nullopt;
    qsizetype i = 0;
    while (i < n && isAsciiDigit(text[i])) ++i;
    if (i == n) return Convention::Unknown;
    const qsizetype lead = i;
    bool grouped = false;
    while (i < n && text[i] == u',') {
        if (lead > 3 || i + 3 >= n || !isAsciiDigit(text[i + 1]) || !isAsciiDigit(text[i + 2]) ||
            !isAsciiDigit(text[i + 3]))
            return std::nullopt;
        grouped = true;
        i += 4;
    }
    if (grouped && i < n && isAsciiDigit(text[i])) return std::nullopt;
    // A grouped number never starts with 0 ("0,123.45"): the full reader reads it as none.
    if (grouped && text[0] == u'0') return std::nullopt;
    // "." before two digits groups nothing where "," is the decimal sign.
    if (i + 3 == n && text[i] == u'.' && isAsciiDigit(text[i + 1]) && isAsciiDigit(text[i + 2]))
        return Convention::Point;
    return std::nullopt;
}

std::optional<double> PlainAmount::read(QStringView field, Convention convention) const {
    const std::optional<Convention> form = shows(field);
    if (!form || (*form == Convention::Point && convention != Convention::Point))
        return std::nullopt;
    // Short enough to be far from the largest double, which the full reader tells apart.
    char digits[24];
    int n = 0;
    for (const QChar c : number(field)) {
        if (c == u',') continue;
        if (n == int(sizeof digits)) return std::nullopt;
        digits[n++] = char(c.unicode());
    }
    // As Val reads the plain number.
    double value = 0;
    std::from_chars(digits, digits + n, value);
    return value;
}
