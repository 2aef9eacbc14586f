#pragma once

class QWidget;

namespace platform {

// The window a message box or a prompt belongs to: the one the user is looking at. The modal
// dialog in front (a progress dialog, a dialog that asked), else a progress dialog that shows,
// else the active window, else the main window or another window that shows. Never a hidden
// window: a box owned by one stands beneath the window in front, where no click reaches it, and
// the program looks frozen. None when no window shows.
class DialogOwner {
public:
    static QWidget* current();
};

}  // namespace platform
