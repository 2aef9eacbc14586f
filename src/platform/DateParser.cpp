#include "platform/DateParser.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Num.h"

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
            current += AsciiDigit(c);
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

// The program's own form of a day or month: digits of any script with a "/" between each two
// numbers and nothing else.
std::optional<QStringList> slashFields(const QString& text) {
    QStringList fields;
    for (const QString& part : text.trimmed().split(u'/')) {
        QString digits;
        for (const uint c : part.toUcs4()) {
            if (!QChar::isDigit(c)) return std::nullopt;
            digits += AsciiDigit(c);
        }
        if (digits.isEmpty()) return std::nullopt;
        fields.append(digits);
    }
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
std::optional<QDate> readFields(const std::optional<QStringList>& fields,
                                const std::array<Field, N>& order) {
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

template <std::size_t N>
std::optional<QDate> parseNumbers(const QString& text, const std::array<Field, N>& order) {
    return readFields(numberFields(text), order);
}

// A time text as the 24-hour or 12-hour form with ":" and "AM"/"PM" would have it: digits of
// any script as ASCII, the blanks the locale writes (no-break, narrow) as plain ones, and the
// marks that only steer the writing direction dropped.
QString plainTimeText(const QString& text) {
    QString out;
    for (char32_t c : text.toUcs4()) {
        if (QChar::category(c) == QChar::Other_Format) continue;
        if (QChar::isDigit(c))
            out += AsciiDigit(c);
        else if (QChar::isSpace(c))
            out += u' ';
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// The literal text between the hour and the minute of a time format ("." for "HH.mm", " h "
// for "HH 'h' mm"), quotes removed; empty when the format has no such pair.
QString hourMinuteSeparator(const QString& format) {
    QString between;
    bool quoted = false;
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            // Two quotes in a row are one quote character.
            if (i + 1 < format.size() && format.at(i + 1) == u'\'') {
                if (afterHour) between += c;
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if (!quoted && (c == u'h' || c == u'H')) {
            afterHour = true;
            between.clear();
        } else if (!quoted && c == u'm' && afterHour) {
            return between;
        } else if (afterHour) {
            between += c;
        }
    }
    return QString();
}

// Takes the first `marker` out of `text`, ignoring case; whether it was there.
bool takeMarker(QString& text, const QString& marker) {
    if (marker.trimmed().isEmpty()) return false;
    const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0) return false;
    text.remove(at, marker.size());
    return true;
}

}  // namespace

std::optional<QDate> DateParser::parse(const QString& text) {
    if (const std::optional<QDate> date = parseNumbers(text, localeOrder())) return date;
    // Locales whose short date holds a month name or a word ("14 Dec 2026", "14.12.2026 г.").
    const QDate date = QLocale().toDate(text.trimmed(), Clock::shortDateFormat());
    if (date.isValid()) return date;
    return std::nullopt;
}

std::optional<QTime> DateParser::parseTime(const QString& text) {
    const QLocale locale;
    const QString pmText = plainTimeText(locale.pmText());
    const QString amText = plainTimeText(locale.amText());
    QString time = plainTimeText(text);
    bool pm = takeMarker(time, pmText);
    bool am = !pm && takeMarker(time, amText);
    if (!pm && !am) {
        pm = takeMarker(time, QStringLiteral("PM"));
        am = !pm && takeMarker(time, QStringLiteral("AM"));
    }
    // The words the locale writes before the hour or after the minute ("Kl. 14.45") may stand
    // there; any other text is no time.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    QString sample = plainTimeText(Clock::shortTime(QTime(14, 45)));
    takeMarker(sample, pmText);
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto first = std::find_if(sample.cbegin(), sample.cend(), isDigit);
    const auto last = std::find_if(sample.crbegin(), sample.crend(), isDigit).base();
    const QString before = QStringView(sample.cbegin(), first).trimmed().toString();
    const QString after =
        first == sample.cend() ? QString() : QStringView(last, sample.cend()).trimmed().toString();
    time = time.trimmed();
    if (!before.isEmpty() && time.startsWith(before, Qt::CaseInsensitive))
        time = time.mid(before.size()).trimmed();
    if (!after.isEmpty() && time.endsWith(after, Qt::CaseInsensitive)) time.chop(after.size());
    // Hours, minutes and seconds between ":", "." or "h" as people write them, or the locale's
    // own separator ("14 h 45").
    QString separators = QStringLiteral(":|\\.|[hH]");
    const QString own = plainTimeText(hourMinuteSeparator(format)).trimmed();
    if (!own.isEmpty()) separators += u'|' + QRegularExpression::escape(own);
    const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("\\s*([0-9]{1,2})(?:\\s*(?:%1)\\s*([0-9]{1,2})"
                       "(?:\\s*(?:%1)\\s*([0-9]{1,2}))?)?\\s*")
            .arg(separators)));
    const QRegularExpressionMatch read = form.match(time);
    if (!read.hasMatch()) return std::nullopt;
    int hour = read.captured(1).toInt();
    const int minute = read.captured(2).toInt();
    const int second = read.captured(3).toInt();
    if (pm && hour != 12) hour += 12;
    if (hour == 12 && am) hour = 0;
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return QTime(hour, minute, second);
}

std::optional<QDate> DateParser::parseMonthDayYear(const QString& text) {
    return readFields(slashFields(text), std::array{Field::Month, Field::Day, Field::Year});
}

std::optional<QDate> DateParser::parseMonthYear(const QString& text) {
    return readFields(slashFields(text), std::array{Field::Month, Field::Year});
}

}  // namespace platform
