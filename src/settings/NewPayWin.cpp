/*
 * Builds the fixed-size payment-type dialog and checks its input before accepting. The public
 * constructor gives it the New title and button and an rEditField fee field capped at three
 * characters. The protected one takes the title, the accept caption and any fee field, which is
 * how EditPayWin reuses the layout. The accept button runs the checks in PaymentTypeEntry, and
 * only when they pass does it set btnreturn and accept.
 */
#include "settings/NewPayWin.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "platform/Alerts.h"
#include "platform/widgets/ControlPlacer.h"
#include "platform/widgets/EdgeLocks.h"
#include "settings/PaymentTypeEntry.h"
#include "shell/rEditField.h"

namespace {

// The longest fee a new payment type takes; it is kept as typed.
constexpr int kNewFeeLength = 3;

// The window is fixed at this size, and EdgeLocks is given the same size as the frame the controls
// are placed against.
const QSize kDesignSize(245, 153);
// The dialog has a fixed size: every control stays where it is placed.
constexpr platform::EdgeLocks::Locks kFixed{true, true, false, false};

// The fee field of the New dialog holds at most kNewFeeLength characters, so "100" fits and a
// fourth character is refused as it is typed.
QLineEdit* newFeeField() {
    auto* field = new rEditField;
    field->setMaxLength(kNewFeeLength);
    return field;
}

}  // namespace

// Delegates to the shared constructor and supplies the capped field from newFeeField().
NewPayWin::NewPayWin(QWidget* parent)
    : NewPayWin(QStringLiteral("New Payment Type"), QStringLiteral("New"), newFeeField(), parent) {}

// Shared layout. `feeField` becomes EditField2 whatever its type, so the field's limits come from
// the caller and are never set here.
NewPayWin::NewPayWin(const QString& title, const QString& acceptCaption, QLineEdit* feeField,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(title);
    setFixedSize(kDesignSize);

    auto* locks = new platform::EdgeLocks(this, kDesignSize);
    const platform::ControlPlacer placer(this, locks, kFixed);
    StaticText1 =
        placer.label("StaticText1", "Payment Name:", QRect(14, 14, 104, 20), Qt::AlignLeft, false);
    EditField1 = new rEditField;
    placer.place(EditField1, "EditField1", QRect(118, 13, 113, 22), kFixed);
    StaticText2 = placer.label("StaticText2", "Transaction Fee:", QRect(14, 50, 104, 20),
                               Qt::AlignLeft, false);
    EditField2 = feeField;
    placer.place(EditField2, "EditField2", QRect(118, 49, 44, 22), kFixed);
    // Every dialog opens with a fee of 5. The Edit dialog's caller overwrites it with the row's
    // fee before running it.
    EditField2->setText(QStringLiteral("5"));
    StaticText3 = placer.label("StaticText3", "%", QRect(166, 50, 16, 20), Qt::AlignLeft, false);

    Separator1 = new QFrame;
    placer.place(Separator1, "Separator1", QRect(14, 90, 217, 4), kFixed);
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);

    PushButton2 = placer.button("PushButton2", "Cancel", QRect(43, 113, 89, 20), kFixed);
    // placer.button takes a C string, so the caption is passed as its UTF-8 bytes.
    PushButton1 = placer.button("PushButton1", acceptCaption.toUtf8().constData(),
                                QRect(142, 113, 89, 20), kFixed);
    // As the default button, Enter runs the same checks as a click.
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &NewPayWin::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &NewPayWin::PushButton2_Action);
    EditField1->setFocus();
}

// Escape and a window close reject the dialog the same way, leaving btnreturn False.
void NewPayWin::PushButton2_Action() { reject(); }

// The name is checked before the fee, so the fee is never looked at until the name passes. With an
// empty name and an unreadable fee, the user hears only the beep for the name. Every failing case
// returns with the dialog still open.
void NewPayWin::PushButton1_Action() {
    switch (PaymentTypeEntry::checkName(EditField1->text())) {
        case PaymentTypeEntry::NameFault::Empty:
            platform::Alerts::beep();
            return;
        case PaymentTypeEntry::NameFault::Forbidden:
            platform::Alerts::beep();
            platform::Alerts::message(PaymentTypeEntry::forbiddenNameMessage());
            return;
        case PaymentTypeEntry::NameFault::None:
            break;
    }
    if (!PaymentTypeEntry::feeReads(EditField2->text())) {
        platform::Alerts::beep();
        platform::Alerts::message(PaymentTypeEntry::feeMessage(EditField2->text()));
        return;
    }
    // btnreturn is set before accept(), so it already reads true when the caller's exec() returns.
    btnreturn = true;
    accept();
}
