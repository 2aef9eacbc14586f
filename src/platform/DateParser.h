#pragma once

#include <QDate>
#include <QString>
#include <QTime>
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

    // The form in which the program shows a day of its own files, month/day/year with "/"
    // between the numbers, whatever the locale's order (12/05/2026 is the 5th of December
    // everywhere); any other separator is no such date. Digits of any script count.
    static std::optional<QDate> parseMonthDayYear(const QString& text);
    // A month read month/year ("05/2026") in the same way, as the program shows a month; the
    // date is its 1st.
    static std::optional<QDate> parseMonthYear(const QString& text);

    // A time of day typed as hour, minute and second, the last two optional, in the 24-hour form
    // ("14:45", "14:45:30") or the 12-hour one ("2:45 PM", "12:15 AM"). ":", "." and "h" separate
    // them in every locale ("14.45", "14h45"). The locale's own short time form reads back too:
    // its digits, its separator, its AM/PM texts wherever they stand ("오후 2:45") and the words
    // it writes around the numbers ("Kl. 14.45"). None for any other text, the empty one
    // included, and when a number falls outside the day ("25:00").
    static std::optional<QTime> parseTime(const QString& text);
};

}  // namespace platform
