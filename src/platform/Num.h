#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <optional>

namespace platform {

// Plain decimal text of a number: at most 15 significant digits, no exponent, no grouping,
// "." as the point, no trailing zeros and no point for whole numbers. Locale-free. Val reads it
// back to the number itself whenever 15 digits hold it, the largest double included.
QString Str(double value);
QString Str(long long value);
inline QString Str(int value) { return Str(static_cast<long long>(value)); }

// A whole number of cents as Str writes the amount it stands for ("42.71", "-0.5", "0"),
// every digit of any count kept: the text of money kept in whole cents.
QString StrCents(long long cents);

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

// The ASCII digit of a decimal digit of any script (one QChar::isDigit takes): "\u0663" is "3".
inline QChar AsciiDigit(char32_t digit) { return QChar(u'0' + QChar::digitValue(digit)); }

// What the user types as a number, read as written in the locale: a sign ("-", "+" or the
// minus sign), digits of any script by their value, the locale's decimal sign (a point too where
// it cannot be grouping: "12.5" in German), and the locale's grouping sign only where it groups
// the whole part as the locale does (threes; the Indian 2-2-3 where the locale groups so).
// Grouping signs include the forms people type for them: any blank where the locale groups with
// a blank, and both apostrophes for either. A point or a comma that is neither of the locale's
// signs ("1,5" in Arabic, whose signs are others) is read as the one it can only be: grouping where
// it stands again or before the decimal sign ("1.000.000", "1.234,50" in French), else the
// decimal sign ("0.5", "1.5"). Alone before a group of three digits it may be either ("1.000" in
// French, "1,234" in Swiss German): such a text reads two ways and is refused (TypedTwoWays
// gives both readings). Blanks around the number and the marks that only steer the writing
// direction are ignored. The result is the plain form that Val reads (ASCII digits as typed, "."
// as the point, no grouping, no "+"); none when the text reads as no number or as two, the empty
// text included. Nothing is ever cut at a separator.
std::optional<QString> PlainTyped(const QString& typed, const QLocale& locale = QLocale());

// The two plain forms of a typed number that reads two ways: its foreign sign taken for the
// decimal sign, and taken for grouping.
struct TwoReadings {
    QString asDecimal;
    QString asGrouping;
};
// Both readings of a typed text that PlainTyped refuses because it reads two ways; none for any
// other text.
std::optional<TwoReadings> TypedTwoWays(const QString& typed, const QLocale& locale = QLocale());
// What a field that refuses such a text says of it: "\"1.000\" reads two ways: as 1 or as 1000.",
// each reading as the locale writes it; "" for a text that does not read two ways.
QString TwoWaysNote(const QString& typed, const QLocale& locale = QLocale());
// A field's `refusal` of a typed text, after TwoWaysNote's sentence where the text reads two
// ways.
QString TypedRefusal(const QString& typed, const QString& refusal,
                     const QLocale& locale = QLocale());

// A number as files write it whatever the language: "." the decimal sign, the whole part
// grouped by threes, or in lakhs (the last three digits, then twos: "12,34,567.00"), with ",", a
// blank or an apostrophe; otherwise read as PlainTyped reads.
std::optional<QString> PlainPointNumber(const QString& text);
// A number as files in the comma convention write it: "," the decimal sign, the whole part
// grouped by threes with ".", a blank or an apostrophe.
std::optional<QString> PlainCommaNumber(const QString& text);
// The same as PlainTyped for a number of percent, which may carry after it "%" or the locale's
// own percent sign, with or without its direction marks ("8%", Arabic
// "\u0668\u066B\u0665\u066A\u061C").
std::optional<QString> PlainTypedPercent(const QString& typed, const QLocale& locale = QLocale());
// TypedRefusal for a number of percent: the number without its percent sign may read two ways.
QString TypedPercentRefusal(const QString& typed, const QString& refusal,
                            const QLocale& locale = QLocale());

// The number PlainTyped reads; none when it reads none.
std::optional<double> ValTyped(const QString& typed, const QLocale& locale = QLocale());
// A count from a number: its fraction dropped toward zero; none when the count leaves the 32-bit
// range, where it would be stored as another count.
std::optional<int> WholeInt32(double value);
// A typed whole count; none when the text reads as no number, as one with a fraction, or as one
// beyond the 32-bit range.
std::optional<int> Int32Typed(const QString& typed, const QLocale& locale = QLocale());

// A stored plain number as a field shows it to be typed over: the plain text, unless the locale
// would read that as another number ("1.234" where the point groups thousands), then with the
// locale's decimal sign. A text that is no number is shown as it is.
QString EditableNumber(const QString& plain, const QLocale& locale = QLocale());

// A stored plain number as lists and printouts show it, written as the locale writes it: its
// digits and "-" as stored, the locale's decimal sign for the point, no grouping ("4,125" in
// German), so that PlainTyped under the locale reads it back as the same number. A text that
// is no plain number (an optional "-", digits, a point and digits) is shown as it is.
QString ShownNumber(const QString& plain, const QLocale& locale = QLocale());

}  // namespace platform
