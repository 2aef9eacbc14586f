#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include "inventory/Main.h"
#include "maintenance/catWin.h"
#include "maintenance/editWin.h"
#include "pos/CartWin.h"

// Closes the program's single-instance windows and lets them go, so the next test's first use
// makes fresh ones.
inline void closeProgramWindows() {
    if (editWin::exists()) editWin::instance().close();
    if (catWin::exists()) catWin::instance().close();
    if (CartWin::exists()) CartWin::instance().close();
    if (Main::exists()) Main::instance().close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The main window over the open store as the start-up leaves it: the categories read and put in
// the scope pop-up without a search, the start-up search delay spent.
inline Main& openMainAsAtStartUp() {
    Main& main = Main::instance();
    main.buildCategory();
    main.autochanged = true;
    main.updateCategory();
    main.autochanged = false;
    main.Timer1->stop();
    return main;
}
