#include "platform/Num.h"

#include <cmath>
#include <charconv>
#include <limits>
#include <string>

namespace platform {

QString Str(long long value) { return QString::number(value); }

QString Str(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0) return QStringLiteral("0");

    // 15 significant digits in scientific form, then laid out as plain decimal text.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    QString s = QString::fromLatin1(buf, res.ptr - buf);
    const bool negative = s.startsWith(u'-');
    if (negative) s.remove(0, 1);
    const qsizetype ePos = s.indexOf(u'e');
    const int exponent = s.mid(ePos + 1).toInt();
    QString digits = s.left(ePos).remove(u'.');
    while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);

    QString out;
    if (exponent < 0) {
        out = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
    } else if (exponent + 1 >= digits.size()) {
        out = digits + QString(exponent + 1 - digits.size(), u'0');
    } else {
        out = digits.left(exponent + 1) + u'.' + digits.mid(exponent + 1);
    }
    return negative ? u'-' + out : out;
}

double Val(const QString& text) {
    const QString t = text;
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n && (t[i] == u' ' || t[i] == u'\t')) ++i;
    const qsizetype start = i;
    if (i < n && (t[i] == u'-' || t[i] == u'+')) ++i;
    bool anyDigit = false;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') { ++i; anyDigit = true; }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') { ++i; anyDigit = true; }
    }
    if (!anyDigit) return 0;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (t[j] == u'-' || t[j] == u'+')) ++j;
        if (j < n && t[j] >= u'0' && t[j] <= u'9') {
            while (j < n && t[j] >= u'0' && t[j] <= u'9') ++j;
            i = j;
        }
    }
    // from_chars takes no "+" and ignores the C locale, which the GUI may have changed.
    std::string number = t.mid(start, i - start).toStdString();
    if (!number.empty() && number[0] == '+') number.erase(0, 1);
    double value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

int ValInt32(const QString& text) {
    const double v = Val(text);
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

}  // namespace platform
