#include "platform/Clock.h"

#include <QLocale>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

std::optional<QDateTime>& fixedClock() {
    static std::optional<QDateTime> fixed;
    return fixed;
}

// Widens every year field shorter than four letters ("yy") to "yyyy"; quoted text is kept.
QString withFourDigitYear(const QString& format) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') quoted = !quoted;
        if (quoted || c != u'y') {
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < format.size() && format.at(i + run) == u'y') ++run;
        out += run < 4 ? QStringLiteral("yyyy") : format.mid(i, run);
        i += run;
    }
    return out;
}

// Removes the time-zone field ("t" to "tttt") with the blank, comma or brackets around it,
// in whichever of the locales' forms it comes: "h:mm:ss AP t", "HH:mm:ss (t)",
// "APh:mm:ss [t]", "HH:mm:ss, t", "t HH:mm:ss".
QString withoutTimeZone(const QString& format) {
    QString out = format;
    bool quoted = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c == u'\'') quoted = !quoted;
        if (quoted || c != u't') continue;
        qsizetype start = i;
        qsizetype end = i;
        while (end < out.size() && out.at(end) == u't') ++end;
        while (start > 0 && QStringView(u" ,([").contains(out.at(start - 1))) --start;
        while (end < out.size() && QStringView(u")]").contains(out.at(end))) ++end;
        if (start == 0)
            while (end < out.size() && QStringView(u" ,").contains(out.at(end))) ++end;
        out.remove(start, end - start);
        i = start - 1;
    }
    return out;
}

// Record lines and the re-dating dialog split times at plain blanks; some locale data puts
// no-break spaces before AM and PM.
QString withPlainBlanks(QString text) {
    text.replace(QChar(0x202F), u' ');
    text.replace(QChar::Nbsp, u' ');
    return text;
}

}  // namespace

QDateTime Clock::now() {
    const std::optional<QDateTime>& fixed = fixedClock();
    return fixed ? fixed->toLocalTime() : QDateTime::currentDateTime();
}

double Clock::totalSeconds() { return toTotalSeconds(now()); }

void Clock::setNowForTesting(std::optional<QDateTime> fixedNow) {
    fixedClock() = std::move(fixedNow);
}

double Clock::toTotalSeconds(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return 0;
    return static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0 + kSecondsBefore1970;
}

QDateTime Clock::fromTotalSeconds(double totalSeconds) {
    static const double lowest =
        toTotalSeconds(QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()));
    static const double highest =
        toTotalSeconds(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()));
    if (std::isnan(totalSeconds)) totalSeconds = 0;
    totalSeconds = std::clamp(totalSeconds, lowest, highest);
    const qint64 msecs = std::llround((totalSeconds - kSecondsBefore1970) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(msecs);
}

QString Clock::shortDateFormat() {
    return withFourDigitYear(QLocale().dateFormat(QLocale::ShortFormat));
}

QString Clock::shortDate(QDate date) { return shortDate(date, shortDateFormat()); }

QString Clock::shortDate(QDate date, const QString& format) {
    return withPlainBlanks(QLocale().toString(date, format));
}

QString Clock::longTimeFormat() {
    return withoutTimeZone(QLocale().timeFormat(QLocale::LongFormat));
}

QString Clock::longTime(QTime time) { return longTime(time, longTimeFormat()); }

QString Clock::longTime(QTime time, const QString& format) {
    return withPlainBlanks(QLocale().toString(time, format));
}

QString Clock::shortTime(QTime time) {
    return withPlainBlanks(
        QLocale().toString(time, withoutTimeZone(QLocale().timeFormat(QLocale::ShortFormat))));
}

}  // namespace platform
