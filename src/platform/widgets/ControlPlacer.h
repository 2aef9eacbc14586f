#pragma once

#include <QRect>
#include <Qt>

#include "platform/widgets/EdgeLocks.h"

class QLabel;
class QPushButton;
class QWidget;

namespace platform {

// Puts a window's controls where its layout says: parent, object name, place, help tag and
// edge locks in one call, and makes its labels and buttons the same way in every window.
class ControlPlacer {
public:
    // `labelLocks` are the edge locks every label of the window takes.
    ControlPlacer(QWidget* window, EdgeLocks* locks, EdgeLocks::Locks labelLocks);

    void place(QWidget* control, const char* name, const QRect& geometry, EdgeLocks::Locks locks,
               const char* help = nullptr) const;
    // A label centred vertically in its place, bold when asked.
    QLabel* label(const char* name, const char* text, const QRect& geometry,
                  Qt::Alignment alignment, bool bold, const char* help = nullptr) const;
    // A button that Return in another control does not push.
    QPushButton* button(const char* name, const char* text, const QRect& geometry,
                        EdgeLocks::Locks locks, const char* help = nullptr) const;

private:
    QWidget* window_;
    EdgeLocks* locks_;
    EdgeLocks::Locks labelLocks_;
};

}  // namespace platform
