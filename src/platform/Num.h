#pragma once

#include <QString>

namespace platform {

// Plain decimal text of a number: at most 15 significant digits, no exponent, no grouping,
// "." as the point, no trailing zeros and no point for whole numbers. Locale-free.
QString Str(double value);
QString Str(long long value);
inline QString Str(int value) { return Str(static_cast<long long>(value)); }

// The leading number of a text (blanks first are skipped, an optional sign, digits, a point
// and a fraction, an exponent when digits follow it); 0 when the text starts with no number.
double Val(const QString& text);

// Val clamped into the 32-bit range, for stock counts typed or read as text.
int ValInt32(const QString& text);

}  // namespace platform
