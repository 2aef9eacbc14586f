#include "settings/sPassword.h"

#include "platform/Alerts.h"
#include "store/Globals.h"
#include "store/PasswordHash.h"

namespace {

// Stands in the masked field for the password in force, which is never shown: the stored value
// is a hash, and an old clear one must not leak. A fixed length tells nothing about the
// password's own length, and the bullet is not a character a keyboard types.
const QString& standIn() {
    static const QString text(8, QChar(0x2022));
    return text;
}

}  // namespace

// As wide as the field: the prompt is longer than the Authentication dialog's.
sPassword::sPassword(QWidget* parent)
    : PasswordDialog(QStringLiteral("Set Password..."),
                     QStringLiteral("Please enter your new password:"), 285, parent) {
    EditField1_Open();
}

// The password in force, not one chosen earlier while the same Settings window is open;
// selected, so that typing replaces it.
void sPassword::EditField1_Open() {
    inForce_ = Globals::thePassword;
    EditField1->setText(inForce_.isEmpty() ? QString() : standIn());
    EditField1->selectAll();
}

void sPassword::PushButton1_Action() {
    const QString typed = EditField1->text();
    if (!inForce_.isEmpty() && typed == standIn()) {
        chosen_ = inForce_;
    } else if (typed.isEmpty()) {
        chosen_.clear();
    } else {
        chosen_ = PasswordHash::hash(typed);
        if (chosen_.isEmpty()) {
            // Without a hash there is nothing safe to store; the user may try again or cancel.
            platform::Alerts::beep();
            return;
        }
    }
    EditField1->clear();
    btnreturn = true;
    accept();
}
