#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>

// The arithmetic the check-out keypad builds, read by our own parser: numbers as the locale
// writes them, each read by the one reader of typed numbers (platform::PlainTyped: its decimal
// sign and grouping; a number may begin or end with its decimal sign), "+", "-",
// "*" and "/" with "*" and "/" binding more tightly and equal operators taken from left to
// right, parentheses, and any number of "+" or "-" signs before an operand. Blanks between
// tokens are skipped. The arithmetic is on doubles.
//
// An evaluation fails, and gives no value, when the text does not parse (empty, "1.5.2", ")",
// "2+", a letter, an exponent), when it divides by zero, when any step leaves the finite
// doubles, or when parentheses nest deeper than a person would type. A failed evaluation must
// change nothing: a value that is no number would otherwise pass for an amount.
class KeypadExpression {
public:
    static constexpr int kMaxNesting = 200;

    // With `unreadNumber`, the first number of the text that the locale reads as no number
    // ("1.5.5") is written there when that is why the evaluation fails.
    static std::optional<double> evaluate(QStringView text, const QLocale& locale = QLocale(),
                                          QString* unreadNumber = nullptr);
};
