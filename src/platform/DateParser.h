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
};

}  // namespace platform
