#include "settings/sPassword.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

#include "platform/Alerts.h"
#include "shell/Globals.h"
#include "shell/PasswordHash.h"

namespace {

// Stands in the masked field for the password in force, which is never shown: the stored value
// is a hash, and an old clear one must not leak. A fixed length tells nothing about the
// password's own length, and the bullet is not a character a keyboard types.
const QString& standIn() {
    static const QString text(8, QChar(0x2022));
    return text;
}

}  // namespace

sPassword::sPassword(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Set Password..."));
    setFixedSize(325, 113);

    // As wide as the field: the prompt is longer than the Authentication dialog's.
    StaticText1 = new QLabel(QStringLiteral("Please enter your new password:"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(20, 11, 285, 20);

    EditField1 = new rEditField(this);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setGeometry(20, 43, 285, 22);
    EditField1->setEchoMode(QLineEdit::Password);
    EditField1->setMaxLength(std::numeric_limits<int>::max());

    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(122, 80, 89, 20);
    PushButton2->setAutoDefault(false);

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(221, 80, 89, 20);
    PushButton1->setDefault(true);

    connect(PushButton1, &QPushButton::clicked, this, &sPassword::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &sPassword::PushButton2_Action);
    EditField1_Open();
    EditField1->setFocus();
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

void sPassword::PushButton2_Action() { reject(); }
