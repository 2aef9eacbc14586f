/*
 * Qt Test suite that drives CheckoutKeypad through button presses, typed keys, evaluation and the
 * two-step default button, and checks the resulting input text, caption, tender, change, refusal
 * and shortfall texts. Each test builds a fresh keypad with keypadWith, which sets the starting
 * input and amount to pay. Before every test, init sets the currency sign to "$" so that money
 * texts compare as "$...". Locale tests keep a DefaultLocale object alive for the whole function,
 * around all typing and evaluation. Data-driven tests pair a _data slot that declares columns and
 * rows with a test slot that reads them through QFETCH and QTEST.
 */
#include <QtTest>

#include "pos/CheckoutKeypad.h"
#include "store/Globals.h"
#include "support/DefaultLocale.h"

using Push = CheckoutKeypad::Push;
using Source = CheckoutKeypad::KeySource;

// Registering both enums as metatypes is what lets addColumn store them in a data column and lets
// QFETCH and QTEST read them back. Without it the typed columns below do not compile.
Q_DECLARE_METATYPE(CheckoutKeypad::KeySource)
Q_DECLARE_METATYPE(CheckoutKeypad::Push)

namespace {
// A QString copy of the divide caption, so that rows can join it to literals with "+", as in "5" +
// kDivide.
const QString kDivide = CheckoutKeypad::kDivide;

// Writes the starting input straight into the field and skips press and type, so a row can begin
// from text the keys would refuse, such as "x5" or "((1+2)". The default amount uses "$" to match
// the currency that init sets.
CheckoutKeypad keypadWith(const QString& input, const QString& amountToPay = "$10.00") {
    CheckoutKeypad keypad(amountToPay);
    keypad.input = input;
    return keypad;
}
}  // namespace

// Each private slot is a test function. The ones ending in _data only fill rows for the slot of
// the same name.
class CheckoutKeypadTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, and before each of its data rows, so a currency changed by
    // one test cannot leak into the next.
    void init() { Globals::Currency = "$"; }
    // Runs once after the last test, so the global settings do not outlive this suite.
    void cleanupTestCase() { Globals::ResetAll(); }

    // Keypad presses by caption, from a given input; every press leaves "Calculate".
    void pressesChangeTheInput_data() {
        // Each row gives the starting input, the captions pressed in order, and the input text
        // expected after the last press.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("digit on empty") << "" << QStringList{"7"} << "7";
        QTest::newRow("digit after operator") << "5+" << QStringList{"3"} << "5+3";
        QTest::newRow("digit after point") << "5." << QStringList{"3"} << "5.3";
        QTest::newRow("operator after digit") << "5" << QStringList{"x"} << "5x";
        // A second operator in a row is dropped. It does not replace the first one, so "5+" stays
        // "5+".
        QTest::newRow("operator after operator refused") << "5+" << QStringList{"x"} << "5+";
        QTest::newRow("operator after point refused") << "5." << QStringList{"+"} << "5.";
        QTest::newRow("point after point refused") << "5." << QStringList{"."} << "5.";
        QTest::newRow("point after operator") << "5+" << QStringList{"."} << "5+.";
        QTest::newRow("point on empty") << "" << QStringList{"."} << ".";
        // Pressing allows a second point inside one number. Evaluation is what rejects it, as
        // "equals on a failing input" shows with "1.5.2".
        QTest::newRow("second point in a number") << "1.5" << QStringList{"."} << "1.5.";
        QTest::newRow("leading minus") << "" << QStringList{"-", "5"} << "-5";
        // A leading times is accepted while pressing, but "x5" fails to evaluate in
        // failedEvaluationClearsTheResults.
        QTest::newRow("leading times") << "" << QStringList{"x", "5"} << "x5";
        QTest::newRow("operator after opening parenthesis") << "(" << QStringList{"-"} << "(-";
        QTest::newRow("operator after closing parenthesis") << "(1)" << QStringList{"+"} << "(1)+";
        QTest::newRow("divide shows its sign") << "6" << QStringList{kDivide} << "6" + kDivide;
        QTest::newRow("divide after times refused") << "6x" << QStringList{kDivide} << "6x";
        QTest::newRow("clear after operator") << "5+" << QStringList{"C"} << "";
        QTest::newRow("clear after point") << "5." << QStringList{"C"} << "";
        // One DEL takes away the whole divide caption, however many characters it has, and leaves
        // "5".
        QTest::newRow("delete removes the whole divide sign")
            << "5" + kDivide << QStringList{"DEL"} << "5";
        QTest::newRow("delete on empty") << "" << QStringList{"DEL"} << "";
        // A shown result is plain text: a digit is appended to "25.00" and does not start a new
        // number.
        QTest::newRow("digit after a shown result") << "25.00" << QStringList{"5"} << "25.005";
        QTest::newRow("equals on empty") << "" << QStringList{"="} << "";
        // "=" replaces the expression with its value in two decimals and no currency sign: 20+5
        // gives "25.00".
        QTest::newRow("equals writes the amount") << "20+5" << QStringList{"="} << "25.00";
        QTest::newRow("equals on a failing input") << "1.5.2" << QStringList{"="} << "1.5.2";
    }
    // The caption is forced to kCheckout before every press, so the following QCOMPARE proves that
    // the press itself sets kCalculate, even for "=". canPush is checked to follow whether the
    // input is empty; "equals on empty" and the clear rows end false.
    void pressesChangeTheInput() {
        QFETCH(QString, input);
        QFETCH(QStringList, keys);
        CheckoutKeypad keypad = keypadWith(input);
        for (const QString& key : keys) {
            keypad.caption = CheckoutKeypad::kCheckout;
            keypad.press(key);
            QCOMPARE(keypad.caption, CheckoutKeypad::kCalculate);
        }
        QTEST(keypad.input, "expected");
        QCOMPARE(keypad.canPush(), !keypad.input.isEmpty());
    }

    // Typed keys, in the window and in the input field.
    void typedKeys_data() {
        // source tells a key typed in the window apart from one typed in the input field. Some
        // keys act only in one of them.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("key");
        QTest::addColumn<CheckoutKeypad::KeySource>("source");
        QTest::addColumn<QString>("expected");
        // The typed "*" and "X" both map to the times caption "x", and "/" maps to the divide
        // caption. findCaption does not do the "/" mapping, as captionsOnceOpen shows.
        QTest::newRow("star presses times") << "5"
                                            << "*" << Source::Window << "5x";
        QTest::newRow("slash presses divide") << "5"
                                              << "/" << Source::Window << "5" + kDivide;
        QTest::newRow("divide sign") << "5" << kDivide << Source::Window << "5" + kDivide;
        QTest::newRow("capital X") << "5"
                                   << "X" << Source::Window << "5x";
        QTest::newRow("small c clears") << "5+"
                                        << "c" << Source::Window << "";
        QTest::newRow("capital C clears") << "5+"
                                          << "C" << Source::InputField << "";
        // Character 8 (backspace) acts as DEL: "56" becomes "5".
        QTest::newRow("backspace deletes") << "56" << QString(QChar(8)) << Source::Window << "5";
        QTest::newRow("equals evaluates") << "2x3"
                                          << "=" << Source::Window << "6.00";
        // In the window, return is not handled by the keypad, so "2x3" stays unevaluated. In the
        // field, return, line feed and character 3 all evaluate it to "6.00".
        QTest::newRow("return is left to the window")
            << "2x3" << QString(QChar(13)) << Source::Window << "2x3";
        QTest::newRow("return in the field evaluates")
            << "2x3" << QString(QChar(13)) << Source::InputField << "6.00";
        QTest::newRow("line feed in the field evaluates")
            << "2x3" << QString(QChar(10)) << Source::InputField << "6.00";
        QTest::newRow("enter in the field evaluates")
            << "2x3" << QString(QChar(3)) << Source::InputField << "6.00";
        // A key with no meaning to the keypad leaves the input as it was.
        QTest::newRow("other key") << "5"
                                   << "a" << Source::Window << "5";
        // Parentheses exist only as typed keys. An opening one is accepted only at the start or
        // after an operator, and is refused after a digit or after a closing one.
        QTest::newRow("open on empty") << ""
                                       << "(" << Source::Window << "(";
        QTest::newRow("open after operator") << "2x"
                                             << "(" << Source::Window << "2x(";
        QTest::newRow("open after digit ignored") << "2"
                                                  << "(" << Source::Window << "2";
        QTest::newRow("open after close ignored") << "(1)"
                                                  << "(" << Source::Window << "(1)";
        QTest::newRow("close after digit") << "(1+2"
                                           << ")" << Source::Window << "(1+2)";
        // After a closing parenthesis another ")" is ignored, even though one "(" is still
        // unmatched.
        QTest::newRow("second close ignored") << "((1+2)"
                                              << ")" << Source::Window << "((1+2)";
        // In the input field a parenthesis does nothing, even where the window would accept it.
        QTest::newRow("parenthesis in the field ignored") << ""
                                                          << "(" << Source::InputField << "";
    }
    // The bool that type returns is not checked here. Only the resulting input text matters.
    void typedKeys() {
        QFETCH(QString, input);
        QFETCH(QString, key);
        QFETCH(CheckoutKeypad::KeySource, source);
        CheckoutKeypad keypad = keypadWith(input);
        keypad.type(key, source);
        QTEST(keypad.input, "expected");
    }

    // The locale's decimal sign types the point and its digits the ASCII digits; its grouping
    // sign goes into the number, which is read as the locale writes it. The amount comes back
    // with the locale's decimal sign.
    void localeKeys_data() {
        // Each row names a locale, the keys typed in the window, the input shown after the "="
        // that localeKeys appends, and the tender, which is always written with "$", a point and
        // comma grouping.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("cashTender");
        const QString arabicPoint(QChar(0x066B));
        // In German the comma is the decimal sign, so "20,00" is twenty. The tender still reads
        // "$20.00".
        QTest::newRow("German comma") << "de_DE" << QStringList{"2", "0", ",", "0", "0"} << "20,00"
                                      << "$20.00";
        // In German the point is the grouping sign: "1.000" reads as 1000. The shown result drops
        // the grouping as "1000,00", while the tender groups it as "$1,000.00".
        QTest::newRow("German grouping")
            << "de_DE" << QStringList{"1", ".", "0", "0", "0"} << "1000,00"
            << "$1,000.00";
        QTest::newRow("German grouping and comma")
            << "de_DE" << QStringList{"1", ".", "2", "3", "4", ",", "5", "0"} << "1234,50"
            << "$1,234.50";
        QTest::newRow("French comma") << "fr_FR" << QStringList{"2", "0", ",", "0", "0"} << "20,00"
                                      << "$20.00";
        QTest::newRow("US grouping") << "en_US" << QStringList{"1", ",", "0", "0", "0"} << "1000.00"
                                     << "$1,000.00";
        // A sign that is neither of the locale's goes in as typed and reads as it can only
        // read; before three digits it may be either, and the amount is refused.
        QTest::newRow("French point") << "fr_FR" << QStringList{"1", ".", "5"} << "1,50"
                                      << "$1.50";
        // With exactly three digits after it, the same point could be decimal or grouping. The
        // amount is refused, the input stays "1.000", and the tender shows zero as "$.00".
        QTest::newRow("French point before three digits")
            << "fr_FR" << QStringList{"1", ".", "0", "0", "0"} << "1.000"
            << "$.00";
        // For de_CH the result shows a point decimal ("2.50"), so the typed comma is the foreign
        // sign, and "2,5" reads as 2.5.
        QTest::newRow("Swiss comma") << "de_CH" << QStringList{"2", ",", "5"} << "2.50"
                                     << "$2.50";
        QTest::newRow("Swiss comma before three digits")
            << "de_CH" << QStringList{"1", ",", "2", "3", "4"} << "1,234"
            << "$.00";
        // A US comma followed by two digits cannot be grouping, so "20,00" is refused and the
        // input stays unchanged.
        QTest::newRow("US comma that groups nothing")
            << "en_US" << QStringList{"2", "0", ",", "0", "0"} << "20,00"
            << "$.00";
        // A grouping sign with no digit before it is read past: ".5" in German is 5, shown as
        // "5,00".
        QTest::newRow("grouping sign after no digit") << "de_DE" << QStringList{".", "5"} << "5,00"
                                                      << "$5.00";
        QTest::newRow("Arabic decimal sign")
            << "ar_EG" << QStringList{"2", "0", arabicPoint, "5", "0"} << "20" + arabicPoint + "50"
            << "$20.50";
        // Digits typed in the locale's own script go into the input as the ASCII "20". Evaluation
        // then writes the locale's decimal sign before "00".
        QTest::newRow("Arabic-Indic digits")
            << "ar_EG" << QStringList{QString(QChar(0x0662)), QString(QChar(0x0660))}
            << "20" + arabicPoint + "00"
            << "$20.00";
        QTest::newRow("Persian digits and decimal sign")
            << "fa_IR"
            << QStringList{QString(QChar(0x06F2)), QString(QChar(0x06F0)), QString(QChar(0x066B)),
                           QString(QChar(0x06F5))}
            << "20" + arabicPoint + "50"
            << "$20.50";
    }
    // The keypad starts empty. The amount to pay, "$14.63", plays no part in the fields checked
    // here.
    void localeKeys() {
        QFETCH(QString, locale);
        QFETCH(QStringList, keys);
        const DefaultLocale shown{QLocale(locale)};
        CheckoutKeypad keypad = keypadWith("", "$14.63");
        // Each row ends with a typed "=", so every row is evaluated once after its keys.
        for (const QString& key : keys + QStringList{"="}) keypad.type(key, Source::Window);
        QTEST(keypad.input, "expected");
        QTEST(keypad.cashTender, "cashTender");
    }

    // The keypad's point button is the decimal sign wherever the point groups; digits typed
    // after a shown amount extend its fraction.
    void pointButtonIsTheDecimalSign() {
        // Pressing the point button in German inserts the decimal comma. Typing "." there is
        // grouping, as in localeKeys.
        const DefaultLocale shown{QLocale(QLocale::German, QLocale::Germany)};
        CheckoutKeypad keypad = keypadWith("", "$10.00");
        for (const char* caption : {"1", ".", "2", "5"}) keypad.press(caption);
        QCOMPARE(keypad.input, "1,25");
        QVERIFY(keypad.calculate());
        QCOMPARE(keypad.cashTender, "$1.25");
        // "25" is evaluated to "25,00" first. Pressing "7" then appends to the fraction, giving
        // 25.007, which rounds to "$25.01".
        keypad = keypadWith("25", "$10.00");
        QVERIFY(keypad.calculate());
        keypad.press("7");
        QCOMPARE(keypad.input, "25,007");
        QVERIFY(keypad.calculate());
        QCOMPARE(keypad.cashTender, "$25.01");
    }

    // Every refused evaluation says why, for the window to tell.
    void refusalSaysWhy_data() {
        // Each row gives the locale, the starting input, and the exact refusal text that calculate
        // leaves behind.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("two points") << "en_US"
                                    << "1.5.5"
                                    << "Problem: \"1.5.5\" is not a number!";
        // Only the offending number, "1.234.5", is quoted in the message, not the whole input
        // "2+1.234.5".
        QTest::newRow("German two groupings with a comma between")
            << "de_DE"
            << "2+1.234.5"
            << "Problem: \"1.234.5\" is not a number!";
        // An ambiguous number names both readings: "1.000" in French reads as 1 or as 1000.
        QTest::newRow("French point before three digits")
            << "fr_FR"
            << "2+1.000"
            << "Problem: \"1.000\" reads two ways: as 1 or as 1000.";
        QTest::newRow("Swiss comma before three digits")
            << "de_CH"
            << "1,250"
            << "Problem: \"1,250\" reads two ways: as 1.25 or as 1250.";
        // Malformed expressions and division by zero share the kCannotCalculate text instead of
        // quoting a number.
        QTest::newRow("trailing operator") << "en_US"
                                           << "5+" << CheckoutKeypad::kCannotCalculate;
        QTest::newRow("divide by zero") << "en_US"
                                        << "5" + kDivide + "0" << CheckoutKeypad::kCannotCalculate;
        // 10^13 is refused as too large, while 9999999999999.99 in "the largest tender" is
        // accepted. That places the limit between the two.
        QTest::newRow("10^13") << "en_US"
                               << "10000000000000" << CheckoutKeypad::kTooLarge;
    }
    // After a refusal, evaluating "5" must succeed and empty refusal, so a refusal does not stick
    // past the next good evaluation.
    void refusalSaysWhy() {
        QFETCH(QString, locale);
        QFETCH(QString, input);
        const DefaultLocale shown{QLocale(locale)};
        CheckoutKeypad keypad = keypadWith(input, "$10.00");
        QVERIFY(!keypad.calculate());
        QTEST(keypad.refusal, "refusal");
        keypad.input = "5";
        QVERIFY(keypad.calculate());
        QVERIFY(keypad.refusal.isEmpty());
    }

    // A parenthesis does not pass through the keypad: the default button keeps its caption.
    void parenthesisKeepsTheCaption() {
        // After calculate the caption is kCheckout and the input is "25.00". Typing ")" returns
        // false but is still appended, and unlike press it leaves the caption alone;
        // checkoutOnAnInputThatNoLongerEvaluatesIsRefused relies on this.
        CheckoutKeypad keypad = keypadWith("25");
        QVERIFY(keypad.calculate());
        QVERIFY(!keypad.type(")", Source::Window));
        QCOMPARE(keypad.input, "25.00)");
        QCOMPARE(keypad.caption, CheckoutKeypad::kCheckout);
    }

    // Each row gives the input, the amount to pay, then the shown result, the cash tender and the
    // change due, which is tender minus amount to pay.
    void evaluationFillsTheResults_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("toPay");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("change");
        // 25.00 tendered against 10.00 leaves 15.00 change.
        QTest::newRow("sum") << "20+5"
                             << "$10.00"
                             << "25.00"
                             << "$25.00"
                             << "$15.00";
        // A tender below the total gives negative change, with the minus written after the
        // currency sign: "$-5.00".
        QTest::newRow("below the total") << "5"
                                         << "$10.00"
                                         << "5.00"
                                         << "$5.00"
                                         << "$-5.00";
        // 1 divided by 2 is shown as ".50", with no leading zero; .50 - .25 leaves ".25" change.
        QTest::newRow("half") << "1" + kDivide + "2"
                              << "$.25"
                              << ".50"
                              << "$.50"
                              << "$.25";
        QTest::newRow("negative") << "-5"
                                  << "$.00"
                                  << "-5.00"
                                  << "$-5.00"
                                  << "$-5.00";
        QTest::newRow("negative half") << "-.5"
                                       << "$.00"
                                       << "-.50"
                                       << "$-.50"
                                       << "$-.50";
        // .1+.2 must come out as exactly .30, leaving a change of "$.00" with no binary remainder.
        QTest::newRow("binary sum") << ".1+.2"
                                    << "$.30"
                                    << ".30"
                                    << "$.30"
                                    << "$.00";
        // The amount to pay "$9.991" counts as 10.00, rounded up to the cent, so the change is
        // ".00" and not ".01".
        QTest::newRow("total rounded up to cents") << "10"
                                                   << "$9.991"
                                                   << "10.00"
                                                   << "$10.00"
                                                   << "$.00";
        // A grouped amount to pay is read correctly: 1500 - 1234.50 = 265.50.
        QTest::newRow("grouped total") << "1500"
                                       << "$1,234.50"
                                       << "1500.00"
                                       << "$1,500.00"
                                       << "$265.50";
        // Thirteen whole digits and two decimals are the largest tender that still evaluates.
        QTest::newRow("the largest tender") << "9999999999999.99"
                                            << "$.00"
                                            << "9999999999999.99"
                                            << "$9,999,999,999,999.99"
                                            << "$9,999,999,999,999.99";
        // Values that binary floating point does not hold exactly must keep their cents both on
        // screen and in the change.
        QTest::newRow("1.10 stays 1.10") << "1.10"
                                         << "$1.10"
                                         << "1.10"
                                         << "$1.10"
                                         << "$.00";
        QTest::newRow("8.88 stays 8.88") << "8.88"
                                         << "$8.88"
                                         << "8.88"
                                         << "$8.88"
                                         << "$.00";
    }
    void evaluationFillsTheResults() {
        QFETCH(QString, input);
        QFETCH(QString, toPay);
        CheckoutKeypad keypad = keypadWith(input, toPay);
        QVERIFY(keypad.calculate());
        QTEST(keypad.input, "shown");
        QTEST(keypad.cashTender, "cash");
        QTEST(keypad.changeDue, "change");
        QCOMPARE(keypad.caption, CheckoutKeypad::kCheckout);
    }

    // A failed evaluation confirms nothing: the input stays, and no tender or change is left
    // on screen beside it. An amount no money text holds to the cent fails as well.
    void failedEvaluationClearsTheResults_data() {
        // Each row gives an input whose evaluation must fail, and the amount to pay it is judged
        // against.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("toPay");
        QTest::newRow("two points") << "1.5.2"
                                    << "$10.00";
        QTest::newRow("German grouping") << "1.234.50"
                                         << "$10.00";
        QTest::newRow("trailing operator") << "5+"
                                           << "$10.00";
        QTest::newRow("leading times") << "x5"
                                       << "$10.00";
        QTest::newRow("unbalanced") << "((1+2)"
                                    << "$10.00";
        QTest::newRow("divide by zero") << "5" + kDivide + "0"
                                        << "$10.00";
        // Three hundred nines times three hundred nines overflows the arithmetic.
        QTest::newRow("overflow") << QString(300, u'9') + "x" + QString(300, u'9') << "$10.00";
        // A negative number of 307 nines is too long for any money text.
        QTest::newRow("past the money text") << "-" + QString(307, u'9') << "$10.00";
        QTest::newRow("10^34") << "99999999999999999999x99999999999999"
                               << "$10.00";
        // 10^13 fails as a tender even though the amount to pay is zero.
        QTest::newRow("the first tender past whole cents") << "10000000000000"
                                                           << "$.00";
        // The tender of 5 is fine, but 5 - 10,000,000,000,005 is a change of -10^13, which fails
        // in the same way.
        QTest::newRow("a change past whole cents") << "5"
                                                   << "$10,000,000,000,005.00";
    }
    // Non-zero tender and change are written first, so the test proves that a failure resets both
    // to "$.00". A push on the failed input still reports Calculated and leaves the caption at
    // kCalculate.
    void failedEvaluationClearsTheResults() {
        QFETCH(QString, input);
        QFETCH(QString, toPay);
        CheckoutKeypad keypad = keypadWith(input, toPay);
        keypad.cashTender = "$1.00";
        keypad.changeDue = "$2.00";
        QVERIFY(!keypad.calculate());
        QCOMPARE(keypad.input, input);
        QCOMPARE(keypad.cashTender, "$.00");
        QCOMPARE(keypad.changeDue, "$.00");
        QCOMPARE(keypad.push(), Push::Calculated);
        QCOMPARE(keypad.caption, CheckoutKeypad::kCalculate);
    }

    // Two pushes of the default button: "Calculate", then "Checkout" judged on the change due it
    // has just computed, to the cent.
    void checkoutJudgesTheChangeDue_data() {
        // Each row gives the input, the amount to pay, the result expected from the second push,
        // and the shortfall text, which is empty where none is checked.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("toPay");
        QTest::addColumn<CheckoutKeypad::Push>("second");
        QTest::addColumn<QString>("message");
        QTest::newRow("change of zero") << "10"
                                        << "$10.00" << Push::Accepted << "";
        QTest::newRow("change due") << "20"
                                    << "$10.00" << Push::Accepted << "";
        // One cent short is still refused, with the shortfall formatted as money: "$.01 still
        // needed!".
        QTest::newRow("a cent short") << "9.99"
                                      << "$10.00" << Push::StillNeeded << "$.01 still needed!";
        QTest::newRow("short by more") << "7.5"
                                       << "$10.00" << Push::StillNeeded << "$2.50 still needed!";
        // Amounts that are inexact in binary are judged to the cent, so a tender equal to the
        // amount is accepted.
        QTest::newRow("8.88") << "8.88"
                              << "$8.88" << Push::Accepted << "";
        QTest::newRow("1.10") << "1.10"
                              << "$1.10" << Push::Accepted << "";
    }
    // The first push evaluates and turns the caption to kCheckout. The second push judges the
    // change that the first one computed.
    void checkoutJudgesTheChangeDue() {
        QFETCH(QString, input);
        QFETCH(QString, toPay);
        QFETCH(QString, message);
        CheckoutKeypad keypad = keypadWith(input, toPay);
        QCOMPARE(keypad.push(), Push::Calculated);
        QCOMPARE(keypad.caption, CheckoutKeypad::kCheckout);
        QTEST(keypad.push(), "second");
        if (!message.isEmpty()) QCOMPARE(keypad.shortfallMessage(), message);
    }

    // "Checkout" evaluates the input anew: when that fails, the change due left from before is
    // not judged, and the button asks to calculate again.
    void checkoutOnAnInputThatNoLongerEvaluatesIsRefused() {
        // "100" against "$100.00" evaluates to "100.00" with zero change.
        CheckoutKeypad keypad = keypadWith("100", "$100.00");
        QCOMPARE(keypad.push(), Push::Calculated);
        QCOMPARE(keypad.changeDue, "$.00");
        // The typed ")" makes the input unevaluable but keeps the caption at kCheckout, so the
        // next push goes through the checkout path.
        keypad.type(")", Source::Window);
        QCOMPARE(keypad.caption, CheckoutKeypad::kCheckout);
        // Checkout evaluates again, fails on "100.00)", returns Refused, switches back to
        // kCalculate and keeps the input. The following push is a plain calculate again.
        QCOMPARE(keypad.push(), Push::Refused);
        QCOMPARE(keypad.caption, CheckoutKeypad::kCalculate);
        QCOMPARE(keypad.input, "100.00)");
        QCOMPARE(keypad.push(), Push::Calculated);
    }

    // A payment type chosen after "Calculate" changes the amount to pay: the answer on screen is
    // for the old amount, so the next push calculates again instead of confirming it.
    void paymentChangeAfterCalculateCannotConfirmTheOldAnswer() {
        // The first push evaluates 100 against 100.00, leaving zero change.
        CheckoutKeypad keypad = keypadWith("100", "$100.00");
        QCOMPARE(keypad.push(), Push::Calculated);
        // paymentChanged gives a new amount to pay and turns the caption back to kCalculate, so
        // the old zero change cannot be confirmed.
        keypad.paymentChanged("$103.00");
        QCOMPARE(keypad.caption, CheckoutKeypad::kCalculate);
        QCOMPARE(keypad.changeDue, "$.00");  // kept until the next evaluation
        QCOMPARE(keypad.push(), Push::Calculated);
        // Re-evaluating against the new amount gives 100 - 103 = -3. The checkout push then
        // reports the 3.00 shortfall.
        QCOMPARE(keypad.changeDue, "$-3.00");
        QCOMPARE(keypad.push(), Push::StillNeeded);
        QCOMPARE(keypad.shortfallMessage(), "$3.00 still needed!");
    }

    // captions() holds the 18 button captions in a fixed order, and the checked indexes pin the
    // divide, "0" and "=" positions. findCaption turns "c" into "C" but finds nothing for "/".
    void captionsOnceOpen() {
        const QStringList& captions = CheckoutKeypad::captions();
        QCOMPARE(captions.size(), 18);
        QCOMPARE(captions.indexOf(kDivide), 2);
        QCOMPARE(captions.indexOf("0"), 11);
        QCOMPARE(captions.indexOf("="), 16);
        QCOMPARE(CheckoutKeypad::findCaption("c"), "C");
        QVERIFY(CheckoutKeypad::findCaption("/").isEmpty());
    }
};

// Builds main without a GUI application. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(CheckoutKeypadTest)
#include "CheckoutKeypadTest.moc"
