/*
 * Builds and runs the modal check-out dialog, where the cashier picks a payment type and keys in
 * the cash tendered. The cart is reached only through the CheckoutCart callbacks. The window reads
 * the cart's tax/fees and total once as it opens, shows them again with each payment type's fee
 * added, and writes the originals back on every way out except an accepted payment. Keypad clicks,
 * typed keys and the input field all feed one CheckoutKeypad, and showKeypad() copies its texts
 * back into the controls after each change. CheckOut() makes a fresh window per sale, sets its
 * date and payment row, runs it on screen or pushes its default button itself, and reads the
 * outcome before the window is destroyed.
 */
#include "pos/cOutWin.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <limits>
#include <memory>

#include "platform/Alerts.h"
#include "platform/KeyText.h"
#include "pos/CartWin.h"
#include "pos/PaymentFee.h"
#include "pos/ReceiptPrint.h"
#include "pos/ReceiptText.h"
#include "settings/PaymentTypeEntry.h"
#include "shell/FileCloseMenu.h"
#include "store/Globals.h"

using platform::Alerts;

namespace {

// The keypad in the order its buttons are made: index, design caption, place and size.
struct KeyDef {
    // The slot in NumButton, which need not follow the table's order: "6" is made eleventh but is
    // stored at slot 12.
    int index;
    const char* caption;
    QRect geometry;
};
const KeyDef kKeys[] = {
    {0, "C", {28, 16, 38, 30}},   {1, "DEL", {72, 16, 38, 30}},  {2, "/", {116, 16, 38, 30}},
    {3, "x", {160, 16, 38, 30}},  {4, "7", {28, 55, 38, 30}},    {5, "8", {72, 55, 38, 30}},
    {6, "9", {116, 55, 38, 30}},  {7, "-", {160, 55, 38, 30}},   {8, "4", {28, 94, 38, 30}},
    {9, "5", {72, 94, 38, 30}},   {12, "6", {116, 94, 38, 30}},  {13, "+", {160, 94, 38, 30}},
    {10, "1", {28, 133, 38, 30}}, {14, "2", {72, 133, 38, 30}},  {15, "3", {116, 133, 38, 30}},
    {11, "0", {28, 172, 82, 30}}, {17, ".", {116, 172, 38, 30}}, {16, "=", {160, 133, 38, 69}},
};
// Must equal the number of rows in kKeys, because NumButton is sized to it and every slot below it
// is opened, so each index from 0 to 17 has to appear in kKeys exactly once.
constexpr int kKeyCount = 18;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                  Qt::Alignment alignment) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    // Every label is centred vertically, whatever horizontal alignment the caller passes.
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Kept off so a focused keypad or Cancel button never takes Return; Return goes only to
    // PushButton1, the one default button.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CheckoutCart CheckoutCart::fromLabels(QLabel* taxFees, QLabel* total) {
    // A QPointer becomes null once its label is deleted, so the callbacks read an empty text and
    // write nothing instead of touching a deleted label.
    const QPointer<QLabel> taxLabel(taxFees);
    const QPointer<QLabel> totalLabel(total);
    return {[taxLabel] { return taxLabel ? taxLabel->text() : QString(); },
            [totalLabel] { return totalLabel ? totalLabel->text() : QString(); },
            [taxLabel, totalLabel](const QString& taxText, const QString& totalText) {
                if (taxLabel) taxLabel->setText(taxText);
                if (totalLabel) totalLabel->setText(totalText);
            }};
}

CheckoutCart CheckoutCart::of(CartWin& cart) {
    return fromLabels(cart.StaticText5, cart.StaticText6);
}

cOutWin::cOutWin(CheckoutCart cart, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint),
      cart_(std::move(cart)) {
    setObjectName(QStringLiteral("cOutWin"));
    setWindowTitle(QStringLiteral("Checkout"));
    setFixedSize(436, 253);
    setModal(true);

    // Sized first because buttons are stored by their index, not appended in the order they are
    // made.
    NumButton.resize(kKeyCount);
    for (const KeyDef& key : kKeys) {
        auto* button = makeButton(this, "NumButton", QString::fromUtf8(key.caption), key.geometry);
        QFont font = button->font();
        // The three-letter DEL caption gets a smaller pixel size than the single characters so it
        // fits the 38-pixel button.
        font.setPixelSize(QLatin1String(key.caption) == QLatin1String("DEL") ? 9 : 13);
        button->setFont(font);
        NumButton[key.index] = button;
        connect(button, &QPushButton::clicked, this,
                [this, index = key.index] { NumButton_Action(index); });
    }

    StaticText8 =
        makeLabel(this, "StaticText8", QStringLiteral("Input:"), {231, 14, 100, 20}, Qt::AlignLeft);
    EditField1 = new QLineEdit(this);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setGeometry(230, 37, 181, 22);
    // The field only shows the keypad's input; focus and key presses that reach it are handled in
    // eventFilter().
    EditField1->setReadOnly(true);
    EditField1->setMaxLength(std::numeric_limits<int>::max());
    EditField1->installEventFilter(this);
    StaticText7 = makeLabel(this, "StaticText7", QStringLiteral("Payment:"), {230, 90, 66, 20},
                            Qt::AlignLeft);
    PopupMenu1 = new QComboBox(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setGeometry(302, 90, 109, 20);
    PopupMenu1->setToolTip(QStringLiteral("Customer Payment Type"));
    // Typed keys belong to the keypad: a payment chosen with the mouse must not keep the
    // keyboard, where "c" (Clear) would pick "Cash" and Return would push nothing.
    PopupMenu1->setFocusPolicy(Qt::NoFocus);
    StaticText1 = makeLabel(this, "StaticText1", QStringLiteral("Total:"), {231, 125, 87, 20},
                            Qt::AlignRight);
    StaticText4 =
        makeLabel(this, "StaticText4", QStringLiteral("$0"), {327, 125, 85, 20}, Qt::AlignRight);
    StaticText2 = makeLabel(this, "StaticText2", QStringLiteral("Cash Tender:"), {231, 150, 87, 20},
                            Qt::AlignRight);
    StaticText5 =
        makeLabel(this, "StaticText5", QStringLiteral("$0"), {326, 150, 85, 20}, Qt::AlignRight);
    StaticText3 = makeLabel(this, "StaticText3", QStringLiteral("Change Due:"), {231, 175, 87, 20},
                            Qt::AlignRight);
    StaticText6 =
        makeLabel(this, "StaticText6", QStringLiteral("$0"), {327, 175, 85, 20}, Qt::AlignRight);
    QFont bold = StaticText6->font();
    bold.setBold(true);
    StaticText6->setFont(bold);

    PushButton3 =
        makeButton(this, "PushButton3", QStringLiteral("Print Receipt..."), {20, 220, 133, 20});
    PushButton3->setToolTip(QStringLiteral("Print a receipt of the purchase"));
    PushButton2 = makeButton(this, "PushButton2", QStringLiteral("Cancel"), {238, 220, 86, 20});
    PushButton1 = makeButton(this, "PushButton1", CheckoutKeypad::kCalculate, {336, 220, 86, 20});
    PushButton1->setDefault(true);
    // Stays disabled until EditField1_TextChange finds input the keypad can push.
    PushButton1->setEnabled(false);

    connect(EditField1, &QLineEdit::textChanged, this, &cOutWin::EditField1_TextChange);
    connect(PopupMenu1, &QComboBox::currentIndexChanged, this, &cOutWin::PopupMenu1_Change);
    connect(PushButton3, &QPushButton::clicked, this, &cOutWin::PushButton3_Action);
    connect(PushButton2, &QPushButton::clicked, this, &cOutWin::PushButton2_Action);
    connect(PushButton1, &QPushButton::clicked, this, &cOutWin::PushButton1_Action);

    FileCloseMenu::bind(
        this, [this] { Event_EnableMenuItems(); }, [this] { return FileClose_Action(); });

    // Order matters here: StaticText4_Open takes the cart's total as the amount to pay. Only then
    // does Event_Open read the original amounts and choose row 0, whose change handler rewrites
    // the total with that type's fee.
    for (int index = 0; index < kKeyCount; ++index) NumButton_Open(index);
    EditField1_Open();
    StaticText4_Open();
    StaticText5_Open();
    StaticText6_Open();
    PushButton3_Open();
    Event_Open();
}

cOutWin::~cOutWin() = default;

CheckoutOutcome cOutWin::CheckOut(const CheckoutCart& cart, int paymentRow,
                                  const QDateTime& saleDate, bool automatic) {
    // Owned here and destroyed on return, after its controls have been read into the outcome.
    const auto window = std::make_unique<cOutWin>(cart);
    window->lastdate = saleDate;
    // Goes through PopupMenu1_Change, which prices the fee from the original amounts, so this
    // row's fee replaces row 0's instead of adding to it.
    window->PopupMenu1->setCurrentIndex(paymentRow);
    if (automatic) {
        // Paid with the total as the cash tendered: one push calculates, the second accepts
        // when nothing is still needed.
        window->EditField1->setText(CheckoutKeypad::amountText(Globals::getAmount(cart.total())));
        window->PushButton1->click();
        window->PushButton1->click();
        // A hidden window never rejects, so when the second push is not accepted the cart's
        // amounts are put back here.
        if (!window->btnreturn) window->restoreCart();
    } else {
        window->exec();
    }
    CheckoutOutcome outcome;
    outcome.confirmed = window->btnreturn;
    outcome.paymentRow = window->PopupMenu1->currentIndex();
    outcome.paymentName = window->PopupMenu1->currentText();
    outcome.cashTender = window->StaticText5->text();
    outcome.changeDue = window->StaticText6->text();
    return outcome;
}

void cOutWin::NumButton_Open(int index) {
    QPushButton* button = NumButton[index];
    // The keypad presses buttons by caption, so the "/" button is given the keypad's own divide
    // caption before any click or typed key can reach it.
    if (button->text() == QStringLiteral("/")) button->setText(CheckoutKeypad::kDivide);
}

void cOutWin::NumButton_Action(int index) {
    keypad_.press(NumButton[index]->text());
    showKeypad();
}

void cOutWin::EditField1_GotFocus() { ClearFocus(); }

void cOutWin::EditField1_TextChange() {
    // Text the program writes into the field (the automatic check-out) is input as well.
    keypad_.input = EditField1->text();
    PushButton1->setEnabled(keypad_.canPush());
}

void cOutWin::EditField1_Open() { ClearFocus(); }

bool cOutWin::EditField1_KeyDown(const QString& key) {
    typeKey(key, CheckoutKeypad::KeySource::InputField);
    // Returning true makes eventFilter consume the key, so the read-only field never handles it
    // itself.
    return true;
}

void cOutWin::PopupMenu1_Change() {
    // The fee is always worked from OriginalTotal. Switching from one type to another therefore
    // shows the original amounts plus only the new type's fee, never both fees.
    const double fee = PaymentFee::amount(
        OriginalTotal, PaymentFee::percent(Globals::paymenttypes, PopupMenu1->currentIndex()));
    const QString taxFees = Globals::getDollar(OriginalTaxFees + fee);
    const QString total = Globals::getDollar(OriginalTotal + fee);
    // The cart's show callback may be empty; the window's own total is set either way.
    if (cart_.show) cart_.show(taxFees, total);
    StaticText4->setText(total);
    keypad_.paymentChanged(total);
    showKeypad();
}

void cOutWin::StaticText4_Open() {
    StaticText4->setText(cart_.total ? cart_.total() : QString());
    // The keypad starts with the cart's total as the amount to pay, until the first payment change
    // replaces it.
    keypad_.amountToPay = StaticText4->text();
}

void cOutWin::StaticText5_Open() {
    keypad_.cashTender = Globals::getDollar(0);
    StaticText5->setText(keypad_.cashTender);
}

void cOutWin::StaticText6_Open() {
    keypad_.changeDue = Globals::getDollar(0);
    StaticText6->setText(keypad_.changeDue);
}

void cOutWin::PushButton3_Open() {
    if (Globals::useInvoice) PushButton3->setText(QStringLiteral("Print Invoice..."));
}

void cOutWin::PushButton3_Action() {
    // The sale in progress as it stands, always through the print dialog; nothing is stored.
    if (!CartWin::exists()) return;
    const SaleCompletion::Sale sale =
        CartWin::instance().sale(lastdate, PopupMenu1->currentIndex(), PopupMenu1->currentText(),
                                 StaticText5->text(), StaticText6->text());
    ReceiptPrint::print(ReceiptText::of(sale, lastdate), Globals::useInvoice, true, this);
}

void cOutWin::PushButton2_Action() { reject(); }

void cOutWin::reject() {
    restoreCart();
    QDialog::reject();
}

void cOutWin::PushButton1_Action() {
    const CheckoutKeypad::Push result = keypad_.push();
    showKeypad();
    switch (result) {
        // Nothing more is needed for these two results: showKeypad() has already shown the new
        // texts or told the refusal.
        case CheckoutKeypad::Push::Calculated:
        case CheckoutKeypad::Push::Refused:
            break;
        case CheckoutKeypad::Push::StillNeeded:
            Alerts::beep();
            Alerts::message(keypad_.shortfallMessage());
            break;
        case CheckoutKeypad::Push::Accepted:
            btnreturn = true;
            // Uses done() rather than reject(), so the fee stays in the cart's labels for the sale
            // that is recorded with it.
            done(QDialog::Accepted);
            break;
    }
}

void cOutWin::Event_EnableMenuItems() { FileCloseMenu::enable(); }

bool cOutWin::Event_KeyDown(const QString& key) {
    typeKey(key, CheckoutKeypad::KeySource::Window);
    // Returning false lets keyPressEvent pass the key on to QDialog.
    return false;
}

void cOutWin::Event_Open() {
    // Read before any payment type is chosen, so these are the cart's amounts without a fee.
    OriginalTaxFees = Globals::getAmount(cart_.taxFees ? cart_.taxFees() : QString());
    OriginalTotal = Globals::getAmount(cart_.total ? cart_.total() : QString());
    {
        // A combo box selects its first row as it is added; the pop-up is filled with nothing
        // selected and then row 0 is chosen, which applies its fee once.
        const QSignalBlocker quiet(PopupMenu1);
        for (const QString& name : PaymentTypeEntry::names(Globals::paymenttypes))
            PopupMenu1->addItem(name);
        // Done under the blocker so that the setCurrentIndex(0) below is a real change, and its
        // signal fires once with the list complete.
        PopupMenu1->setCurrentIndex(-1);
    }
    PopupMenu1->setCurrentIndex(0);
}

bool cOutWin::FileClose_Action() {
    // Closing ends the check-out unconfirmed, so the cart must not keep showing the fee of a
    // payment that was never made: the close rejects, which puts the amounts back.
    return FileCloseMenu::close(this);
}

void cOutWin::typeKey(const QString& key, CheckoutKeypad::KeySource source) {
    // A key that presses a keypad button hands the focus to the default button, so Return then
    // pushes it.
    if (keypad_.type(key, source)) PushButton1->setFocus();
    showKeypad();
}

void cOutWin::keyPressEvent(QKeyEvent* event) {
    Event_KeyDown(platform::keyText(event));
    // Return and Enter go on to the default button, Escape to Cancel.
    QDialog::keyPressEvent(event);
}

bool cOutWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditField1) {
        // The input field never keeps the focus: it hands the focus back to the window, so later
        // keys go to keyPressEvent.
        if (event->type() == QEvent::FocusIn) {
            EditField1_GotFocus();
        } else if (event->type() == QEvent::KeyPress) {
            return EditField1_KeyDown(platform::keyText(static_cast<QKeyEvent*>(event)));
        }
    }
    return QDialog::eventFilter(watched, event);
}

void cOutWin::ClearFocus() { setFocus(Qt::OtherFocusReason); }

void cOutWin::showKeypad() {
    // The field is rewritten only when the keypad changed the input, since writing it fires
    // EditField1_TextChange, which copies the text back.
    if (EditField1->text() != keypad_.input) EditField1->setText(keypad_.input);
    StaticText5->setText(keypad_.cashTender);
    StaticText6->setText(keypad_.changeDue);
    PushButton1->setText(keypad_.caption);
    // A refused input is told, as every other field tells its own, once the window shows it.
    if (!keypad_.refusal.isEmpty()) {
        Alerts::beep();
        Alerts::message(keypad_.refusal);
        // Cleared once told, so the same refusal is not told again at the next showKeypad().
        keypad_.refusal.clear();
    }
}

void cOutWin::restoreCart() {
    // Puts back the amounts found at opening, formatted as money texts, which removes any payment
    // fee shown.
    if (cart_.show)
        cart_.show(Globals::getDollar(OriginalTaxFees), Globals::getDollar(OriginalTotal));
}
