#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class rEditField;

// The New Payment Type dialog: a payment type's name and its fee in percent, typed as it is
// kept (at most three characters). The caller runs it modally, reads btnreturn and the two
// fields, then lets it go. Edit Payment Type is the same dialog with a fee field of any length
// (EditPayWin).
class NewPayWin : public QDialog {
    Q_OBJECT
public:
    explicit NewPayWin(QWidget* parent = nullptr);

    // True once the default button accepted the name; nothing sets it back.
    bool btnreturn = false;

    QLabel* StaticText1;
    rEditField* EditField1;
    QLabel* StaticText2;
    QLineEdit* EditField2;
    QLabel* StaticText3;
    QFrame* Separator1;
    QPushButton* PushButton2;
    QPushButton* PushButton1;

    void PushButton2_Action();
    // An empty name beeps; a name the program could not keep beeps and says why. Either way
    // the dialog stays open with its fields as they are.
    void PushButton1_Action();

protected:
    NewPayWin(const QString& title, const QString& acceptCaption, QLineEdit* feeField,
              QWidget* parent);
};
