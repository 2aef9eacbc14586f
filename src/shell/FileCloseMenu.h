#pragma once

#include <functional>

class QWidget;

// File > Close for a window whose only menu command it is: always enabled over the window, and
// it closes the window.
namespace FileCloseMenu {

// Binds the window's menu enabler and its File > Close handler.
void bind(QWidget* window, std::function<void()> enableItems, std::function<bool()> fileClose);
// Enables File > Close.
void enable();
// Closes the window; the command goes no further.
bool close(QWidget* window);

}  // namespace FileCloseMenu
