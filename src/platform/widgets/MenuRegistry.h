#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

namespace platform {

// What an item is for, fixed when it is made. On a platform with an application menu the
// application-menu, preferences and quit items are shown there; here each stays in its menu.
enum class MenuItemKind { Plain, ApplicationMenu, Preferences, Quit };

// One item as the program declares it. A text of "-" makes a separator; a shortcut is
// "Cmd+<key>" (the command modifier is Ctrl here) or empty.
struct MenuItemDef {
    QString name;
    QString text;
    QString shortcut;
    bool autoEnable = false;
    MenuItemKind kind = MenuItemKind::Plain;
};

// The program's menus as the framework serves them: items are known by name only. It finds
// items, brings their enabled states up to date before a menu shows and before a shortcut is
// matched, and sends a chosen command along the chain: the focused control, the front window,
// then the application target. A floating window (Qt::Tool) takes no menu command as the front
// window: while it is active, the shown window activated most recently of the others stands in
// its place.
//
// Every item with a shortcut is also added to each program window when it is shown,
// with the default window context, so shortcuts work in whichever window is in front (modal
// dialogs included), not only in a window that shows a menu bar. An enabled item's shortcut
// wins over a focused control's own use of the key, except for the editing keys (undo, redo,
// cut, copy, paste, select all) that the control serves itself.
class MenuRegistry : public QObject {
    Q_OBJECT
public:
    // True stops the command; False lets it go on to the next object of the chain and,
    // after the last, to the item's default action.
    using Handler = std::function<bool()>;
    using Enabler = std::function<void()>;

    static MenuRegistry& instance();

    // A menu named `name` (its object name and that of its title action).
    static QMenu* makeMenu(const QString& name, const QString& title);
    // Appends an item built from `def` to the end of `menu`; the action's object name is the
    // item's name.
    static QAction* appendItem(QMenu* menu, const MenuItemDef& def);
    // "Cmd+N" -> Ctrl+N, "Option+" -> Alt+; empty text -> no shortcut.
    static QKeySequence shortcutFromText(const QString& text);
    static bool autoEnable(const QAction* item);
    static MenuItemKind kind(const QAction* item);
    // Qt draws an empty box beside every checkable item, so an item is checkable only while
    // it carries a check mark. Use this rather than QAction::setChecked.
    static void setChecked(QAction* item, bool on);

    // Serves `menu`: updates before it shows, dispatches its items by name.
    void addMenu(QMenu* menu);
    QList<QMenu*> menus() const;
    QMenu* menu(const QString& name) const;
    // Searches the served menus afresh on every call: a menu's name gives its title action.
    // Nullptr when no item has that name.
    QAction* item(const QString& name) const;

    // Binds the handler of the item `itemName` on `owner`, replacing an earlier one; it goes
    // away with the owner.
    void bind(QObject* owner, const QString& itemName, Handler handler);
    // The owner's menu-enabling step, run at every update while the owner is in the chain.
    void bindEnabler(QObject* owner, Enabler enabler);
    void setApplicationTarget(QObject* target);
    QObject* applicationTarget() const;
    // Runs after the chain when no handler returned True (the quit item's own quit).
    void setDefaultAction(const QString& itemName, std::function<void()> action);

    // The active window; for a floating one, the shown window that is not floating and was
    // activated most recently; nullptr when there is none.
    QWidget* frontWindow() const;
    // The focused control, the front window and the application target, without repeats.
    QList<QObject*> chain() const;
    void dispatch(const QString& itemName);
    // Items marked for automatic enabling are enabled, all others disabled; then the enablers
    // of the chain run in its order.
    void updateItems();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MenuRegistry(QObject* parent);
    void watch(QObject* owner);
    QList<QAction*> commandItems() const;
    // The item whose shortcut the key is; nullptr when none.
    QAction* shortcutItem(const QKeyEvent* event) const;
    void attachTo(QWidget* window) const;

    QList<QPointer<QMenu>> menus_;
    QHash<QObject*, QHash<QString, Handler>> handlers_;
    QHash<QObject*, Enabler> enablers_;
    QHash<QString, std::function<void()>> defaults_;
    QSet<QObject*> watched_;
    QPointer<QObject> applicationTarget_;
    // Windows that are not floating, the one activated most recently first.
    QList<QPointer<QWidget>> documentWindows_;
};

}  // namespace platform
