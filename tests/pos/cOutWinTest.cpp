/*
 * Tests the check-out dialog cOutWin: its layout at opening, how choosing a payment type adds that
 * type's fee to the cart's two amount labels, how every exit without payment puts those labels
 * back, keypad and keyboard input with its calculation in several locales, refusals told by a beep
 * and a message, and the automatic check-out. init sets the currency and payment-type list before
 * each test, and cleanup closes program windows and resets the globals after it. Modal runs
 * through cOutWin::CheckOut are driven by a ModalAnswer callback that acts on the dialog while it
 * is shown. FakeCart supplies the two labels, so each test can read back what the check-out wrote
 * into them.
 */
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "platform/Alerts.h"
#include "platform/widgets/MenuRegistry.h"
#include "pos/CartWin.h"
#include "pos/cOutWin.h"
#include "store/Globals.h"
#include "support/AlertRecorder.h"
#include "support/DefaultLocale.h"
#include "support/windows/ModalAnswer.h"
#include "support/windows/ProgramWindows.h"

namespace {

// A payment-type entry is the name, a NUL character, then the fee in percent; an entry without the
// NUL has no fee field.
QString paymentType(const QString& name, const QString& fee) { return name + QChar(0) + fee; }

// The cart's two amount labels, as the check-out reads and rewrites them.
struct FakeCart {
    QLabel taxFees;
    QLabel total;
    FakeCart(const QString& tax, const QString& sum) : taxFees(tax), total(sum) {}
    // The link is built from the addresses of the two labels, so the FakeCart must outlive every
    // window or check-out that uses it.
    CheckoutCart link() { return CheckoutCart::fromLabels(&taxFees, &total); }
    QStringList shown() const { return {taxFees.text(), total.text()}; }
};

void typeKeys(cOutWin& window, const QString& keys) {
    // toLatin1 only carries Latin-1 keys, so keys of other scripts go through typeText instead.
    for (const QChar key : keys) QTest::keyClick(&window, key.toLatin1());
}

// Keys of any script, as a keyboard of the locale types them.
void typeText(cOutWin& window, const QString& text) {
    for (const QChar key : text) {
        // A key code of 0 with only the character as text reaches the window the way a key with no
        // Qt::Key of its own does, such as the Arabic decimal sign.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
        QApplication::sendEvent(&window, &press);
    }
}

}  // namespace

class cOutWinTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        Globals::Currency = "$";
        // The list's first entry, a null string, is never shown in the pop-up: three types after
        // it give a count of 3 (opensReadyForPayment), and a list of that entry alone gives 0
        // (emptyPaymentListChargesNothing).
        Globals::paymenttypes = {QString(), paymentType("Cash", "0"), paymentType("Card", "3"),
                                 paymentType("Discount", "-5")};
    }
    void cleanup() {
        closeProgramWindows();
        Globals::ResetAll();
    }

    // Row 0 (Cash, fee 0) is chosen at opening, so the total shown equals the cart's. The
    // Calculate button starts disabled because the input is empty, and the input field is
    // read-only, so digits only arrive through the keypad or the window's keys.
    void opensReadyForPayment() {
        Globals::useInvoice = true;
        FakeCart cart("$8.00", "$100.00");
        cOutWin window(cart.link());
        QCOMPARE(window.windowTitle(), "Checkout");
        QCOMPARE(window.size(), QSize(436, 253));
        QCOMPARE(window.NumButton.size(), 18);
        QStringList captions;
        for (const QPushButton* button : window.NumButton) captions << button->text();
        QCOMPARE(captions, CheckoutKeypad::captions());
        QCOMPARE(window.NumButton[11]->geometry(), QRect(28, 172, 82, 30));
        QCOMPARE(window.NumButton[16]->geometry(), QRect(160, 133, 38, 69));
        QCOMPARE(window.NumButton[1]->font().pixelSize(), 9);
        QCOMPARE(window.PopupMenu1->count(), 3);
        QCOMPARE(window.PopupMenu1->currentText(), "Cash");
        QCOMPARE(window.StaticText4->text(), "$100.00");
        // Zero amounts are written with no leading digit, as "$.00".
        QCOMPARE(window.StaticText5->text(), "$.00");
        QCOMPARE(window.StaticText6->text(), "$.00");
        QVERIFY(window.StaticText6->font().bold());
        QCOMPARE(window.PushButton3->text(), "Print Invoice...");
        QCOMPARE(window.PushButton1->text(), "Calculate");
        QVERIFY(!window.PushButton1->isEnabled());
        QVERIFY(window.PushButton1->isDefault());
        QVERIFY(window.EditField1->isReadOnly());
        // btnreturn stays false until a payment is confirmed; later tests read it as the
        // confirmation.
        QVERIFY(!window.btnreturn);
    }

    // The fee is worked out once, in whole cents, and added to both of the cart's amounts;
    // every choice starts from the amounts kept at opening.
    void paymentTypeChargesItsFee_data() {
        QTest::addColumn<QString>("taxFees");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QStringList>("shown");
        // Worked example: 3 % of $100.00 is 300 cents, added to both labels, so $8.00 becomes
        // $11.00 and $100.00 becomes $103.00.
        QTest::newRow("3 %") << "$8.00"
                             << "$100.00"
                             << "3" << QStringList{"$11.00", "$103.00"};
        QTest::newRow("-5 %") << "$8.00"
                              << "$100.00"
                              << "-5" << QStringList{"$3.00", "$95.00"};
        // 3 % of $10.73 is 32.19 cents, which rounds to 32, so $.73 becomes $1.05 and $10.73
        // becomes $11.05.
        QTest::newRow("3 % of 10.73") << "$.73"
                                      << "$10.73"
                                      << "3" << QStringList{"$1.05", "$11.05"};
        // 2.5 % of $1.00 is 2.5 cents, which rounds up to 3 and is added to both labels alike:
        // $.07 becomes $.10 and $1.00 becomes $1.03.
        QTest::newRow("half cent: both sides alike") << "$.07"
                                                     << "$1.00"
                                                     << "2.5" << QStringList{"$.10", "$1.03"};
        // -5 % of $.10 is -0.5 cents, which rounds to -1, so the tax label goes below zero to
        // $-.01 and the total drops to $.09.
        QTest::newRow("half cent below zero: both sides alike")
            << "$.00"
            << "$.10"
            << "-5" << QStringList{"$-.01", "$.09"};
        // A Card entry without a fee field, or with a fee that does not parse, charges nothing.
        QTest::newRow("no fee field") << "$8.00"
                                      << "$100.00" << QString() << QStringList{"$8.00", "$100.00"};
        QTest::newRow("fee that is no number") << "$8.00"
                                               << "$100.00"
                                               << "abc" << QStringList{"$8.00", "$100.00"};
    }
    void paymentTypeChargesItsFee() {
        QFETCH(QString, taxFees);
        QFETCH(QString, total);
        QFETCH(QString, fee);
        QFETCH(QStringList, shown);
        // A null fee makes the Card entry a bare name with no NUL, which is the "no fee field"
        // row.
        Globals::paymenttypes = {QString(), paymentType("Cash", "0"),
                                 fee.isNull() ? QString("Card") : paymentType("Card", fee)};
        FakeCart cart(taxFees, total);
        cOutWin window(cart.link());
        // Index 1 of the pop-up is Card, since the list's leading null entry is not shown.
        window.PopupMenu1->setCurrentIndex(1);
        QCOMPARE(cart.shown(), shown);
        QCOMPARE(window.StaticText4->text(), shown[1]);
        // Going back to Cash, and then to no selection at all (-1), restores the opening amounts
        // rather than subtracting the last fee from the amounts as they then stand.
        window.PopupMenu1->setCurrentIndex(0);
        QCOMPARE(cart.shown(), (QStringList{taxFees, total}));
        window.PopupMenu1->setCurrentIndex(-1);
        QCOMPARE(cart.shown(), (QStringList{taxFees, total}));
    }

    void emptyPaymentListChargesNothing() {
        Globals::paymenttypes = {QString()};
        FakeCart cart("$8.00", "$100.00");
        cOutWin window(cart.link());
        QCOMPARE(window.PopupMenu1->count(), 0);
        QCOMPARE(window.PopupMenu1->currentIndex(), -1);
        QCOMPARE(cart.shown(), (QStringList{"$8.00", "$100.00"}));
        QCOMPARE(window.StaticText4->text(), "$100.00");
    }

    // Every way out that is not a payment puts the cart's amounts back.
    void unconfirmedEndPutsTheCartBack_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("File > Close") << "close";
    }
    void unconfirmedEndPutsTheCartBack() {
        QFETCH(QString, way);
        FakeCart cart("$8.00", "$100.00");
        // The callback runs while CheckOut's modal dialog is open, after the preselected row 1 has
        // already charged its 3 % fee; it calculates a tender of 200 and then leaves without
        // confirming, using one of the three ways.
        const std::function<void(QDialog*)> leave = [way, &cart](QDialog* dialog) {
            auto* window = qobject_cast<cOutWin*>(dialog);
            QVERIFY(window);
            QCOMPARE(cart.shown(), (QStringList{"$11.00", "$103.00"}));
            typeKeys(*window, "200");
            window->PushButton1->click();
            if (way == "cancel") window->PushButton2->click();
            if (way == "escape") QTest::keyClick(window, Qt::Key_Escape);
            if (way == "close") {
                // File > Close goes to the front window.
                window->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(window));
                platform::MenuRegistry::instance().dispatch("FileClose");
            }
            QVERIFY(!window->isVisible());
        };
        ModalAnswer answer(leave);
        // The last argument false asks for the interactive check-out;
        // automaticCheckoutPaysTheTotal passes true to pay without input.
        const CheckoutOutcome outcome = cOutWin::CheckOut(cart.link(), 1, QDateTime(), false);
        // seen proves the dialog was actually shown, so the checks inside the callback ran.
        QVERIFY(answer.seen);
        QVERIFY(!outcome.confirmed);
        QCOMPARE(cart.shown(), (QStringList{"$8.00", "$100.00"}));
    }

    // Keys typed in the window and two pushes of the default button pay the sale; the cart
    // keeps the fee, since the sale is recorded with it.
    void typedPaymentIsConfirmed() {
        FakeCart cart("$8.00", "$100.00");
        ModalAnswer answer([](QDialog* dialog) {
            auto* window = qobject_cast<cOutWin*>(dialog);
            typeKeys(*window, "50*3");
            // The keypad writes multiplication as "x" in the input.
            QCOMPARE(window->EditField1->text(), "50x3");
            // The first Return calculates, rewriting the input to two decimals and turning the
            // default button into "Checkout"; the second Return confirms. Change due: 150.00 -
            // 103.00 = 47.00.
            QTest::keyClick(window, Qt::Key_Return);
            QCOMPARE(window->EditField1->text(), "150.00");
            QCOMPARE(window->PushButton1->text(), "Checkout");
            QTest::keyClick(window, Qt::Key_Return);
        });
        const CheckoutOutcome outcome = cOutWin::CheckOut(cart.link(), 1, QDateTime(), false);
        QVERIFY(outcome.confirmed);
        QCOMPARE(outcome.paymentRow, 1);
        QCOMPARE(outcome.paymentName, "Card");
        QCOMPARE(outcome.cashTender, "$150.00");
        QCOMPARE(outcome.changeDue, "$47.00");
        QCOMPARE(cart.shown(), (QStringList{"$11.00", "$103.00"}));
    }

    // A payment type chosen with the mouse leaves the keyboard to the keypad: the keys typed
    // next go to the input, and "c" clears it rather than choosing another payment.
    void paymentChosenWithTheMouseLeavesTheKeysToTheKeypad() {
        FakeCart cart("$8.00", "$100.00");
        ModalAnswer answer([](QDialog* dialog) {
            auto* window = qobject_cast<cOutWin*>(dialog);
            QVERIFY(QTest::qWaitForWindowActive(window));
            // Clicking the pop-up with the mouse opens its list; it is hidden again and Card is
            // chosen in code. Keys then go to whatever widget has focus, falling back to the
            // window when none has it.
            QTest::mouseClick(window->PopupMenu1, Qt::LeftButton);
            window->PopupMenu1->hidePopup();
            window->PopupMenu1->setCurrentIndex(1);
            const auto type = [window](int key) {
                QWidget* focused = QApplication::focusWidget();
                QTest::keyClick(focused ? focused : window, Qt::Key(key));
            };
            type(Qt::Key_5);
            // "c" clears the input here instead of letting the pop-up jump to a type by its
            // letter; Card then stays chosen, giving a total of 103 and change of 200 - 103 = 97.
            type(Qt::Key_C);
            QCOMPARE(window->EditField1->text(), "");
            for (const int key : {Qt::Key_2, Qt::Key_0, Qt::Key_0, Qt::Key_Return, Qt::Key_Return})
                type(key);
        });
        const CheckoutOutcome outcome = cOutWin::CheckOut(cart.link(), 0, QDateTime(), false);
        QVERIFY(outcome.confirmed);
        QCOMPARE(outcome.paymentName, "Card");
        QCOMPARE(outcome.cashTender, "$200.00");
        QCOMPARE(outcome.changeDue, "$97.00");
    }

    // In Arabic (Egypt) the locale's decimal sign and digits typed in the window tender the
    // amount they write.
    void localeDecimalSignTendersItsAmount() {
        const DefaultLocale arabic(QLocale(QLocale::Arabic, QLocale::Egypt));
        FakeCart cart("$1.00", "$14.63");
        ModalAnswer answer([](QDialog* dialog) {
            auto* window = qobject_cast<cOutWin*>(dialog);
            // U+066B is the locale's decimal sign; it stays in the input as typed.
            typeText(*window, QString::fromUtf8("20\u066B50"));
            QCOMPARE(window->EditField1->text(), QString::fromUtf8("20\u066B50"));
            typeText(*window, "=");
            // "=" evaluates the input; the tender is shown in the program's "$" format whatever
            // the locale. Change due: 20.50 - 14.63 = 5.87.
            QCOMPARE(window->StaticText5->text(), "$20.50");
            window->PushButton1->click();
            window->PushButton1->click();
        });
        const CheckoutOutcome outcome = cOutWin::CheckOut(cart.link(), 0, QDateTime(), false);
        QVERIFY(outcome.confirmed);
        QCOMPARE(outcome.cashTender, "$20.50");
        QCOMPARE(outcome.changeDue, "$5.87");
    }

    // In German the keys "1.000" tender a thousand and "1.234,50" tender 1,234.50, as the
    // locale writes them.
    void germanKeysTenderTheAmountWritten() {
        const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
        AlertRecorder alerts;
        FakeCart cart("$8.00", "$100.00");
        cOutWin window(cart.link());
        // With "." as the German group separator, "1.000" is a thousand; the input is rewritten
        // with the German decimal comma, while the amounts keep the "$1,000.00" form. Change due:
        // 1000 - 100 = 900.
        typeKeys(window, "1.000=");
        QCOMPARE(window.EditField1->text(), "1000,00");
        QCOMPARE(window.StaticText5->text(), "$1,000.00");
        QCOMPARE(window.StaticText6->text(), "$900.00");
        // "c" clears the input before the second amount is typed.
        typeKeys(window, "c1.234,50=");
        QCOMPARE(window.StaticText5->text(), "$1,234.50");
        window.PushButton1->click();
        window.PushButton1->click();
        QVERIFY(window.btnreturn);
        // A tender above the total confirms with no beep and no message.
        QVERIFY(alerts.events.isEmpty());
    }

    // A refused calculation beeps and says why; the tender and change shown before go, so
    // nothing on screen stands for the refused input.
    void refusedCalculationIsToldAndClearsTheTenderShown_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("message");
        QTest::newRow("two points") << "1.5.5="
                                    << "Problem: \"1.5.5\" is not a number!";
        QTest::newRow("10^13") << "10000000000000="
                               << "Problem: The amount is too large for the check-out!";
    }
    void refusedCalculationIsToldAndClearsTheTenderShown() {
        QFETCH(QString, keys);
        // English makes "." the decimal sign, so "1.5.5" has two of them.
        const DefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
        AlertRecorder alerts;
        FakeCart cart("$8.00", "$100.00");
        cOutWin window(cart.link());
        typeKeys(window, "150=");
        QCOMPARE(window.StaticText5->text(), "$150.00");
        typeKeys(window, "c" + keys);
        // The refused input stays in the field, less the "=" key that triggered the calculation.
        QCOMPARE(window.EditField1->text(), keys.chopped(1));
        QCOMPARE(window.StaticText5->text(), "$.00");
        QCOMPARE(window.StaticText6->text(), "$.00");
        QFETCH(QString, message);
        // Each refusal gives exactly one beep followed by one message.
        QCOMPARE(alerts.events, (QStringList{"beep", "message: " + message}));
    }

    void windowKeysDriveTheKeypad() {
        FakeCart cart("$8.00", "$100.00");
        cOutWin window(cart.link());
        typeKeys(window, "12/");
        QCOMPARE(window.EditField1->text(), "12" + CheckoutKeypad::kDivide);
        // Backspace removes the last character of the input; the button stays enabled while any
        // text is left, and it is disabled again once "c" empties the input.
        QTest::keyClick(&window, Qt::Key_Backspace);
        QCOMPARE(window.EditField1->text(), "12");
        QVERIFY(window.PushButton1->isEnabled());
        QTest::keyClick(&window, 'c');
        QCOMPARE(window.EditField1->text(), "");
        QVERIFY(!window.PushButton1->isEnabled());
        typeKeys(window, "(1+2)*3=");
        QCOMPARE(window.EditField1->text(), "9.00");
        QCOMPARE(window.StaticText5->text(), "$9.00");
        // The change due may be negative: a tender of 9 against a total of 100 shows $-91.00.
        QCOMPARE(window.StaticText6->text(), "$-91.00");
        QCOMPARE(window.PushButton1->text(), "Calculate");
    }

    // A payment type chosen after "Calculate" sends the default button back to "Calculate", so
    // the change due shown for the old amount is never confirmed.
    void paymentChangeAfterCalculateCannotConfirm() {
        AlertRecorder alerts;
        FakeCart cart("$8.00", "$100.00");
        cOutWin window(cart.link());
        typeKeys(window, "100");
        window.PushButton1->click();
        QCOMPARE(window.StaticText6->text(), "$.00");
        QCOMPARE(window.PushButton1->text(), "Checkout");
        // Choosing Card raises the total to 103, but the change shown stays $.00 until the next
        // calculation, which brings it to $-3.00.
        window.PopupMenu1->setCurrentIndex(1);
        QCOMPARE(window.PushButton1->text(), "Calculate");
        QCOMPARE(window.StaticText6->text(), "$.00");
        window.PushButton1->click();
        QVERIFY(!window.btnreturn);
        QCOMPARE(window.StaticText6->text(), "$-3.00");
        // A click with the tender short gives no confirmation and tells the missing amount.
        window.PushButton1->click();
        QVERIFY(!window.btnreturn);
        QCOMPARE(alerts.events, (QStringList{"beep", "message: $3.00 still needed!"}));
    }

    // An input that no longer evaluates refuses "Checkout" rather than judging the change due
    // left from before.
    void checkoutOnFailingInputIsRefused() {
        AlertRecorder alerts;
        FakeCart cart("$8.00", "$100.00");
        cOutWin window(cart.link());
        typeKeys(window, "100");
        window.PushButton1->click();
        // The ")" makes the rewritten input "100.00)", which no longer evaluates, even though the
        // button still reads "Checkout".
        QTest::keyClick(&window, ')');
        QCOMPARE(window.EditField1->text(), "100.00)");
        QCOMPARE(window.PushButton1->text(), "Checkout");
        window.PushButton1->click();
        window.PushButton1->click();
        QVERIFY(!window.btnreturn);
        QCOMPARE(window.PushButton1->text(), "Calculate");
        const QStringList told{"beep", "message: " + CheckoutKeypad::kCannotCalculate};
        // The first click refuses and turns the button back to "Calculate"; the second click, now
        // a calculation, refuses once more, so the beep and message come twice.
        QCOMPARE(alerts.events, told + told);
    }

    void changeOfZeroIsAcceptedAndACentShortIsNot_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("alerts");
        // The boundary case: a change due of exactly zero is accepted, while one cent short is
        // refused with the amount still needed.
        QTest::newRow("change 0") << "100" << true << QStringList{};
        QTest::newRow("change -0.01")
            << "99.99" << false << QStringList{"beep", "message: $.01 still needed!"};
    }
    void changeOfZeroIsAcceptedAndACentShortIsNot() {
        QFETCH(QString, typed);
        AlertRecorder alerts;
        FakeCart cart("$8.00", "$100.00");
        cOutWin window(cart.link());
        typeKeys(window, typed);
        window.PushButton1->click();
        window.PushButton1->click();
        QTEST(window.btnreturn, "accepted");
        QTEST(alerts.events, "alerts");
    }

    // The automatic check-out pays the total with the fee as it stands, to the cent.
    void automaticCheckoutPaysTheTotal_data() {
        QTest::addColumn<QString>("taxFees");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("paid");
        QTest::newRow("8.88") << "$1.38"
                              << "$8.88" << 0 << "$8.88";
        QTest::newRow("1.10") << "$.10"
                              << "$1.10" << 0 << "$1.10";
        // With row 1 (Card, 3 %), $100.00 becomes $103.00; the tender equals that total, so the
        // change due is $.00 and the cart's total label keeps the fee.
        QTest::newRow("with a fee") << "$8.00"
                                    << "$100.00" << 1 << "$103.00";
    }
    void automaticCheckoutPaysTheTotal() {
        QFETCH(QString, taxFees);
        QFETCH(QString, total);
        QFETCH(int, row);
        QFETCH(QString, paid);
        AlertRecorder alerts;
        FakeCart cart(taxFees, total);
        const CheckoutOutcome outcome = cOutWin::CheckOut(cart.link(), row, QDateTime(), true);
        QVERIFY(outcome.confirmed);
        QCOMPARE(outcome.cashTender, paid);
        QCOMPARE(outcome.changeDue, "$.00");
        QCOMPARE(cart.total.text(), paid);
        QVERIFY(alerts.events.isEmpty());
    }

    // The check-out works on the shopping cart's own labels: a confirmed sale leaves the fee in
    // them, a cancelled one puts them back.
    void shoppingCartShowsTheFee() {
        // CartWin's StaticText5 and StaticText6 are the real cart's tax-and-fees and total labels,
        // linked through CheckoutCart::of.
        CartWin& cart = CartWin::instance();
        cart.StaticText5->setText("$8.00");
        cart.StaticText6->setText("$100.00");
        ModalAnswer answer([](QDialog* dialog) {
            QCOMPARE(CartWin::instance().StaticText6->text(), "$103.00");
            // The cancelled run has already shown $103.00 in the cart's label; PushButton2 ends it
            // without payment.
            qobject_cast<cOutWin*>(dialog)->PushButton2->click();
        });
        QVERIFY(!cOutWin::CheckOut(CheckoutCart::of(cart), 1, QDateTime(), false).confirmed);
        QVERIFY(answer.seen);
        QCOMPARE(cart.StaticText5->text(), "$8.00");
        QCOMPARE(cart.StaticText6->text(), "$100.00");
        // The automatic run confirms and leaves the fee in both labels: 8 + 3 = 11 and 100 + 3 =
        // 103.
        QVERIFY(cOutWin::CheckOut(CheckoutCart::of(cart), 1, QDateTime(), true).confirmed);
        QCOMPARE(cart.StaticText5->text(), "$11.00");
        QCOMPARE(cart.StaticText6->text(), "$103.00");
    }

    // A total the two decimals of the input cannot pay (a label with a third decimal, shown as
    // it is when there is no payment type to rewrite it) is refused, and the cart gets its
    // amounts back.
    void refusedAutomaticCheckoutPutsTheCartBack() {
        // With only the null entry there is no payment type to rewrite the labels, so the total
        // keeps its third decimal.
        Globals::paymenttypes = {QString()};
        AlertRecorder alerts;
        FakeCart cart("$1.38", "$8.881");
        const CheckoutOutcome outcome = cOutWin::CheckOut(cart.link(), 0, QDateTime(), true);
        QVERIFY(!outcome.confirmed);
        QCOMPARE(alerts.events, (QStringList{"beep", "message: $.01 still needed!"}));
        // The total put back reads $8.88, not the label's original "$8.881".
        QCOMPARE(cart.shown(), (QStringList{"$1.38", "$8.88"}));
    }
};

// QTEST_MAIN creates the application object that the widgets need and runs every private slot as a
// test, with init before each test and cleanup after it.
QTEST_MAIN(cOutWinTest)
#include "cOutWinTest.moc"
