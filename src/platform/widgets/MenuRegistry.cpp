/*
 * Serves the program's named menus. Items carry their autoEnable flag and kind as dynamic
 * properties, and a triggered item dispatches by object name along the chain of targets. Handlers
 * and enablers are kept per owner object until that owner is destroyed. One instance filters all
 * of the application's events: it refreshes enabled states before shortcuts match, copies shortcut
 * items onto each program window as it shows, and records the order in which non-floating windows
 * were activated, for frontWindow.
 */
#include "platform/widgets/MenuRegistry.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace platform {

namespace {

// These are the dynamic property names that appendItem writes and that autoEnable and kind read
// back.
const char* const kAutoEnable = "autoEnable";
const char* const kKind = "menuItemKind";

QAction::MenuRole roleOf(MenuItemKind kind) {
    switch (kind) {
        case MenuItemKind::ApplicationMenu:
            return QAction::ApplicationSpecificRole;
        case MenuItemKind::Preferences:
            return QAction::PreferencesRole;
        case MenuItemKind::Quit:
            return QAction::QuitRole;
        case MenuItemKind::Plain:
            break;
    }
    // Without this Qt guesses roles from texts such as "Preferences..." and moves items.
    return QAction::NoRole;
}

// True for the standard editing keys, which eventFilter leaves with the focused control.
bool isEditingKey(const QKeyEvent* key) {
    for (const QKeySequence::StandardKey editing :
         {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Copy,
          QKeySequence::Paste, QKeySequence::SelectAll})
        if (key->matches(editing)) return true;
    return false;
}

// These are the window types that receive shortcut items and can be recorded as document windows;
// popups, tooltips and other types are excluded.
bool isProgramWindow(const QWidget* widget) {
    switch (widget->windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Drawer:
        case Qt::Tool:
            return true;
        default:
            return false;
    }
}

}  // namespace

// A QPointer holds the instance, so if the application object deletes it, a later call makes a new
// one.
MenuRegistry& MenuRegistry::instance() {
    static QPointer<MenuRegistry> registry;
    if (!registry) registry = new MenuRegistry(QCoreApplication::instance());
    return *registry;
}

MenuRegistry::MenuRegistry(QObject* parent) : QObject(parent) {
    // A filter on the application object sees the events of all its objects, which is how key,
    // show and activation events of every window reach eventFilter.
    if (parent) parent->installEventFilter(this);
}

QMenu* MenuRegistry::makeMenu(const QString& name, const QString& title) {
    auto* menu = new QMenu(title);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QAction* MenuRegistry::appendItem(QMenu* menu, const MenuItemDef& def) {
    auto* item = new QAction(menu);
    item->setObjectName(def.name);
    item->setProperty(kAutoEnable, def.autoEnable);
    // The kind is stored as an int and cast back in kind(); an item without the property reads 0,
    // which is Plain.
    item->setProperty(kKind, static_cast<int>(def.kind));
    if (def.text == QLatin1String("-")) {
        // A separator keeps no text: the style would draw it as a section title.
        item->setSeparator(true);
    } else {
        item->setText(def.text);
        item->setShortcut(shortcutFromText(def.shortcut));
        item->setMenuRole(roleOf(def.kind));
    }
    menu->addAction(item);
    return item;
}

QKeySequence MenuRegistry::shortcutFromText(const QString& text) {
    QString portable = text.trimmed();
    if (portable.isEmpty()) return {};
    portable.replace(QLatin1String("Cmd+"), QLatin1String("Ctrl+"));
    portable.replace(QLatin1String("Option+"), QLatin1String("Alt+"));
    // For example, " Cmd+Option+P " becomes "Ctrl+Alt+P" before it is parsed.
    return QKeySequence::fromString(portable, QKeySequence::PortableText);
}

bool MenuRegistry::autoEnable(const QAction* item) {
    return item && item->property(kAutoEnable).toBool();
}

MenuItemKind MenuRegistry::kind(const QAction* item) {
    if (!item) return MenuItemKind::Plain;
    return static_cast<MenuItemKind>(item->property(kKind).toInt());
}

void MenuRegistry::setChecked(QAction* item, bool on) {
    if (!item) return;
    item->setCheckable(on);
    item->setChecked(on);
}

void MenuRegistry::addMenu(QMenu* menu) {
    // A menu added twice is ignored, so its signals are never connected twice.
    if (!menu || menus_.contains(menu)) return;
    menus_.append(menu);
    connect(menu, &QMenu::aboutToShow, this, &MenuRegistry::updateItems);
    // Items are connected as they stand at this point, so a menu is filled before it is added.
    for (QAction* item : menu->actions()) {
        if (item->isSeparator()) continue;
        connect(item, &QAction::triggered, this, [this, item] { dispatch(item->objectName()); });
    }
    // Windows already shown get the shortcut items now; later windows get them on their Show
    // event.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) attachTo(window);
}

QList<QMenu*> MenuRegistry::menus() const {
    QList<QMenu*> out;
    for (const QPointer<QMenu>& menu : menus_)
        if (menu) out.append(menu);
    return out;
}

QMenu* MenuRegistry::menu(const QString& name) const {
    for (QMenu* menu : menus())
        if (menu->objectName() == name) return menu;
    return nullptr;
}

QAction* MenuRegistry::item(const QString& name) const {
    for (QMenu* menu : menus()) {
        // Menus are searched in the order they were added, and a menu's own name is checked before
        // its items, so the first match wins.
        if (menu->objectName() == name) return menu->menuAction();
        for (QAction* item : menu->actions())
            if (item->objectName() == name) return item;
    }
    return nullptr;
}

QList<QAction*> MenuRegistry::commandItems() const {
    QList<QAction*> out;
    for (QMenu* menu : menus()) out += menu->actions();
    return out;
}

void MenuRegistry::watch(QObject* owner) {
    if (watched_.contains(owner)) return;
    watched_.insert(owner);
    // The destroyed signal's address is used only as a hash key, removing the owner's handlers,
    // enabler and watch entry together.
    connect(owner, &QObject::destroyed, this, [this](QObject* gone) {
        handlers_.remove(gone);
        enablers_.remove(gone);
        watched_.remove(gone);
    });
}

void MenuRegistry::bind(QObject* owner, const QString& itemName, Handler handler) {
    if (!owner) return;
    watch(owner);
    handlers_[owner].insert(itemName, std::move(handler));
}

void MenuRegistry::bindEnabler(QObject* owner, Enabler enabler) {
    if (!owner) return;
    watch(owner);
    enablers_.insert(owner, std::move(enabler));
}

void MenuRegistry::setApplicationTarget(QObject* target) { applicationTarget_ = target; }

QObject* MenuRegistry::applicationTarget() const { return applicationTarget_; }

void MenuRegistry::setDefaultAction(const QString& itemName, std::function<void()> action) {
    defaults_.insert(itemName, std::move(action));
}

QWidget* MenuRegistry::frontWindow() const {
    QWidget* active = QApplication::activeWindow();
    // Only a floating tool window is replaced; a null active window is returned as it is.
    if (!active || active->windowType() != Qt::Tool) return active;
    // eventFilter keeps documentWindows_ most recent first, so the first visible entry is the last
    // one activated.
    for (const QPointer<QWidget>& document : documentWindows_)
        if (document && document->isVisible()) return document;
    return nullptr;
}

QList<QObject*> MenuRegistry::chain() const {
    QList<QObject*> out;
    const auto add = [&out](QObject* target) {
        if (target && !out.contains(target)) out.append(target);
    };
    add(QApplication::focusWidget());
    add(frontWindow());
    add(applicationTarget_);
    return out;
}

void MenuRegistry::dispatch(const QString& itemName) {
    // Handlers may close windows, so each target is checked again before it is asked.
    QList<QPointer<QObject>> targets;
    for (QObject* target : chain()) targets.append(target);
    for (const QPointer<QObject>& target : targets) {
        if (!target) continue;
        const auto owner = handlers_.constFind(target.data());
        if (owner == handlers_.cend()) continue;
        const auto found = owner->constFind(itemName);
        if (found == owner->cend()) continue;
        const Handler handler = *found;  // a copy outlives an owner that the handler destroys
        if (handler()) return;
    }
    // This is reached when no target has a handler for the item or every handler returned false.
    const auto fallback = defaults_.constFind(itemName);
    if (fallback != defaults_.cend()) {
        const std::function<void()> action = *fallback;
        action();
    }
}

void MenuRegistry::updateItems() {
    // Every command item is first reset to its autoEnable flag. Enablers then adjust from that
    // baseline, so an item that no enabler touches keeps its flag.
    for (QAction* item : commandItems()) item->setEnabled(autoEnable(item));
    QList<QPointer<QObject>> targets;
    for (QObject* target : chain()) targets.append(target);
    for (const QPointer<QObject>& target : targets) {
        if (!target) continue;
        const Enabler enabler = enablers_.value(target.data());
        if (enabler) enabler();
    }
}

QAction* MenuRegistry::shortcutItem(const QKeyEvent* event) const {
    // Shift and the keypad flag vary with the keyboard layout; an extra update costs nothing.
    const Qt::KeyboardModifiers ignored = Qt::ShiftModifier | Qt::KeypadModifier;
    const Qt::KeyboardModifiers pressed = event->modifiers() & ~ignored;
    for (QAction* item : commandItems()) {
        const QKeySequence shortcut = item->shortcut();
        if (shortcut.isEmpty()) continue;
        // Only the first key of a sequence is compared, and the first match in menu order wins.
        // For example, pressing Ctrl+Shift+Z matches an item whose shortcut is Ctrl+Z, since Shift
        // is dropped on both sides.
        const QKeyCombination combination = shortcut[0];
        if (combination.key() == event->key() &&
            (combination.keyboardModifiers() & ~ignored) == pressed)
            return item;
    }
    return nullptr;
}

void MenuRegistry::attachTo(QWidget* window) const {
    if (!isProgramWindow(window)) return;
    const QList<QAction*> present = window->actions();
    // An item the window already holds is skipped, so repeated Show events add nothing.
    for (QAction* item : commandItems())
        if (!item->shortcut().isEmpty() && !present.contains(item)) window->addAction(item);
}

bool MenuRegistry::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        QAction* item = shortcutItem(key);
        if (!item) return false;
        // A key that no control claimed for itself reaches its window last, right before the
        // shortcuts are matched; a shortcut of a disabled item would not fire, so the items
        // are brought up to date here.
        if (widget->isWindow()) {
            updateItems();
            return false;
        }
        // A control's own use of a command's key (a line edit's Ctrl+U erasing its text) gives
        // way to the command, as the menu promises the key to it; only the editing keys that a
        // control serves itself, the Edit menu's own commands, stay with the control.
        if (isEditingKey(key)) return false;
        updateItems();
        if (!item->isEnabled()) return false;
        // The override is marked ignored and withheld from the control, so the control does not
        // claim the key and the shortcut is matched to the item.
        key->ignore();
        return true;
    }
    if (!widget->isWindow()) return false;
    if (event->type() == QEvent::Show) {
        attachTo(widget);
    } else if (event->type() == QEvent::WindowActivate) {
        if (isProgramWindow(widget) && widget->windowType() != Qt::Tool) {
            // Entries for closed windows and any earlier entry for this window are dropped before
            // it goes to the front, so each window appears once, most recent first.
            documentWindows_.removeIf(
                [widget](const QPointer<QWidget>& known) { return !known || known == widget; });
            documentWindows_.prepend(widget);
        }
    }
    return false;
}

}  // namespace platform
