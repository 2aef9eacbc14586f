#pragma once

#include <QDialog>

#include "shell/rEditField.h"

class QLabel;

class QPushButton;

// The Authentication dialog: asks for the lock password. Only the password gate runs it; the
// dialog ends only with the right password or Cancel.
class aPassword : public QDialog {
    Q_OBJECT
public:
    explicit aPassword(QWidget* parent = nullptr);

    // True once the right password was entered and OK pressed.
    bool btnreturn = false;

    QLabel* StaticText1;
    rEditField* EditField1;
    QPushButton* PushButton2;
    QPushButton* PushButton1;

    void PushButton1_Action();
    void PushButton2_Action();
};
