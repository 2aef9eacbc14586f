#pragma once

#include <QString>

namespace platform {

// Plain decimal text of a number: at most 15 significant digits, no exponent, no grouping,
// "." as the point, no trailing zeros and no point for whole numbers. Locale-free. Val reads it
// back to the number itself whenever 15 digits hold it, the largest double included.
QString Str(double value);
QString Str(long long value);
inline QString Str(int value) { return Str(static_cast<long long>(value)); }

// The leading number of a text (blanks first are skipped, an optional sign, digits, a point
// and a fraction, an exponent when digits follow it); 0 when the text starts with no number.
// A number beyond the largest double reads as the largest double of its sign, one too small
// for the smallest as 0.
double Val(const QString& text);

// Val clamped into the 32-bit range, for stock counts typed or read as text.
int ValInt32(const QString& text);

}  // namespace platform
