/*
 * Lays out the shared password dialog with fixed coordinates, each control parented straight to
 * the dialog. Subclasses supply the title, the prompt and the width the prompt needs, and they
 * implement PushButton1_Action, which is pure virtual here. Cancel only rejects, so btnreturn
 * stays at whatever the subclass left it.
 */
#include "settings/PasswordDialog.h"

#include <QLabel>
#include <QPushButton>
#include <limits>

PasswordDialog::PasswordDialog(const QString& title, const QString& prompt, int promptWidth,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(title);
    setFixedSize(325, 113);

    StaticText1 = new QLabel(prompt, this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    // Only the label's width varies, so a longer prompt needs a wider promptWidth or it is
    // clipped.
    StaticText1->setGeometry(20, 11, promptWidth, 20);

    EditField1 = new rEditField(this);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setGeometry(20, 43, 285, 22);
    EditField1->setEchoMode(QLineEdit::Password);
    // Lifts the line edit's default length limit, so a password of any length can be typed.
    EditField1->setMaxLength(std::numeric_limits<int>::max());

    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(122, 80, 89, 20);
    // Keeps Cancel from turning into the default button when it has focus, so Enter always goes to
    // OK.
    PushButton2->setAutoDefault(false);

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(221, 80, 89, 20);
    PushButton1->setDefault(true);

    // The lambda calls the pure virtual through this dialog when OK is clicked. By then
    // construction has finished, so the subclass's override runs.
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, &PasswordDialog::PushButton2_Action);
    EditField1->setFocus();
}

// Escape rejects the dialog the same way, so every way out but OK leaves btnreturn False.
void PasswordDialog::PushButton2_Action() { reject(); }
