#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

namespace platform {

// The program's one clock. "Total seconds" count from 1904-01-01 00:00:00 UTC and keep the
// fraction; being UTC-based they grow steadily across daylight-saving changes, so record
// names made from them sort in the order of the sales. Dates and times shown to the user are
// local.
class Clock {
public:
    // Seconds from 1904-01-01 to 1970-01-01 (66 years, 17 of them leap years).
    static constexpr qint64 kSecondsBefore1970 = 2082844800;

    // Now in local time; the test clock when one is set.
    static QDateTime now();
    static double totalSeconds();
    // Fixes the time now() returns; none brings back the real clock.
    static void setNowForTesting(std::optional<QDateTime> fixedNow);

    // An invalid date and time counts as 0.
    static double toTotalSeconds(const QDateTime& dateTime);
    // The local date and time of a count, to the millisecond. Counts outside the years 1 to
    // 9999 (a record name that is no number of ours) are held at those bounds; NaN is 0.
    static QDateTime fromTotalSeconds(double totalSeconds);

    // The locale's short date form with the year widened to four digits.
    static QString shortDateFormat();
    static QString shortDate(QDate date);
    // The same with the form worked out once for many dates.
    static QString shortDate(QDate date, const QString& format);
    // The locale's long time form (with seconds) without its time zone.
    static QString longTimeFormat();
    static QString longTime(QTime time);
    static QString longTime(QTime time, const QString& format);
    // The locale's short time form (hours and minutes, 12- or 24-hour), without a time zone;
    // the re-dating dialog shows and reads it back.
    static QString shortTime(QTime time);
};

// The long time texts of many whole seconds of the day, each exactly as Clock::longTime gives
// it: years of sales are labelled by the tens of thousands, and the locale's formatter takes
// far longer per text than putting its fields together. The fields are written straight from
// the form where it holds only hours, minutes, seconds and the AM/PM text, and where the
// formatter gives the same texts for every hour of the day tried at the start; any other form
// goes to the formatter, its texts kept for the seconds they were made for.
class LongTimes {
public:
    explicit LongTimes(const QString& format = Clock::longTimeFormat());

    // The text of the whole second `secondOfDay` (0 to 86399); valid until the next call.
    QStringView text(int secondOfDay);

    // Whether the texts are put together from the form's fields (not the formatter's).
    bool composed() const { return composed_; }

private:
    enum class Field { Text, Hour12, Hour24, Minute, Second, AmPm };
    struct Piece {
        Field field;
        bool padded;
        QString text;
        QString pmText;
    };
    bool parse();
    void compose(int hour, int minute, int second);

    QString format_;
    std::vector<Piece> pieces_;
    // The locale's digits 0 to 9, each as it writes them.
    QString digits_[10];
    bool composed_ = false;
    std::u16string written_;
    QHash<int, QString> made_;
};

}  // namespace platform
