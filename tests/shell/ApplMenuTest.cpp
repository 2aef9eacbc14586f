/*
 * Drives the application's menu commands end to end. Each test dispatches item names through
 * MenuRegistry and checks the windows, globals and menu items that result. ModalAnswer sits
 * between a command and any modal dialog it runs: it records the dialog's class name in `kind` and
 * lets a callback act on the dialog before it returns. Every test starts with a new TempAppFolder,
 * reset globals, a default view and an open event. cleanup() closes all windows and flushes
 * deferred deletes before the globals and folder go, so no window outlives its test.
 */
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "inventory/Main.h"
#include "platform/Database.h"
#include "platform/widgets/MenuRegistry.h"
#include "pos/CartWin.h"
#include "settings/PrefWin.h"
#include "shell/Appl.h"
#include "shell/Menu.h"
#include "shell/SettingsBinding.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Globals.h"
#include "support/TempAppFolder.h"
#include "support/windows/ModalAnswer.h"

using platform::MenuRegistry;

namespace {

// Visible top-level windows close first, then the main window even if it is hidden. Posted
// deferred deletions then run at once, so windows closed with deleteLater are really destroyed
// before the caller resets globals.
void closeWindows() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) window->close();
    if (Main::exists()) Main::instance().close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Both helpers take Latin-1 C strings so the tests can name items with plain literals.
void dispatch(const char* item) { MenuRegistry::instance().dispatch(QString::fromLatin1(item)); }

QAction* item(const char* name) { return MenuItem(QString::fromLatin1(name)); }

// Makes a line edit claim Ctrl+U and erase its text on it, as it does under the X11 key
// bindings; the offscreen platform's bindings leave Ctrl+U to the menu.
class EraseLineOnCtrlU : public QObject {
public:
    // Works in two steps. Accepting ShortcutOverride makes Qt deliver Ctrl+U to the line edit
    // instead of matching a shortcut, and the KeyPress that follows clears the field. Returning
    // true ends both events here; any other key or event passes on untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must match exactly, so Ctrl+Shift+U is not taken.
        if (key->key() != Qt::Key_U || key->modifiers() != Qt::ControlModifier) return false;
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        else
            static_cast<QLineEdit*>(watched)->clear();
        return true;
    }
};

// The search text set with no search delay pending, neither the one its change starts nor the
// one the start-up armed: a refresh seen afterwards is then the command's own, however long a
// dialog it shows stays open.
void setSearchTextWithoutDelay(Main& main, const QString& text) {
    main.EditField1->setText(text);
    // The order matters: stopping the timer before setText would leave it armed by the text
    // change.
    main.Timer1->stop();
}

}  // namespace

class ApplMenuTest : public QObject {
    Q_OBJECT
private:
    // This is created in init() and dropped in cleanup() after the windows close, so each test
    // starts with an empty application folder.
    std::unique_ptr<TempAppFolder> folder_;

    // The main window in front, as while the user works in it.
    bool mainInFront() {
        Main& main = Main::instance();
        main.activateWindow();
        // A window has to be active for its shortcuts and front-window handlers to be reached.
        // This returns false, failing the caller's QVERIFY, when the window does not become active
        // in the default wait.
        return QTest::qWaitForWindowActive(&main);
    }

private slots:
    // Runs once for the whole run, so the handlers stay registered for every test.
    void initTestCase() { Appl::App()->ApplicationAddMenuHandlers(); }
    void init() {
        folder_ = std::make_unique<TempAppFolder>();
        Globals::ResetAll();
        // Each test gets a fresh view and open event, so the main window and cart window exist
        // again after the previous cleanup closed them.
        Appl::MakeDefaultView();
        Appl::App()->Event_Open();
    }
    void cleanup() {
        closeWindows();
        Globals::ResetAll();
        folder_.reset();
    }

    // The search field's text reaches lastLookup only when the result list is refreshed.
    void modalCommandsRunTheirWindow_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("refreshes");
        // The window column is the dialog class name ModalAnswer reports. Only Manage Categories
        // is expected to refresh the result list.
        QTest::newRow("About") << "AppleAboutQuorvel"
                               << "aboutwin" << false;
        QTest::newRow("Manage Categories") << "FileManageCategories"
                                           << "catWin" << true;
        QTest::newRow("Receipt Settings") << "EditReceiptSettings"
                                          << "receiptWin" << false;
        QTest::newRow("Page Setup") << "FilePageSetup"
                                    << "QPageSetupDialog" << false;
    }
    void modalCommandsRunTheirWindow() {
        QFETCH(QString, command);
        QFETCH(QString, window);
        QFETCH(bool, refreshes);
        Main& main = Main::instance();
        setSearchTextWithoutDelay(main, "probe");
        // Cleared after the text is set, so only a refresh during the command can store "probe"
        // here.
        main.lastLookup.clear();
        // No callback is given; answer.kind afterwards tells which dialog class the command ran.
        ModalAnswer answer;
        MenuRegistry::instance().dispatch(command);
        QCOMPARE(answer.kind, window);
        QCOMPARE(main.lastLookup == "probe", refreshes);
    }

    void preferencesShowsSettingsWithoutWaiting() {
        ModalAnswer answer;
        dispatch("ApplePreferences");
        // An empty kind means no modal dialog ran: Settings opens as a plain window and the
        // command returns at once.
        QVERIFY(answer.kind.isEmpty());
        QVERIFY(PrefWin::exists() && PrefWin::instance().isVisible());
        QCOMPARE(PrefWin::instance().windowTitle(), QString("Settings"));
    }

    void optionsToggle_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("wholesale");
        QTest::addColumn<bool>("refreshes");
        // The wholesale column picks which global a row toggles, and only the wholesale option
        // refreshes the list.
        QTest::newRow("Use Wholesale Price") << "OptionsUseWholesalePrice" << true << true;
        QTest::newRow("Use Invoices") << "OptionsUseInvoices" << false << false;
    }
    void optionsToggle() {
        QFETCH(QString, command);
        QFETCH(bool, wholesale);
        QFETCH(bool, refreshes);
        // This binds a reference to the global itself, so each check reads its value after the
        // command has run.
        bool& option = wholesale ? Globals::useWholeSale : Globals::useInvoice;
        Main& main = Main::instance();
        setSearchTextWithoutDelay(main, "probe");
        // Two dispatches from the reset value false turn the option on and then off, which shows
        // it is toggled rather than set.
        for (bool expected : {true, false}) {
            main.lastLookup.clear();
            MenuRegistry::instance().dispatch(command);
            QCOMPARE(option, expected);
            QCOMPARE(main.lastLookup == "probe", refreshes);
        }
    }

    // The search field has the focus from the start: Ctrl+U there is the menu's "Use Wholesale
    // Price", not the field's own erasing of its text.
    void wholesaleShortcutWinsInTheSearchField() {
        // Ctrl+U can reach the menu's shortcut only while the main window is active.
        QVERIFY(mainInFront());
        Main& main = Main::instance();
        main.EditField1->setFocus();
        EraseLineOnCtrlU erasing;
        // With this filter the field claims Ctrl+U as an X11 line edit would. Without it, the
        // offscreen bindings pass the key to the menu anyway and the test would prove nothing.
        main.EditField1->installEventFilter(&erasing);
        QTest::keyClicks(main.EditField1, "nut");
        for (bool expected : {true, false}) {
            QTest::keyClick(main.EditField1, Qt::Key_U, Qt::ControlModifier);
            QCOMPARE(Globals::useWholeSale, expected);
            // The text must still be "nut" each time; had the field taken the key, the filter
            // would have cleared it.
            QCOMPARE(main.EditField1->text(), QString("nut"));
        }
    }

    void pageSetupKeepsOnlyAConfirmedSetup() {
        {
            // The first run accepts the dialog, so a setup text is stored in Globals::setupstring.
            ModalAnswer answer([](QDialog* dialog) { dialog->accept(); });
            dispatch("FilePageSetup");
        }
        // Copied before the second run so that any change the second run makes would show; the
        // stored text must itself be readable by ApplyPageSetupText.
        const QString confirmed = Globals::setupstring;
        QPrinter printer;
        QVERIFY(Appl::ApplyPageSetupText(confirmed, printer));
        {
            // The second run has no accepting callback, and the stored text is expected to stay as
            // it was.
            ModalAnswer answer;
            dispatch("FilePageSetup");
            QCOMPARE(answer.kind, QString("QPageSetupDialog"));
        }
        QCOMPARE(Globals::setupstring, confirmed);
    }

    void pageSetupTextKeepsTheLayout() {
        QPrinter source;
        // A5 landscape with uneven margins in millimetres: a round trip that dropped or rounded a
        // field, or swapped the orientation, would show.
        const QPageLayout layout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                                 QMarginsF(12.5, 10, 7, 20), QPageLayout::Millimeter);
        source.setPageLayout(layout);
        QPrinter target;
        QVERIFY(Appl::ApplyPageSetupText(Appl::PageSetupText(source), target));
        QVERIFY(target.pageLayout().isEquivalentTo(layout));
        // isEquivalentTo does not look at the units the margins are kept in, so the margins are
        // also compared as stored, in millimetres.
        QCOMPARE(target.pageLayout().margins(), layout.margins());
    }

    void pageSetupTextThatDoesNotReadChangesNothing_data() {
        QTest::addColumn<QString>("text");
        // The rows show the well-formed shape: a "PageSetup 1" header, then printer, size as
        // width,height,unit, orientation, units and four margins. Each row breaks one part of it:
        // a missing key, an orientation out of range, a non-number, a non-finite or absurd value,
        // or a fractional unit.
        QTest::newRow("empty") << "";
        QTest::newRow("foreign") << "<xml/>";
        QTest::newRow("missing margins") << "PageSetup 1\nprinter=\nsize=210,297,0\n"
                                            "orientation=0\nunits=0";
        QTest::newRow("bad orientation") << "PageSetup 1\nprinter=\nsize=210,297,0\n"
                                            "orientation=7\nunits=0\nmargins=1,1,1,1";
        QTest::newRow("not a number") << "PageSetup 1\nprinter=\nsize=wide,297,0\n"
                                         "orientation=0\nunits=0\nmargins=1,1,1,1";
        const QString layout = "PageSetup 1\nprinter=\nsize=%1\norientation=0\nunits=0\nmargins=%2";
        QTest::newRow("nan margin") << layout.arg("210,297,0", "1,nan,1,1");
        QTest::newRow("infinite margin") << layout.arg("210,297,0", "1,1,-inf,1");
        QTest::newRow("infinite width") << layout.arg("inf,297,0", "1,1,1,1");
        QTest::newRow("nan size unit") << layout.arg("210,297,nan", "1,1,1,1");
        QTest::newRow("size past any paper") << layout.arg("210,1e300,0", "1,1,1,1");
        QTest::newRow("fractional size unit") << layout.arg("210,297,0.5", "1,1,1,1");
    }
    void pageSetupTextThatDoesNotReadChangesNothing() {
        QFETCH(QString, text);
        QPrinter printer;
        const QPageLayout before = printer.pageLayout();
        // Refusal is all or nothing: the printer's layout must stay as it was before the call.
        QVERIFY(!Appl::ApplyPageSetupText(text, printer));
        QVERIFY(printer.pageLayout().isEquivalentTo(before));
    }

    void quitWritesTheSettingsAndClosesTheDatabase() {
        // The fresh folder has no settings file until something writes it.
        QVERIFY(!QFileInfo::exists(SettingsBinding::path()));
        dispatch("FileQuit");
        QVERIFY(QFileInfo::exists(SettingsBinding::path()));
        // The database object still exists but is disconnected, and the main window is gone.
        QVERIFY(!Globals::thedatabase->isConnected());
        QVERIFY(!Main::exists());
    }

    // The code that opened the dialog goes on after it; a quit under it would leave that code
    // a closed database and no main window.
    void quitWaitsForAModalDialog_data() {
        QTest::addColumn<bool>("fromSystem");
        QTest::newRow("Quit command") << false;
        QTest::newRow("system quit") << true;
    }
    void quitWaitsForAModalDialog() {
        QFETCH(bool, fromSystem);
        // Each flag starts at the opposite of its expected value, so a callback that never ran
        // cannot pass by default; answer.seen checks that it did run.
        bool fileWritten = true;
        bool connected = false;
        bool mainThere = false;
        ModalAnswer answer([&](QDialog*) {
            if (fromSystem) {
                // The Quit event goes straight to the application object, as a system quit would
                // arrive, rather than through the menu.
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            } else {
                dispatch("FileQuit");
            }
            // These are read while the About dialog is still open, right after the quit request.
            fileWritten = QFileInfo::exists(SettingsBinding::path());
            connected = Globals::thedatabase && Globals::thedatabase->isConnected();
            mainThere = Main::exists() && Main::instance().isVisible();
        });
        dispatch("AppleAboutQuorvel");
        QVERIFY(answer.seen);
        QVERIFY(!fileWritten);
        QVERIFY(connected);
        QVERIFY(mainThere);
    }

    void receiptShortcutInItsOwnDialogLeavesItOpen() {
        bool stillOpen = false;
        ModalAnswer answer([&stillOpen](QDialog* dialog) {
            // Running the same command from inside its own dialog must leave that dialog open.
            dispatch("EditReceiptSettings");
            stillOpen = dialog->isVisible();
        });
        dispatch("EditReceiptSettings");
        // kind names the class of the outer dialog the first dispatch ran.
        QCOMPARE(answer.kind, QString("receiptWin"));
        QVERIFY(stillOpen);
    }

    void frontWindowAnswersBeforeTheApplication_data() {
        QTest::addColumn<bool>("windowStops");
        QTest::newRow("window lets it go on") << false;
        QTest::newRow("window stops it") << true;
    }
    void frontWindowAnswersBeforeTheApplication() {
        QFETCH(bool, windowStops);
        QVERIFY(mainInFront());
        bool windowAsked = false;
        // Main was made the front window above, so this handler is asked before the application's
        // own one. A handler that returns true stops the command there.
        MenuRegistry::instance().bind(&Main::instance(), "OptionsUseInvoices",
                                      [&windowAsked, windowStops] {
                                          // This records that the option was still unset when the
                                          // window was asked, which means the window runs before
                                          // the application toggles it.
                                          windowAsked = !Globals::useInvoice;
                                          return windowStops;
                                      });
        dispatch("OptionsUseInvoices");
        QVERIFY(windowAsked);
        // The application toggles the option only when the window lets the command go on.
        QCOMPARE(Globals::useInvoice, !windowStops);
    }

    void applicationItemsFollowTheOptions_data() {
        QTest::addColumn<bool>("invoices");
        QTest::addColumn<bool>("wholesale");
        QTest::addColumn<QString>("settingsText");
        QTest::newRow("receipts, retail") << false << false << "Receipt Settings...";
        QTest::newRow("invoices, wholesale") << true << true << "Invoice Settings...";
    }
    void applicationItemsFollowTheOptions() {
        QFETCH(bool, invoices);
        QFETCH(bool, wholesale);
        QFETCH(QString, settingsText);
        Globals::useInvoice = invoices;
        Globals::useWholeSale = wholesale;
        // updateItems runs the enablers, which set each item's text, check mark and enabled state
        // from the globals set above.
        MenuRegistry::instance().updateItems();
        for (const char* name :
             {"AppleAboutQuorvel", "ApplePreferences", "FileCompactDatabase", "FilePageSetup",
              "EditReceiptSettings", "OptionsUseWholesalePrice", "OptionsUseInvoices", "FileQuit"})
            QVERIFY2(item(name)->isEnabled(), name);
        // The settings item's text follows the invoice option.
        QCOMPARE(item("EditReceiptSettings")->text(), settingsText);
        QCOMPARE(item("OptionsUseWholesalePrice")->isChecked(), wholesale);
        QCOMPARE(item("OptionsUseInvoices")->isChecked(), invoices);
    }

    // With the main window in front it enables its own items; the application object
    // serves Manage Categories, which the main window enables.
    void mainWindowItemsFollowTheCart_data() {
        QTest::addColumn<QString>("cart");
        QTest::addColumn<bool>("checkOut");
        QTest::newRow("cart closed") << "closed" << false;
        QTest::newRow("cart open, empty") << "empty" << false;
        QTest::newRow("cart open with a row") << "row" << true;
    }
    void mainWindowItemsFollowTheCart() {
        QFETCH(QString, cart);
        QFETCH(bool, checkOut);
        Main& main = Main::instance();
        // The cart window is open after init, as shoppingCartCommandOpensAndClosesTheCart checks,
        // so this command closes it.
        if (cart == "closed") main.WindowShopCart_Action();
        if (cart == "row") {
            // The new row is selected before AddToCart, which puts the selected row into the cart.
            main.ListBox1->addRow("Hammer");
            main.ListBox1->setCell(0, 1, "None");
            main.ListBox1->setSelected(0, true);
            CartWin::instance().AddToCart();
        }
        // Done after the cart work, so the main window rather than the cart window is in front
        // when the items update.
        QVERIFY(mainInFront());
        MenuRegistry::instance().updateItems();
        QCOMPARE(item("FileCheckOut")->isEnabled(), checkOut);
        QCOMPARE(item("WindowShopCart")->isChecked(), cart != "closed");
        QCOMPARE(item("FileEditItem")->isEnabled(), cart == "row");
        for (const char* name : {"FileNewItem", "FileManageCategories", "FileViewSales",
                                 "FilePrint", "WindowTransaction", "WindowShopCart", "FileImport",
                                 "FileExport", "FileExportSelected"})
            QVERIFY2(item(name)->isEnabled(), name);
        // Closing the cart destroys its window rather than just hiding it.
        QCOMPARE(CartWin::exists(), cart != "closed");
    }

    void shoppingCartCommandOpensAndClosesTheCart() {
        QVERIFY(Globals::Cartvisible && CartWin::exists());
        // The geometry is taken before closing; reopening must put the cart back in the same
        // place.
        const QRect place = CartWin::instance().geometry();
        QVERIFY(mainInFront());
        dispatch("WindowShopCart");
        QVERIFY(!Globals::Cartvisible);
        QVERIFY(!CartWin::exists());
        QVERIFY(mainInFront());
        dispatch("WindowShopCart");
        QVERIFY(Globals::Cartvisible);
        QCOMPARE(CartWin::instance().geometry(), place);
    }
};

// The Appl object is built here instead of by QTEST_MAIN, because the tests need its menu handlers
// and open event.
int main(int argc, char** argv) {
    Appl app(argc, argv);
    // A fixed 96 DPI keeps page and window measurements the same on any screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ApplMenuTest test;
    // Sets the source path that QFINDTESTDATA uses, as QTEST_MAIN would.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "ApplMenuTest.moc"
