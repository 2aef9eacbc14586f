/*
 * The Receipt/Invoice Settings dialog chooses the receipt font, text size, whether to print,
 * receipts or invoices, and a page setup for each kind. Both page setups are edited in the copies
 * `ReceiptSetup2` and `InvoiceSetup2`, which `Event_Open` loads from Globals. At OK they are
 * written back with the other values, after the size check and the password. The window deletes
 * itself on close, and its `finished` handler only forgets the instance.
 */
#include "settings/receiptWin.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>

#include "platform/Alerts.h"
#include "platform/Num.h"
#include "platform/widgets/ControlPlacer.h"
#include "platform/widgets/EdgeLocks.h"
#include "platform/widgets/PrinterCanvas.h"
#include "settings/FixedPlacer.h"
#include "settings/SettingsCheck.h"
#include "shell/Menu.h"
#include "store/Globals.h"

namespace {

const QSize kDesignSize(251, 213);
// The window has a fixed size: every control stays where it is placed.
constexpr platform::EdgeLocks::Locks kFixed{true, true, false, false};

}  // namespace

receiptWin::receiptWin()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("receiptWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Receipt Settings"));
    setFixedSize(kDesignSize);

    auto* locks = new platform::EdgeLocks(this, kDesignSize);
    const platform::ControlPlacer placer(this, locks, kFixed);
    const FixedPlacer place(placer, kFixed);
    // Draws the sunken horizontal lines that divide the font settings, the printing choices and
    // the buttons.
    const auto separator = [&place](const char* name, const QRect& geometry) {
        auto* line = place(new QFrame, name, geometry);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    };

    StaticText1 =
        placer.label("StaticText1", "Text Font:", QRect(14, 14, 72, 20), Qt::AlignLeft, false);
    PopupMenu1 = place(new QComboBox, "PopupMenu1", QRect(88, 13, 149, 22));
    StaticText2 =
        placer.label("StaticText2", "Text Size:", QRect(14, 46, 72, 20), Qt::AlignLeft, false);
    // The "10" given here is replaced at once by `EditField1_Open`.
    EditField1 = place(new QLineEdit(QStringLiteral("10")), "EditField1", QRect(88, 45, 50, 22));
    Separator1 = separator("Separator1", QRect(14, 80, 223, 4));
    CheckBox1 = place(new QCheckBox(QStringLiteral("Print Receipt")), "CheckBox1",
                      QRect(14, 96, 122, 20), "Check to print a receipt after checking items out");
    PushButton1 = placer.button("PushButton1", "Page Setup...", QRect(140, 95, 97, 22), kFixed);
    CheckBox2 = place(new QCheckBox(QStringLiteral("Use Invoices")), "CheckBox2",
                      QRect(14, 124, 122, 20), "Check to print invoices intead of receipts");
    Separator2 = separator("Separator2", QRect(14, 156, 223, 4));
    PushButton3 = placer.button("PushButton3", "Cancel", QRect(49, 176, 89, 22), kFixed);
    PushButton2 = placer.button("PushButton2", "OK", QRect(148, 176, 89, 22), kFixed);
    PushButton2->setDefault(true);

    connect(PushButton1, &QPushButton::clicked, this, &receiptWin::PushButton1_Action);
    connect(PushButton3, &QPushButton::clicked, this, &receiptWin::PushButton3_Action);
    connect(PushButton2, &QPushButton::clicked, this, &receiptWin::PushButton2_Action);
    connect(CheckBox2, &QCheckBox::toggled, this, &receiptWin::CheckBox2_Action);
    // The caller closes the dialog after each use; the next use starts from a fresh one.
    connect(this, &QDialog::finished, this, [this] { forgetInstance(); });

    // `CheckBox2_Open` runs after `CheckBox1_Open` because its action rewrites CheckBox1's text
    // and tooltip.
    PopupMenu1_Open();
    EditField1_Open();
    CheckBox1_Open();
    CheckBox2_Open();
    Event_Open();
}

void receiptWin::PopupMenu1_Open() {
    // If the saved font is not among the families, the first family is selected. If the list is
    // empty, nothing is selected.
    int selected = 0;
    for (const QString& family : QFontDatabase::families()) {
        PopupMenu1->addItem(family);
        if (family == Globals::rTextFont) selected = PopupMenu1->count() - 1;
    }
    if (PopupMenu1->count() > 0) PopupMenu1->setCurrentIndex(selected);
}

void receiptWin::EditField1_Open() { EditField1->setText(platform::Str(Globals::rTextSize)); }

void receiptWin::CheckBox1_Open() { CheckBox1->setChecked(Globals::printreceipt); }

void receiptWin::CheckBox2_Open() {
    CheckBox2->setChecked(Globals::useInvoice);
    // The wording shown at opening follows the saved choice as well.
    CheckBox2_Action();
}

void receiptWin::CheckBox2_Action() {
    // Only the title and the print checkbox's wording change here; nothing is stored.
    if (CheckBox2->isChecked()) {
        setWindowTitle(QStringLiteral("Invoice Settings"));
        CheckBox1->setText(QStringLiteral("Print Invoice"));
        CheckBox1->setToolTip(QStringLiteral("Check to print an invoice after checking items out"));
    } else {
        setWindowTitle(QStringLiteral("Receipt Settings"));
        CheckBox1->setText(QStringLiteral("Print Receipt"));
        CheckBox1->setToolTip(QStringLiteral("Check to print a receipt after checking items out"));
    }
}

void receiptWin::PushButton1_Action() {
    QPrinter printer;
    // The page dialog starts from the copy for the kind checked now. An empty copy leaves the
    // printer at its defaults.
    const QString& current = CheckBox2->isChecked() ? InvoiceSetup2 : ReceiptSetup2;
    if (!current.isEmpty()) platform::PrinterCanvas::applySetupText(current, printer);
    QPageSetupDialog dialog(&printer, this);
    // A cancelled page setup leaves both copies unchanged.
    if (dialog.exec() != QDialog::Accepted) return;
    // The box is read again: the kind stored is the one shown when the dialog was confirmed.
    (CheckBox2->isChecked() ? InvoiceSetup2 : ReceiptSetup2) =
        platform::PrinterCanvas::setupText(printer);
}

// Cancel drops the edited page setups with the window; Globals is untouched.
void receiptWin::PushButton3_Action() { close(); }

void receiptWin::PushButton2_Action() {
    // The size is checked before the password is asked for. A refusal keeps the window open with
    // the size selected.
    const QString refusal = SettingsCheck::printSizeRefusal(EditField1->text());
    if (!refusal.isEmpty()) {
        platform::Alerts::beep();
        platform::Alerts::message(refusal);
        EditField1->setFocus();
        EditField1->selectAll();
        return;
    }
    // A declined password stores nothing, but the window still closes.
    if (Globals::AskPassword()) {
        Globals::printreceipt = CheckBox1->isChecked();
        // The size may be typed with a fraction, which is dropped.
        Globals::rTextSize = *platform::WholeInt32(*platform::ValTyped(EditField1->text()));
        Globals::rTextFont = PopupMenu1->currentText();
        Globals::useInvoice = CheckBox2->isChecked();
        // Both copies are stored, so a page setup made for the kind not chosen is kept too.
        Globals::invoiceSetup = InvoiceSetup2;
        Globals::ReceiptSetup = ReceiptSetup2;
        // The menu item is renamed to match the kind chosen; if the item is not found, the rename
        // is skipped.
        if (QAction* item = MenuItem(QStringLiteral("EditReceiptSettings")))
            item->setText(Globals::useInvoice ? QStringLiteral("Invoice Settings...")
                                              : QStringLiteral("Receipt Settings..."));
    }
    close();
}

void receiptWin::Event_Open() {
    // Page Setup starts from the saved setups, and Cancel leaves them as they were.
    ReceiptSetup2 = Globals::ReceiptSetup;
    InvoiceSetup2 = Globals::invoiceSetup;
}
