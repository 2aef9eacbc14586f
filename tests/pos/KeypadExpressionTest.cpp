/*
 * Checks KeypadExpression::evaluate with table-driven Qt tests. Each *_data slot fills rows of
 * input text and an expected optional value, where an empty optional means evaluation must fail.
 * The matching slot fetches the row, evaluates it, and compares first whether a value exists and
 * then the value itself. The locale rows also check which number text, if any, the evaluation
 * reports as unreadable. init sets the default locale to US English before each test, so rows that
 * name no locale read the point as the decimal sign.
 */
#include <QtTest>
#include <optional>

#include "pos/KeypadExpression.h"

// Registers std::optional<double> with the meta-type system so QTest columns can carry it.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// Expected value for rows whose evaluation must fail.
const std::optional<double> kFails = std::nullopt;
}

class KeypadExpressionTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void evaluates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("value");
        // Its square, about 1e600, is beyond the largest double (about 1.8e308), so multiplying
        // two of these overflows.
        const QString big = QString(300, u'9');  // about 1e300
        QTest::newRow("number") << "25" << std::optional(25.0);
        QTest::newRow("times before plus") << "1+2*3" << std::optional(7.0);
        QTest::newRow("divide before minus") << "10-6/3" << std::optional(8.0);
        QTest::newRow("parentheses first") << "(1+2)*3" << std::optional(9.0);
        QTest::newRow("nested parentheses") << "((1+2)*3)" << std::optional(9.0);
        QTest::newRow("minus is left to right") << "10-4-3" << std::optional(3.0);
        QTest::newRow("divide is left to right") << "8/4/2" << std::optional(1.0);
        QTest::newRow("fractional quotient") << "7/2" << std::optional(3.5);
        QTest::newRow("leading minus") << "-5" << std::optional(-5.0);
        QTest::newRow("leading plus") << "+5" << std::optional(5.0);
        QTest::newRow("minus before a group") << "-(2+3)" << std::optional(-5.0);
        QTest::newRow("sign inside a group") << "(-2)*3" << std::optional(-6.0);
        QTest::newRow("sign after an operator") << "2*-3" << std::optional(-6.0);
        // The two signs cancel: -(-5) is 5.
        QTest::newRow("two signs") << "--5" << std::optional(5.0);
        QTest::newRow("number begins with its point") << ".5" << std::optional(0.5);
        QTest::newRow("number ends with its point") << "5." << std::optional(5.0);
        QTest::newRow("shown amount") << "25.00" << std::optional(25.0);
        QTest::newRow("blanks between tokens") << " 2 + 3 " << std::optional(5.0);
        QTest::newRow("leading zeros") << "007" << std::optional(7.0);

        QTest::newRow("empty") << "" << kFails;
        QTest::newRow("only blanks") << "  " << kFails;
        QTest::newRow("lone point") << "." << kFails;
        QTest::newRow("two points") << "1.5.2" << kFails;
        QTest::newRow("lone closing parenthesis") << ")" << kFails;
        QTest::newRow("unclosed group") << "(1+2" << kFails;
        QTest::newRow("extra closing parenthesis") << "(1+2))" << kFails;
        QTest::newRow("empty group") << "()" << kFails;
        QTest::newRow("trailing operator") << "2+" << kFails;
        QTest::newRow("leading times") << "*5" << kFails;
        QTest::newRow("leading divide") << "/5" << kFails;
        // The keypad's x is not accepted as a times sign; only * is.
        QTest::newRow("keypad times sign") << "x5" << kFails;
        QTest::newRow("two operators") << "5*/2" << kFails;
        QTest::newRow("letters") << "abc" << kFails;
        // Exponent notation is rejected, so 1e5 is not read as 100000.
        QTest::newRow("exponent") << "1e5" << kFails;
        QTest::newRow("two numbers") << "5 5" << kFails;
        QTest::newRow("divide by zero") << "1/0" << kFails;
        QTest::newRow("zero by zero") << "0/0" << kFails;
        QTest::newRow("divide by a zero group") << "1/(2-2)" << kFails;
        // A negated zero still counts as a zero divisor.
        QTest::newRow("divide by minus zero") << "1/-0" << kFails;
        QTest::newRow("product overflows") << big + "*" + big << kFails;
        // 1 divided by an infinite value would be 0, a finite result, yet the row must fail
        // because the overflow happens inside the group.
        QTest::newRow("overflow inside, finite outside") << "1/(" + big + "*" + big + ")" << kFails;
        // A 1 followed by 400 zeros is 1e400, beyond double range, so reading the number itself
        // must fail.
        QTest::newRow("number too large") << "1" + QString(400, u'0') << kFails;
    }
    void evaluates() {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, value);
        const auto result = KeypadExpression::evaluate(text);
        // Presence is compared first, so *result is dereferenced only when a value is expected and
        // one was returned.
        QCOMPARE(result.has_value(), value.has_value());
        // QCOMPARE on doubles compares fuzzily, so 3.5 and similar results need no exact bit
        // match.
        if (value) QCOMPARE(*result, *value);
    }

    // Long inputs are read in loops; only nesting is bounded, so no input can exhaust the stack.
    void longInputs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("value");
        const int n = 100000;
        // n copies of "1+" followed by one more "1" give n + 1 ones, summing to 100001.
        QTest::newRow("long sum") << QString("1+").repeated(n) + "1" << std::optional(n + 1.0);
        // An even number of minus signs (100000) cancel out, leaving +5.
        QTest::newRow("long run of signs") << QString(n, u'-') + "5" << std::optional(5.0);
        QTest::newRow("long number") << QString(n, u'0') + "12" << std::optional(12.0);
        // Exactly kMaxNesting levels must still evaluate, and one level more must fail.
        const int deepest = KeypadExpression::kMaxNesting;
        QTest::newRow("deepest nesting allowed")
            << QString(deepest, u'(') + "1" + QString(deepest, u')') << std::optional(1.0);
        QTest::newRow("nesting too deep")
            << QString(deepest + 1, u'(') + "1" + QString(deepest + 1, u')') << kFails;
        // Nesting far past the limit must fail rather than recurse 100000 levels deep.
        QTest::newRow("very deep nesting") << QString(n, u'(') + "1" + QString(n, u')') << kFails;
        QTest::newRow("long run of open parentheses") << QString(n, u'(') << kFails;
    }
    // The columns match evaluates_data, so the same checks are reused.
    void longInputs() { evaluates(); }

    // Each number is read as the locale writes it, grouping included; a number the locale reads
    // no other way fails the evaluation and is named.
    void numbersAsTheLocaleWritesThem_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("value");
        // The number text the locale could not read, or empty when every number was read.
        QTest::addColumn<QString>("unread");
        // In German the point groups thousands, so 1.000 is one thousand.
        QTest::newRow("German grouping") << "de_DE"
                                         << "1.000" << std::optional(1000.0) << "";
        QTest::newRow("German grouping and comma") << "de_DE"
                                                   << "1.234,50" << std::optional(1234.5) << "";
        // 1000 + 2.5 * 2 gives 1005.
        QTest::newRow("German sum") << "de_DE"
                                    << "1.000+2,5*(2)" << std::optional(1005.0) << "";
        QTest::newRow("German two points") << "de_DE"
                                           << "1.5.5" << kFails << "1.5.5";
        QTest::newRow("English grouping") << "en_US"
                                          << "(1,000)*2" << std::optional(2000.0) << "";
        QTest::newRow("English two points") << "en_US"
                                            << "2+1.5.5" << kFails << "1.5.5";
        // An English comma must group three digits, so 20,00 fits no grouping and is reported.
        QTest::newRow("English comma in no group") << "en_US"
                                                   << "20,00" << kFails << "20,00";
        // U+066B is the Arabic decimal separator, so 12٫5 + 1 gives 13.5.
        QTest::newRow("Arabic decimal sign")
            << "ar_EG" << QStringLiteral("12\u066B5+1") << std::optional(13.5) << "";
        QTest::newRow("French point, one way") << "fr_FR"
                                               << "1.5+0.125" << std::optional(1.625) << "";
        // Here 1.000 could be either 1.0 or one thousand, so evaluation fails and the number is
        // reported.
        QTest::newRow("French point, two ways") << "fr_FR"
                                                << "2*1.000" << kFails << "1.000";
        QTest::newRow("Polish point, two ways") << "pl_PL"
                                                << "1.000" << kFails << "1.000";
        QTest::newRow("Swiss comma, one way") << "de_CH"
                                              << "12,5+1" << std::optional(13.5) << "";
        QTest::newRow("Swiss comma, two ways") << "de_CH"
                                               << "1,234" << kFails << "1,234";
        // The failure lies in the operator, not in a number, so no number is reported.
        QTest::newRow("no number named for a trailing operator") << "de_DE"
                                                                 << "2+" << kFails << "";
    }
    void numbersAsTheLocaleWritesThem() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(std::optional<double>, value);
        // Starts empty; evaluate fills it through the pointer, and QTEST compares it with the
        // row's unread column.
        QString unread;
        const auto result = KeypadExpression::evaluate(text, QLocale(locale), &unread);
        QCOMPARE(result.has_value(), value.has_value());
        if (value) QCOMPARE(*result, *value);
        QTEST(unread, "unread");
    }
};

// Runs the tests under a core application with no GUI.
QTEST_GUILESS_MAIN(KeypadExpressionTest)
#include "KeypadExpressionTest.moc"
