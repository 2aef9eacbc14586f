#include "shell/Appl.h"

#include <QAction>
#include <QDir>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "inventory/Main.h"
#include "maintenance/catWin.h"
#include "platform/Alerts.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/widgets/DialogAlerts.h"
#include "platform/widgets/MenuRegistry.h"
#include "platform/widgets/PrinterCanvas.h"
#include "pos/CartWin.h"
#include "settings/PrefWin.h"
#include "settings/aPassword.h"
#include "settings/receiptWin.h"
#include "shell/AboutWin.h"
#include "shell/Menu.h"
#include "store/Backupthread.h"
#include "store/CategoryName.h"
#include "store/DatabaseRebuild.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/LogoFile.h"
#include "store/OldItemDatabase.h"
#include "store/RecordsSweep.h"
#include "store/SaleJournal.h"
#include "store/SettingsFile.h"

using platform::MenuRegistry;

namespace {

// What the program keeps in its folder: any of them there makes the folder the shop's.
const QStringList kStoreNames{
    QStringLiteral("ItemsDatabase.rsd"), QStringLiteral("ItemsDatabase_bak.rsd"),
    QStringLiteral("ItemsDatabase.db"),  QString::fromLatin1(SettingsFile::kFileName),
    QStringLiteral("dbupdatetime.bin"),  QStringLiteral("Transactions"),
    QStringLiteral("Revenue"),           QStringLiteral("Data Folder"),
    QStringLiteral(".journal")};

// Told once at the start, before the first change that could not be saved.
void tellFolderNotWritable() {
    platform::Alerts::beep();
    platform::Alerts::message(
        QStringLiteral("Quorvel cannot write to its folder \"%1\". The items, sales and settings "
                       "kept there are shown as they are, but no change can be saved until the "
                       "folder can be written.")
            .arg(QDir::toNativeSeparators(platform::AppFolder::path())));
}

void tellStoreNotWritable() {
    const QString live = ItemSchema::livePath();
    if (!Globals::thedatabase || !Globals::thedatabase->isConnected() ||
        platform::AppFolder::isWritable(live))
        return;
    platform::Alerts::beep();
    platform::Alerts::message(QStringLiteral("The item database \"%1\" cannot be written, so no "
                                             "change to the items can be saved until it can.")
                                  .arg(QDir::toNativeSeparators(live)));
}

// The logo file is kept for the next start, which may read it once the reason is gone.
void loadLogo() {
    const LogoFile::Loaded logo = LogoFile::load();
    Globals::logoPic = logo.picture;
    if (logo.unreadable.isEmpty()) return;
    platform::Alerts::beep();
    platform::Alerts::message(
        QStringLiteral("The logo \"%1\" could not be read (%2). Receipts are printed without a "
                       "logo, and the file is kept as it is.")
            .arg(QDir::toNativeSeparators(Globals::LogoFilePath()), logo.unreadable));
}

// The category list built again from the open store and its pop-up set to it, as no choice of
// the user's; false when the list could not be read.
bool reloadCategories(Main& main) {
    const bool read = main.buildCategory();
    main.autochanged = true;
    main.updateCategory();
    main.autochanged = false;
    return read;
}

void setMenuItemEnabled(const char* name) {
    if (QAction* item = MenuItem(QString::fromLatin1(name))) item->setEnabled(true);
}

}  // namespace

Appl::Appl(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Quorvel"));
    platform::AppFolder::setStoreNames(kStoreNames);
    // Hiding the main window, or closing the cart while it is hidden, must not end the program.
    setQuitOnLastWindowClosed(false);
    platform::DialogAlerts::install();
    aPassword::installAsPrompt();
    Menu::instance();
    MenuRegistry::instance().setApplicationTarget(this);
}

Appl::~Appl() = default;

Appl* Appl::App() { return qobject_cast<Appl*>(QCoreApplication::instance()); }

bool Appl::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Event_UnhandledException();
        return false;
    }
}

void Appl::ApplicationAddMenuHandlers() {
    auto& registry = MenuRegistry::instance();
    const struct {
        const char* item;
        bool (Appl::*handler)();
    } bindings[] = {
        {"AppleAboutQuorvel", &Appl::AppleAboutQuorvel_Action},
        {"FileManageCategories", &Appl::FileManageCategories_Action},
        {"ApplePreferences", &Appl::ApplePreferences_Action},
        {"FileCompactDatabase", &Appl::FileCompactDatabase_Action},
        {"FilePageSetup", &Appl::FilePageSetup_Action},
        {"EditReceiptSettings", &Appl::EditReceiptSettings_Action},
        {"OptionsUseWholesalePrice", &Appl::OptionsUseWholesalePrice_Action},
        {"OptionsUseInvoices", &Appl::OptionsUseInvoices_Action},
        {"FileQuit", &Appl::FileQuit_Action},
    };
    for (const auto& binding : bindings) {
        const auto handler = binding.handler;
        registry.bind(this, QString::fromLatin1(binding.item),
                      [this, handler] { return (this->*handler)(); });
    }
    registry.bindEnabler(this, [this] { Event_EnableMenuItems(); });
    registry.setDefaultAction(QStringLiteral("FileQuit"), [this] { Quit(); });
}

void Appl::MakeDefaultView() { Main::instance(); }

bool Appl::Event_UnhandledException() { return true; }

void Appl::Event_EnableMenuItems() {
    setMenuItemEnabled("AppleAboutQuorvel");
    setMenuItemEnabled("ApplePreferences");
    setMenuItemEnabled("FileCompactDatabase");
    setMenuItemEnabled("FilePageSetup");
    if (QAction* item = MenuItem(QStringLiteral("EditReceiptSettings"))) {
        item->setText(Globals::useInvoice ? QStringLiteral("Invoice Settings...")
                                          : QStringLiteral("Receipt Settings..."));
        item->setEnabled(true);
    }
    if (QAction* item = MenuItem(QStringLiteral("OptionsUseWholesalePrice"))) {
        item->setEnabled(true);
        MenuRegistry::setChecked(item, Globals::useWholeSale);
    }
    if (QAction* item = MenuItem(QStringLiteral("OptionsUseInvoices"))) {
        item->setEnabled(true);
        MenuRegistry::setChecked(item, Globals::useInvoice);
    }
}

void Appl::Event_Open() {
    Main::instance().hide();

    const QScreen* screen = QGuiApplication::primaryScreen();
    Globals::SetDefaults(screen ? screen->size() : QSize());

    // A shop whose folder cannot be written is still that shop, never a new empty one.
    const bool folderNotWritable = platform::AppFolder::notWritable();
    if (folderNotWritable) tellFolderNotWritable();

    loadLogo();

    // A sale or an undo that a crash cut short is finished (or, where nothing of it lasted,
    // dropped) before the settings show the main window with its stock. What a kill left among
    // the sale records is swept beside the start; a sweep of an earlier opening ends first.
    RecordsSweep::finish();
    if (const QString told = SaleJournal::recoverAtStart(SaleJournal::Records::Later).message();
        !told.isEmpty())
        platform::Alerts::message(told);
    RecordsSweep::start();

    Main::instance().autochanged = true;
    Globals::LoadPref();
    Main::instance().autochanged = false;

    ItemDatabase::open();
    if (!folderNotWritable) tellStoreNotWritable();
    // Without a database object (a new file could not be made) the program runs on empty.
    if (!Globals::thedatabase) return;

    Main& main = Main::instance();
    const bool listRead = reloadCategories(main);
    // A store whose category list the system failed to read is left unconnected for this run,
    // as the opening leaves one it could not read: no change is saved, and no backup made,
    // against a list that was never seen. The next start reads it again.
    if (!listRead && Globals::thedatabase->cause() == platform::Database::Cause::IoError)
        Globals::thedatabase->Close();
    // The search delay armed with the window may have run out under a message of the opening,
    // over no store and no categories; the first search over the open store starts from here.
    main.Timer1->start();
    main.startWholeFileCheck();

    // The stamp found at start-up counts as seen, so the watch does not reload at once.
    if (const std::optional<double> stamp = DatabaseStamp::read()) ItemStore::setLastUpdate(*stamp);

    if (Globals::Cartvisible) CartWin::instance().show();
    main.show();
}

bool Appl::Event_CancelClose() {
    // The code that opened a modal dialog goes on once the dialog is gone, and would then
    // refresh and commit through a database already closed: the dialog has to end first.
    if (activeModalWidget()) {
        platform::Alerts::beep();
        return true;
    }
    // A copy under way must not outlive the database it reads.
    Backupthread::stop();
    RecordsSweep::finish();
    Globals::SavePref();
    // The close commits what is still pending; when that fails the change is lost, and the
    // owner must know before the program is gone.
    if (Globals::thedatabase && !Globals::thedatabase->Close()) {
        platform::Alerts::beep();
        platform::Alerts::message(
            QStringLiteral("The changes could not be saved to the item database."));
    }
    return false;
}

void Appl::Quit() {
    if (Event_CancelClose()) return;
    closeAllWindows();
    if (QThread::currentThread()->loopLevel() > 0) {
        quitting_ = true;
        exit(0);
    }
}

bool Appl::event(QEvent* event) {
    // The system asking the program to quit takes the same way out as the Quit command.
    if (event->type() == QEvent::Quit && !quitting_) {
        if (Event_CancelClose()) {
            event->ignore();
            return true;
        }
        quitting_ = true;
    }
    return QApplication::event(event);
}

bool Appl::AppleAboutQuorvel_Action() {
    aboutwin::instance().exec();
    return false;
}

bool Appl::FileManageCategories_Action() {
    catWin::instance().exec();
    if (catWin::exists()) catWin::instance().close();
    if (Main::exists()) Main::instance().UpdateResults();
    return false;
}

bool Appl::ApplePreferences_Action() {
    PrefWin& window = PrefWin::instance();
    window.show();
    window.raise();
    window.activateWindow();
    return false;
}

bool Appl::FileCompactDatabase_Action() {
    const std::shared_ptr<platform::Database> db = Globals::thedatabase;
    if (!db || !db->isConnected()) {
        platform::Alerts::beep();
        platform::Alerts::message(
            DatabaseRebuild::failureMessage(DatabaseRebuild::Outcome::NotConnected));
        return false;
    }
    // Every pending change is committed, stamped and marked for the backup before the copy.
    Main::instance().UpdateDatabase();

    DatabaseRebuild::Report report;
    const DatabaseRebuild::Outcome outcome = [&report] {
        // Restored however the copy ends, also by an exception.
        struct WaitCursor {
            WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~WaitCursor() { QApplication::restoreOverrideCursor(); }
        } wait;
        return DatabaseRebuild::Rebuild(&report);
    }();
    if (outcome != DatabaseRebuild::Outcome::Rebuilt) {
        platform::Alerts::beep();
        platform::Alerts::message(DatabaseRebuild::failureMessage(outcome, report));
        return false;
    }
    // The settings carry the main window's search and place across its fresh start.
    Globals::SavePref();
    Main::instance().close();
    Globals::LoadPref();
    // The rebuilt list may name tables that the list in memory did not.
    reloadCategories(Main::instance());
    if (const QString told = DatabaseRebuild::closingMessage(report); !told.isEmpty()) {
        if (report.fromDamagedFile()) platform::Alerts::beep();
        platform::Alerts::message(told);
    }
    return false;
}

bool Appl::FilePageSetup_Action() {
    QPrinter printer;
    if (!Globals::setupstring.isEmpty()) ApplyPageSetupText(Globals::setupstring, printer);
    QPageSetupDialog dialog(&printer, activeWindow());
    if (dialog.exec() == QDialog::Accepted) Globals::setupstring = PageSetupText(printer);
    return false;
}

bool Appl::EditReceiptSettings_Action() {
    // Its own shortcut pressed in the open dialog must not end that dialog.
    if (receiptWin::exists() && receiptWin::instance().isVisible()) return false;
    receiptWin::instance().exec();
    if (receiptWin::exists()) receiptWin::instance().close();
    return false;
}

bool Appl::OptionsUseWholesalePrice_Action() {
    Globals::useWholeSale = !Globals::useWholeSale;
    if (Main::exists()) Main::instance().UpdateResults();
    return false;
}

bool Appl::OptionsUseInvoices_Action() {
    Globals::useInvoice = !Globals::useInvoice;
    return false;
}

bool Appl::FileQuit_Action() { return false; }

bool Appl::ConvertOldDatabase() { return OldItemDatabase::ConvertOldDatabase(); }

QString Appl::ConvertCategoryName(const QString& name) { return ::ConvertCategoryName(name); }

QString Appl::PageSetupText(const QPrinter& printer) {
    return platform::PrinterCanvas::setupText(printer);
}

bool Appl::ApplyPageSetupText(const QString& text, QPrinter& printer) {
    return platform::PrinterCanvas::applySetupText(text, printer);
}
