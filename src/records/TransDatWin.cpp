/*
 * Builds the modal Transaction Date/Time dialog: a date field and a time field in a group box,
 * with Cancel and OK. Cancel rejects the dialog. OK asks TransactionList whether the two texts
 * name a date and a time; when they do not, it beeps, shows the reason and keeps the dialog open.
 * Otherwise it sets btnreturned and accepts, leaving the typed texts in the fields.
 */
#include "records/TransDatWin.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Alerts.h"
#include "records/TransactionList.h"

namespace {

// The field's parent is the dialog, not the group box, so its geometry is in dialog coordinates
// and the box only frames it from behind.
QLineEdit* makeField(QWidget* parent, const char* name, const char* text, const QRect& geometry) {
    auto* field = new QLineEdit(QString::fromUtf8(text), parent);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(geometry);
    field->setAlignment(Qt::AlignRight);
    return field;
}

QLabel* makeLabel(QWidget* parent, const char* name, const char* text, const QRect& geometry) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

TransDatWin::TransDatWin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TransDatWin"));
    setWindowTitle(QStringLiteral("Transaction Date/Time"));
    resize(279, 163);
    setModal(true);

    GroupBox1 = new QGroupBox(QStringLiteral("Date/Time:"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(14, 10, 251, 100);
    StaticText1 = makeLabel(this, "StaticText1", "Date:", {30, 40, 60, 22});
    // Starting texts; at OK they are checked through redateRefusal like any typed text.
    EditField1 = makeField(this, "EditField1", "00/00/00", {100, 40, 140, 22});
    StaticText2 = makeLabel(this, "StaticText2", "Time:", {30, 72, 60, 22});
    EditField2 = makeField(this, "EditField2", "00:00", {100, 72, 140, 22});

    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(95, 124, 80, 24);
    // With auto-default off, Cancel never becomes the default on focus, so Return keeps going to
    // OK.
    PushButton2->setAutoDefault(false);
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(185, 124, 80, 24);
    PushButton1->setDefault(true);

    connect(PushButton2, &QPushButton::clicked, this, &TransDatWin::PushButton2_Action);
    connect(PushButton1, &QPushButton::clicked, this, &TransDatWin::PushButton1_Action);
}

void TransDatWin::PushButton2_Action() { reject(); }

void TransDatWin::PushButton1_Action() {
    // A text that names no date or time is told, and the dialog stays for it to be put right.
    const QString refusal = TransactionList::redateRefusal(EditField1->text(), EditField2->text());
    if (!refusal.isEmpty()) {
        platform::Alerts::beep();
        platform::Alerts::message(refusal);
        return;
    }
    // Set only on this path; Cancel leaves btnreturned as it was.
    btnreturned = true;
    accept();
}
