/*
 * Sets up each control of a window in one call. place parents, names and positions the control,
 * adds a tooltip when help is given and registers its edge locks. label and button make a QLabel
 * or QPushButton from UTF-8 text and pass it to place.
 */
#include "platform/widgets/ControlPlacer.h"

#include <QLabel>
#include <QPushButton>

namespace platform {

ControlPlacer::ControlPlacer(QWidget* window, EdgeLocks* locks, EdgeLocks::Locks labelLocks)
    : window_(window), locks_(locks), labelLocks_(labelLocks) {}

void ControlPlacer::place(QWidget* control, const char* name, const QRect& geometry,
                          EdgeLocks::Locks locks, const char* help) const {
    // The window owns the control from here, so label and button hand back pointers that need no
    // delete.
    control->setParent(window_);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    if (help) control->setToolTip(QString::fromUtf8(help));
    locks_->add(control, locks);
}

QLabel* ControlPlacer::label(const char* name, const char* text, const QRect& geometry,
                             Qt::Alignment alignment, bool bold, const char* help) const {
    auto* control = new QLabel(QString::fromUtf8(text));
    // AlignVCenter is always added; callers give only the horizontal part.
    control->setAlignment(alignment | Qt::AlignVCenter);
    if (bold) {
        QFont font = control->font();
        font.setBold(true);
        control->setFont(font);
    }
    place(control, name, geometry, labelLocks_, help);
    return control;
}

QPushButton* ControlPlacer::button(const char* name, const char* text, const QRect& geometry,
                                   EdgeLocks::Locks locks, const char* help) const {
    auto* control = new QPushButton(QString::fromUtf8(text));
    control->setAutoDefault(false);
    place(control, name, geometry, locks, help);
    return control;
}

}  // namespace platform
