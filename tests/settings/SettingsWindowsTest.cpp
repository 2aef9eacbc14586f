/*
 * Drives the Settings, Payment Types and Receipt Settings windows through their buttons and
 * fields, then checks what lands in Globals, what comes back after a simulated restart, and what
 * other windows show. Modal dialogs are answered by ModalAnswer callbacks that are set up before
 * the click that opens them; each callback ignores any dialog of another class. AlertRecorder
 * counts the beeps and messages a step raises. init gives each test a fresh temporary application
 * folder, default globals and the main window, and cleanup closes every settings window before
 * resetting globals and dropping the folder.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "inventory/Main.h"
#include "platform/SafeFile.h"
#include "platform/widgets/PrinterCanvas.h"
#include "pos/CartWin.h"
#include "pos/PaymentFee.h"
#include "pos/cOutWin.h"
#include "settings/EditPayWin.h"
#include "settings/NewPayWin.h"
#include "settings/PayWin.h"
#include "settings/PaymentTypeEntry.h"
#include "settings/PrefWin.h"
#include "settings/aPassword.h"
#include "settings/receiptWin.h"
#include "settings/sPassword.h"
#include "shell/Appl.h"
#include "shell/Menu.h"
#include "shell/cListbox.h"
#include "shell/rEditArea.h"
#include "shell/rEditField.h"
#include "store/Backupthread.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/PasswordHash.h"
#include "support/AlertRecorder.h"
#include "support/DefaultLocale.h"
#include "support/TempAppFolder.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "support/TestPictures.h"
#include "support/windows/ModalAnswer.h"
#include "support/windows/ProgramWindows.h"

namespace {

// Screen size handed to SetDefaults, both in init and on each simulated restart, so defaults that
// depend on the screen come out the same every time.
const QSize kScreen(1280, 800);
// The separator between a payment type's name and its fee in each stored entry.
const QString kNul(QChar(0));

// Each singleton window is closed only if it exists, so the cleanup can run whichever windows a
// test opened.
void closeSettingsWindows() {
    if (PayWin::exists()) PayWin::instance().close();
    if (receiptWin::exists()) receiptWin::instance().close();
    if (PrefWin::exists()) PrefWin::instance().close();
    closeProgramWindows();
}

// The Settings window as the Preferences command shows it.
PrefWin& openSettings() {
    // The menu action opens the window or shows the one already open; opensWithTheSettingsInForce
    // relies on the second case.
    Appl::App()->ApplePreferences_Action();
    return PrefWin::instance();
}

// Saving at quit and reading at the next start, with every setting back at its start value in
// between: only what the settings file holds comes back.
void restart() {
    // The save comes first, so the file holds the values in force. Defaults are set again before
    // loading, so anything the file does not hold comes back at its start value.
    Globals::SavePref();
    closeSettingsWindows();
    Globals::ResetAll();
    Globals::SetDefaults(kScreen);
    Globals::LoadPref();
}

// Answers the Authentication dialog with the password, or cancels it for an empty one.
std::function<void(QDialog*)> typePassword(const QString& password) {
    // Any other dialog class is ignored, so this answer can stay in place while other modal
    // dialogs come and go.
    return [password](QDialog* d) {
        auto* dialog = qobject_cast<aPassword*>(d);
        if (!dialog) return;
        if (password.isEmpty()) return dialog->PushButton2->click();
        QTest::keyClicks(dialog->EditField1, password);
        dialog->PushButton1->click();
    };
}

// Answers a file dialog by selecting the path and accepting, as if the user had chosen that file.
std::function<void(QDialog*)> chooseFile(const QString& path) {
    return [path](QDialog* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        if (!files) return;
        files->selectFile(path);
        d->accept();
    };
}

// Replaces the field's text as typing does, within its length limit.
void retype(QLineEdit* field, const QString& text) {
    // insert goes through the field's maximum length, so a fourth character in the New dialog's
    // three-character fee field is dropped: "2.75" becomes "2.7".
    field->selectAll();
    field->insert(text);
}

// The texts of a popup in display order, for comparing payment-type menus.
QStringList popupRows(const QComboBox* popup) {
    QStringList rows;
    for (int i = 0; i < popup->count(); ++i) rows << popup->itemText(i);
    return rows;
}

// A new payment type typed into the New dialog that "New..." runs.
void addPaymentType(PayWin& window, const QString& name, const QString& fee) {
    // The answer has to exist before the click, because the dialog runs modally inside
    // PushButton1's click and the test regains control only after the dialog closes.
    ModalAnswer answer([&](QDialog* d) {
        auto* dialog = qobject_cast<NewPayWin*>(d);
        if (!dialog) return;
        QTest::keyClicks(dialog->EditField1, name);
        retype(dialog->EditField2, fee);
        dialog->PushButton1->click();
    });
    window.PushButton1->click();
    // seen shows the New dialog actually came up; without it, a missed dialog would pass silently.
    QVERIFY(answer.seen);
}

QStringList listRows(const cListbox* list) {
    QStringList rows;
    // Each row as name and shown fee joined by "|", e.g. "Cash|0%".
    for (int i = 0; i < list->rowCount(); ++i) rows << list->cell(i, 0) + "|" + list->cell(i, 1);
    return rows;
}

}  // namespace

class SettingsWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // The order matters: globals are reset and defaulted before Main is made, so the main window
    // starts from the defaults in the fresh folder. The menu items are then enabled so that menu
    // actions can run.
    void init() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        folder_ = std::make_unique<TempAppFolder>();
        Globals::ResetAll();
        Globals::SetDefaults(kScreen);
        Main::instance();
        Appl::App()->Event_EnableMenuItems();
    }
    // Windows close before the globals reset and the folder goes, so no window outlives the state
    // it was opened on.
    void cleanup() {
        closeSettingsWindows();
        Globals::ResetAll();
        folder_.reset();
    }

    // The defaults in force are "$", 7.25, a limit of 100, backups on every 240 seconds, and both
    // option boxes off. The currency text starts selected so typing replaces it, and the window
    // holds its own copy of the stored password hash.
    void opensWithTheSettingsInForce() {
        Globals::thePassword = PasswordHash::hash("s3cret");
        PrefWin& w = openSettings();
        QVERIFY(w.isVisible() && w.isModal());
        QCOMPARE(w.windowTitle(), "Settings");
        QCOMPARE(w.EditField1->text(), "$");
        QCOMPARE(w.EditField1->selectedText(), "$");
        QCOMPARE(w.EditField2->text(), "7.25");
        QCOMPARE(w.EditField3->text(), "100");
        QVERIFY(w.CheckBox1->isChecked());
        QCOMPARE(w.EditField6->text(), "240");
        for (QWidget* control : {(QWidget*)w.StaticText7, (QWidget*)w.EditField6,
                                 (QWidget*)w.StaticText8, (QWidget*)w.BevelButton1})
            QVERIFY(control->isEnabled());
        QVERIFY(!w.CheckBox2->isChecked());
        QVERIFY(!w.CheckBox3->isChecked());
        QVERIFY(w.EditField4->text().isEmpty());
        QVERIFY(w.EditField5->text().isEmpty());
        QCOMPARE(w.tPassword, Globals::thePassword);
        QVERIFY(w.NewLogoFile.isEmpty());
        // The Preferences command while it is open shows the same window with its edits.
        retype(w.EditField1, "#");
        QCOMPARE(&openSettings(), &w);
        QCOMPARE(w.EditField1->text(), "#");
    }

    // The backup box enables and disables the interval label, field and units label, and the file
    // button, together in both directions.
    void backupBoxGovernsItsControls() {
        Globals::DoBackUp = false;
        PrefWin& w = openSettings();
        const QList<QWidget*> governed{w.StaticText7, w.EditField6, w.StaticText8, w.BevelButton1};
        for (QWidget* control : governed) QVERIFY(!control->isEnabled());
        w.CheckBox1->click();
        for (QWidget* control : governed) QVERIFY(control->isEnabled());
        w.CheckBox1->click();
        for (QWidget* control : governed) QVERIFY(!control->isEnabled());
    }

    // Typed values reach Globals as stored numbers: 8.5 percent is kept as 0.085, and 600 seconds
    // starts Timer3 at 600000 ms. The address keeps its "\r" line break.
    void okStoresEverySettingAndItSurvivesARestart() {
        PrefWin& w = openSettings();
        retype(w.EditField1, "\u20AC");
        retype(w.EditField2, "8.5");
        retype(w.EditField3, "250");
        retype(w.EditField6, "600");
        w.CheckBox2->click();
        w.CheckBox3->click();
        QTest::keyClicks(w.EditField4, "Corner Shop");
        w.EditField5->setText("1 Main Street\rSmalltown");
        w.PushButton1->click();
        QVERIFY(!PrefWin::exists());

        // The same checks run before and after the restart, so a value kept only in memory would
        // fail the second round.
        const auto check = [] {
            QCOMPARE(Globals::Currency, "\u20AC");
            QCOMPARE(Globals::taxRate, 0.085);
            QCOMPARE(Globals::limitResults, 250);
            QVERIFY(Globals::DoBackUp);
            QCOMPARE(Globals::BackUpTime, 600.0);
            QVERIFY(Globals::useWholeSale);
            QVERIFY(Globals::useAutoCheckout);
            QCOMPARE(Globals::CompanyName, "Corner Shop");
            QCOMPARE(Globals::CompanyAddress, "1 Main Street\rSmalltown");
            QVERIFY(Main::instance().Timer3->isActive());
            QCOMPARE(Main::instance().Timer3->interval(), 600000);
        };
        check();
        restart();
        check();
        PrefWin& again = openSettings();
        QCOMPARE(again.EditField2->text(), "8.5");
        QCOMPARE(again.EditField1->text(), "\u20AC");
    }

    // Values read for the number they start with, as typed.
    // Where the system writes a decimal comma, a number typed with one reads with it as the point.
    void typedNumbersAreStoredAsTheirLeadingNumber_data() {
        // Rows switch to German where "7,5" reads 7.5 and "1.000" reads 1000 through the German
        // group separator. The plain "7.25" still reads 7.25 there.
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<double>("taxRate");
        QTest::addColumn<int>("limitResults");
        QTest::addColumn<double>("backUpTime");
        QTest::newRow("percent sign") << false << "8%"
                                      << "50"
                                      << "240" << 0.08 << 50 << 240.0;
        QTest::newRow("zero rate, grouped limit") << false << "0"
                                                  << "1,000"
                                                  << "1,200" << 0.0 << 1000 << 1200.0;
        QTest::newRow("fractions") << false << "7.125"
                                   << "99"
                                   << "1.5" << 0.07125 << 99 << 1.5;
        QTest::newRow("decimal commas in German") << true << "7,5"
                                                  << "1.000"
                                                  << "2,5" << 0.075 << 1000 << 2.5;
        QTest::newRow("the plain form in German") << true << "7.25"
                                                  << "100"
                                                  << "240" << 0.0725 << 100 << 240.0;
    }
    void typedNumbersAreStoredAsTheirLeadingNumber() {
        QFETCH(bool, german);
        QFETCH(QString, rate);
        QFETCH(QString, limit);
        QFETCH(QString, interval);
        QFETCH(double, taxRate);
        QFETCH(int, limitResults);
        QFETCH(double, backUpTime);
        // init sets US English before each row, so this switch stays within the row.
        if (german) QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        PrefWin& w = openSettings();
        retype(w.EditField2, rate);
        retype(w.EditField3, limit);
        retype(w.EditField6, interval);
        w.PushButton1->click();
        QVERIFY(!PrefWin::exists());
        QCOMPARE(Globals::taxRate, taxRate);
        QCOMPARE(Globals::limitResults, limitResults);
        QCOMPARE(Globals::BackUpTime, backUpTime);
    }

    // With backups off, 0.25 is still stored though it is below the one-second floor: the range is
    // judged only while backups are on, and the timer stops.
    void backupsOffStopTheTimerAndKeepTheTypedInterval() {
        PrefWin& w = openSettings();
        retype(w.EditField6, "0.25");
        w.CheckBox1->click();
        w.PushButton1->click();
        QVERIFY(!PrefWin::exists());
        QVERIFY(!Globals::DoBackUp);
        QCOMPARE(Globals::BackUpTime, 0.25);
        QVERIFY(!Main::instance().Timer3->isActive());
    }

    // Each refusal comes before the password is asked, and keeps the window and every setting.
    void refusedValuesKeepTheWindowOpen_data() {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("focused");
        QTest::newRow("digits for a symbol") << "10"
                                             << "7.25"
                                             << "240"
                                             << "EditField1";
        QTest::newRow("rate without a number") << "$"
                                               << "seven"
                                               << "240"
                                               << "EditField2";
        QTest::newRow("interval of 0") << "$"
                                       << "7.25"
                                       << "0"
                                       << "EditField6";
        QTest::newRow("interval below 0") << "$"
                                          << "7.25"
                                          << "-10"
                                          << "EditField6";
        QTest::newRow("interval past 32 bits") << "$"
                                               << "7.25"
                                               << "2200000"
                                               << "EditField6";
        QTest::newRow("rate past the largest number") << "$"
                                                      << "1e400"
                                                      << "240"
                                                      << "EditField2";
        QTest::newRow("rate past the largest tax") << "$"
                                                   << "1001"
                                                   << "240"
                                                   << "EditField2";
        QTest::newRow("interval past the largest number") << "$"
                                                          << "7.25"
                                                          << "1e400"
                                                          << "EditField6";
    }
    // A password is set, so the gate would show if the check came after it; gate.seen staying
    // false shows that the refusal comes first.
    void refusedValuesKeepTheWindowOpen() {
        QFETCH(QString, currency);
        QFETCH(QString, rate);
        QFETCH(QString, interval);
        QFETCH(QString, focused);
        Globals::thePassword = PasswordHash::hash("s3cret");
        PrefWin& w = openSettings();
        // Waiting for activation makes focus changes take effect, so the focus widget checked
        // below is the refused field.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        retype(w.EditField1, currency);
        retype(w.EditField2, rate);
        retype(w.EditField6, interval);
        QTest::keyClicks(w.EditField4, "Corner Shop");
        AlertRecorder alerts;
        ModalAnswer gate(typePassword("s3cret"));
        w.PushButton1->click();
        QVERIFY(!gate.seen);
        QCOMPARE(alerts.beeps(), 1);
        QCOMPARE(alerts.messages().size(), 1);
        QVERIFY(PrefWin::exists() && w.isVisible());
        // Focus moves to the field holding the refused value.
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        QCOMPARE(Globals::Currency, "$");
        QCOMPARE(Globals::taxRate, 0.0725);
        QCOMPARE(Globals::BackUpTime, 240.0);
        // Nothing is stored, not even the company name, which had nothing wrong with it.
        QVERIFY(Globals::CompanyName.isEmpty());
        QCOMPARE(w.EditField4->text(), "Corner Shop");
    }

    // The block scopes the cancelling answer, so only the right password answers the second OK.
    void refusedPasswordKeepsTheEditsUntilTheRightOne() {
        Globals::thePassword = PasswordHash::hash("s3cret");
        PrefWin& w = openSettings();
        retype(w.EditField1, "\u00A3");
        {
            ModalAnswer cancel(typePassword(QString()));
            w.PushButton1->click();
            QVERIFY(cancel.seen);
        }
        QVERIFY(PrefWin::exists() && w.isVisible());
        QCOMPARE(Globals::Currency, "$");
        QCOMPARE(w.EditField1->text(), "\u00A3");
        ModalAnswer right(typePassword("s3cret"));
        w.PushButton1->click();
        QVERIFY(right.seen);
        QVERIFY(!PrefWin::exists());
        QCOMPARE(Globals::Currency, "\u00A3");
    }

    // The password dialog fills the window's own copy of the hash: Cancel drops it, and only OK
    // puts it in Globals.
    void newPasswordTakesEffectOnlyAtOkAndSurvivesARestart() {
        const auto setPassword = [](PrefWin& w, const QString& text) {
            ModalAnswer answer([text](QDialog* d) {
                auto* dialog = qobject_cast<sPassword*>(d);
                if (!dialog) return;
                QTest::keyClicks(dialog->EditField1, text);
                dialog->PushButton1->click();
            });
            w.PushButton4->click();
            QVERIFY(answer.seen);
        };
        // Long, and holding characters no hash text holds, so the file can never hold it by
        // chance.
        const QString secret = "n3w!Secret#7";
        {
            PrefWin& w = openSettings();
            setPassword(w, secret);
            QVERIFY(PasswordHash::verify(w.tPassword, secret));
            w.PushButton2->click();
            QVERIFY(!PrefWin::exists());
            QVERIFY(Globals::thePassword.isEmpty());
        }
        PrefWin& w = openSettings();
        QVERIFY(w.tPassword.isEmpty());
        setPassword(w, secret);
        w.PushButton1->click();
        QVERIFY(!PrefWin::exists());
        QVERIFY(PasswordHash::verify(Globals::thePassword, secret));
        restart();
        QVERIFY(PasswordHash::verify(Globals::thePassword, secret));
        // The settings file holds no plain copy of the typed password; it holds only what verify
        // can check against.
        QVERIFY(!readFile(folder_->file("Quorvel Settings.bin")).contains(secret.toUtf8()));
    }

    // Return in the multi-line company address adds a line break, kept as "\r", while Return in
    // the single-line name field presses OK. No password is set, so OK closes the window at once.
    void returnPressesOkExceptInTheCompanyInformation() {
        PrefWin& w = openSettings();
        QTest::keyClicks(w.EditField5, "1 Main Street");
        QTest::keyClick(w.EditField5, Qt::Key_Return);
        QTest::keyClicks(w.EditField5, "Smalltown");
        QVERIFY(PrefWin::exists() && w.isVisible());
        QTest::keyClick(w.EditField4, Qt::Key_Return);
        QVERIFY(!PrefWin::exists());
        QCOMPARE(Globals::CompanyAddress, "1 Main Street\rSmalltown");
    }

    // Escape closes the window without storing, and the next opening reads the stored "$" again.
    void escapeCancelsAndTheNextOpeningStartsAfresh() {
        PrefWin& w = openSettings();
        retype(w.EditField1, "#");
        QTest::keyClick(w.EditField1, Qt::Key_Escape);
        QVERIFY(!PrefWin::exists());
        QCOMPARE(Globals::Currency, "$");
        QCOMPARE(openSettings().EditField1->text(), "$");
    }

    void chosenBackupFileHoldsAtOnceAndTheNextBackupWritesIt() {
        // The per-test folder is dropped and a TempStore used instead for this test.
        folder_.reset();
        TempStore store;
        Globals::SetDefaults(kScreen);
        QVERIFY(QDir(store.path()).mkpath("Backups"));
        const QString chosen = store.file("Backups/Shop backup.rsd");
        PrefWin& w = openSettings();
        {
            ModalAnswer answer(chooseFile(chosen));
            w.BevelButton1->click();
            QCOMPARE(answer.kind, "QFileDialog");
        }
        // The chosen file is in force as soon as the chooser closes, before OK, so the window's
        // Cancel does not undo it.
        QCOMPARE(Backupthread::backupFile(), chosen);
        w.PushButton2->click();
        QCOMPARE(Globals::databaseBackupFile, chosen);

        Globals::databasechanged_bak = true;
        // Marking the database changed gives runOnce something to copy; the copy lands at the
        // chosen file and not at the default backup path.
        QCOMPARE(Backupthread::runOnce(), Backupthread::Outcome::Copied);
        QVERIFY(QFileInfo::exists(chosen));
        QVERIFY(!QFileInfo::exists(ItemSchema::defaultBackupPath()));

        // Cancel in the chooser brings the default back, whatever the window does then.
        PrefWin& again = openSettings();
        {
            // A ModalAnswer with no callback leaves the file dialog to be cancelled; an empty
            // backup file means the default path is used again.
            ModalAnswer cancel;
            again.BevelButton1->click();
            QCOMPARE(cancel.kind, "QFileDialog");
        }
        QVERIFY(Globals::databaseBackupFile.isEmpty());
        again.PushButton2->click();
        Globals::databasechanged_bak = true;
        QCOMPARE(Backupthread::runOnce(), Backupthread::Outcome::Copied);
        QVERIFY(QFileInfo::exists(ItemSchema::defaultBackupPath()));
        closeSettingsWindows();
    }

    void backupFileOfOursIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("the live database") << "ItemsDatabase.rsd";
        QTest::newRow("the settings file") << "Quorvel Settings.bin";
        QTest::newRow("a temporary copy's name") << "temp.rsd";
    }
    // Each refused choice beeps once and shows one message. The backup file stays at the one in
    // force before, and the Settings window stays open.
    void backupFileOfOursIsRefused() {
        QFETCH(QString, name);
        const QString before = folder_->file("Elsewhere.rsd");
        Globals::databaseBackupFile = before;
        PrefWin& w = openSettings();
        AlertRecorder alerts;
        QVERIFY(!w.chooseBackupFile(folder_->file(name)));
        QCOMPARE(alerts.beeps(), 1);
        QCOMPARE(alerts.messages().size(), 1);
        QCOMPARE(Backupthread::backupFile(), before);
        QVERIFY(w.isVisible());
    }

    void logoIsInstalledAtOkOnly_data() {
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("failCopy");
        const QByteArray red = pictureBytes(Qt::red);
        QTest::newRow("a picture, OK") << red << true << false;
        QTest::newRow("no picture, OK") << QByteArray("plain text\r") << true << false;
        QTest::newRow("a picture, Cancel") << red << false << false;
        QTest::newRow("a failed copy keeps the old logo") << red << true << true;
    }
    void logoIsInstalledAtOkOnly() {
        QFETCH(QByteArray, chosen);
        QFETCH(bool, ok);
        QFETCH(bool, failCopy);
        const QByteArray old = pictureBytes(Qt::blue);
        // A blue picture is installed as the current logo, so a logo left unchanged can be told
        // apart from a red one that replaced it.
        writeFile(Globals::LogoFilePath(), old);
        Globals::logoPic = QImage(Globals::LogoFilePath());
        const QImage oldPicture = Globals::logoPic;
        writeFile(folder_->file("chosen"), chosen);

        PrefWin& w = openSettings();
        {
            ModalAnswer answer(chooseFile(folder_->file("chosen")));
            w.PushButton6->click();
            QCOMPARE(answer.kind, "QFileDialog");
        }
        // Choosing only records the chosen path; the logo file on disk is not touched until OK.
        QCOMPARE(w.NewLogoFile, folder_->file("chosen"));
        QCOMPARE(readFile(Globals::LogoFilePath()), old);
        AlertRecorder alerts;
        // The hook makes the replace step of the copy fail. It is cleared right after the click so
        // later tests copy normally.
        if (failCopy)
            platform::SafeFile::setBeforeReplaceHookForTesting(
                [](const QString&) { return false; });
        (ok ? w.PushButton1 : w.PushButton2)->click();
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        QVERIFY(!PrefWin::exists());

        // The logo is replaced only by OK with a working copy. The data folder then holds the logo
        // file alone, so a failed or cancelled copy leaves no extra file behind.
        const bool installed = ok && !failCopy;
        QCOMPARE(readFile(Globals::LogoFilePath()), installed ? chosen : old);
        QCOMPARE(filesIn(Globals::GetDataFolder()), QStringList{"logo"});
        // Bytes that are no picture are still installed, and the loaded picture is then null.
        if (installed)
            QCOMPARE(Globals::logoPic.isNull(), QImage::fromData(chosen).isNull());
        else
            QCOMPARE(Globals::logoPic, oldPicture);
        // Only the failed copy raises a message.
        QCOMPARE(alerts.messages().size(), failCopy ? 1 : 0);
    }

    void paymentTypesWindowOpensFromSettingsAndStoresAtItsOwnOk() {
        Globals::thePassword = PasswordHash::hash("s3cret");
        PrefWin& w = openSettings();
        // In the Payment Types window the first row is selected, deleted with PushButton4 and the
        // list kept with PushButton3.
        ModalAnswer answer([](QDialog* d) {
            auto* pay = qobject_cast<PayWin*>(d);
            if (!pay) return;
            pay->ListBox1->setListIndex(0);
            pay->PushButton4->click();
            pay->PushButton3->click();
        });
        w.PushButton5->click();
        QCOMPARE(answer.kind, "PayWin");
        QVERIFY(!PayWin::exists());
        // In force at once, without the password, and whatever the Settings window does then.
        QCOMPARE(Globals::paymenttypes.size(), 8);
        QCOMPARE(PaymentFee::name(Globals::paymenttypes[1]), "Check");
        w.PushButton2->click();
        QCOMPARE(PaymentFee::name(Globals::paymenttypes[1]), "Check");
    }

    // The list shows each fee with "%" added. Two buttons, including delete, are enabled only
    // while a row is selected.
    void paymentTypesWindowListsNameAndFee() {
        Globals::paymenttypes = {QString(), "Cash" + kNul + "0", "Card" + kNul + "2.5"};
        PayWin& w = PayWin::instance();
        QCOMPARE(w.windowTitle(), "Payment Types");
        QCOMPARE(w.size(), QSize(300, 300));
        QCOMPARE(listRows(w.ListBox1), (QStringList{"Cash|0%", "Card|2.5%"}));
        QVERIFY(!w.PushButton4->isEnabled() && !w.PushButton5->isEnabled());
        w.ListBox1->setListIndex(1);
        QVERIFY(w.PushButton4->isEnabled() && w.PushButton5->isEnabled());
        w.ListBox1->setListIndex(-1);
        QVERIFY(!w.PushButton4->isEnabled() && !w.PushButton5->isEnabled());
    }

    // A new type's fee is kept as typed, at most three characters.
    void newPaymentTypeKeepsTheFeeAsTyped_data() {
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("percent");
        QTest::newRow("5") << "5"
                           << "5%"
                           << "5" << 5.0;
        QTest::newRow("5%") << "5%"
                            << "5%"
                            << "5" << 5.0;
        QTest::newRow("a fourth character is refused") << "2.75"
                                                       << "2.7%"
                                                       << "2.7" << 2.7;
        QTest::newRow("decimal comma in German") << "2,5"
                                                 << "2,5%"
                                                 << "2.5" << 2.5;
    }
    // The locale is switched from the data tag before the row's values are fetched. The German row
    // shows "2,5%" but stores "2.5".
    void newPaymentTypeKeepsTheFeeAsTyped() {
        if (QString(QTest::currentDataTag()).endsWith("in German"))
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QFETCH(QString, fee);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(double, percent);
        Globals::paymenttypes = {QString(), "Cash" + kNul + "0"};
        PayWin& w = PayWin::instance();
        w.show();
        addPaymentType(w, "Gift card", fee);
        QCOMPARE(listRows(w.ListBox1), (QStringList{"Cash|0%", "Gift card|" + shown}));
        w.PushButton3->click();
        QVERIFY(!PayWin::exists());
        QCOMPARE(Globals::paymenttypes,
                 (QStringList{QString(), "Cash" + kNul + "0", "Gift card" + kNul + stored}));
        // percent counts past the leading empty entry, so index 1 is the gift card and its fee
        // reads 5.
        QCOMPARE(PaymentFee::percent(Globals::paymenttypes, 1), percent);
    }

    // A fee that reads as no number is refused where it is typed, and no type is added.
    void newPaymentTypeRefusesAFeeThatIsNoNumber() {
        Globals::paymenttypes = {QString(), "Cash" + kNul + "0"};
        PayWin& w = PayWin::instance();
        w.show();
        AlertRecorder alerts;
        addPaymentType(w, "Gift card", "abc");
        // The beep comes before the message, and the message is the one feeMessage gives for the
        // typed text.
        QCOMPARE(alerts.events,
                 (QStringList{"beep", "message: " + PaymentTypeEntry::feeMessage("abc")}));
        QCOMPARE(listRows(w.ListBox1), QStringList{"Cash|0%"});
    }

    void newPaymentTypeNeedsAName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("messages");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("a line break") << "Gift\ncard" << 1;
        QTest::newRow("double colon") << "Gift::card" << 1;
    }
    // An empty name only beeps, while a forbidden one also shows a message. Either way the dialog
    // stays open with btnreturn false and the name untouched. The New dialog starts with a fee of
    // "5" in a field limited to three characters.
    void newPaymentTypeNeedsAName() {
        QFETCH(QString, name);
        QFETCH(int, messages);
        NewPayWin dialog;
        QCOMPARE(dialog.windowTitle(), "New Payment Type");
        QCOMPARE(dialog.EditField2->text(), "5");
        QCOMPARE(dialog.EditField2->maxLength(), 3);
        dialog.show();
        dialog.EditField1->setText(name);
        AlertRecorder alerts;
        dialog.PushButton1->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.btnreturn);
        QCOMPARE(alerts.beeps(), 1);
        QCOMPARE(alerts.messages().size(), messages);
        QCOMPARE(dialog.EditField1->text(), name);
    }

    void editShowsTheFeeWithoutPercentAndKeepsANumber_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no number leaves the row as it was") << "abc"
                                                            << "5%%";
        QTest::newRow("7.50") << "7.50"
                              << "7.5%";
        QTest::newRow("long") << "12.3456"
                              << "12.3456%";
        QTest::newRow("decimal comma in German") << "7,25"
                                                 << "7,25%";
        QTest::newRow("three decimals in German") << "1,125"
                                                  << "1,125%";
    }
    void editShowsTheFeeWithoutPercentAndKeepsANumber() {
        if (QString(QTest::currentDataTag()).endsWith("in German"))
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // The stored fee is "5%", so the row shows it with a second "%" added, as "5%%".
        Globals::paymenttypes = {QString(), "Cash" + kNul + "0", "Card" + kNul + "5%"};
        PayWin& w = PayWin::instance();
        w.show();
        w.ListBox1->setListIndex(1);
        AlertRecorder alerts;
        QString nameSelected;
        QString feeShown;
        ModalAnswer answer([&](QDialog* d) {
            auto* dialog = qobject_cast<EditPayWin*>(d);
            if (!dialog) return;
            // The editor opens with the name selected and the fee shown without its "%". Its fee
            // field keeps QLineEdit's default length limit of 32767 instead of the New dialog's
            // three.
            nameSelected = dialog->EditField1->selectedText();
            feeShown = dialog->EditField2->text();
            QCOMPARE(dialog->EditField2->maxLength(), 32767);
            retype(dialog->EditField2, typed);
            dialog->PushButton1->click();
        });
        // A double-click on the selected row opens the editor modally.
        w.ListBox1_DoubleClick();
        QCOMPARE(answer.kind, "EditPayWin");
        QCOMPARE(nameSelected, "Card");
        QCOMPARE(feeShown, "5");
        QCOMPARE(listRows(w.ListBox1), (QStringList{"Cash|0%", "Card|" + shown}));
    }

    // In German the fees show with the decimal comma, and OK keeps each fee as it was kept:
    // "1.125" is not read back from its "1,125%" as 1125, nor "1,5" (a fee that reads as 1)
    // turned into 1.5.
    void feesShowInTheLocalesFormAndStayAsKept() {
        // DefaultLocale switches the locale for this test only. The stored "1.125" and "1,5" show
        // as "1,125%" and "1,5%", yet OK writes both back exactly as stored.
        const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
        const QStringList before{QString(), "Card" + kNul + "1.125", "Old" + kNul + "1,5",
                                 "Cash" + kNul + "0"};
        Globals::paymenttypes = before;
        PayWin& w = PayWin::instance();
        w.show();
        QCOMPARE(listRows(w.ListBox1), (QStringList{"Card|1,125%", "Old|1,5%", "Cash|0%"}));
        w.ListBox1->setListIndex(0);
        // Moving the first row to position 3 puts Card last, so OK writes a reordered list.
        w.ListBox1->moveSelectedRows(3);
        w.PushButton3->click();
        QCOMPARE(Globals::paymenttypes,
                 (QStringList{QString(), "Old" + kNul + "1,5", "Cash" + kNul + "0",
                              "Card" + kNul + "1.125"}));
    }

    void deleteAndCancelDropNothingStored() {
        const QStringList before{QString(), "Cash" + kNul + "0", "Check" + kNul + "0",
                                 "Visa" + kNul + "2", "Others" + kNul + "0"};
        Globals::paymenttypes = before;
        {
            PayWin& w = PayWin::instance();
            w.show();
            // Select All followed by clearing row 2 leaves every type but Visa selected, so the
            // delete keeps only Visa.
            w.EditSelectAll_Action();
            w.ListBox1->setSelected(2, false);
            w.PushButton4->click();
            QCOMPARE(listRows(w.ListBox1), QStringList{"Visa|2%"});
            w.PushButton2->click();
        }
        QVERIFY(!PayWin::exists());
        // Cancel leaves the stored list as it was, and the next window lists all four types again.
        QCOMPARE(Globals::paymenttypes, before);
        PayWin& w = PayWin::instance();
        QCOMPARE(w.ListBox1->rowCount(), 4);
        w.EditSelectAll_Action();
        w.PushButton4->click();
        w.PushButton3->click();
        // Deleting every type and pressing OK stores just the leading empty entry.
        QCOMPARE(Globals::paymenttypes, QStringList{QString()});
    }

    void reorderedTypesReachTheCartAndTheCheckOut() {
        Globals::paymenttypes = {QString(), "Cash" + kNul + "0", "Check" + kNul + "0"};
        CartWin& cart = CartWin::instance();
        QCOMPARE(popupRows(cart.PopupMenu1), (QStringList{"Cash", "Check"}));
        {
            PayWin& w = PayWin::instance();
            w.show();
            addPaymentType(w, "Gift card", "5");
            w.ListBox1->setListIndex(2);
            w.ListBox1->moveSelectedRows(0);
            w.PushButton3->click();
        }
        // Activating the cart refreshes its popup from the stored list.
        cart.Event_Activate();
        QCOMPARE(popupRows(cart.PopupMenu1), (QStringList{"Gift card", "Cash", "Check"}));

        QLabel taxFees("$8.00");
        QLabel total("$100.00");
        // The gift card is first and selected, so its 5% fee turns the $100.00 total into $105.00.
        cOutWin checkout(CheckoutCart::fromLabels(&taxFees, &total));
        QCOMPARE(popupRows(checkout.PopupMenu1), (QStringList{"Gift card", "Cash", "Check"}));
        QCOMPARE(checkout.PopupMenu1->currentIndex(), 0);
        QCOMPARE(checkout.StaticText4->text(), "$105.00");

        restart();
        QCOMPARE(Globals::paymenttypes, (QStringList{QString(), "Gift card" + kNul + "5",
                                                     "Cash" + kNul + "0", "Check" + kNul + "0"}));
    }

    void receiptSettingsOpenWithTheSettingsInForce_data() {
        QTest::addColumn<bool>("invoices");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("print");
        QTest::newRow("receipts") << false << "Receipt Settings"
                                  << "Print Receipt";
        QTest::newRow("invoices") << true << "Invoice Settings"
                                  << "Print Invoice";
    }
    // The title and print box follow useInvoice. Clicking the invoice box twice restores the
    // wording, and a third click switches the title, the print box and its tooltip to the other
    // kind.
    void receiptSettingsOpenWithTheSettingsInForce() {
        QFETCH(bool, invoices);
        QFETCH(QString, title);
        QFETCH(QString, print);
        Globals::useInvoice = invoices;
        Globals::printreceipt = true;
        Globals::rTextSize = 12;
        receiptWin& w = receiptWin::instance();
        QCOMPARE(w.size(), QSize(251, 213));
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(w.CheckBox1->text(), print);
        QVERIFY(w.CheckBox1->isChecked());
        QCOMPARE(w.CheckBox2->isChecked(), invoices);
        QCOMPARE(w.EditField1->text(), "12");
        // Switching the box switches the wording both ways.
        w.CheckBox2->click();
        w.CheckBox2->click();
        QCOMPARE(w.windowTitle(), title);
        w.CheckBox2->click();
        QCOMPARE(w.CheckBox1->text(), invoices ? "Print Receipt" : "Print Invoice");
        QCOMPARE(w.CheckBox1->toolTip(),
                 invoices ? "Check to print a receipt after checking items out"
                          : "Check to print an invoice after checking items out");
    }

    void receiptSettingsOkStoresAllSixAndTheySurviveARestart() {
        // The invoice setup starts as A5 landscape, so the later page dialog can show it was
        // opened from that setup.
        QPrinter a5;
        a5.setPageSize(QPageSize(QPageSize::A5));
        a5.setPageOrientation(QPageLayout::Landscape);
        Globals::invoiceSetup = platform::PrinterCanvas::setupText(a5);
        const QString invoiceBefore = Globals::invoiceSetup;
        receiptWin& w = receiptWin::instance();
        w.show();
        QVERIFY(w.PopupMenu1->count() > 0);
        {
            // Receipts: the receipt setup is edited, the invoice one stays.
            ModalAnswer answer([](QDialog* d) { d->accept(); });
            w.PushButton1->click();
            QCOMPARE(answer.kind, "QPageSetupDialog");
        }
        QVERIFY(!w.ReceiptSetup2.isEmpty());
        QCOMPARE(w.InvoiceSetup2, invoiceBefore);
        const QString receiptSetup = w.ReceiptSetup2;
        // Switching to invoices makes PushButton1 edit the invoice setup.
        w.CheckBox2->click();
        {
            // Invoices: the dialog starts from the invoice setup, not the receipt one just made.
            QPageLayout::Orientation shown = QPageLayout::Portrait;
            ModalAnswer answer([&shown](QDialog* d) {
                auto* setup = qobject_cast<QPageSetupDialog*>(d);
                if (!setup) return;
                shown = setup->printer()->pageLayout().orientation();
                d->accept();
            });
            w.PushButton1->click();
            // Landscape shows the dialog started from the A5 landscape invoice setup, not from the
            // receipt setup just made.
            QCOMPARE(shown, QPageLayout::Landscape);
        }
        QCOMPARE(w.ReceiptSetup2, receiptSetup);
        // Choosing the last font makes a stored font differ from whatever the window started with.
        w.PopupMenu1->setCurrentIndex(w.PopupMenu1->count() - 1);
        const QString font = w.PopupMenu1->currentText();
        retype(w.EditField1, "14");
        // Print starts off, so this click turns it on.
        w.CheckBox1->click();
        w.PushButton2->click();
        QVERIFY(!receiptWin::exists());

        const auto check = [&] {
            QVERIFY(Globals::printreceipt);
            QCOMPARE(Globals::rTextSize, 14);
            QCOMPARE(Globals::rTextFont, font);
            QVERIFY(Globals::useInvoice);
            QCOMPARE(Globals::ReceiptSetup, receiptSetup);
            QVERIFY(!Globals::invoiceSetup.isEmpty());
        };
        check();
        // The menu item's wording follows useInvoice once OK stores it.
        QCOMPARE(MenuItem("EditReceiptSettings")->text(), "Invoice Settings...");
        const QString invoiceSetup = Globals::invoiceSetup;
        restart();
        check();
        QCOMPARE(Globals::invoiceSetup, invoiceSetup);
    }

    void receiptSettingsCancelOrRefusedPasswordStoreNothing_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Cancel") << false;
        QTest::newRow("OK, password cancelled") << true;
    }
    // Every edit is made, including a setup text, and then either Cancel or OK with the password
    // prompt cancelled. Nothing is stored and the defaults stay: printing off, receipts, size 10
    // and no setup.
    void receiptSettingsCancelOrRefusedPasswordStoreNothing() {
        QFETCH(bool, ok);
        Globals::thePassword = PasswordHash::hash("s3cret");
        receiptWin& w = receiptWin::instance();
        w.show();
        w.CheckBox1->click();
        w.CheckBox2->click();
        retype(w.EditField1, "20");
        w.ReceiptSetup2 = "changed";
        ModalAnswer gate(typePassword(QString()));
        (ok ? w.PushButton2 : w.PushButton3)->click();
        QCOMPARE(gate.seen, ok);
        QVERIFY(!receiptWin::exists());
        QVERIFY(!Globals::printreceipt);
        QVERIFY(!Globals::useInvoice);
        QCOMPARE(Globals::rTextSize, 10);
        QVERIFY(Globals::ReceiptSetup.isEmpty());
        QCOMPARE(MenuItem("EditReceiptSettings")->text(), "Receipt Settings...");
    }

    // From the menu the window runs modally, so the answer has to tick the box and press OK
    // itself.
    void receiptSettingsRunModallyFromTheMenu() {
        ModalAnswer answer([](QDialog* d) {
            auto* w = qobject_cast<receiptWin*>(d);
            if (!w) return;
            w->CheckBox1->click();
            w->PushButton2->click();
        });
        Appl::App()->EditReceiptSettings_Action();
        QCOMPARE(answer.kind, "receiptWin");
        QVERIFY(!receiptWin::exists());
        QVERIFY(Globals::printreceipt);
    }

    void receiptSizeWithoutPointsIsRefused_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("stored");  // 0: refused
        QTest::newRow("abc") << "abc" << 0;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("-3") << "-3" << 0;
        QTest::newRow("0.5") << "0.5" << 0;
        QTest::newRow("12") << "12" << 12;
        QTest::newRow("12.9") << "12.9" << 12;
        QTest::newRow("past the largest number") << "1e400" << 0;
        QTest::newRow("past the largest size") << "1001" << 0;
        QTest::newRow("the largest size") << "1000" << 1000;
    }
    // A refused size keeps the window open with one message, never reaches the password prompt,
    // and leaves the size at 10. An accepted one drops its fraction: "12.9" is stored as 12.
    void receiptSizeWithoutPointsIsRefused() {
        QFETCH(QString, size);
        QFETCH(int, stored);
        Globals::thePassword = PasswordHash::hash("s3cret");
        receiptWin& w = receiptWin::instance();
        w.show();
        retype(w.EditField1, size);
        AlertRecorder alerts;
        ModalAnswer gate(typePassword("s3cret"));
        w.PushButton2->click();
        QCOMPARE(gate.seen, stored != 0);
        QCOMPARE(receiptWin::exists(), stored == 0);
        QCOMPARE(alerts.messages().size(), stored == 0 ? 1 : 0);
        QCOMPARE(Globals::rTextSize, stored == 0 ? 10 : stored);
    }

private:
    // The per-test application folder, made in init and dropped in cleanup.
    std::unique_ptr<TempAppFolder> folder_;
};

// The application object is Appl, built before the test object, because the windows reach it
// through Appl::App().
int main(int argc, char** argv) {
    Appl app(argc, argv);
    // A fixed 96 DPI keeps the pixel sizes the tests compare, such as 300 by 300, from depending
    // on the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    SettingsWindowsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsWindowsTest.moc"
