#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Num.h"
#include "support/DefaultLocale.h"

using platform::Str;
using platform::Val;

class NumTest : public QObject {
    Q_OBJECT
private slots:
    void strWritesPlainDecimalText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("negative") << -3.5 << "-3.5";
        QTest::newRow("small, no exponent") << 1e-05 << "0.00001";
        QTest::newRow("typed rate") << 7.25 << "7.25";
        QTest::newRow("typed price") << 19.99 << "19.99";
        QTest::newRow("rate times hundred") << 0.0725 * 100 << "7.25";
        QTest::newRow("sum with binary noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("large with half") << 1234567.5 << "1234567.5";
        QTest::newRow("large whole") << 1e20 << "100000000000000000000";
        QTest::newRow("negative fraction") << -0.25 << "-0.25";
        QTest::newRow("fifteen digits") << 123456789.123456 << "123456789.123456";
        QTest::newRow("third") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("smallest denormal") << std::numeric_limits<double>::denorm_min()
                                           << "0." + QString(323, '0') + "494065645841247";
        QTest::newRow("largest") << std::numeric_limits<double>::max()
                                 << "179769313486232" + QString(294, '0');
        // Whole cents are written from the integer; the texts must be those of the digits.
        QTest::newRow("a cent") << 0.01 << "0.01";
        QTest::newRow("five cents, negative") << -0.05 << "-0.05";
        QTest::newRow("whole hundreds") << 1500.0 << "1500";
        QTest::newRow("cents of a million, negative") << -1234567.89 << "-1234567.89";
        QTest::newRow("cents times three") << 19.99 * 3 << "59.97";
        QTest::newRow("largest cents written from the integer")
            << 9999999999999.99 << "9999999999999.99";
        QTest::newRow("past that bound") << 10000000000000.5 << "10000000000000.5";
        QTest::newRow("three decimals") << 2.675 << "2.675";
        QTest::newRow("half a cent") << 0.005 << "0.005";
    }
    void strWritesPlainDecimalText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(Str(value), text);
    }

    // Whole cents as the same text, every digit kept however large, and read back by Val as
    // the amount they stand for.
    void strCentsWritesTheAmount_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("whole") << qint64(1500) << "15";
        QTest::newRow("dimes") << qint64(4270) << "42.7";
        QTest::newRow("cents") << qint64(4271) << "42.71";
        QTest::newRow("a cent, negative") << qint64(-1) << "-0.01";
        QTest::newRow("past fifteen digits") << qint64(123456789012345678) << "1234567890123456.78";
        QTest::newRow("the most negative count")
            << std::numeric_limits<qint64>::min() << "-92233720368547758.08";
    }
    void strCentsWritesTheAmount() {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(platform::StrCents(cents), text);
        if (std::abs(double(cents)) < 1e15) {
            QCOMPARE(Val(text), double(cents) / 100);
            QCOMPARE(Str(double(cents) / 100), text);
        }
    }

    void strOfIntegers() {
        QCOMPARE(Str(0), QString("0"));
        QCOMPARE(Str(-42), QString("-42"));
        QCOMPARE(Str(2147483647), QString("2147483647"));
    }

    void valReadsTheLeadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("trailing text") << "12abc" << 12.0;
        QTest::newRow("negative") << "-3.5" << -3.5;
        QTest::newRow("plus sign") << "+4" << 4.0;
        QTest::newRow("leading blanks") << "  7.25" << 7.25;
        QTest::newRow("point first") << ".5" << 0.5;
        QTest::newRow("exponent") << "1e-05" << 1e-05;
        QTest::newRow("e without digits") << "3e" << 3.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("point alone") << "." << 0.0;
        QTest::newRow("comma stops") << "1,234" << 1.0;
        QTest::newRow("large") << "1234567.5" << 1234567.5;
        QTest::newRow("a letter beyond ASCII stops") << "5\u00e9" << 5.0;
        QTest::newRow("a letter beyond ASCII first") << "\u00e95" << 0.0;
    }
    // The text and its UTF-8 bytes read alike.
    void valReadsTheLeadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(Val(text), value);
        QCOMPARE(Val(QByteArrayView(text.toUtf8())), value);
    }

    void valOutOfTheDoubleRange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        const double largest = std::numeric_limits<double>::max();
        QTest::newRow("beyond the largest") << "1e309" << largest;
        QTest::newRow("beyond the largest, negative") << "-1e309" << -largest;
        QTest::newRow("plus sign") << "+1e309" << largest;
        QTest::newRow("long digits") << "9" + QString(400, '9') << largest;
        QTest::newRow("long digits, negative") << "-1" + QString(400, '0') + ".5" << -largest;
        QTest::newRow("just past the largest") << "1.7976931348623159e308" << largest;
        QTest::newRow("huge exponent") << "1e99999999999999999999" << largest;
        QTest::newRow("fraction with a large exponent") << "0.001e312" << largest;
        QTest::newRow("below the smallest") << "1e-400" << 0.0;
        QTest::newRow("below the smallest, negative") << "-1e-400" << 0.0;
        QTest::newRow("large digits, tiny exponent") << "1000e-400" << 0.0;
        QTest::newRow("zero with a large exponent") << "0e99999" << 0.0;
    }
    void valOutOfTheDoubleRange() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(Val(text), value);
    }

    // Str keeps what 15 digits hold, so Val gives back the number itself for those, and the
    // extremes come back too: past the largest double the text reads as the largest.
    void valReadsStrBackExactly_data() {
        QTest::addColumn<double>("value");
        const double largest = std::numeric_limits<double>::max();
        const double smallest = std::numeric_limits<double>::denorm_min();
        QTest::newRow("largest") << largest;
        QTest::newRow("largest, negative") << -largest;
        QTest::newRow("smallest denormal") << smallest;
        QTest::newRow("smallest denormal, negative") << -smallest;
        QTest::newRow("typed price") << 19.99;
        QTest::newRow("fifteen digits") << 123456789.123456;
        QTest::newRow("large whole") << 1e20;
    }
    void valReadsStrBackExactly() {
        QFETCH(double, value);
        QCOMPARE(Val(Str(value)), value);
    }

    // Every finite number, not only the chosen ones: the plain layout of any number over the
    // whole range reads back as its 15-digit rounding, clamped into the double range.
    void valReadsStrBackForAnyBitPattern() {
        QRandomGenerator random(20240611);
        for (int i = 0; i < 20000; ++i) {
            const quint64 bits = random.generate64();
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value)) continue;
            const double rounded =
                std::clamp(QString::number(value, 'e', 14).toDouble(),
                           -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
            if (Val(Str(value)) != rounded)
                QFAIL(qPrintable(QString::number(value, 'g', 17) + " reads back as " +
                                 QString::number(Val(Str(value)), 'g', 17)));
        }
    }

    void valInt32Clamps() {
        QCOMPARE(platform::ValInt32("99999999999"), 2147483647);
        QCOMPARE(platform::ValInt32("-99999999999"), -2147483647 - 1);
        QCOMPARE(platform::ValInt32("12.9"), 12);
    }

    // Every typed number is read as written in its locale, or refused; "refused" stands for none.
    void typedNumbersReadAsWrittenInTheirLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("plain");
        const QString refused = QStringLiteral("refused");
        const auto row = [](const char* locale, const QString& typed, const QString& plain) {
            QTest::addRow("%s %s", locale, qPrintable(typed)) << locale << typed << plain;
        };
        // en_US: "," groups threes, "." is the point.
        row("en_US", "1,234", "1234");
        row("en_US", "1,000", "1000");
        row("en_US", "1,234.50", "1234.50");
        row("en_US", "1,234,567", "1234567");
        row("en_US", "12.50", "12.50");
        row("en_US", ".5", ".5");
        row("en_US", "12.", "12");
        row("en_US", "  -3.25 ", "-3.25");
        row("en_US", "+4", "4");
        row("en_US", "1.234,50", refused);
        row("en_US", "1,5", refused);
        row("en_US", "1234,567", refused);
        row("en_US", "1,,234", refused);
        row("en_US", "1 000", refused);
        row("en_US", "1,23,456.50", refused);
        row("en_US", "12abc", refused);
        row("en_US", "$12", refused);
        row("en_US", "1e5", refused);
        row("en_US", "abc", refused);
        row("en_US", "", refused);
        row("en_US", ".", refused);
        row("en_US", "-", refused);
        // Digits of any script count by their value: Arabic-Indic, Devanagari.
        row("en_US", "\u0662\u0660", "20");
        row("en_US", "\u0967,\u0968\u0969\u096A.\u096B", "1234.5");
        // de_DE: "." groups where it can, and is the point where it cannot; "," is the point.
        row("de_DE", "1.000", "1000");
        row("de_DE", "2.000", "2000");
        row("de_DE", "1.234", "1234");
        row("de_DE", "1.234,50", "1234.50");
        row("de_DE", "1.234.567,5", "1234567.5");
        row("de_DE", "1.234.567", "1234567");
        row("de_DE", "12,50", "12.50");
        row("de_DE", ",5", ".5");
        row("de_DE", "12.5", "12.5");
        row("de_DE", "-3,25", "-3.25");
        row("de_DE", "1.2345,6", refused);
        row("de_DE", "1.234.5", refused);
        row("de_DE", "1,234.50", refused);
        row("de_DE", "1 234", refused);
        row("de_DE", "3,x", refused);
        row("de_DE", "12,50 EUR", refused);
        // fr_FR: blanks of any width group.
        row("fr_FR", "1 000", "1000");
        row("fr_FR", "1\u202F000", "1000");
        row("fr_FR", "1\u00A0234,5", "1234.5");
        row("fr_FR", "12,50", "12.50");
        row("fr_FR", "1.5", "1.5");
        row("fr_FR", "1 23", refused);
        row("fr_FR", "1.234,5", "1234.5");
        // de_CH: both apostrophes group, and "," since the point is the decimal sign.
        row("de_CH", "1'234.50", "1234.50");
        row("de_CH", "1\u2019234.50", "1234.50");
        row("de_CH", "1,234.50", "1234.50");
        row("de_CH", "12.50", "12.50");
        row("de_CH", "12,50", "12.50");
        row("de_CH", "1'234,567", "1234.567");
        // en_IN: the last group of three, the others of two.
        row("en_IN", "1,23,456.50", "123456.50");
        row("en_IN", "1,234.50", "1234.50");
        row("en_IN", "12,34,567", "1234567");
        row("en_IN", "1,234,567", refused);
        row("en_IN", "123,456", refused);
        // ar_EG: its own digits, decimal sign and grouping sign; a point is still the point.
        row("ar_EG", "\u0661\u0662\u066B\u0665\u0660", "12.50");
        row("ar_EG", "20\u066B50", "20.50");
        row("ar_EG", "\u0661\u0660", "10");
        row("ar_EG", "\u0661\u066C\u0662\u0663\u0664\u066B\u0665", "1234.5");
        row("ar_EG", "\u061C-\u0665", "-5");
        row("ar_EG", "12.5", "12.5");
        row("ar_EG", "1,234", refused);
        // fa_IR: Extended Arabic-Indic digits and the minus sign behind a direction mark.
        row("fa_IR", "\u06F1\u06F2\u066B\u06F5", "12.5");
        row("fa_IR", "\u200E\u2212\u06F3", "-3");
        row("fa_IR", "\u06F1\u066C\u06F0\u06F0\u06F0", "1000");
    }
    void typedNumbersReadAsWrittenInTheirLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, plain);
        const std::optional<QString> read = platform::PlainTyped(typed, QLocale(locale));
        QCOMPARE(read.value_or(QStringLiteral("refused")), plain);
    }

    // A first group has one to three digits and no leading zero, the groups after it the
    // locale's size: "0.500" is a half where "." may be the decimal sign, and no number where it
    // can only group. The point convention of files follows the same rule.
    void groupingOnlyWhereItGroups_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        const QString refused = QStringLiteral("refused");
        const auto row = [](const char* locale, const QString& text, const QString& plain) {
            QTest::addRow("%s %s", locale, qPrintable(text)) << locale << text << plain;
        };
        for (const char* locale : {"de_DE", "es_ES", "pt_BR"}) {
            row(locale, "0.500", "0.500");
            row(locale, "-0.125", "-0.125");
            row(locale, "0,500", "0.500");
            row(locale, "1.500", "1500");
            row(locale, "0.500.000", refused);
            row(locale, "0.500,5", refused);
        }
        for (const char* locale : {"en_US", "en_IN", "hi_IN", "ja_JP"}) {
            row(locale, "0,500", refused);
            row(locale, "-0,250", refused);
            row(locale, "0.500", "0.500");
            row(locale, "0,500.5", refused);
        }
        row("en_US", "1,500", "1500");
        row("en_US", "01,500", refused);
        row("en_US", "1234,567", refused);
        row("en_US", "1,5000", refused);
        row("en_IN", "0,12,345", refused);
        row("en_IN", "12,345", "12345");
        row("fr_FR", "0 500", refused);
        row("fr_FR", "0,500", "0.500");
        // The point convention: "." the decimal sign, threes grouped by ",", a blank or "'".
        row("point", "0,125", refused);
        row("point", "1234,567", refused);
        row("point", "0 125", refused);
        row("point", "0'125", refused);
        row("point", "1,234.50", "1234.50");
        row("point", "1 234 567", "1234567");
        row("point", "1'234.5", "1234.5");
        row("point", "1,234 567", refused);
        row("point", "1.000", "1.000");
        row("point", "1,000", "1000");
        row("point", "12,50", refused);
        row("point", ".50", ".50");
        // Lakhs: the last three digits, then twos, as Indian shops write amounts.
        row("point", "12,34,567.00", "1234567.00");
        row("point", "1,00,000", "100000");
        row("point", "1,23,45,678.5", "12345678.5");
        row("point", "-10,00,000", "-1000000");
        row("point", "1,00,00", refused);
        row("point", "123,45,678", refused);
        row("point", "1,000,00,000", refused);
        row("point", "01,00,000", refused);
        row("point", "1,00,000,000", refused);
        // The languages' own readings stay their own.
        row("en_US", "1,00,000", refused);
        row("en_IN", "1,00,000", "100000");
    }
    void groupingOnlyWhereItGroups() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, plain);
        const std::optional<QString> read = locale == "point"
                                                ? platform::PlainPointNumber(text)
                                                : platform::PlainTyped(text, QLocale(locale));
        QCOMPARE(read.value_or(QStringLiteral("refused")), plain);
    }

    // A point or comma that is neither the locale's decimal sign nor its grouping sign reads as
    // the one it can only be; alone before exactly three digits after a group it may be either,
    // and the text is refused with both readings.
    void foreignSignsReadTwoWaysBeforeAGroup_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("note");
        const auto row = [](const char* locale, const QString& typed, const char* plain,
                            const char* note = "") {
            QTest::addRow("%s %s", locale, qPrintable(typed)) << locale << typed << plain << note;
        };
        for (const char* locale : {"fr_FR", "fr_CH", "fr_BE", "pl_PL", "sv_SE", "de_AT", "pt_PT"}) {
            row(locale, "1.000", "two ways", "\"1.000\" reads two ways: as 1 or as 1000.");
            row(locale, "-12.500", "two ways",
                "\"-12.500\" reads two ways: as -12,5 or as -12500.");
            row(locale, "1,5", "1.5");
            row(locale, "1\u00A0000,50", "1000.50");
            row(locale, "1\u202F000,50", "1000.50");
            row(locale, "0.5", "0.5");
            row(locale, "0.125", "0.125");
            row(locale, "1.25", "1.25");
            row(locale, "1.0000", "1.0000");
            row(locale, "1234.567", "1234.567");
            row(locale, "1\u00A0000.500", "1000.500");
            row(locale, "1.000.000", "1000000");
            row(locale, "1.234,50", "1234.50");
            row(locale, "1.000,", "1000");
            row(locale, "1.23.456", "refused");
            row(locale, "0.500.000", "refused");
        }
        row("de_CH", "1,234", "two ways", "\"1,234\" reads two ways: as 1.234 or as 1234.");
        row("it_CH", "999,999", "two ways", "\"999,999\" reads two ways: as 999.999 or as 999999.");
        row("de_CH", "12,5", "12.5");
        row("de_CH", "0,125", "0.125");
        row("de_CH", "-0,250", "-0.250");
        row("de_CH", "1234,567", "1234.567");
        row("de_CH", "1,234,567", "1234567");
        row("de_CH", "1,234.50", "1234.50");
        row("de_CH", "1\u2019234", "1234");
        row("de_CH", "0,500.5", "refused");
        // Arabic and Persian write other signs: a comma reads as a point does there.
        for (const char* locale : {"ar_EG", "fa_IR"}) {
            row(locale, "1,5", "1.5");
            row(locale, "-0,25", "-0.25");
            row(locale, "0,125", "0.125");
            row(locale, "\u0661,\u0665", "1.5");
            row(locale, "1,000,000", "1000000");
            row(locale, "1,000.5", "1000.5");
            row(locale, "1,000", "two ways", "\"1,000\" reads two ways: as 1 or as 1000.");
            row(locale, "1,000,5", "refused");
            row(locale, "1,5.000", "refused");
        }
        // The locale's own signs never read two ways.
        row("de_DE", "1.000", "1000");
        row("de_DE", "1,000", "1.000");
        row("en_US", "1,000", "1000");
        row("en_US", "1.000", "1.000");
        row("es_ES", "1.000", "1000");
    }
    void foreignSignsReadTwoWaysBeforeAGroup() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, plain);
        QFETCH(QString, note);
        const QLocale in{locale};
        const std::optional<QString> read = platform::PlainTyped(typed, in);
        const std::optional<platform::TwoReadings> twoWays = platform::TypedTwoWays(typed, in);
        QCOMPARE(read.value_or(twoWays ? "two ways" : "refused"), plain);
        QCOMPARE(platform::TwoWaysNote(typed, in), note);
        // Every typed field goes through the same reader: a count and a percent refuse alike.
        if (twoWays) {
            QVERIFY(!platform::Int32Typed(typed, in));
            QVERIFY(!platform::PlainTypedPercent(typed + "%", in));
            // A percent field gives both readings as every other field does.
            QCOMPARE(platform::TypedPercentRefusal(typed + " %", "Refused.", in),
                     note + " Refused.");
            QCOMPARE(Val(twoWays->asGrouping), Val(QString(typed).remove(u'.').remove(u',')));
        }
    }

    void typedNumbersFollowTheDefaultLocale() {
        const auto typedIn = [](const QLocale& locale) {
            const DefaultLocale shown(locale);
            return platform::ValTyped("1.234");
        };
        QCOMPARE(typedIn(QLocale(QLocale::German, QLocale::Germany)), 1234.0);
        QCOMPARE(typedIn(QLocale(QLocale::English, QLocale::UnitedStates)), 1.234);
    }

    void typedCountsAndPercents() {
        const QLocale german(QLocale::German, QLocale::Germany);
        QCOMPARE(platform::Int32Typed("2147483647", german), 2147483647);
        QCOMPARE(platform::Int32Typed("-2147483648", german), -2147483647 - 1);
        QVERIFY(!platform::Int32Typed("2,9", german));
        QVERIFY(!platform::Int32Typed("2.147.483.648", german));
        QVERIFY(!platform::Int32Typed("3000000000", german));
        QVERIFY(!platform::Int32Typed("", german));
        QCOMPARE(platform::PlainTypedPercent("7,5 %", german), QStringLiteral("7.5"));
        QCOMPARE(platform::PlainTypedPercent("8%", german), QStringLiteral("8"));
        QVERIFY(!platform::PlainTypedPercent("%", german));
        QVERIFY(!platform::PlainTypedPercent("8%%", german));
    }

    // A stored number shown in a field for typing over reads back as itself in every locale.
    void editableNumbersReadBackAsStored() {
        const QStringList stored{"1.234", "12.5", "1234.5", "0.125", "-2.5", "1000", "abc", ""};
        for (const char* name : {"en_US", "de_DE", "fr_FR", "de_CH", "en_IN", "ar_EG", "fa_IR"}) {
            const QLocale locale{QString::fromLatin1(name)};
            for (const QString& plain : stored) {
                const QString shown = platform::EditableNumber(plain, locale);
                if (!platform::PlainTyped(plain, QLocale::c())) {
                    QCOMPARE(shown, plain);
                    continue;
                }
                const std::optional<double> read = platform::ValTyped(shown, locale);
                QVERIFY2(read && *read == Val(plain), qPrintable(name + (u' ' + plain)));
            }
        }
        QCOMPARE(platform::EditableNumber("1.234", QLocale(QLocale::German, QLocale::Germany)),
                 QStringLiteral("1,234"));
        QCOMPARE(platform::EditableNumber("12.5", QLocale(QLocale::German, QLocale::Germany)),
                 QStringLiteral("12.5"));
    }

    // A stored number as a list or a receipt shows it: the locale's decimal sign for the point
    // and nothing else changed; a text that is no plain number stays as it is.
    void shownNumbersTakeTheLocalesDecimalSign_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* locale, const QString& plain, const QString& shown) {
            QTest::addRow("%s '%s'", locale, qPrintable(plain)) << locale << plain << shown;
        };
        row("de_DE", "4.125", "4,125");
        row("de_DE", "2.75", "2,75");
        row("de_DE", "0.125", "0,125");
        row("de_DE", "-0.5", "-0,5");
        row("de_DE", ".5", ",5");
        row("de_DE", "1.50", "1,50");
        row("de_DE", "12345.5", "12345,5");
        row("de_DE", "3", "3");
        row("en_US", "4.125", "4.125");
        row("de_CH", "4.125", "4.125");
        row("ar_EG", "1.5", "1\u066B5");
        row("de_DE", "3x", "3x");
        row("de_DE", "1e3", "1e3");
        row("de_DE", "5.", "5.");
        row("de_DE", "1.2.3", "1.2.3");
        row("de_DE", "-", "-");
        row("de_DE", "", "");
    }
    void shownNumbersTakeTheLocalesDecimalSign() {
        QFETCH(QString, locale);
        QFETCH(QString, plain);
        QFETCH(QString, shown);
        QCOMPARE(platform::ShownNumber(plain, QLocale(locale)), shown);
    }

    // What a user types into a window's number, count or percent field, read as written in its
    // locale or refused: never cut at a separator, never a count with its fraction dropped.
    void typedFieldsReadAsWrittenOrNotAtAll_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reading");
        const auto row = [](const char* locale, const char* kind, const QString& typed,
                            const char* reading) {
            QTest::addRow("%s %s '%s'", locale, kind, qPrintable(typed))
                << locale << kind << typed << reading;
        };
        row("de_DE", "number", "0,125", "0.125");
        row("de_DE", "number", "1.000", "1000");
        row("de_DE", "number", "1.234,50", "1234.5");
        row("de_DE", "number", "1.5.5", "refused");
        row("en_US", "count", "1,000", "1000");
        row("de_DE", "count", "1.000", "1000");
        row("ar_EG", "count", "\u0662", "2");
        row("de_DE", "count", "2,0", "2");
        row("en_US", "count", "abc", "refused");
        row("de_DE", "count", "2,7", "refused");
        row("en_US", "count", "2.7", "refused");
        row("en_US", "count", "-0.5", "refused");
        row("en_US", "count", "2147483648", "refused");
        row("ar_EG", "percent", "\u0668\u066B\u0665\u066A", "8.5");
        row("ar_EG", "percent", "\u0668\u066B\u0665\u066A\u061C", "8.5");
        row("ar_EG", "percent", "\u061C\u0668\u066B\u0665\u061C\u066A", "8.5");
        row("ar_EG", "percent", "8.5%", "8.5");
        row("fr_FR", "percent", "8,5\u202F%", "8.5");
        row("ar_EG", "percent", "\u0668\u066B\u0665\u066A\u066A", "refused");
        row("ar_EG", "percent", "\u066A", "refused");
        // Each locale's own writing of a rate with its own percent sign.
        for (const char* name : {"ar_EG", "fa_IR", "ar_SA", "tr_TR", "de_CH", "fr_FR"}) {
            const QLocale locale{QString::fromLatin1(name)};
            row(name, "percent", locale.toString(8.5) + locale.percent(), "8.5");
        }
    }
    void typedFieldsReadAsWrittenOrNotAtAll() {
        QFETCH(QString, locale);
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, reading);
        const QLocale in{locale};
        std::optional<QString> read;
        if (kind == "count") {
            const std::optional<int> count = platform::Int32Typed(typed, in);
            if (count) read = QString::number(*count);
        } else {
            const std::optional<QString> plain = kind == "percent"
                                                     ? platform::PlainTypedPercent(typed, in)
                                                     : platform::PlainTyped(typed, in);
            if (plain) read = Str(Val(*plain));
        }
        QCOMPARE(read.value_or("refused"), reading);
    }

    // Every locale Qt knows: a stored quantity, price or rate shown for typing over or in a
    // list, and the locale's own writing of it (its digits and decimal sign; its grouping below
    // ten thousand, past which Qt writes a first group of four digits in some locales), read
    // back as the same number; a rate also with the locale's percent sign after it.
    void shownNumbersReadBackInEveryLocale() {
        const QList<double> quantities{0.125, 1.5, 2, 1000, 1234.567, 0.001, -0.25, 2500000};
        const QList<double> prices{12.5, 1234.56, 0.99, 1000000, 0.5, -5};
        const QList<double> rates{8.25, 0.125, 100, 7.5, 0.5};
        QStringList misread;
        const auto check = [&misread](const QLocale& locale, double value, const QString& shown,
                                      const std::optional<QString>& read) {
            if (!read || Val(*read) != value)
                misread << QString("%1: %2 shown \"%3\" read as %4")
                               .arg(locale.name(), Str(value), shown, read.value_or("nothing"));
        };
        for (const QLocale& locale : QLocale::matchingLocales(
                 QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            QLocale ungrouped = locale;
            ungrouped.setNumberOptions(QLocale::OmitGroupSeparator);
            for (const double value : quantities + prices) {
                QStringList shown{platform::EditableNumber(Str(value), locale),
                                  platform::ShownNumber(Str(value), locale),
                                  ungrouped.toString(value, 'f', QLocale::FloatingPointShortest)};
                if (std::abs(value) < 10000)
                    shown << locale.toString(value, 'f', QLocale::FloatingPointShortest);
                for (const QString& text : shown)
                    check(locale, value, text, platform::PlainTyped(text, locale));
            }
            for (const double rate : rates) {
                const QString shown = platform::EditableNumber(Str(rate), locale);
                check(locale, rate, shown, platform::PlainTypedPercent(shown, locale));
                const QString withSign = shown + locale.percent();
                check(locale, rate, withSign, platform::PlainTypedPercent(withSign, locale));
            }
        }
        QVERIFY2(misread.isEmpty(), qPrintable(misread.join(u'\n')));
    }
};

QTEST_MAIN(NumTest)
#include "NumTest.moc"
