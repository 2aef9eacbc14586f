/*
 * Builds the program's four menus (File, Edit, Options, Window) from tables of item definitions,
 * registers them with platform::MenuRegistry and shows them in any main window's menu bar. Menu is
 * a SingleWindow singleton: its constructor builds the menus in bar order and then registers them,
 * and instanceMade arranges for release to delete the instance, and with it every QMenu it owns,
 * before the application goes. MenuItem finds items by name through the registry, so the names in
 * these tables are what the rest of the program looks up.
 */
#include "shell/Menu.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "platform/widgets/MenuRegistry.h"

using platform::MenuItemDef;
using platform::MenuItemKind;
using platform::MenuRegistry;

namespace {

// A short name that keeps the table rows on one line each.
constexpr MenuItemKind kPlain = MenuItemKind::Plain;

// Items are appended in table order, so a table's order is its menu's order.
QMenu* buildMenu(const QString& name, const QString& title, const QList<MenuItemDef>& items) {
    QMenu* menu = MenuRegistry::makeMenu(name, title);
    for (const MenuItemDef& item : items) MenuRegistry::appendItem(menu, item);
    return menu;
}

}  // namespace

void Menu::instanceMade() {
    // Menus are widgets, so they must go before the application does.
    qAddPostRoutine(&Menu::release);
}

// Checks exists() first, so a run that never made the menus deletes nothing.
void Menu::release() {
    if (exists()) delete &instance();
}

// The four calls fill menus_ in bar order (File, Edit, Options, Window), and that is the order
// both the registry and every bar receive.
Menu::Menu() {
    Untitled0();
    Untitled2();
    Untitled3();
    Untitled4();
    // Registered only after all four menus are built.
    for (QMenu* menu : menus_) MenuRegistry::instance().addMenu(menu);
}

// QMenuBar::addMenu does not take ownership of a QMenu, so menus_ stays the owner, and deleting
// the menus here takes them out of every bar that shows them.
Menu::~Menu() { qDeleteAll(menus_); }

// Each call makes a new bar parented to the window; the QMenus in it are the shared ones, not
// copies.
QMenuBar* Menu::installOn(QMainWindow* window) {
    auto* bar = new QMenuBar(window);
    for (QMenu* menu : menus_) bar->addMenu(menu);
    window->setMenuBar(bar);
    return bar;
}

// Each row gives the item's name, its text, its shortcut, a flag and its kind. Names such as
// "UntitledMenu11" are used as they stand by anything that looks them up through MenuItem, and
// "UntitledMenu5" names the File menu's title item.
void Menu::Untitled0() {
    menus_.append(
        buildMenu(QStringLiteral("UntitledMenu5"), QStringLiteral("File"),
                  {
                      {"FileNewItem", "New Item...", "Cmd+N", false, kPlain},
                      {"FileEditItem", "Edit Item...", "", false, kPlain},
                      {"FileDeleteItem", "Remove Item", "", false, kPlain},
                      {"FileClose", "Close", "Cmd+W", false, kPlain},
                      {"UntitledMenu11", "-", "", false, kPlain},
                      {"FileViewSales", "View Sales...", "Cmd+S", false, kPlain},
                      {"WindowTransaction", "View Transactions...", "Cmd+T", false, kPlain},
                      {"UntitledMenu10", "-", "", false, kPlain},
                      {"FileCompactDatabase", "Rebuild Database", "", false, kPlain},
                      {"UntitledMenu9", "-", "", true, kPlain},
                      {"FileCheckOut", "Check Out...", "Cmd+O", false, kPlain},
                      {"UntitledMenu8", "-", "", true, kPlain},
                      {"FileImport", "Import...", "", true, kPlain},
                      {"FileExport", "Export...", "", true, kPlain},
                      {"FileExportSelected", "Export Selected...", "", true, kPlain},
                      {"UntitledMenu7", "-", "", false, kPlain},
                      {"FilePageSetup", "Page Setup...", "", false, kPlain},
                      {"FilePrint", "Print...", "Cmd+P", false, kPlain},
                      {"UntitledMenu6", "-", "", false, kPlain},
                      {"FileQuit", "Quit", "Cmd+Q", true, MenuItemKind::Quit},
                  }));
}

// "EditSelectAll" is the name cListbox binds its select-all handler to and enables through
// MenuItem; renaming it here would cut that link.
void Menu::Untitled2() {
    menus_.append(buildMenu(QStringLiteral("UntitledMenu2"), QStringLiteral("Edit"),
                            {
                                {"EditUndo", "Undo", "Cmd+Z", false, kPlain},
                                {"UntitledMenu4", "-", "", false, kPlain},
                                {"EditCut", "Cut", "Cmd+X", false, kPlain},
                                {"EditCopy", "Copy", "Cmd+C", false, kPlain},
                                {"EditPaste", "Paste", "Cmd+V", false, kPlain},
                                {"EditClear", "Clear", "", false, kPlain},
                                {"UntitledMenu3", "-", "", false, kPlain},
                                {"EditSelectAll", "Select All", "Cmd+A", false, kPlain},
                            }));
}

// An item's name need not match the menu it sits in ("FileManageCategories" is here under
// Options), since lookups go by name alone.
void Menu::Untitled3() {
    menus_.append(buildMenu(
        QStringLiteral("OptionsMenu"), QStringLiteral("Options"),
        {
            {"FileManageCategories", "Manage Categories...", "Cmd+M", false, kPlain},
            {"EditReceiptSettings", "Receipt Settings...", "Cmd+R", true, kPlain},
            {"UntitledMenu1", "-", "", true, kPlain},
            {"OptionsUseWholesalePrice", "Use Wholesale Price", "Cmd+U", true, kPlain},
            {"OptionsUseInvoices", "Use Invoices", "Cmd+I", true, kPlain},
            {"UntitledMenu0", "-", "", true, kPlain},
            {"ApplePreferences", "Preferences...", "Cmd+;", false, MenuItemKind::Preferences},
        }));
}

// Items of kind ApplicationMenu are handed to the registry with that kind, as are Quit and
// Preferences in the other tables.
void Menu::Untitled4() {
    menus_.append(buildMenu(
        QStringLiteral("WindowMenu"), QStringLiteral("Window"),
        {
            {"WindowShopCart", "Shopping Cart", "Cmd+1", false, kPlain},
            {"AppleAboutQuorvel", "About Quorvel...", "", false, MenuItemKind::ApplicationMenu},
            {"sep1", "-", "", true, MenuItemKind::ApplicationMenu},
        }));
}

// The menus built here reach the registry in Menu's constructor, so their items can be found only
// after it has run.
QAction* MenuItem(const QString& name) { return MenuRegistry::instance().item(name); }
