#pragma once

#include <QString>

#include "settings/PasswordDialog.h"

// The Set Password dialog: takes a new lock password for the Settings window. It writes no
// setting itself; the Settings window stores passwordToStore() once its own OK is accepted.
class sPassword : public PasswordDialog {
    Q_OBJECT
public:
    explicit sPassword(QWidget* parent = nullptr);

    // After OK: the value for Globals::thePassword that the choice stands for. The password in
    // force when the field was left as it opened, empty (no lock) when it was emptied, else the
    // hash of the new text. The clear text itself is not kept once OK has been pressed.
    QString passwordToStore() const { return chosen_; }

    void EditField1_Open();
    void EditField1_TextChanged(const QString& text);
    void PushButton1_Action() override;

private:
    QString inForce_;
    // The field still shows the stand-in for the password in force, unchanged.
    bool standInShown_ = false;
    QString chosen_;
};
