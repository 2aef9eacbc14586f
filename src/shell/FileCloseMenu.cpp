/*
 * Wires a window's File > Close: bind registers the window's enabler and handler with the menu
 * registry, enable turns the item on, and close closes the window.
 */
#include "shell/FileCloseMenu.h"

#include <QAction>
#include <QWidget>

#include "platform/widgets/MenuRegistry.h"
#include "shell/Menu.h"

namespace FileCloseMenu {

void bind(QWidget* window, std::function<void()> enableItems, std::function<bool()> fileClose) {
    auto& registry = platform::MenuRegistry::instance();
    registry.bindEnabler(window, std::move(enableItems));
    registry.bind(window, QStringLiteral("FileClose"), std::move(fileClose));
}

void enable() {
    if (QAction* item = MenuItem(QStringLiteral("FileClose"))) item->setEnabled(true);
}

bool close(QWidget* window) {
    window->close();
    return false;
}

}  // namespace FileCloseMenu
