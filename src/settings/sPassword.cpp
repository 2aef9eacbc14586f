#include "settings/sPassword.h"

#include <algorithm>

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
    connect(EditField1, &QLineEdit::textChanged, this, &sPassword::EditField1_TextChanged);
}

// The password in force, not one chosen earlier while the same Settings window is open;
// selected, so that typing replaces it.
void sPassword::EditField1_Open() {
    inForce_ = Globals::thePassword;
    standInShown_ = !inForce_.isEmpty();
    EditField1->setText(standInShown_ ? standIn() : QString());
    EditField1->selectAll();
}

// The first change to the stand-in clears it whole: what is left of the bullets is no
// password anyone could type again, so only what the user typed or pasted is kept.
void sPassword::EditField1_TextChanged(const QString& text) {
    if (!standInShown_) return;
    standInShown_ = false;
    const QString& shown = standIn();
    const qsizetype most = std::min(text.size(), shown.size());
    qsizetype before = 0;
    while (before < most && text[before] == shown[before]) ++before;
    qsizetype after = 0;
    while (before + after < most &&
           text[text.size() - 1 - after] == shown[shown.size() - 1 - after])
        ++after;
    const QString typed = text.mid(before, text.size() - before - after);
    EditField1->setText(typed);
    EditField1->setCursorPosition(static_cast<int>(typed.size()));
}

void sPassword::PushButton1_Action() {
    const QString typed = EditField1->text();
    if (standInShown_) {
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
