#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QEvent;
class QWidget;

namespace platform {

// Commits what was typed in a window's one-line field as the field loses the focus within the
// window, and on Return, Enter or line feed, which hand the focus to the window and end there.
// It watches the field's events itself; its owner lets it go before the window is taken down,
// so that no late loss of focus reaches a window half gone.
class FieldCommit : public QObject {
public:
    FieldCommit(QWidget* window, QWidget* field, std::function<void()> lostFocus);

    // Return, line feed and Enter (as key texts) hand the focus to the window, which commits.
    bool keyDown(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QWidget* field_;
    std::function<void()> lostFocus_;
    // Whether the field was told it lost the focus since the last commit key.
    bool focusOutSeen_ = false;
};

}  // namespace platform
