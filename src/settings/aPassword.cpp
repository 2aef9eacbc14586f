#include "settings/aPassword.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

#include "platform/Alerts.h"
#include "shell/Globals.h"
#include "shell/PasswordHash.h"

aPassword::aPassword(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Authentication"));
    setFixedSize(325, 113);

    StaticText1 = new QLabel(QStringLiteral("Enter Password:"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(20, 11, 223, 20);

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

    connect(PushButton1, &QPushButton::clicked, this, &aPassword::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &aPassword::PushButton2_Action);
    EditField1->setFocus();
}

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

// Escape rejects the dialog the same way, so every way out but the right password leaves
// btnreturn False.
void aPassword::PushButton2_Action() { reject(); }
