#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QString>

namespace platform {

// Plain decimal text of a number: at most 15 significant digits, no exponent, no grouping,
// "." as the point, no trailing zeros and no point for whole numbers. Locale-free. Val reads it
// back to the number itself whenever 15 digits hold it, the largest double included.
QString Str(double value);
QString Str(long long value);
inline QString Str(int value) { return Str(static_cast<long long>(value)); }

// The most bytes Str's text of any double takes: a tiny number's "-0." and 323 zeros before its
// digits.
constexpr int kLongestNumberText = 400;
// Str's text written as ASCII into `out`, which holds kLongestNumberText bytes; returns its
// length. For lists that write a number for every row without a string for each.
int writeNumber(double value, char* out);

// The leading number of a text (blanks first are skipped, an optional sign, digits, a point
// and a fraction, an exponent when digits follow it); 0 when the text starts with no number.
// A number beyond the largest double reads as the largest double of its sign, one too small
// for the smallest as 0.
double Val(const QString& text);
double Val(QStringView text);
// The same read from UTF-8 (or any ASCII-compatible) bytes.
double Val(QByteArrayView text);

// Val clamped into the 32-bit range, for stock counts typed or read as text.
int ValInt32(const QString& text);

// A typed text with its leading number in the plain form that Val reads. Where the locale writes
// a decimal comma, a comma that ends the number's whole part is its decimal point, and the
// locale's group separators before it are dropped where they part whole groups of three digits
// ("1.234,50" in German reads as "1234.50"); the text after the number stays as typed. Any other
// text, a number without a decimal comma among them, is returned as typed, so the plain texts
// that the fields show read back as they are.
QString PlainNumberText(const QString& typed, const QLocale& locale = QLocale());

// Val and ValInt32 of a typed text read as PlainNumberText reads it.
inline double ValTyped(const QString& typed, const QLocale& locale = QLocale()) {
    return Val(PlainNumberText(typed, locale));
}
inline int ValInt32Typed(const QString& typed, const QLocale& locale = QLocale()) {
    return ValInt32(PlainNumberText(typed, locale));
}

}  // namespace platform
