/*
 * Tests platform::DateParser, with QtTest driving each check from a _data table of rows. Each row
 * sets or relies on the default QLocale, then compares what parse or parseTime returns against an
 * expected QDate or QTime. A refused text is turned into an invalid value with value_or, so one
 * comparison covers both readings and refusals. The last test round-trips Clock::shortDate through
 * parse for every locale Qt knows.
 */
#include <QtTest>

#include "platform/Clock.h"
#include "platform/DateParser.h"

using platform::DateParser;

class DateParserTest : public QObject {
    Q_OBJECT
private slots:
    // Resets the default to en_US before each test, because the locale tests change it. The
    // month-first rows depend on this, for example "14/12/2026" is refused only because 14 is no
    // month.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void readsTypedDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("short date") << "12/14/2026" << QDate(2026, 12, 14);
        QTest::newRow("one-digit month and day") << "1/2/2005" << QDate(2005, 1, 2);
        QTest::newRow("leading zeros") << "01/02/2005" << QDate(2005, 1, 2);
        QTest::newRow("dashes") << "12-14-2026" << QDate(2026, 12, 14);
        QTest::newRow("points") << "12.14.2026" << QDate(2026, 12, 14);
        QTest::newRow("blanks") << "12 14 2026" << QDate(2026, 12, 14);
        QTest::newRow("blanks around") << "  12/14/2026 " << QDate(2026, 12, 14);
        // The two-digit year rows fix the pivot: 00 to 68 map into the 2000s and 69 to 99 into the
        // 1900s, so "26" gives 2026 and "69" gives 1969.
        QTest::newRow("two-digit year") << "12/14/26" << QDate(2026, 12, 14);
        QTest::newRow("one-digit year") << "1/5/7" << QDate(2007, 1, 5);
        QTest::newRow("year 00") << "1/1/00" << QDate(2000, 1, 1);
        QTest::newRow("year 68, last of the 2000s") << "1/1/68" << QDate(2068, 1, 1);
        QTest::newRow("year 69, first of the 1900s") << "1/1/69" << QDate(1969, 1, 1);
        QTest::newRow("year 99") << "12/31/99" << QDate(1999, 12, 31);
        QTest::newRow("leap day") << "2/29/2024" << QDate(2024, 2, 29);
        QTest::newRow("before the epoch") << "7/4/1776" << QDate(1776, 7, 4);
    }
    void readsTypedDates() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // parse returns an optional, so a refusal becomes QDate() and fails against any real
        // expected date.
        QCOMPARE(DateParser::parse(text).value_or(QDate()), date);
    }

    void refusesWhatIsNoDate_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("letters") << "yesterday";
        // Refused because 99 is neither a valid month nor a valid day, not because of the year.
        QTest::newRow("all nines") << "99/99/99";
        QTest::newRow("no such day") << "2/30/2026";
        QTest::newRow("no leap day") << "2/29/2025";
        QTest::newRow("day and month swapped") << "14/12/2026";
        QTest::newRow("month 0") << "0/1/2026";
        QTest::newRow("day 0") << "1/0/2026";
        QTest::newRow("year 0000") << "1/1/0000";
        QTest::newRow("no year") << "12/14";
        QTest::newRow("four fields") << "12/14/2026/1";
        QTest::newRow("three-digit year") << "12/14/026";
        QTest::newRow("five-digit year") << "12/14/20266";
        QTest::newRow("three-digit day") << "12/014/2026";
        // A date followed by a time must be refused by parse as a whole, not cut short at the
        // date.
        QTest::newRow("with a time") << "12/14/2026 5:49 PM";
        QTest::newRow("trailing letter") << "12/14/2026x";
        QTest::newRow("sign") << "-12/14/2026";
        QTest::newRow("other separator") << "12,14,2026";
    }
    void refusesWhatIsNoDate() {
        QFETCH(QString, text);
        // Passes only when the optional is empty; an invalid date inside it would not count as a
        // refusal.
        QVERIFY(!DateParser::parse(text));
    }

    void followsTheLocaleOrder_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // Under en_GB the same digits as the US row read day first, so "2/1/2005" is 2 January.
        QTest::newRow("en_GB day first") << "en_GB"
                                         << "2/1/2005" << QDate(2005, 1, 2);
        QTest::newRow("de_DE") << "de_DE"
                               << "14.12.26" << QDate(2026, 12, 14);
        QTest::newRow("ja_JP year first") << "ja_JP"
                                          << "2026/12/14" << QDate(2026, 12, 14);
        // The trailing point and the blanks after each point follow the Korean short form.
        QTest::newRow("ko_KR short year first") << "ko_KR"
                                                << "26. 12. 14." << QDate(2026, 12, 14);
        QTest::newRow("C month name") << "C"
                                      << "14 Dec 2026" << QDate(2026, 12, 14);
        // The trailing word after the year must be accepted where the locale writes it.
        QTest::newRow("bg_BG with a word")
            << "bg_BG" << QStringLiteral("14.12.2026 г.") << QDate(2026, 12, 14);
    }
    void followsTheLocaleOrder() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // Set per row, so each row parses under its own locale. init puts en_US back for later
        // tests.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(DateParser::parse(text).value_or(QDate()), date);
    }

    // Times in the locale's own short time form, and the 12-hour form with ":" typed in any
    // locale; a point is a separator only where the locale writes one.
    void readsTimes_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");
        QTest::newRow("point outside its locale") << "en_US"
                                                  << "14.45" << QTime(14, 45);
        QTest::newRow("12-hour typed in German") << "de_DE"
                                                 << "2:45 pm" << QTime(14, 45);
        QTest::newRow("da_DK point") << "da_DK"
                                     << "14.45" << QTime(14, 45);
        QTest::newRow("da_DK colon") << "da_DK"
                                     << "14:45" << QTime(14, 45);
        QTest::newRow("ko_KR marker first")
            << "ko_KR" << QStringLiteral("오후 2:45") << QTime(14, 45);
        // The morning marker with hour 12 gives hour 0, the same rule as 12 AM.
        QTest::newRow("ko_KR after midnight")
            << "ko_KR" << QStringLiteral("오전 12:45") << QTime(0, 45);
        QTest::newRow("es_US p. m.") << "es_US"
                                     << "2:45 P. M." << QTime(14, 45);
        QTest::newRow("nds_DE word and point") << "nds_DE"
                                               << "Kl. 14.45" << QTime(14, 45);
        QTest::newRow("zh_TW letter first") << "zh_TW"
                                            << "B14:45" << QTime(14, 45);
        // Arabic-Indic digits with the marker after the time must read as 14:45.
        QTest::newRow("ar_SA digits") << "ar_SA" << QStringLiteral("٢:٤٥ م") << QTime(14, 45);
    }
    // Hours, minutes and seconds as people write them anywhere; every other text is refused
    // (an invalid time here) rather than read as the hour it starts with, or as midnight.
    void readsTimesAsWrittenOrNotAtAll_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");
        // Names each row by locale and quoted text, so a failure shows which input broke.
        const auto row = [](const char* locale, const QString& text, QTime time) {
            QTest::addRow("%s '%s'", locale, qPrintable(text)) << locale << text << time;
        };
        row("de_DE", "14.45", QTime(14, 45));
        row("de_DE", "14h45", QTime(14, 45));
        row("de_DE", "14:45:30", QTime(14, 45, 30));
        row("de_DE", " 9:05 ", QTime(9, 5));
        row("en_US", "14h45", QTime(14, 45));
        row("en_US", "2.45 PM", QTime(14, 45));
        // A bare hour is accepted and gives zero minutes.
        row("en_US", "14", QTime(14, 0));
        row("fr_CA", "14 h 45", QTime(14, 45));
        row("de_DE", "abc", QTime());
        row("de_DE", "", QTime());
        row("de_DE", "25:00", QTime());
        row("de_DE", "14:60", QTime());
        row("de_DE", "14:45:60", QTime());
        // The comma is no time separator, even in a locale that writes one in numbers.
        row("de_DE", "14,45", QTime());
        row("de_DE", "14:45 abc", QTime());
        row("de_DE", "14:45:30:10", QTime());
        // An hour above 12 together with a 12-hour marker is refused, not read as 13:00.
        row("en_US", "13:00 PM", QTime());
        row("en_US", "-1:30", QTime());
    }
    // Reuses readsTimes, because QFETCH reads the current row of the running test. This works only
    // while both tables declare the same column names and types.
    void readsTimesAsWrittenOrNotAtAll() { readsTimes(); }

    void readsTimes() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QTime, time);
        QLocale::setDefault(QLocale(locale));
        // An invalid QTime as the expected value means the text must be refused.
        QCOMPARE(DateParser::parseTime(text).value_or(QTime()), time);
    }

    // The re-dating dialog shows the short date and must read the same day back.
    void readsBackTheShortDateOfEveryLocale() {
        // Covers every locale Qt knows, so a new short-date format shows up here first.
        const QList<QLocale> locales = QLocale::matchingLocales(
            QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        for (const QLocale& locale : locales) {
            QLocale::setDefault(locale);
            // 2 January 2005 shows whether day and month were swapped, since 1 and 2 are both
            // valid months. 1969 checks the two-digit pivot where a short form drops the century.
            for (QDate date : {QDate(2026, 12, 14), QDate(2005, 1, 2), QDate(1969, 7, 20)}) {
                const QString text = platform::Clock::shortDate(date);
                // The message carries the locale name and the shown text, because a loop failure
                // otherwise names neither.
                QVERIFY2(DateParser::parse(text) == date, qPrintable(locale.name() + ": " + text));
            }
        }
    }
};

// Generates main for this test class. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(DateParserTest)
#include "DateParserTest.moc"
