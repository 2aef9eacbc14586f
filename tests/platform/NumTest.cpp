#include <QtTest>

#include "platform/Num.h"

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
        QTest::newRow("rate times hundred") << 0.0725 * 100 << "7.25";
        QTest::newRow("sum with binary noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("large with half") << 1234567.5 << "1234567.5";
        QTest::newRow("large whole") << 1e20 << "100000000000000000000";
        QTest::newRow("negative fraction") << -0.25 << "-0.25";
        QTest::newRow("fifteen digits") << 123456789.123456 << "123456789.123456";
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
    }
    void valReadsTheLeadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(Val(text), value);
    }

    void strAndValRoundTrip() {
        for (double v : {0.0725 * 100, 1e-05, -1234567.5, 19.99, 1.0 / 3})
            QCOMPARE(Val(Str(v)), Val(QString::number(v, 'g', 15)));
    }

    void valInt32Clamps() {
        QCOMPARE(platform::ValInt32("99999999999"), 2147483647);
        QCOMPARE(platform::ValInt32("-99999999999"), -2147483647 - 1);
        QCOMPARE(platform::ValInt32("12.9"), 12);
    }
};

QTEST_MAIN(NumTest)
#include "NumTest.moc"
