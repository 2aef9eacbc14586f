#pragma once

#include <QDialog>
#include <QString>

#include "platform/widgets/SingleWindow.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The Receipt Settings window: the font and size of printed receipts, invoices and inventory
// lists, whether a receipt is printed after each check-out, whether invoices take the place of
// receipts, and one page setup for each. It edits working copies; OK stores them once the
// password is given and closes the window in any case, Cancel closes it with nothing stored.
// Run modally; each use starts from a fresh window.
class receiptWin : public QDialog, public SingleWindow<receiptWin> {
    Q_OBJECT
public:
    // The working page setups (empty: none chosen yet).
    QString ReceiptSetup2;
    QString InvoiceSetup2;

    QLabel* StaticText1;
    QComboBox* PopupMenu1;
    QLabel* StaticText2;
    QLineEdit* EditField1;
    QFrame* Separator1;
    QCheckBox* CheckBox1;
    QPushButton* PushButton1;
    QCheckBox* CheckBox2;
    QFrame* Separator2;
    QPushButton* PushButton3;
    QPushButton* PushButton2;

    void PopupMenu1_Open();
    void EditField1_Open();
    void CheckBox1_Open();
    // Page Setup...: the setup of the kind the "Use Invoices" box shows now.
    void PushButton1_Action();
    void CheckBox2_Open();
    // The wording follows the "Use Invoices" box.
    void CheckBox2_Action();
    // Cancel
    void PushButton3_Action();
    // OK: a size that is no number of points above 0 is refused and the window stays open;
    // otherwise the settings are stored once the password is given, and the window closes.
    void PushButton2_Action();
    void Event_Open();

private:
    receiptWin();
    friend class SingleWindow<receiptWin>;
};
