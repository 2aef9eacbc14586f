#pragma once

#include <QDialog>

#include "shell/rEditField.h"

class QLabel;
class QPushButton;

// The layout both password dialogs share: a prompt, one masked field, Cancel and OK (the
// default button). Escape and a window close count as Cancel.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    // True once OK was pressed and accepted.
    bool btnreturn = false;

    QLabel* StaticText1;
    rEditField* EditField1;
    QPushButton* PushButton2;
    QPushButton* PushButton1;

    virtual void PushButton1_Action() = 0;
    void PushButton2_Action();

protected:
    PasswordDialog(const QString& title, const QString& prompt, int promptWidth, QWidget* parent);
};
