#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

#include "pos/CheckoutKeypad.h"

class CartWin;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The cart's side of a check-out: its tax/fees and total labels, read as the check-out begins
// and rewritten with the payment fee while it runs.
struct CheckoutCart {
    std::function<QString()> taxFees;
    std::function<QString()> total;
    std::function<void(const QString& taxFees, const QString& total)> show;

    // The two labels themselves; a label that has gone reads as empty and takes nothing.
    static CheckoutCart fromLabels(QLabel* taxFees, QLabel* total);
    // The shopping cart's "+ Tax/Fees:" and "Total:" values.
    static CheckoutCart of(CartWin& cart);
};

// What a check-out came to, read from the window before it goes.
struct CheckoutOutcome {
    bool confirmed = false;
    // The payment pop-up's row (element row + 1 of Globals::paymenttypes; -1 for none) and the
    // type's name.
    int paymentRow = -1;
    QString paymentName;
    // The money texts of Cash Tender and Change Due.
    QString cashTender;
    QString changeDue;
};

// The "Checkout" dialog, where the sale in progress is paid: the payment type (whose fee it adds
// to the cart's tax/fees and total while it is open), the keypad on which the cash tendered is
// entered, the amount to pay, the cash tendered and the change due. It accepts the payment only
// on a change due, just computed, that is not negative.
//
// A fresh dialog per check-out. The cart's labels get their amounts back on Cancel, Escape,
// File > Close and an automatic check-out that is refused; a confirmed sale leaves the fee in
// them, since the sale is recorded with it.
class cOutWin : public QDialog {
    Q_OBJECT
public:
    // Makes the window on the cart's labels: keeps the cart's tax/fees and total, fills the
    // payment pop-up and applies the first payment type's fee.
    explicit cOutWin(CheckoutCart cart, QWidget* parent = nullptr);
    ~cOutWin() override;

    // One whole check-out: a fresh window on `cart` with the cart's payment row chosen, run
    // modally or, when `automatic`, hidden and paid with the total as the cash tendered;
    // then read and let go.
    static CheckoutOutcome CheckOut(const CheckoutCart& cart, int paymentRow,
                                    const QDateTime& saleDate, bool automatic);

    // True once the payment was accepted; nothing sets it back.
    bool btnreturn = false;
    // The sale's date and time, for what is printed from the window.
    QDateTime lastdate;
    // The cart's amounts as the window found them; every payment type starts from them.
    double OriginalTotal = 0;
    double OriginalTaxFees = 0;

    // The keypad by index; captions and places are those of the calculator's grid.
    QList<QPushButton*> NumButton;
    QLabel* StaticText8;
    QLineEdit* EditField1;
    QLabel* StaticText7;
    QComboBox* PopupMenu1;
    QLabel* StaticText1;
    QLabel* StaticText4;
    QLabel* StaticText2;
    QLabel* StaticText5;
    QLabel* StaticText3;
    QLabel* StaticText6;
    QPushButton* PushButton3;
    QPushButton* PushButton2;
    QPushButton* PushButton1;

    void NumButton_Open(int index);
    void NumButton_Action(int index);
    void EditField1_GotFocus();
    void EditField1_TextChange();
    void EditField1_Open();
    bool EditField1_KeyDown(const QString& key);
    void PopupMenu1_Change();
    void StaticText4_Open();
    void StaticText5_Open();
    void StaticText6_Open();
    void PushButton3_Open();
    // Print Receipt... / Print Invoice...: the sale in progress, through the print dialog.
    void PushButton3_Action();
    // Cancel
    void PushButton2_Action();
    // Calculate, then Checkout
    void PushButton1_Action();
    void Event_EnableMenuItems();
    bool Event_KeyDown(const QString& key);
    void Event_Open();
    bool FileClose_Action();

    // Every way out but an accepted payment (Cancel, Escape, closing) puts the cart's amounts
    // back first.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CheckoutCart cart_;
    CheckoutKeypad keypad_;

    // Leaves no control with the focus, so typed keys reach the window.
    void ClearFocus();
    // A typed key: the keypad buttons it finds are pressed, by their captions.
    void typeKey(const QString& key, CheckoutKeypad::KeySource source);
    // Mirrors the keypad's texts into the controls and tells a refused input.
    void showKeypad();
    void restoreCart();
};
