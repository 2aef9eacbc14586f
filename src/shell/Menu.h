#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "platform/widgets/SingleWindow.h"

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

// The program's one set of menus: File, Edit, Options and Window, built from fixed tables the
// first time it is asked for, and served by name through platform::MenuRegistry. Every window
// that shows a menu bar shows these same QMenus and QActions, so an item changed through one
// window is changed for all of them.
class Menu : public QObject, public SingleWindow<Menu> {
    Q_OBJECT
public:
    // Gives the window a menu bar of its own that shows the shared menus.
    QMenuBar* installOn(QMainWindow* window);
    const QList<QMenu*>& menus() const { return menus_; }

private:
    Menu();
    ~Menu() override;
    friend class SingleWindow<Menu>;
    void instanceMade();
    static void release();

    void Untitled0();
    void Untitled2();
    void Untitled3();
    void Untitled4();

    QList<QMenu*> menus_;
};

// The item of that name in the application's menus, searched afresh on every call; a menu's
// name gives its title item. Nullptr when no item has the name. This one accessor serves every
// name the program looks up (AppleAboutQuorvel, ApplePreferences, EditSelectAll, ...).
QAction* MenuItem(const QString& name);
