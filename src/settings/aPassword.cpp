#include "settings/aPassword.h"

#include "platform/Alerts.h"
#include "platform/widgets/DialogOwner.h"
#include "store/Globals.h"
#include "store/PasswordHash.h"
#include "store/PasswordPrompt.h"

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

void aPassword::installAsPrompt() {
    PasswordPrompt::install([] {
        // A fresh dialog per use, so a wrong attempt in one use leaves nothing for the next.
        aPassword dialog(platform::DialogOwner::current());
        dialog.exec();
        return dialog.btnreturn;
    });
}
