#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Transaction Date/Time" dialog in which a sale of the history gets another date and
// time. A fresh dialog per use; OK sets btnreturned, Cancel and the close box leave it false.
// The fields are plain text, read when OK is pushed: texts that name no date and time are
// told and keep the dialog open.
class TransDatWin : public QDialog {
    Q_OBJECT
public:
    explicit TransDatWin(QWidget* parent = nullptr);

    bool btnreturned = false;

    QGroupBox* GroupBox1;
    QLabel* StaticText1;
    QLineEdit* EditField1;
    QLabel* StaticText2;
    QLineEdit* EditField2;
    QPushButton* PushButton2;
    QPushButton* PushButton1;

    // Cancel
    void PushButton2_Action();
    // OK
    void PushButton1_Action();
};
