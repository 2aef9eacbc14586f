#pragma once

#include "settings/PasswordDialog.h"

// The Authentication dialog: asks for the lock password. Only the password gate runs it; the
// dialog ends only with the right password or Cancel.
class aPassword : public PasswordDialog {
    Q_OBJECT
public:
    explicit aPassword(QWidget* parent = nullptr);

    void PushButton1_Action() override;

    // Makes this dialog, fresh for each use over the active window, the password gate's prompt.
    static void installAsPrompt();
};
