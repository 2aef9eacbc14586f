/*
 * Checks Clock's conversion between QDateTime and a double count of seconds from the start of 1904
 * UTC, and how it holds counts outside the calendar. Also checked are its fixed now() for tests
 * and its locale-dependent date and time texts. The LongTimes cases compare per-second texts built
 * from a locale's long time form against Clock::longTime, for every locale Qt knows and for
 * hand-written forms. init pins the default locale to US English before each case and cleanup
 * clears any fixed now, so no case's locale or clock reaches the next.
 */
#include <QtTest>

#include "platform/Clock.h"

using platform::Clock;

namespace {

// Builds the moment in UTC, with optional time parts, so expected values do not depend on the
// machine's zone.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

}  // namespace

class ClockTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { Clock::setNowForTesting(std::nullopt); }

    void countsSecondsFrom1904Utc_data() {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<double>("seconds");
        QTest::newRow("epoch") << utc(1904, 1, 1) << 0.0;
        QTest::newRow("second before the epoch") << utc(1903, 12, 31, 23, 59, 59) << -1.0;
        // The 66 years from 1904 hold 17 leap days (1904 to 1968), so 66 × 365 + 17 = 24107 days,
        // times 86400, gives 2082844800.
        QTest::newRow("1970") << utc(1970, 1, 1) << 2082844800.0;
        QTest::newRow("a sale") << utc(2026, 12, 14, 17, 49, 5) << 3880115345.0;
        // Milliseconds become the fraction: 250 ms adds 0.25 to the whole-second count of the row
        // above.
        QTest::newRow("with fraction") << utc(2026, 12, 14, 17, 49, 5, 250) << 3880115345.25;
        QTest::newRow("leap day") << utc(2024, 2, 29, 12) << 3792052800.0;
    }
    void countsSecondsFrom1904Utc() {
        QFETCH(QDateTime, moment);
        QFETCH(double, seconds);
        QCOMPARE(Clock::toTotalSeconds(moment), seconds);
        // Any zone names the same moment: the count does not depend on where it is read.
        QCOMPARE(Clock::toTotalSeconds(moment.toLocalTime()), seconds);
        QCOMPARE(Clock::fromTotalSeconds(seconds), moment);
        // The moment comes back in local time even for a count taken from a UTC moment; QDateTime
        // equality compares the instant, so the comparison above holds either way.
        QCOMPARE(Clock::fromTotalSeconds(seconds).timeSpec(), Qt::LocalTime);
    }

    void roundTripKeepsTheMilliseconds() {
        // Each fraction is a whole number of milliseconds, so nothing finer than a millisecond has
        // to survive the round trip.
        for (double seconds : {3880115345.125, 0.5, 3880115345.999})
            QCOMPARE(Clock::toTotalSeconds(Clock::fromTotalSeconds(seconds)), seconds);
    }

    void countsBeyondTheCalendarAreHeld_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QDateTime>("moment");
        // Counts past the calendar are held at its edges: beyond the end gives the last second of
        // year 9999, far before gives 1 January of year 1, and NaN gives the epoch itself.
        QTest::newRow("twenty nines") << 99999999999999999999.0 << utc(9999, 12, 31, 23, 59, 59);
        QTest::newRow("far before") << -1e20 << utc(1, 1, 1);
        QTest::newRow("not a number") << std::nan("") << utc(1904, 1, 1);
    }
    void countsBeyondTheCalendarAreHeld() {
        QFETCH(double, seconds);
        QFETCH(QDateTime, moment);
        QCOMPARE(Clock::fromTotalSeconds(seconds), moment);
    }

    // A default-constructed QDateTime is invalid, and its count is 0, the same as the epoch's.
    void invalidMomentCountsAsZero() { QCOMPARE(Clock::toTotalSeconds(QDateTime()), 0.0); }

    void testClockFixesNow() {
        const QDateTime fixed = utc(2026, 12, 14, 17, 49, 5, 500);
        Clock::setNowForTesting(fixed);
        QCOMPARE(Clock::now(), fixed);
        // The fixed moment was given in UTC, but now() hands it back in local time, as
        // fromTotalSeconds does.
        QCOMPARE(Clock::now().timeSpec(), Qt::LocalTime);
        // The sale count from the table above plus the 500 ms of the fixed moment.
        QCOMPARE(Clock::totalSeconds(), 3880115345.5);

        Clock::setNowForTesting(std::nullopt);
        // With the override cleared, now() reads the real clock, which cannot give the fixed
        // moment again.
        QVERIFY(Clock::now() != fixed);
    }

    void shortDateHasFourDigitYears_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        // Each expected text carries all four digits of the year, whatever the locale's own short
        // form writes.
        QTest::newRow("en_US") << "en_US" << QDate(2026, 12, 14) << "12/14/2026";
        QTest::newRow("en_US, one-digit month and day")
            << "en_US" << QDate(2005, 1, 2) << "1/2/2005";
        QTest::newRow("en_US, epoch year") << "en_US" << QDate(1904, 1, 1) << "1/1/1904";
        QTest::newRow("de_DE") << "de_DE" << QDate(2026, 12, 14) << "14.12.2026";
        QTest::newRow("ko_KR, year first") << "ko_KR" << QDate(2026, 12, 14) << "2026. 12. 14.";
        // A locale whose short form already has four digits must not get them doubled.
        QTest::newRow("ja_JP, already four") << "ja_JP" << QDate(2026, 12, 14) << "2026/12/14";
    }
    void shortDateHasFourDigitYears() {
        QFETCH(QString, locale);
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(Clock::shortDate(date), text);
    }

    // The row names tell where each locale's long form puts its time zone; the expected texts have
    // none of it, nor the parentheses, comma or brackets around it.
    void timesHaveNoTimeZone_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("longTime");
        QTest::addColumn<QString>("shortTime");
        QTest::newRow("en_US") << "en_US"
                               << "5:49:05 PM"
                               << "5:49 PM";
        QTest::newRow("de_DE") << "de_DE"
                               << "17:49:05"
                               << "17:49";
        QTest::newRow("zone in parentheses") << "hr_HR"
                                             << "17:49:05"
                                             << "17:49";
        QTest::newRow("zone after a comma") << "be_BY"
                                            << "17:49:05"
                                            << "17:49";
        QTest::newRow("zone first") << "zh_CN"
                                    << "17:49:05"
                                    << "17:49";
        // The zone is dropped while the locale's day-period text before the hour is kept.
        QTest::newRow("zone in brackets")
            << "zh_HK" << QStringLiteral("下午5:49:05") << QStringLiteral("下午5:49");
    }
    void timesHaveNoTimeZone() {
        QFETCH(QString, locale);
        QFETCH(QString, longTime);
        QFETCH(QString, shortTime);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(Clock::longTime(QTime(17, 49, 5)), longTime);
        QCOMPARE(Clock::shortTime(QTime(17, 49, 5)), shortTime);
    }

    void morningAndMidnightTimes() {
        // Midnight reads as 12 AM, not 0, in a 12-hour locale, and noon turns to PM at 12:00:00.
        QCOMPARE(Clock::longTime(QTime(0, 5, 9)), QString("12:05:09 AM"));
        QCOMPARE(Clock::longTime(QTime(12, 0, 0)), QString("12:00:00 PM"));
    }

    // The texts put together for many times are the formatter's, in every locale Qt knows:
    // seconds spread over the day and those where the hour, the AM/PM text and the digits turn.
    void manyTimesReadAsTheFormatterWritesThem() {
        QList<int> seconds;
        // A prime step spreads the samples over shifting minutes and seconds across the whole day.
        for (int second = 0; second < 86400; second += 997) seconds << second;
        // Edges added by hand: the last second before a minute, ten minutes, an hour, 10 AM, noon,
        // 1 PM and midnight, where digit counts or AM/PM change.
        seconds << 59 << 60 << 599 << 3599 << 3600 << 35999 << 43199 << 43200 << 46799 << 46800
                << 86399;
        int composed = 0;
        const QList<QLocale> locales = QLocale::matchingLocales(
            QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        for (const QLocale& locale : locales) {
            QLocale::setDefault(locale);
            // Built after the default locale changes, so it takes that locale's long time form;
            // composed() tells whether its texts were put together from pieces.
            platform::LongTimes times;
            composed += times.composed() ? 1 : 0;
            for (const int second : seconds) {
                const QString expected = Clock::longTime(QTime(0, 0).addSecs(second));
                QVERIFY2(times.text(second) == expected,
                         qPrintable(locale.name() + ": " + times.text(second).toString() +
                                    " != " + expected));
            }
        }
        // The forms of nearly every locale are put together, not formatted.
        QVERIFY2(composed > locales.size() * 9 / 10, qPrintable(QString::number(composed)));
        // Three locales are walked through all 86400 seconds: a 12-hour form, a 24-hour form, and
        // one in Arabic.
        for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::Arabic, QLocale::Egypt)}) {
            QLocale::setDefault(locale);
            platform::LongTimes times;
            QVERIFY(times.composed());
            for (int second = 0; second < 86400; ++second)
                QCOMPARE(times.text(second), Clock::longTime(QTime(0, 0).addSecs(second)));
        }
    }

    // Forms no locale has today, read as the formatter reads them; a field the pieces do not
    // write leaves the texts to the formatter.
    void unusualFormsReadAsTheFormatterReadsThem_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("composed");
        // Quoted text, a doubled quote that stands for one quote mark, and an AM/PM marker between
        // quote marks.
        QTest::newRow("quoted text and quotes") << "h 'o''clock' mm''ss ''AP''" << true;
        // A quote that is never closed; whatever Qt's formatter makes of the rest is the expected
        // text.
        QTest::newRow("a quote left open") << "HH:mm:ss 'h" << true;
        QTest::newRow("runs longer than two") << "hhh:mmm:sss" << true;
        QTest::newRow("small am/pm") << "ap h.m.s" << true;
        QTest::newRow("am/pm as given") << "h:mm:ss Ap aP" << true;
        QTest::newRow("a single a") << "h:mm:ss a" << true;
        QTest::newRow("no am/pm: 24 hours") << "h:mm:ss" << true;
        QTest::newRow("signs of all kinds") << "H\u202Fmm\u00A0ss.,;-/ \u00B7" << true;
        // Milliseconds and a date letter are fields the per-second pieces cannot write, so these
        // two rows must not be composed.
        QTest::newRow("milliseconds") << "HH:mm:ss.zzz" << false;
        QTest::newRow("a date letter") << "HH:mm:ss d" << false;
    }
    void unusualFormsReadAsTheFormatterReadsThem() {
        QFETCH(QString, format);
        // A LongTimes built from an explicit form instead of the default locale's.
        platform::LongTimes times(format);
        QTEST(times.composed(), "composed");
        // Every seventh second of the day, each compared with Clock::longTime given the same form.
        for (int second = 0; second < 86400; second += 7) {
            const QString expected = Clock::longTime(QTime(0, 0).addSecs(second), format);
            QVERIFY2(times.text(second) == expected,
                     qPrintable(times.text(second).toString() + " != " + expected));
        }
    }
};

QTEST_MAIN(ClockTest)
#include "ClockTest.moc"
