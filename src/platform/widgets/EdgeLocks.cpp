/*
 * Keeps registered controls anchored to their container's edges by filtering the container's
 * resize events. Each control is shifted or stretched by the size change since the last size seen.
 * Each entry keeps two rectangles: the one its locks want, which may hold a negative size, and the
 * geometry last applied, so a control that other code moved is measured afresh from where it
 * stands.
 */
#include "platform/widgets/EdgeLocks.h"

#include <QEvent>
#include <QWidget>

namespace platform {

EdgeLocks::EdgeLocks(QWidget* container, QSize designSize)
    : QObject(container), container_(container), last_(designSize) {
    container->installEventFilter(this);
}

EdgeLocks::Entry* EdgeLocks::find(const QWidget* control) {
    for (Entry& entry : entries_)
        if (entry.control == control) return &entry;
    return nullptr;
}

const EdgeLocks::Entry* EdgeLocks::find(const QWidget* control) const {
    for (const Entry& entry : entries_)
        if (entry.control == control) return &entry;
    return nullptr;
}

void EdgeLocks::add(QWidget* control, Locks locks) {
    if (!control) return;
    if (Entry* entry = find(control)) {
        entry->locks = locks;
        return;
    }
    // wanted and applied both start as the current geometry, so the first update does not take the
    // control for one moved by code.
    entries_.append({control, locks, control->geometry(), control->geometry()});
}

bool EdgeLocks::contains(const QWidget* control) const { return control && find(control); }

EdgeLocks::Locks EdgeLocks::locks(const QWidget* control) const {
    const Entry* entry = find(control);
    return entry ? entry->locks : Locks{};
}

void EdgeLocks::setLocks(QWidget* control, Locks locks) {
    if (Entry* entry = find(control)) entry->locks = locks;
}

void EdgeLocks::setLockRight(QWidget* control, bool on) {
    if (Entry* entry = find(control)) entry->locks.right = on;
}

void EdgeLocks::update() {
    if (!container_) return;
    const QSize now = container_->size();
    const int dx = now.width() - last_.width();
    const int dy = now.height() - last_.height();
    last_ = now;
    if (dx == 0 && dy == 0) return;
    for (Entry& entry : entries_) {
        if (!entry.control) continue;
        // A control that code placed elsewhere is taken from where it now stands.
        if (entry.control->geometry() != entry.applied) entry.wanted = entry.control->geometry();
        const Locks& l = entry.locks;
        QRect& r = entry.wanted;
        // If the container widens from 400 to 450 (dx 50), a control locked left and right and 100
        // wide becomes 150. A right-only control at x 300 moves to 350, and any other control
        // stays.
        if (l.left && l.right)
            r.setWidth(r.width() + dx);
        else if (l.right)
            r.translate(dx, 0);
        if (l.top && l.bottom)
            r.setHeight(r.height() + dy);
        else if (l.bottom)
            r.translate(0, dy);
        // Only the applied size is clamped at zero. With a width of 20 and dx -30, wanted holds
        // -10 and the control shows 0 wide; a later dx of +30 brings it back to 20.
        entry.control->setGeometry(r.x(), r.y(), qMax(0, r.width()), qMax(0, r.height()));
        entry.applied = entry.control->geometry();
    }
}

bool EdgeLocks::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_ && event->type() == QEvent::Resize) update();
    return false;
}

}  // namespace platform
