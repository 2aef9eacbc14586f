#include "platform/Clock.h"

#include <QLocale>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <utility>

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

LongTimes::LongTimes(const QString& format) : format_(format) {
    composed_ = parse();
    // Each field depends on one part of the time alone, so every hour with minutes and seconds
    // of one and of two digits shows whether the pieces read the form as the formatter does.
    for (int hour = 0; composed_ && hour < 24; ++hour) {
        for (const auto& [minute, second] : {std::pair{0, 0}, {5, 9}, {59, 10}, {10, 59}}) {
            compose(hour, minute, second);
            if (QStringView(written_) != Clock::longTime(QTime(hour, minute, second), format_)) {
                composed_ = false;
                break;
            }
        }
    }
}

QStringView LongTimes::text(int secondOfDay) {
    const int hour = secondOfDay / 3600;
    const int minute = secondOfDay / 60 % 60;
    const int second = secondOfDay % 60;
    if (composed_) {
        compose(hour, minute, second);
        return QStringView(written_);
    }
    QString& made = made_[secondOfDay];
    if (made.isNull()) made = Clock::longTime(QTime(hour, minute, second), format_);
    return made;
}

// The form read as the formatter reads it: quoted text as it stands ("''" a quote), "h", "H",
// "m" and "s" once or twice (a longer run is read again from its third letter), "a" or "A"
// with or without a "p" after it for the AM/PM text, and any other sign as itself. Any other
// letter is a field not written here.
bool LongTimes::parse() {
    const QLocale locale;
    for (int digit = 0; digit < 10; ++digit) digits_[digit] = locale.toString(digit);
    const auto addText = [this](const QString& text) {
        if (!pieces_.empty() && pieces_.back().field == Field::Text)
            pieces_.back().text += withPlainBlanks(text);
        else
            pieces_.push_back({Field::Text, false, withPlainBlanks(text), {}});
    };
    bool twelveHours = false;
    const QString& form = format_;
    for (qsizetype i = 0; i < form.size();) {
        const char16_t c = form.at(i).unicode();
        if (c == u'\'') {
            QString quoted;
            ++i;
            if (i < form.size() && form.at(i) == u'\'') {
                quoted = QStringLiteral("'");
                ++i;
            } else {
                while (i < form.size()) {
                    if (form.at(i) != u'\'') {
                        quoted += form.at(i++);
                    } else if (i + 1 < form.size() && form.at(i + 1) == u'\'') {
                        quoted += u'\'';
                        i += 2;
                    } else {
                        break;
                    }
                }
                if (i < form.size()) ++i;
            }
            addText(quoted);
            continue;
        }
        qsizetype run = 1;
        while (i + run < form.size() && form.at(i + run) == c) ++run;
        switch (c) {
            case u'h':
            case u'H':
            case u'm':
            case u's': {
                run = std::min<qsizetype>(run, 2);
                const Field field = c == u'h'   ? Field::Hour12
                                    : c == u'H' ? Field::Hour24
                                    : c == u'm' ? Field::Minute
                                                : Field::Second;
                pieces_.push_back({field, run == 2, {}, {}});
                break;
            }
            case u'a':
            case u'A': {
                twelveHours = true;
                const bool withP = i + 1 < form.size() && form.at(i + 1).toLower() == u'p';
                run = withP ? 2 : 1;
                QString am = locale.amText();
                QString pm = locale.pmText();
                // "AP" and "A" in capitals, "ap" and "a" in small letters, "Ap" and "aP" as given.
                if (c == u'A' && (!withP || form.at(i + 1) == u'P')) {
                    am = am.toUpper();
                    pm = pm.toUpper();
                } else if (c == u'a' && (!withP || form.at(i + 1) == u'p')) {
                    am = am.toLower();
                    pm = pm.toLower();
                }
                pieces_.push_back({Field::AmPm, false, withPlainBlanks(am), withPlainBlanks(pm)});
                break;
            }
            default:
                if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return false;
                addText(QString(run, QChar(c)));
        }
        i += run;
    }
    // With an AM/PM text anywhere, "h" counts the hours 1 to 12.
    if (!twelveHours)
        for (Piece& piece : pieces_)
            if (piece.field == Field::Hour12) piece.field = Field::Hour24;
    return true;
}

void LongTimes::compose(int hour, int minute, int second) {
    written_.clear();
    const auto add = [this](const QString& text) {
        written_.append(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    };
    const auto addNumber = [&](int value, bool padded) {
        if (padded || value >= 10) add(digits_[value / 10]);
        add(digits_[value % 10]);
    };
    for (const Piece& piece : pieces_) {
        switch (piece.field) {
            case Field::Text:
                add(piece.text);
                break;
            case Field::Hour12:
                addNumber(hour % 12 == 0 ? 12 : hour % 12, piece.padded);
                break;
            case Field::Hour24:
                addNumber(hour, piece.padded);
                break;
            case Field::Minute:
                addNumber(minute, piece.padded);
                break;
            case Field::Second:
                addNumber(second, piece.padded);
                break;
            case Field::AmPm:
                add(hour < 12 ? piece.text : piece.pmText);
                break;
        }
    }
}

}  // namespace platform
