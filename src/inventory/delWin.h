#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The Delete Items dialog: the last question before the selected items leave the database.
// A fresh dialog per use: the caller runs it modally and reads btnreturn afterwards. Return and
// Enter press Delete, Escape presses Cancel.
class delWin : public QDialog {
    Q_OBJECT
public:
    explicit delWin(QWidget* parent = nullptr);

    // True once Delete was pressed; nothing sets it back.
    bool btnreturn = false;

    QLabel* Canvas1;
    QLabel* StaticText1;
    QPushButton* PushButton2;
    QPushButton* PushButton1;

    void Canvas1_Paint();
    void PushButton2_Action();
    void PushButton1_Action();

    // Runs a fresh dialog modally: true when the user pressed Delete.
    static bool Confirm(QWidget* parent = nullptr);
};
