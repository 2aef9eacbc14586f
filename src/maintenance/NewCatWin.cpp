/*
 * Builds the New Category dialog's fixed layout of labels, three edit fields and two buttons, and
 * decides when it may close as accepted. The protected constructor takes the title, the accept
 * caption and the preset fee, so a subclass can reuse the same layout with other presets. A ":" is
 * kept out of the name field in two ways: the event filter swallows the typed key, and a validator
 * refuses pasted or dropped text that holds one. The accept button runs the name check given
 * through setNameCheck, then the fee and rate check. Only when both pass does it set btnreturn and
 * accept; Cancel rejects and leaves btnreturn alone.
 */
#include "maintenance/NewCatWin.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "maintenance/CategoryEntry.h"
#include "platform/Alerts.h"
#include "shell/rEditField.h"
#include "store/Globals.h"

namespace {

// Each tooltip text is shared by a label and the field beside it, so hovering either one shows the
// same hint.
const QString kNameTag = QStringLiteral("Category Name");
const QString kFeeTag =
    QStringLiteral("Set a value to add additional fees to items in this category.");
const QString kRateTag = QStringLiteral(
    "Set value to modify the tax rate for items in this category; leave blank to use the "
    "default rate.");

// The label is owned by parent, so Qt deletes it with the dialog. Its object name matches the
// header member that holds it.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                  const QString& tag) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setToolTip(tag);
    return label;
}

// Works like makeLabel but for an rEditField, with its starting text preset.
rEditField* makeField(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                      const QString& tag) {
    auto* field = new rEditField(parent);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(geometry);
    field->setText(text);
    field->setToolTip(tag);
    return field;
}

}  // namespace

// The plain New Category form, with the caption "New" and the fee preset to "0". The tax rate
// starts empty, which means the default rate.
NewCatWin::NewCatWin(QWidget* parent)
    : NewCatWin(QStringLiteral("New Category"), QStringLiteral("New"), QStringLiteral("0"),
                parent) {}

NewCatWin::NewCatWin(const QString& title, const QString& acceptCaption, const QString& fee,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(title);
    // The dialog cannot be resized, so the geometries below are absolute pixel positions inside
    // 316 by 155.
    setFixedSize(316, 155);

    StaticText1 = makeLabel(this, "StaticText1", QStringLiteral("Category:"),
                            QRect(20, 12, 120, 20), kNameTag);
    EditField1 = makeField(this, "EditField1", QString(), QRect(20, 34, 276, 22), kNameTag);
    // A pasted or dropped ":" is refused whole, as a typed one is.
    EditField1->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^:]*")), EditField1));
    // The dialog filters EditField1's events, so eventFilter can drop a typed ":" before the field
    // sees it.
    EditField1->installEventFilter(this);
    StaticText2 =
        makeLabel(this, "StaticText2", QStringLiteral("Fees:"), QRect(20, 70, 40, 20), kFeeTag);
    StaticText5 =
        makeLabel(this, "StaticText5", QStringLiteral("$"), QRect(58, 70, 18, 20), kFeeTag);
    // Right-aligned, so the currency text set by StaticText5_Open sits against the fee field
    // whatever its length.
    StaticText5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EditField3 = makeField(this, "EditField3", fee, QRect(78, 69, 72, 22), kFeeTag);
    StaticText3 = makeLabel(this, "StaticText3", QStringLiteral("Tax Rate:"),
                            QRect(162, 70, 62, 20), kRateTag);
    EditField2 = makeField(this, "EditField2", QString(), QRect(224, 69, 52, 22), kRateTag);
    StaticText4 =
        makeLabel(this, "StaticText4", QStringLiteral("%"), QRect(278, 70, 18, 20), kRateTag);
    StaticText4->setAlignment(Qt::AlignCenter);

    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(108, 120, 89, 20);
    // Cancel is not auto-default, so Enter goes to PushButton1, the default button.
    PushButton2->setAutoDefault(false);
    PushButton1 = new QPushButton(acceptCaption, this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(207, 120, 89, 20);
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &NewCatWin::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &NewCatWin::PushButton2_Action);

    // Replaces the "$" placeholder with the configured currency text.
    StaticText5_Open();
    EditField1->setFocus();
}

// Only the exact text ":" matches; a key event that yields any longer text passes through.
bool NewCatWin::EditField1_KeyDown(const QString& key) { return key == QLatin1String(":"); }

void NewCatWin::StaticText5_Open() { StaticText5->setText(Globals::Currency); }

// Escape rejects the same way, so every way out but New or OK leaves btnreturn as it was.
void NewCatWin::PushButton2_Action() { reject(); }

void NewCatWin::PushButton1_Action() {
    // The name is checked first, and an empty result means there is no problem.
    const QString problem = nameCheck_.problem(EditField1->text());
    if (!problem.isEmpty()) {
        // The dialog stays up with what was typed, so the user can correct the name.
        platform::Alerts::beep();
        platform::Alerts::message(problem);
        EditField1->setFocus();
        EditField1->selectAll();
        return;
    }
    // The fee and tax rate are checked together as typed. Unlike a name problem, this one leaves
    // the focus where it was.
    const QString numbers =
        CategoryEntry::typedNumbersProblem(EditField3->text(), EditField2->text());
    if (!numbers.isEmpty()) {
        platform::Alerts::beep();
        platform::Alerts::message(numbers);
        return;
    }
    // btnreturn is set before accept(), so a caller that reads it after exec() returns sees true.
    btnreturn = true;
    accept();
}

bool NewCatWin::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on EditField1 are inspected. Keys with empty text, such as arrows and
    // modifiers, always pass through.
    if (watched == EditField1 && event->type() == QEvent::KeyPress) {
        const QString key = static_cast<QKeyEvent*>(event)->text();
        // Returning true ends the event here, so the ":" never reaches the field.
        if (!key.isEmpty() && EditField1_KeyDown(key)) return true;
    }
    return QDialog::eventFilter(watched, event);
}
