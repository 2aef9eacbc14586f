/*
 * Builds the fixed-size Settings dialog and fills each control from Globals through the `*_Open`
 * methods. `PushButton1_Action` writes the values back only after `SettingsCheck::check` passes
 * and `Globals::AskPassword` agrees. Until then, the password chosen in "Set Password..." waits in
 * `tPassword` and the logo chosen in "Logo..." waits in `NewLogoFile`. The backup file is handed
 * to Backupthread at once, and payment types go through PayWin's own window. The window deletes
 * itself on close.
 */
#include "settings/PrefWin.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "inventory/Main.h"
#include "platform/Alerts.h"
#include "platform/Num.h"
#include "platform/widgets/ControlPlacer.h"
#include "platform/widgets/EdgeLocks.h"
#include "settings/FixedPlacer.h"
#include "settings/PayWin.h"
#include "settings/SettingsCheck.h"
#include "settings/sPassword.h"
#include "shell/rEditArea.h"
#include "shell/rEditField.h"
#include "store/Backupthread.h"
#include "store/FileTypes.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/LogoFile.h"

using platform::Alerts;

namespace {

// The one size used both for the fixed window and as the design size given to EdgeLocks.
const QSize kDesignSize(560, 298);
// The window has a fixed size: every control stays where it is placed.
constexpr platform::EdgeLocks::Locks kFixed{true, true, false, false};

}  // namespace

PrefWin::PrefWin() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("PrefWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(kDesignSize);
    setModal(true);

    auto* locks = new platform::EdgeLocks(this, kDesignSize);
    const platform::ControlPlacer placer(this, locks, kFixed);
    // Labels are left-aligned; the button lambda passes the same fixed locks to every button, with
    // an optional help text.
    const auto label = [&placer](const char* name, const char* text, const QRect& geometry) {
        return placer.label(name, text, geometry, Qt::AlignLeft, false);
    };
    const auto button = [&placer](const char* name, const char* text, const QRect& geometry,
                                  const char* help = nullptr) {
        return placer.button(name, text, geometry, kFixed, help);
    };
    const FixedPlacer place(placer, kFixed);

    GroupBox1 =
        place(new QGroupBox(QStringLiteral("Settings")), "GroupBox1", QRect(14, 8, 532, 240));
    StaticText1 = label("StaticText1", "Currency Symbol:", QRect(28, 36, 110, 20));
    EditField1 = place(new rEditField, "EditField1", QRect(140, 35, 60, 22), "The currency to use");
    StaticText2 = label("StaticText2", "Tax Rate:", QRect(28, 66, 110, 20));
    EditField2 =
        place(new rEditField, "EditField2", QRect(140, 65, 60, 22), "Amount to tax per sale");
    StaticText3 = label("StaticText3", "%", QRect(204, 66, 16, 20));
    StaticText4 = label("StaticText4", "Limit Results:", QRect(28, 96, 110, 20));
    EditField3 = place(new rEditField, "EditField3", QRect(140, 95, 60, 22),
                       "Displayer Limit for item searches");
    CheckBox1 = place(new QCheckBox(QStringLiteral("Back up items database:")), "CheckBox1",
                      QRect(28, 128, 220, 20));
    StaticText7 = label("StaticText7", "Every", QRect(46, 156, 40, 20));
    EditField6 = place(new QLineEdit, "EditField6", QRect(88, 155, 60, 22));
    StaticText8 = label("StaticText8", "secs", QRect(152, 156, 36, 20));
    BevelButton1 = place(new QToolButton, "BevelButton1", QRect(194, 155, 30, 22),
                         "Custom backup location or volume");
    BevelButton1->setText(QStringLiteral("..."));
    // Disabled as designed; the backup check box enables them.
    for (QWidget* control :
         std::initializer_list<QWidget*>{StaticText7, EditField6, StaticText8, BevelButton1})
        control->setEnabled(false);
    CheckBox2 =
        place(new QCheckBox(QStringLiteral("Use Wholesale Price")), "CheckBox2",
              QRect(28, 188, 220, 20), "Use the wholesale price instead of the retail price.");
    StaticText5 = label("StaticText5", "Company Name:", QRect(278, 36, 150, 20));
    EditField4 = place(new rEditField, "EditField4", QRect(278, 58, 254, 22),
                       "Company name that appears on your receipt");
    // A sunken vertical line between the left column of settings and the company column on the
    // right.
    Separator1 = place(new QFrame, "Separator1", QRect(260, 30, 4, 206));
    Separator1->setFrameShape(QFrame::VLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    StaticText6 = label("StaticText6", "Company Info:", QRect(278, 90, 150, 20));
    PushButton6 = button("PushButton6", "Logo...", QRect(452, 88, 80, 22),
                         "Select an image that appears on the receipt");
    EditField5 = place(new rEditArea, "EditField5", QRect(278, 114, 254, 120),
                       "Company info that appears on your receipt");
    EditField5->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PushButton4 = button("PushButton4", "Set Password...", QRect(14, 262, 120, 22),
                         "Set a password to lock changes.");
    PushButton5 = button("PushButton5", "Payment Types...", QRect(140, 262, 120, 22),
                         "Add/edit payment types");
    PushButton2 = button("PushButton2", "Cancel", QRect(358, 262, 89, 22));
    PushButton1 = button("PushButton1", "OK", QRect(457, 262, 89, 22));
    // Return presses OK everywhere except the company information, where the focus handlers switch
    // this off.
    PushButton1->setDefault(true);
    CheckBox3 = place(new QCheckBox(QStringLiteral("Auto Checkout")), "CheckBox3",
                      QRect(28, 214, 220, 20), "Auto Checkout without inputting paid amount.");

    connect(BevelButton1, &QToolButton::clicked, this, &PrefWin::BevelButton1_Action);
    connect(PushButton6, &QPushButton::clicked, this, &PrefWin::PushButton6_Action);
    connect(PushButton4, &QPushButton::clicked, this, &PrefWin::PushButton4_Action);
    connect(PushButton5, &QPushButton::clicked, this, &PrefWin::PushButton5_Action);
    connect(PushButton2, &QPushButton::clicked, this, &PrefWin::PushButton2_Action);
    connect(PushButton1, &QPushButton::clicked, this, &PrefWin::PushButton1_Action);
    // Lets `eventFilter` see EditField5's focus changes, which move the default button.
    EditField5->installEventFilter(this);
    // Escape ends the window as Cancel does: closed, not only hidden, so the next opening
    // starts afresh.
    connect(this, &QDialog::finished, this, [this] {
        forgetInstance();
        close();
    });

    // The checkbox is connected before the `*_Open` calls. `Event_Open` loads `tPassword` from the
    // password in force. Focus goes to the currency field, whose text `EditField1_Open` has
    // selected.
    SetupBindings();
    EditField1_Open();
    EditField2_Open();
    EditField3_Open();
    CheckBox1_Open();
    EditField6_Open();
    CheckBox2_Open();
    EditField4_Open();
    EditField5_Open();
    CheckBox3_Open();
    Event_Open();
    EditField1->setFocus();
}

void PrefWin::SetupBindings() {
    connect(CheckBox1, &QCheckBox::toggled, this, &PrefWin::CheckBox1_Action);
}

void PrefWin::EditField1_Open() {
    EditField1->setText(Globals::Currency);
    // The whole symbol is selected, so typing replaces it.
    EditField1->setSelection(0, static_cast<int>(Globals::Currency.length()));
}

void PrefWin::EditField2_Open() {
    // The tax rate is kept as a fraction and shown in percent: a kept 0.05 shows as 5. OK divides
    // by 100 again.
    EditField2->setText(platform::EditableNumber(platform::Str(Globals::taxRate * 100)));
}

void PrefWin::EditField3_Open() { EditField3->setText(platform::Str(Globals::limitResults)); }

void PrefWin::CheckBox1_Open() {
    CheckBox1->setChecked(Globals::DoBackUp);
    // The check box reports only a change; the rule holds for the value it opens with too.
    CheckBox1_Action();
}

void PrefWin::CheckBox1_Action() {
    // The interval field, its two labels and "..." are all enabled or disabled together with the
    // checkbox.
    const bool on = CheckBox1->isChecked();
    StaticText7->setEnabled(on);
    EditField6->setEnabled(on);
    StaticText8->setEnabled(on);
    BevelButton1->setEnabled(on);
}

void PrefWin::EditField6_Open() {
    EditField6->setText(platform::EditableNumber(platform::Str(Globals::BackUpTime)));
}

void PrefWin::BevelButton1_Action() {
    // The save dialog opens in the folder of the current backup path and suggests a file name
    // there, filtered to the item database's file type.
    const QString folder = QFileInfo(ItemSchema::backupPath()).absolutePath();
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Backup As"), folder + QStringLiteral("/ItemsDatabase_bak.rsd"),
        FileTypes::nameFilter(FileTypes::pItemDatabase().name));
    // The result is not used. A refused file has already been reported, and a cancelled dialog's
    // empty path is passed on, which resets the choice at once.
    chooseBackupFile(path);
}

bool PrefWin::chooseBackupFile(const QString& path) {
    // An empty path skips the target check.
    if (!path.isEmpty() && SettingsCheck::backupTargetRefused(path)) {
        Alerts::beep();
        Alerts::message(SettingsCheck::backupTargetMessage());
        return false;
    }
    // The next run takes it; one under way finishes with the file it started with.
    Backupthread::setBackupFile(path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath());
    return true;
}

void PrefWin::CheckBox2_Open() { CheckBox2->setChecked(Globals::useWholeSale); }

void PrefWin::EditField4_Open() { EditField4->setText(Globals::CompanyName); }

void PrefWin::PushButton6_Action() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Select Logo"), QString(),
                                     FileTypes::nameFilter(QStringLiteral("special/any")));
    // A cancelled dialog keeps any earlier choice; nothing is copied until OK.
    if (!path.isEmpty()) NewLogoFile = path;
}

// Return in the company information starts a new line there; elsewhere it presses OK.
void PrefWin::EditField5_LostFocus() { PushButton1->setDefault(true); }

// Taking the default away lets Return start a new line in the area instead of pressing OK.
void PrefWin::EditField5_GotFocus() { PushButton1->setDefault(false); }

void PrefWin::EditField5_Open() { EditField5->setText(Globals::CompanyAddress); }

// Only EditField5 is watched. The base result is returned, so the focus events still reach the
// field.
bool PrefWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditField5) {
        if (event->type() == QEvent::FocusIn) EditField5_GotFocus();
        if (event->type() == QEvent::FocusOut) EditField5_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void PrefWin::PushButton4_Action() {
    // The new password goes only into `tPassword`; Globals gets it at an accepted OK, and Cancel
    // drops it.
    sPassword dialog(this);
    dialog.exec();
    if (dialog.btnreturn) tPassword = dialog.passwordToStore();
}

void PrefWin::PushButton5_Action() {
    // Payment types are stored by PayWin itself, not by this window's OK. If its window still
    // exists when `exec` returns, it is closed here.
    PayWin::instance().exec();
    if (PayWin::exists()) PayWin::instance().close();
}

// Cancel stores nothing, but a backup file chosen with "..." has already been handed to
// Backupthread and stays.
void PrefWin::PushButton2_Action() { close(); }

void PrefWin::PushButton1_Action() {
    // The braces fill `Entered` in member order (currency, tax rate, backup flag, interval, result
    // limit), not in the order the fields appear on screen.
    const SettingsCheck::Refusal refusal =
        SettingsCheck::check({EditField1->text(), EditField2->text(), CheckBox1->isChecked(),
                              EditField6->text(), EditField3->text()});
    if (!refusal.message.isEmpty()) {
        Alerts::beep();
        Alerts::message(refusal.message);
        // The interval field is the fallback, and it stands for Field::BackUpTime. The refused
        // field gets focus with its text selected for correction.
        QLineEdit* field = EditField6;
        if (refusal.field == SettingsCheck::Field::Currency) field = EditField1;
        if (refusal.field == SettingsCheck::Field::TaxRate) field = EditField2;
        if (refusal.field == SettingsCheck::Field::LimitResults) field = EditField3;
        field->setFocus();
        field->selectAll();
        return;
    }
    // The password is checked only after the values pass. Declining it leaves the window open with
    // nothing stored.
    if (!Globals::AskPassword()) return;

    Globals::Currency = EditField1->text();
    // Every number reads, as the check has just found.
    Globals::taxRate = platform::Val(*platform::PlainTypedPercent(EditField2->text())) / 100;
    // The check has already proved that the result limit reads as a 32-bit whole number.
    Globals::limitResults = *platform::Int32Typed(EditField3->text());
    // The results are refreshed only when the wholesale choice actually changes.
    if (CheckBox2->isChecked() != Globals::useWholeSale) {
        Globals::useWholeSale = CheckBox2->isChecked();
        Main::instance().UpdateResults();
    }
    Globals::useAutoCheckout = CheckBox3->isChecked();
    Globals::CompanyName = EditField4->text();
    Globals::CompanyAddress = EditField5->text();
    // This runs after `AskPassword`, so the gate compared against the password in force before
    // this assignment.
    Globals::thePassword = tPassword;
    Globals::DoBackUp = CheckBox1->isChecked();
    // The interval is stored even while backups are off; the check requires it to read as a number
    // then too.
    Globals::BackUpTime = *platform::ValTyped(EditField6->text());
    Main::instance().SetBackupTimer(Globals::DoBackUp, Globals::BackUpTime);

    // A chosen logo that no longer exists is skipped without a message.
    if (!NewLogoFile.isEmpty() && QFileInfo::exists(NewLogoFile)) {
        QString why;
        if (LogoFile::install(NewLogoFile, &why)) {
            Globals::logoPic = LogoFile::picture();
        } else {
            // The former logo is still in place, and so is its picture.
            Alerts::beep();
            Alerts::message(
                why.isEmpty()
                    ? QStringLiteral("The logo could not be copied. The former logo stays.")
                    : QStringLiteral("The logo could not be copied (%1). The former logo stays.")
                          .arg(why));
        }
    }
    close();
}

void PrefWin::CheckBox3_Open() { CheckBox3->setChecked(Globals::useAutoCheckout); }

// Starting from the password in force means OK without "Set Password..." leaves the password
// unchanged.
void PrefWin::Event_Open() { tPassword = Globals::thePassword; }
