#include "settings/aPassword.h"

#include "platform/Alerts.h"
#include "shell/Globals.h"
#include "shell/PasswordHash.h"

aPassword::aPassword(QWidget* parent)
    : PasswordDialog(QStringLiteral("Authentication"), QStringLiteral("Enter Password:"), 223,
                     parent) {}

void aPassword::PushButton1_Action() {
    // Compared with the password in force at this moment, not the one when the dialog opened.
    if (PasswordHash::verify(Globals::thePassword, EditField1->text())) {
        btnreturn = true;
        accept();
        return;
    }
    EditField1->clear();
    platform::Alerts::beep();
}
