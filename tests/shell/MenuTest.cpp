/*
 * Checks the shared menu bar that Menu builds and MenuRegistry serves. The four menus and their
 * items are checked against a table of names, texts, shortcuts, auto-enable flags and kinds, and
 * so is the lookup of items by name. Other tests follow commands and enablers as they pass from
 * the focused control to its window, then the application target, and last a default action. Chain
 * sets up that path for one test and removes the application target when it goes. Menu::instance()
 * is built once in initTestCase, so all tests and every window share the same QMenu and QAction
 * objects. An item's text or enabled state that a test changes carries over to later tests unless
 * it is reset.
 */
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "platform/widgets/MenuRegistry.h"
#include "shell/Menu.h"

using platform::MenuItemKind;
using platform::MenuRegistry;

namespace {

// One table row: the menu's object name, the item's object name, its text ("-" marks a separator),
// its shortcut, whether updateItems enables it with no enabling code, and its kind.
struct ExpectedItem {
    QString menu;
    QString name;
    QString text;
    QKeySequence shortcut;
    bool autoEnable;
    MenuItemKind kind;
};

// Uses Qt::CTRL, so each shortcut uses the platform's usual command modifier.
QKeySequence ctrl(Qt::Key key) { return QKeySequence(Qt::CTRL | key); }

// The menu bar as the program must show it, menu by menu, in order.
const QList<ExpectedItem>& expectedItems() {
    using K = MenuItemKind;
    // The File and Edit menus have generic object names, and the tests find menus by object name,
    // never by title.
    const QString file = "UntitledMenu5", edit = "UntitledMenu2", options = "OptionsMenu",
                  window = "WindowMenu";
    // Static, so the data functions and the tests read the same list. Its order is the order of
    // the menus and of the items within each menu.
    static const QList<ExpectedItem> items = {
        {file, "FileNewItem", "New Item...", ctrl(Qt::Key_N), false, K::Plain},
        {file, "FileEditItem", "Edit Item...", {}, false, K::Plain},
        {file, "FileDeleteItem", "Remove Item", {}, false, K::Plain},
        {file, "FileClose", "Close", ctrl(Qt::Key_W), false, K::Plain},
        {file, "UntitledMenu11", "-", {}, false, K::Plain},
        {file, "FileViewSales", "View Sales...", ctrl(Qt::Key_S), false, K::Plain},
        {file, "WindowTransaction", "View Transactions...", ctrl(Qt::Key_T), false, K::Plain},
        {file, "UntitledMenu10", "-", {}, false, K::Plain},
        {file, "FileCompactDatabase", "Rebuild Database", {}, false, K::Plain},
        {file, "UntitledMenu9", "-", {}, true, K::Plain},
        {file, "FileCheckOut", "Check Out...", ctrl(Qt::Key_O), false, K::Plain},
        {file, "UntitledMenu8", "-", {}, true, K::Plain},
        {file, "FileImport", "Import...", {}, true, K::Plain},
        {file, "FileExport", "Export...", {}, true, K::Plain},
        {file, "FileExportSelected", "Export Selected...", {}, true, K::Plain},
        {file, "UntitledMenu7", "-", {}, false, K::Plain},
        {file, "FilePageSetup", "Page Setup...", {}, false, K::Plain},
        {file, "FilePrint", "Print...", ctrl(Qt::Key_P), false, K::Plain},
        {file, "UntitledMenu6", "-", {}, false, K::Plain},
        {file, "FileQuit", "Quit", ctrl(Qt::Key_Q), true, K::Quit},
        {edit, "EditUndo", "Undo", ctrl(Qt::Key_Z), false, K::Plain},
        {edit, "UntitledMenu4", "-", {}, false, K::Plain},
        {edit, "EditCut", "Cut", ctrl(Qt::Key_X), false, K::Plain},
        {edit, "EditCopy", "Copy", ctrl(Qt::Key_C), false, K::Plain},
        {edit, "EditPaste", "Paste", ctrl(Qt::Key_V), false, K::Plain},
        {edit, "EditClear", "Clear", {}, false, K::Plain},
        {edit, "UntitledMenu3", "-", {}, false, K::Plain},
        {edit, "EditSelectAll", "Select All", ctrl(Qt::Key_A), false, K::Plain},
        {options, "FileManageCategories", "Manage Categories...", ctrl(Qt::Key_M), false, K::Plain},
        {options, "EditReceiptSettings", "Receipt Settings...", ctrl(Qt::Key_R), true, K::Plain},
        {options, "UntitledMenu1", "-", {}, true, K::Plain},
        {options, "OptionsUseWholesalePrice", "Use Wholesale Price", ctrl(Qt::Key_U), true,
         K::Plain},
        {options, "OptionsUseInvoices", "Use Invoices", ctrl(Qt::Key_I), true, K::Plain},
        {options, "UntitledMenu0", "-", {}, true, K::Plain},
        {options, "ApplePreferences", "Preferences...", ctrl(Qt::Key_Semicolon), false,
         K::Preferences},
        {window, "WindowShopCart", "Shopping Cart", ctrl(Qt::Key_1), false, K::Plain},
        {window, "AppleAboutQuorvel", "About Quorvel...", {}, false, K::ApplicationMenu},
        {window, "sep1", "-", {}, true, K::ApplicationMenu},
    };
    return items;
}

// Object names of the four menus in bar order: File, Edit, Options, Window.
const QStringList kMenuNames = {"UntitledMenu5", "UntitledMenu2", "OptionsMenu", "WindowMenu"};

// Searches the menus of one bar for an item by object name; returns nullptr when no menu has it.
QAction* findInBar(QMenuBar* bar, const QString& name) {
    for (QAction* title : bar->actions())
        for (QAction* item : title->menu()->actions())
            if (item->objectName() == name) return item;
    return nullptr;
}

// A front window with a focusable control, and an application object, each able to take
// handlers and enablers; every item name they answer is logged.
struct Chain {
    // Declared before control, so the window already exists when control is created with it as
    // parent.
    QWidget window;
    // Parented to the window, so it is deleted along with it.
    QLineEdit* control = new QLineEdit(&window);
    QObject application;
    QStringList log;

    Chain() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(control);
        window.show();
        window.activateWindow();
        // From here on the registry asks this object after the window. The destructor unsets it,
        // so later tests keep no target that points at a destroyed object.
        MenuRegistry::instance().setApplicationTarget(&application);
    }
    ~Chain() { MenuRegistry::instance().setApplicationTarget(nullptr); }
    bool ready() {
        // Focus is set only once the window is active. ready() is false unless the control really
        // holds the focus, since the chain starts from the focus widget.
        if (!QTest::qWaitForWindowActive(&window)) return false;
        control->setFocus();
        return QApplication::focusWidget() == control;
    }
    void bind(QObject* owner, const QString& label, const QString& item, bool stop) {
        // The handler logs its label and returns stop; returning true ends the command at this
        // owner.
        MenuRegistry::instance().bind(owner, item, [this, label, stop] {
            log << label;
            return stop;
        });
    }
};

}  // namespace

class MenuTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Menu::instance(); }

    void menusAreFileEditOptionsWindowInThatOrder() {
        QStringList names, titles;
        for (QMenu* menu : Menu::instance().menus()) {
            names << menu->objectName();
            titles << menu->title();
        }
        QCOMPARE(names, kMenuNames);
        QCOMPARE(titles, QStringList({"File", "Edit", "Options", "Window"}));
        // instance() returns the same object on every call.
        QCOMPARE(&Menu::instance(), &Menu::instance());
    }

    void eachMenuHoldsItsTableInOrder() {
        QHash<QString, QStringList> expected;
        for (const ExpectedItem& item : expectedItems()) expected[item.menu] << item.name;
        for (QMenu* menu : Menu::instance().menus()) {
            QStringList built;
            for (QAction* item : menu->actions()) built << item->objectName();
            // All actions, separators included, must match the table in order.
            QCOMPARE(built, expected.value(menu->objectName()));
        }
    }

    void itemsAreBuiltAsTheTableSays_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("autoEnable");
        QTest::addColumn<int>("kind");
        for (const ExpectedItem& item : expectedItems())
            QTest::newRow(qPrintable(item.name))
                << item.menu << item.name << item.text << item.shortcut << item.autoEnable
                << static_cast<int>(item.kind);
    }
    void itemsAreBuiltAsTheTableSays() {
        QFETCH(QString, menu);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, autoEnable);
        QFETCH(int, kind);
        QAction* item = MenuItem(name);
        QVERIFY(item);
        QVERIFY(MenuRegistry::instance().menu(menu)->actions().contains(item));
        // An item is a separator exactly when its table text is "-"; separators' texts are not
        // compared.
        QCOMPARE(item->isSeparator(), text == "-");
        if (!item->isSeparator()) QCOMPARE(item->text(), text);
        QCOMPARE(item->shortcut(), shortcut);
        QCOMPARE(MenuRegistry::autoEnable(item), autoEnable);
        QCOMPARE(static_cast<int>(MenuRegistry::kind(item)), kind);
        // No item starts out checked.
        QVERIFY(!item->isChecked());
    }

    void everyNameFindsExactlyOneItem_data() {
        QTest::addColumn<QString>("name");
        for (const ExpectedItem& item : expectedItems())
            QTest::newRow(qPrintable(item.name)) << item.name;
        // Menu names are looked up too; each finds the menu's own action.
        for (const QString& menu : kMenuNames) QTest::newRow(qPrintable(menu)) << menu;
    }
    void everyNameFindsExactlyOneItem() {
        QFETCH(QString, name);
        int found = 0;
        for (QMenu* menu : Menu::instance().menus()) {
            // Counts matches among the menus and their items together; each name must occur
            // exactly once.
            found += menu->objectName() == name;
            for (QAction* item : menu->actions()) found += item->objectName() == name;
        }
        QCOMPARE(found, 1);
        QAction* item = MenuItem(name);
        QVERIFY(item);
        QCOMPARE(item->objectName(), name);
        QCOMPARE(MenuItem(name), item);
        if (kMenuNames.contains(name))
            QCOMPARE(item, MenuRegistry::instance().menu(name)->menuAction());
    }

    void unknownNameFindsNoItem() { QCOMPARE(MenuItem("NoSuchItem"), nullptr); }

    void windowsShareTheSameItems() {
        QMainWindow first, second;
        // installOn gives each window its own new bar, and every bar holds the shared menus.
        QMenuBar* firstBar = Menu::instance().installOn(&first);
        QMenuBar* secondBar = Menu::instance().installOn(&second);
        QCOMPARE(first.menuBar(), firstBar);
        QVERIFY(firstBar != secondBar);
        QCOMPARE(firstBar->actions().size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(firstBar->actions()[i]->menu(), Menu::instance().menus()[i]);
            QCOMPARE(secondBar->actions()[i]->menu(), Menu::instance().menus()[i]);
        }

        QAction* throughFirst = findInBar(firstBar, "EditReceiptSettings");
        QCOMPARE(throughFirst, findInBar(secondBar, "EditReceiptSettings"));
        // A text change made through one bar shows through the other, because both show one
        // QAction.
        throughFirst->setText("Invoice Settings...");
        QCOMPARE(findInBar(secondBar, "EditReceiptSettings")->text(),
                 QString("Invoice Settings..."));
        QCOMPARE(MenuItem("EditReceiptSettings"), throughFirst);
        // Restored so later tests see the table's text.
        throughFirst->setText("Receipt Settings...");

        // A window that goes away takes its bar, never the shared menus.
        auto* closing = new QMainWindow;
        Menu::instance().installOn(closing);
        delete closing;
        QCOMPARE(MenuRegistry::instance().menus().size(), 4);
        QCOMPARE(MenuItem("EditSelectAll")->text(), QString("Select All"));
    }

    void commandGoesAlongTheChain_data() {
        QTest::addColumn<QString>("stopper");
        QTest::addColumn<QStringList>("asked");
        // In each row the stopper's handler returns true. The default action runs only when no
        // handler stops the command.
        QTest::newRow("no one stops") << "" << QStringList{"control", "window", "app", "default"};
        QTest::newRow("control stops") << "control" << QStringList{"control"};
        QTest::newRow("window stops") << "window" << QStringList{"control", "window"};
        QTest::newRow("application stops") << "app" << QStringList{"control", "window", "app"};
    }
    void commandGoesAlongTheChain() {
        QFETCH(QString, stopper);
        QFETCH(QStringList, asked);
        Chain chain;
        QVERIFY(chain.ready());
        const QString command = "FileQuit";
        chain.bind(chain.control, "control", command, stopper == "control");
        chain.bind(&chain.window, "window", command, stopper == "window");
        chain.bind(&chain.application, "app", command, stopper == "app");
        // Afterwards this is replaced with an empty action, so the registry keeps no action that
        // captures this stack object.
        MenuRegistry::instance().setDefaultAction(command, [&chain] { chain.log << "default"; });
        MenuRegistry::instance().dispatch(command);
        MenuRegistry::instance().setDefaultAction(command, [] {});
        QCOMPARE(chain.log, asked);
    }

    void chosenItemReachesTheHandlerOfItsName() {
        Chain chain;
        QVERIFY(chain.ready());
        chain.bind(&chain.window, "new", "FileNewItem", false);
        chain.bind(&chain.window, "edit", "FileEditItem", false);
        // The application's handler for the same name; the window's handler returns false, so the
        // command goes on to it.
        chain.bind(&chain.application, "app new", "FileNewItem", false);
        // The enabler turns on both items, since trigger() does nothing on a disabled action.
        MenuRegistry::instance().bindEnabler(&chain.window, [] {
            MenuItem("FileNewItem")->setEnabled(true);
            MenuItem("FileEditItem")->setEnabled(true);
        });
        MenuRegistry::instance().updateItems();
        MenuItem("FileNewItem")->trigger();
        // Only FileNewItem's handlers run, the window's then the application's; the handler bound
        // to FileEditItem never does.
        QCOMPARE(chain.log, QStringList({"new", "app new"}));
    }

    void enablersRunFocusedControlThenWindowThenApplication() {
        Chain chain;
        QVERIFY(chain.ready());
        auto& registry = MenuRegistry::instance();
        registry.bindEnabler(chain.control, [&chain] { chain.log << "control"; });
        registry.bindEnabler(&chain.window, [&chain] { chain.log << "window"; });
        registry.bindEnabler(&chain.application, [&chain] { chain.log << "app"; });
        // Emitting aboutToShow, as opening the menu would, runs the enablers.
        emit MenuRegistry::instance().menu("UntitledMenu5")->aboutToShow();
        QCOMPARE(chain.log, QStringList({"control", "window", "app"}));
    }

    void updateEnablesOnlyAutoItemsUnlessEnablingCodeDoes() {
        Chain chain;
        QVERIFY(chain.ready());
        bool enableNewItem = false;
        MenuRegistry::instance().bindEnabler(&chain.window, [&enableNewItem] {
            if (enableNewItem) MenuItem("FileNewItem")->setEnabled(true);
        });
        // All items are enabled first and one auto item is disabled, so the update must both
        // disable the other items and enable the auto ones.
        for (const ExpectedItem& expected : expectedItems())
            MenuItem(expected.name)->setEnabled(true);
        MenuItem("FileImport")->setEnabled(false);

        MenuRegistry::instance().updateItems();
        for (const ExpectedItem& expected : expectedItems())
            QVERIFY2(MenuItem(expected.name)->isEnabled() == expected.autoEnable,
                     qPrintable(expected.name));
        // The auto items are checked by name, FileImport included, which was disabled before the
        // update.
        for (const char* name : {"FileImport", "FileExport", "FileExportSelected", "FileQuit"})
            QVERIFY(MenuItem(name)->isEnabled());

        enableNewItem = true;
        MenuRegistry::instance().updateItems();
        QVERIFY(MenuItem("FileNewItem")->isEnabled());
        // An enabler's call affects only the item it names.
        QVERIFY(!MenuItem("FileEditItem")->isEnabled());

        enableNewItem = false;
        MenuRegistry::instance().updateItems();
        // Each update starts over: an item an earlier update enabled goes back to disabled when no
        // enabler enables it.
        QVERIFY(!MenuItem("FileNewItem")->isEnabled());
    }

    void shortcutIsMatchedAfterTheItemsAreUpdated_data() {
        QTest::addColumn<bool>("withMenuBar");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("calls");
        // The shortcut must work whether or not the window carries the menu bar. When no enabler
        // enables the item, the shortcut does nothing.
        QTest::newRow("window without a menu bar") << false << true << 1;
        QTest::newRow("window with the menu bar") << true << true << 1;
        QTest::newRow("item no one enables") << false << false << 0;
    }
    void shortcutIsMatchedAfterTheItemsAreUpdated() {
        QFETCH(bool, withMenuBar);
        QFETCH(bool, enabled);
        QFETCH(int, calls);
        QMainWindow window;
        auto* control = new QWidget;
        control->setFocusPolicy(Qt::StrongFocus);
        window.setCentralWidget(control);
        if (withMenuBar) Menu::instance().installOn(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        control->setFocus();

        int called = 0;
        auto& registry = MenuRegistry::instance();
        registry.bind(&window, "FileNewItem", [&called] {
            ++called;
            return false;
        });
        // The enabler sets the item to exactly the row's value.
        registry.bindEnabler(&window, [enabled] { MenuItem("FileNewItem")->setEnabled(enabled); });
        // Left disabled by an earlier update: only the update before matching can enable it.
        MenuItem("FileNewItem")->setEnabled(false);

        // The key goes to the focused control; it can reach the handler only if the items were
        // updated first.
        QTest::keyClick(control, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(called, calls);
        // After the key press the item holds what the enabler set, which shows the update ran.
        QCOMPARE(MenuItem("FileNewItem")->isEnabled(), enabled);
    }

    void checkMarkShowsOnlyWhileSet() {
        QAction* item = MenuItem("OptionsUseInvoices");
        // setChecked also sets whether the item is checkable, so an item that is not set shows no
        // check mark at all.
        MenuRegistry::setChecked(item, true);
        QVERIFY(item->isCheckable() && item->isChecked());
        MenuRegistry::setChecked(item, false);
        QVERIFY(!item->isCheckable() && !item->isChecked());
    }
};

QTEST_MAIN(MenuTest)
#include "MenuTest.moc"
