#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class rEditField;

// The "Special Cost" dialog: the name and price of a charge that is no item of the inventory,
// such as a service or a repair. A fresh one is run modally for each use; OK and Cancel hide
// it, and its caller reads btnreturn and the two fields afterwards.
class AddFeesWin : public QDialog {
    Q_OBJECT
public:
    explicit AddFeesWin(QWidget* parent = nullptr);

    // OK was pressed with a name and price that can be taken.
    bool btnreturn = false;

    QLabel* StaticText3;
    // The name.
    rEditField* EditField2;
    QLabel* StaticText1;
    // The currency symbol before the price.
    QLabel* StaticText2;
    // The price.
    rEditField* EditField1;
    QFrame* Separator1;
    QPushButton* PushButton2;
    QPushButton* PushButton1;

    void StaticText2_Open();
    void PushButton2_Action();
    // Refuses a name holding a line break, or a price that is not a plain decimal number, with
    // a beep and a message, and stays open; otherwise sets btnreturn and hides.
    void PushButton1_Action();
};
