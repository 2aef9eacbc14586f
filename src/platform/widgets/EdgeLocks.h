#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// The four edge locks of positioned controls. A control keeps its distance to each window edge
// it is locked to: locked left and right it stretches, right only it moves with the right edge,
// neither it stays put (the same for top and bottom). Locks can be read and changed at any time;
// a lock switched on later keeps the distance the control has at that moment, because every
// resize moves the controls by the change of the container's size since the last one seen.
class EdgeLocks : public QObject {
    Q_OBJECT
public:
    struct Locks {
        bool left = false;
        bool top = false;
        bool right = false;
        bool bottom = false;
    };

    // Serves the controls laid out on `container` for a container of `designSize`: the first
    // real size the container gets moves the controls by its difference to the design.
    EdgeLocks(QWidget* container, QSize designSize);

    void add(QWidget* control, Locks locks);
    // Whether the control has locks (is a positioned control of this container).
    bool contains(const QWidget* control) const;
    Locks locks(const QWidget* control) const;
    void setLocks(QWidget* control, Locks locks);
    bool lockRight(const QWidget* control) const { return locks(control).right; }
    void setLockRight(QWidget* control, bool on);

    // Moves the controls for the change of the container's size since the last call; the
    // container's resize events call it, and code that needs the controls in place at once
    // (a hidden window gets no resize events) calls it too.
    void update();
    QSize lastSize() const { return last_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> control;
        Locks locks;
        // Where the locks put the control, also when a size went below zero on the way; the
        // control's geometry as last set, to notice code that moved it since.
        QRect wanted;
        QRect applied;
    };
    Entry* find(const QWidget* control);
    const Entry* find(const QWidget* control) const;

    QPointer<QWidget> container_;
    QSize last_;
    QList<Entry> entries_;
};

}  // namespace platform
