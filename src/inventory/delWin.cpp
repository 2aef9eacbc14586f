/*
 * Builds the Delete Items confirmation dialog at a fixed size: a warning icon, the question and
 * Cancel and Delete buttons. Confirm makes a dialog on the stack, runs it modally and returns
 * btnreturn, which only the Delete handler sets, just before it accepts.
 */
#include "inventory/delWin.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

delWin::delWin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Delete Items"));
    setFixedSize(340, 111);

    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(16, 14, 32, 32);
    StaticText1 = new QLabel(
        QStringLiteral("Are you sure you want to remove the selected items from your database?"),
        this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(64, 14, 257, 52);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(133, 77, 89, 20);
    // Auto-default is off so that focus on Cancel does not take Return away from Delete, the
    // default button.
    PushButton2->setAutoDefault(false);
    PushButton1 = new QPushButton(QStringLiteral("Delete"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(232, 77, 89, 20);
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &delWin::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &delWin::PushButton2_Action);

    // The icon is set once, at 32 by 32 to fill the label's geometry.
    Canvas1_Paint();
}

void delWin::Canvas1_Paint() {
    Canvas1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
}

// Escape rejects the same way, so every way out but Delete leaves btnreturn as it was.
void delWin::PushButton2_Action() { reject(); }

void delWin::PushButton1_Action() {
    // The flag is set before accept() so that it is in place when exec() returns; the exec()
    // result itself is not read.
    btnreturn = true;
    accept();
}

bool delWin::Confirm(QWidget* parent) {
    // The dialog lives on the stack, so it is destroyed as Confirm returns, after btnreturn has
    // been read.
    delWin dialog(parent);
    dialog.exec();
    return dialog.btnreturn;
}
