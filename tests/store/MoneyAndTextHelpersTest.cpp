/*
 * Checks the money and text helpers of Globals through table-driven cases. getDollar and getAmount
 * read Globals::Currency at every call, so init sets it to "$" before each test, tests needing
 * another symbol set their own, and cleanupTestCase resets all globals. getDollar writes the
 * amount rounded to the cent, grouped by threes, with the sign after the symbol and no zero before
 * the point; getAmount reads such text back. The rest cover rounding up to the cent, cutting one
 * column from CR-ended lines, replacing a marker, taking one CSV field and turning digits into
 * letters.
 */
#include <QtTest>
#include <cmath>
#include <limits>

#include "platform/Num.h"
#include "store/Globals.h"

namespace {
// A carriage return, the only line end GetField splits on and the key returnKey gives.
const QString CR(QChar(13));
}

class MoneyAndTextHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Globals::Currency = "$"; }
    void cleanupTestCase() { Globals::ResetAll(); }

    void getDollarWritesMoneyText_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped with cents") << 1234.5 << "$1,234.50";
        QTest::newRow("negative: sign after symbol") << -1234.5 << "$-1,234.50";
        QTest::newRow("rounded to cents") << 1234567.891 << "$1,234,567.89";
        QTest::newRow("whole") << 12.0 << "$12.00";
        QTest::newRow("below one: no leading zero") << 0.5 << "$.50";
        QTest::newRow("negative below one") << -0.25 << "$-.25";
        QTest::newRow("zero") << 0.0 << "$.00";
        QTest::newRow("exactly three digits") << 999.0 << "$999.00";
        // The double nearest 2.675 lies just below it, as does the one for 1.005, yet both round
        // up: the text follows the typed amount, not the binary value's exact digits.
        QTest::newRow("typed half cent rounds up") << 2.675 << "$2.68";
        QTest::newRow("typed half cent, negative") << -2.675 << "$-2.68";
        QTest::newRow("half cent just under a float") << 1.005 << "$1.01";
        // Rounding 999.995 to 1000.00 adds a digit, and with it a new group.
        QTest::newRow("rounding carries into a group") << 999.995 << "$1,000.00";
        QTest::newRow("below half a cent") << 0.004 << "$.00";
        QTest::newRow("negative rounding to zero has no sign") << -0.001 << "$.00";
        QTest::newRow("binary sum") << 0.1 + 0.2 << "$.30";
        QTest::newRow("twelve digits") << 123456789012.0 << "$123,456,789,012.00";
        QTest::newRow("beyond twelve digits keeps grouping")
            << 12345678901234.0 << "$12,345,678,901,234.00";
        // Every amount a double holds to the cent is written to that cent, however large.
        QTest::newRow("ten to the thirteenth") << 1e13 << "$10,000,000,000,000.00";
        QTest::newRow("a cent past ten to the thirteenth")
            << 1e13 + 0.01 << "$10,000,000,000,000.01";
        QTest::newRow("five times ten to the fourteenth") << 5e14 << "$500,000,000,000,000.00";
        QTest::newRow("ten to the fifteenth") << 1e15 << "$1,000,000,000,000,000.00";
        QTest::newRow("ten to the fifteenth, negative") << -1e15 << "$-1,000,000,000,000,000.00";
        QTest::newRow("the double nearest a typed amount")
            << 123456789012345.67 << "$123,456,789,012,345.67";
        // 4503599627370495.5 is 2^52 minus a half, the largest double with a half part.
        QTest::newRow("last half cent a double holds")
            << 4503599627370495.5 << "$4,503,599,627,370,495.50";
        // From 2^53 on, doubles hold only even whole numbers, so 9007199254740993 is already
        // 9007199254740992 before getDollar sees it.
        QTest::newRow("whole numbers only from here")
            << 9007199254740993.0 << "$9,007,199,254,740,992.00";
        QTest::newRow("not a number: no text") << std::numeric_limits<double>::quiet_NaN() << "";
        QTest::newRow("infinite: no text") << std::numeric_limits<double>::infinity() << "";
        QTest::newRow("minus infinite: no text") << -std::numeric_limits<double>::infinity() << "";
    }
    void getDollarWritesMoneyText() {
        QFETCH(double, amount);
        QTEST(Globals::getDollar(amount), "text");
    }

    // Far past the twelve places of the pattern the text still holds digits, grouped, never "inf".
    void hugeAmountStaysDigits() {
        // 1e300 has 301 digits before the point, 1 + 3 × 100, so full grouping puts 100 commas in
        // the text.
        const QString text = Globals::getDollar(1e300);
        QVERIFY2(text.startsWith("$1,000,000,000,000,000,"), qPrintable(text));
        QCOMPARE(text.count(','), 100);
    }

    void getAmountReadsMoneyText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("amount");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("trailing text") << "12abc" << 12.0;
        QTest::newRow("every comma goes") << "1,2,3" << 123.0;
        QTest::newRow("blank after symbol") << "$ 7.25" << 7.25;
        QTest::newRow("minus after symbol") << "$-1,234.50" << -1234.5;
        QTest::newRow("minus before symbol") << "-$1,234.50" << -1234.5;
        QTest::newRow("symbol twice") << "$$5" << 5.0;
        // Only the current symbol is taken out; other text after the number is ignored, so "5 EUR"
        // reads 5.
        QTest::newRow("other currency word") << "5 EUR" << 5.0;
        QTest::newRow("symbol after the number") << "12.5$" << 12.5;
        QTest::newRow("below one") << "$.50" << 0.5;
    }
    void getAmountReadsMoneyText() {
        QFETCH(QString, text);
        QTEST(Globals::getAmount(text), "amount");
    }

    // The amount is the number left once every currency symbol, then every comma, is taken out
    // and the blanks around it are trimmed: symbols that hold a comma, repeat or overlap, and
    // blanks beyond ASCII.
    void getAmountTakesOutTheSymbolThenCommas() {
        // For symbol "R," the text "R,R,1,5" loses both "R," and then its comma, leaving 15; for
        // "$$" the text "$$$5" loses one "$$" and keeps "$5". QString::trimmed also strips the
        // no-break space U+00A0 and the em space U+2003.
        const QStringList texts = {"$$$5",    "R,R,1,5",        ",R,5",    "\u00A0 $12.5\n",
                                   "\t5",     "\u20AC1,234.50", "kr kr 3", "$-0.5 ",
                                   "5\u2003", "R,,5",           "$R,$,7",  "\u2003-$2"};
        for (const QString& symbol : {QString("$"), QString("R,"), QString("$$"), QString("\u20AC"),
                                      QString("kr "), QString()}) {
            Globals::Currency = symbol;
            for (const QString& text : texts) {
                QString plain = text;
                if (!symbol.isEmpty()) plain.remove(symbol);
                plain.remove(',');
                QVERIFY2(Globals::getAmount(text) == platform::Val(plain.trimmed()),
                         qPrintable(symbol + " | " + text));
            }
        }
    }

    void moneyTextReadsBackAsTheAmountInCents() {
        for (const QString& symbol : {QString("$"), QString("EUR "), QString()}) {
            Globals::Currency = symbol;
            // Each amount survives the trip at cent precision: -1234567.891 is written
            // "$-1,234,567.89" and read back as -1234567.89, the value std::round gives at cents.
            for (double amount : {0.0, 0.5, -0.25, 19.99, -1234567.891, 12345678901234.5})
                QCOMPARE(Globals::getAmount(Globals::getDollar(amount)),
                         std::round(amount * 100) / 100);
        }
    }

    void emptyCurrencySymbol() {
        Globals::Currency = "";
        QCOMPARE(Globals::getDollar(1234.5), QString("1,234.50"));
        QCOMPARE(Globals::getDollar(-0.25), QString("-.25"));
        QCOMPARE(Globals::getAmount("1,234.50"), 1234.5);
        // Only commas go: a dollar sign is now text before the number.
        QCOMPARE(Globals::getAmount("$1,234.50"), 0.0);
    }

    void currencyIsReadAtEachCall() {
        Globals::Currency = "kr";
        // A symbol of letters works the same, read back whether it stands before or after the
        // number.
        QCOMPARE(Globals::getDollar(-3), QString("kr-3.00"));
        QCOMPARE(Globals::getAmount("kr-3.00"), -3.0);
        QCOMPARE(Globals::getAmount("-3.00kr"), -3.0);
    }

    void roundUpCentsTakesTheNextWholeCent_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("rounded");
        // Any real fraction of a cent goes up and negatives move toward zero, so 1.001 becomes
        // 1.01 and -1.005 becomes -1.00, yet float noise such as 0.1 + 0.2, 19.99 * 3 or
        // 1.0000000001 keeps its cent.
        QTest::newRow("whole cents stay") << 1.10 << 1.10;
        QTest::newRow("binary sum stays") << 0.1 + 0.2 << 0.30;
        QTest::newRow("product with noise stays") << 19.99 * 3 << 59.97;
        QTest::newRow("any fraction goes up") << 1.001 << 1.01;
        QTest::newRow("typed half cent") << 2.675 << 2.68;
        QTest::newRow("negative goes toward zero") << -1.005 << -1.00;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("noise below a millionth of a cent") << 1.0000000001 << 1.00;
    }
    void roundUpCentsTakesTheNextWholeCent() {
        QFETCH(double, amount);
        QFETCH(double, rounded);
        QCOMPARE(Globals::roundUpCents(amount), rounded);
    }

    void returnKeyIsCarriageReturn() { QCOMPARE(Globals::returnKey(), CR); }

    void getFieldCutsOneColumnOfEveryLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("result");
        // Each CR-ended line gives field n, split on the whole delimiter, and a CR of its own,
        // with an empty field where the line has fewer fields. So "Total:: $5.00" gives "Total"
        // for field 1 and " $5.00" for field 2, while "Thank you" has no second field and field 2
        // of the receipt ends in two CRs.
        const QString receipt = "Total:: $5.00" + CR + "Thank you";
        QTest::newRow("labels and plain line")
            << receipt << "::" << 1 << "Total" + CR + "Thank you" + CR;
        QTest::newRow("values keep their blank") << receipt << "::" << 2 << " $5.00" + CR + CR;
        // A CR at the end starts one more, empty line, which adds its own CR.
        QTest::newRow("ending CR adds an empty line") << "a::b" + CR << "::" << 1 << "a" + CR + CR;
        QTest::newRow("field beyond the line") << "a::b"
                                               << "::" << 3 << CR;
        QTest::newRow("whole delimiter separates") << "a:b::c"
                                                   << "::" << 1 << "a:b" + CR;
        QTest::newRow("invoice description") << "X12::2::Widget::$4.00" + CR + "Y7::1::Nut::$.10"
                                             << "::" << 3 << "Widget" + CR + "Nut" + CR;
        QTest::newRow("LF is no line end") << "a::b\nc::d"
                                           << "::" << 2 << "b\nc" + CR;
        QTest::newRow("empty text is one empty line") << ""
                                                      << "::" << 1 << CR;
    }
    void getFieldCutsOneColumnOfEveryLine() {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(int, n);
        QTEST(Globals::GetField(text, delimiter, n), "result");
    }

    void cReplaceAllReplacesEveryMarker_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // Markers are taken left to right without overlap: "$$$$" replaces its first three dollar
        // signs and keeps the fourth, and six in a row make two replacements.
        QTest::newRow("four dollar signs") << "$$$$"
                                           << "EUR$";
        QTest::newRow("no marker") << "Total 5.00"
                                   << "Total 5.00";
        QTest::newRow("at both ends") << "$$$5.00 or $$$6"
                                      << "EUR5.00 or EUR6";
        QTest::newRow("adjacent markers") << "$$$$$$"
                                          << "EUREUR";
        QTest::newRow("empty text") << ""
                                    << "";
    }
    void cReplaceAllReplacesEveryMarker() {
        QFETCH(QString, text);
        QTEST(Globals::cReplaceAll(text, "$$$", "EUR"), "result");
    }

    void nthfieldQuotesTakesOneCsvField_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("field");
        // Quotes group a field and are dropped, so the comma inside "x,y" does not split it;
        // asking past the last field gives the last one.
        QTest::newRow("middle") << "a,b,c" << 2 << "b";
        QTest::newRow("last") << "a,b,c" << 3 << "c";
        QTest::newRow("beyond the last") << "a,b,c" << 5 << "c";
        QTest::newRow("quoted delimiter") << "a,\"x,y\",c" << 2 << "x,y";
        QTest::newRow("after a quoted field") << "a,\"x,y\",c" << 3 << "c";
        QTest::newRow("quoted last field") << "a,\"x,y\"" << 2 << "x,y";
        QTest::newRow("delimiter ends the line") << "a,b," << 2 << "b";
        QTest::newRow("empty quotes") << "\"\",z" << 1 << "";
        QTest::newRow("text after closing quote dropped") << "\"x\"y,z" << 1 << "x";
        QTest::newRow("beyond a quoted last field") << "a,\"b\"" << 3 << "b\"";
        QTest::newRow("empty line") << "" << 1 << "";
        QTest::newRow("empty line, other field") << "" << 4 << "";
        QTest::newRow("first") << "a,b,c" << 1 << "a";
        QTest::newRow("empty middle field") << "a,,c" << 2 << "";
        // An unclosed quote swallows the delimiters up to the end of the line.
        QTest::newRow("unclosed quote runs to the end") << "a,\"b,c" << 2 << "b,c";
        // Here the doubled quote closes the quoted stretch rather than standing for one quote, and
        // the rest up to the comma is dropped, leaving "say ".
        QTest::newRow("doubled quote ends the stretch") << "\"say \"\"hi\"\"\",x" << 1 << "say ";
    }
    void nthfieldQuotesTakesOneCsvField() {
        QFETCH(QString, line);
        QFETCH(int, n);
        QTEST(Globals::nthfieldQuotes(line, ',', n), "field");
    }

    void convertToLettersKeepsOneLetterPerDigit() {
        // Each of the ten digits gets its own capital letter; letters.mid(d, 1) is the letter of
        // digit d for the checks below.
        const QString letters = Globals::convertToLetters("0123456789");
        QCOMPARE(letters.size(), 10);
        QCOMPARE(QSet<QChar>(letters.begin(), letters.end()).size(), 10);
        for (QChar c : letters) QVERIFY2(c >= 'A' && c <= 'Z', qPrintable(letters));

        // The twelve digits of a date and time are kept in order and everything else is dropped,
        // so separators and the AM or PM mark do not change the result.
        const QString id = Globals::convertToLetters("3/7/2024 11:05:09 PM");
        QCOMPARE(id.size(), 12);
        QCOMPARE(Globals::convertToLetters("3-7-2024 11.05.09 AM"), id);
        // "3/7/2024" keeps the digits 3, 7, 2, 0, 2, 4, hence the letters at those positions.
        QCOMPARE(Globals::convertToLetters("3/7/2024"), letters.mid(3, 1) + letters.mid(7, 1) +
                                                            letters.mid(2, 1) + letters.mid(0, 1) +
                                                            letters.mid(2, 1) + letters.mid(4, 1));
        QCOMPARE(Globals::convertToLetters("no digits, PM"), QString());
        // Every decimal digit counts by its value, whatever its script.
        QCOMPARE(Globals::convertToLetters(QString::fromUtf8("\u0663\u200F/\u06F4 \u096B")),
                 letters.mid(3, 1) + letters.mid(4, 1) + letters.mid(5, 1));
    }
};

QTEST_MAIN(MoneyAndTextHelpersTest)
#include "MoneyAndTextHelpersTest.moc"
