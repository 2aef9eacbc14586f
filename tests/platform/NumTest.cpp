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

    void typedNumbersReadTheLocalesDecimalComma_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("plain");
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale french(QLocale::French, QLocale::France);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("decimal comma") << german << "12,50"
                                       << "12.50";
        QTest::newRow("rate with a comma") << german << "7,5"
                                           << "7.5";
        QTest::newRow("comma first") << german << ",5"
                                     << ".5";
        QTest::newRow("signed, after blanks") << german << "  -3,25"
                                              << "  -3.25";
        QTest::newRow("text after the number kept") << german << "12,50 EUR"
                                                    << "12.50 EUR";
        QTest::newRow("grouped thousands") << german << "1.234.567,5"
                                           << "1234567.5";
        QTest::newRow("the plain form as shown") << german << "12.5"
                                                 << "12.5";
        QTest::newRow("a point without a comma") << german << "1.234"
                                                 << "1.234";
        QTest::newRow("a group of four is no group") << german << "1.2345,6"
                                                     << "1.2345,6";
        QTest::newRow("comma without a digit after") << german << "3,x"
                                                     << "3,x";
        QTest::newRow("no number") << german << "abc"
                                   << "abc";
        QTest::newRow("blank groups") << french << "1 234,50"
                                      << "1234.50";
        QTest::newRow("no-break space groups") << french << "1\u00A0234,5"
                                               << "1234.5";
        QTest::newRow("a point locale keeps the text") << english << "12,50"
                                                       << "12,50";
    }
    void typedNumbersReadTheLocalesDecimalComma() {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(QString, plain);
        QCOMPARE(platform::PlainNumberText(typed, locale), plain);
    }

    void typedNumbersFollowTheDefaultLocale() {
        const auto typedIn = [](const QLocale& locale) {
            const DefaultLocale shown(locale);
            return platform::ValTyped("12,50");
        };
        const double german = typedIn(QLocale(QLocale::German, QLocale::Germany));
        const double english = typedIn(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(german, 12.5);
        QCOMPARE(english, 12.0);
    }
};

QTEST_MAIN(NumTest)
#include "NumTest.moc"
