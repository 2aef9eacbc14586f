#include "platform/DateParser.h"

#include <QLocale>
#include <algorithm>
#include <array>

#include "platform/Clock.h"

namespace platform {

namespace {

enum class Field { Day, Month, Year };

// The order of day, month and year in the locale's short date form; quoted text is skipped.
std::array<Field, 3> localeOrder() {
    QString plain;
    bool quoted = false;
    for (QChar c : Clock::shortDateFormat()) {
        if (c == u'\'') quoted = !quoted;
        plain += quoted || c == u'\'' ? u' ' : c;
    }
    std::array<std::pair<qsizetype, Field>, 3> places{{{plain.indexOf(u'd'), Field::Day},
                                                       {plain.indexOf(u'M'), Field::Month},
                                                       {plain.indexOf(u'y'), Field::Year}}};
    for (const auto& place : places)
        if (place.first < 0) return {Field::Month, Field::Day, Field::Year};
    std::sort(places.begin(), places.end());
    return {places[0].second, places[1].second, places[2].second};
}

bool isSeparator(char32_t c) { return c == U'/' || c == U'-' || c == U'.' || QChar::isSpace(c); }

// The text's runs of digits, in any script, when it holds nothing but digits and separators
// and starts with a digit. A separator may end the text, as in the forms "26. 12. 14.".
std::optional<QStringList> numberFields(const QString& text) {
    const QList<uint> characters = text.trimmed().toUcs4();
    if (characters.isEmpty() || !QChar::isDigit(characters.first())) return std::nullopt;
    QStringList fields;
    QString current;
    for (char32_t c : characters) {
        if (QChar::isDigit(c)) {
            current += QChar(u'0' + QChar::digitValue(c));
        } else if (isSeparator(c)) {
            if (!current.isEmpty()) fields.append(current);
            current.clear();
        } else {
            return std::nullopt;
        }
    }
    if (!current.isEmpty()) fields.append(current);
    return fields;
}

std::optional<int> yearOf(const QString& digits) {
    const int value = digits.toInt();
    if (digits.size() == 4) return value;
    if (digits.size() <= 2) return value < 69 ? 2000 + value : 1900 + value;
    return std::nullopt;
}

// The text's numbers read in `order`; a field the order leaves out (the day of a month) is 1.
template <std::size_t N>
std::optional<QDate> parseNumbers(const QString& text, const std::array<Field, N>& order) {
    const std::optional<QStringList> fields = numberFields(text);
    if (!fields || fields->size() != qsizetype(N)) return std::nullopt;
    int day = 1, month = 0, year = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const QString& digits = fields->at(i);
        if (order[i] == Field::Year) {
            const std::optional<int> y = yearOf(digits);
            if (!y) return std::nullopt;
            year = *y;
        } else if (digits.size() > 2) {
            return std::nullopt;
        } else {
            (order[i] == Field::Day ? day : month) = digits.toInt();
        }
    }
    if (!QDate::isValid(year, month, day)) return std::nullopt;
    return QDate(year, month, day);
}

}  // namespace

std::optional<QDate> DateParser::parse(const QString& text) {
    if (const std::optional<QDate> date = parseNumbers(text, localeOrder())) return date;
    // Locales whose short date holds a month name or a word ("14 Dec 2026", "14.12.2026 г.").
    const QDate date = QLocale().toDate(text.trimmed(), Clock::shortDateFormat());
    if (date.isValid()) return date;
    return std::nullopt;
}

std::optional<QDate> DateParser::parseMonthDayYear(const QString& text) {
    return parseNumbers(text, std::array{Field::Month, Field::Day, Field::Year});
}

std::optional<QDate> DateParser::parseMonthYear(const QString& text) {
    return parseNumbers(text, std::array{Field::Month, Field::Year});
}

}  // namespace platform
