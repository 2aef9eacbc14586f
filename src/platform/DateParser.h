#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace platform {

// Dates the user types: day, month and year as numbers in the order of the locale's short
// date form (month/day/year for en_US), separated by "/", "-", "." or blanks. A year has four
// digits, or one or two for a short year: 00-68 is 2000-2068 and 69-99 is 1969-1999, so the
// years a shop's sales fall in are read as meant. Impossible days (2/30/2026) are refused. The
// exact text Clock::shortDate writes is read back in every locale, month names included.
class DateParser {
public:
    static std::optional<QDate> parse(const QString& text);

    // The same numbers read month/day/year, whatever the locale's order: the form in which the
    // program shows a day of its own files (12/05/2026 is the 5th of December everywhere).
    static std::optional<QDate> parseMonthDayYear(const QString& text);
    // A month read month/year ("05/2026"), as the program shows a month; the date is its 1st.
    static std::optional<QDate> parseMonthYear(const QString& text);
};

}  // namespace platform
