/*
 * Picks the owning window by trying, in order: the shown modal widget, a shown progress dialog,
 * the active window, a shown main window, then any shown top-level window that is not a popup or
 * tooltip.
 */
#include "platform/widgets/DialogOwner.h"

#include <QApplication>
#include <QMainWindow>
#include <QProgressDialog>
#include <QWidget>

namespace platform {

namespace {

// A null or minimized window counts as not showing.
bool shows(const QWidget* window) {
    return window && window->isVisible() && !window->isMinimized();
}

}  // namespace

QWidget* DialogOwner::current() {
    if (QWidget* modal = QApplication::activeModalWidget(); shows(modal)) return modal;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        if (qobject_cast<QProgressDialog*>(window) && shows(window)) return window;
    if (QWidget* active = QApplication::activeWindow(); shows(active)) return active;
    for (QWidget* window : windows)
        if (qobject_cast<QMainWindow*>(window) && shows(window)) return window;
    for (QWidget* window : windows)
        if (!(window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) &&
            shows(window))
            return window;
    return nullptr;
}

}  // namespace platform
