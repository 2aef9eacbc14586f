/*
 * Builds the fixed-size modal "Special Cost" dialog: a name field, a price field after a currency
 * label, and Cancel and OK buttons, each named and set at a fixed pixel rectangle. Cancel rejects.
 * OK first checks the two texts with CartRow::refuseSpecial, and only then sets btnreturn and
 * accepts, so btnreturn true always means the texts passed that check.
 */
#include "pos/AddFeesWin.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "platform/Alerts.h"
#include "pos/CartRow.h"
#include "shell/rEditField.h"
#include "store/Globals.h"

namespace {

// Names the control and gives it its fixed geometry, returning it so that making, naming and
// placing fit in one assignment.
template <typename Control>
Control* place(Control* control, const char* name, const QRect& geometry) {
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

}  // namespace

AddFeesWin::AddFeesWin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("AddFeesWin"));
    setModal(true);
    setWindowTitle(QStringLiteral("Special Cost"));
    setFixedSize(271, 132);

    StaticText3 =
        place(new QLabel(QStringLiteral("Name:"), this), "StaticText3", QRect(20, 14, 50, 20));
    EditField2 = place(new rEditField(this), "EditField2", QRect(73, 14, 178, 22));
    StaticText1 =
        place(new QLabel(QStringLiteral("Price:"), this), "StaticText1", QRect(108, 47, 38, 20));
    StaticText2 =
        place(new QLabel(QStringLiteral("$"), this), "StaticText2", QRect(150, 47, 20, 20));
    EditField1 = place(new rEditField(this), "EditField1", QRect(171, 47, 80, 22));
    Separator1 = place(new QFrame(this), "Separator1", QRect(87, 83, 172, 4));
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    PushButton2 = place(new QPushButton(QStringLiteral("Cancel"), this), "PushButton2",
                        QRect(87, 100, 80, 20));
    // With only OK the default button, Return typed in either field presses OK, never Cancel.
    PushButton2->setAutoDefault(false);
    PushButton1 =
        place(new QPushButton(QStringLiteral("OK"), this), "PushButton1", QRect(179, 100, 80, 20));
    PushButton1->setDefault(true);

    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    // The label is made with "$" and then takes Globals::Currency.
    StaticText2_Open();
    EditField2->setFocus();
}

void AddFeesWin::StaticText2_Open() { StaticText2->setText(Globals::Currency); }

void AddFeesWin::PushButton2_Action() { reject(); }

void AddFeesWin::PushButton1_Action() {
    const QString refusal = CartRow::refuseSpecial(EditField2->text(), EditField1->text());
    // A refusal leaves btnreturn false and the dialog open, so the user can correct either field.
    if (!refusal.isEmpty()) {
        platform::Alerts::beep();
        platform::Alerts::message(refusal);
        return;
    }
    btnreturn = true;
    accept();
}
