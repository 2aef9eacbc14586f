#include "platform/widgets/FieldCommit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include "platform/KeyText.h"

namespace platform {

namespace {

bool isCommitKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
           event->text() == QChar(10);
}

}  // namespace

FieldCommit::FieldCommit(QWidget* window, QWidget* field, std::function<void()> lostFocus)
    : window_(window), field_(field), lostFocus_(std::move(lostFocus)) {
    field_->installEventFilter(this);
}

bool FieldCommit::keyDown(const QString& key) {
    if (!platform::isReturnKey(key)) return false;
    focusOutSeen_ = false;
    window_->setFocus();
    // A window that is not active moves its focus without telling the field.
    if (!focusOutSeen_) lostFocus_();
    // The key ends here, so that it commits the count rather than pressing Close.
    return true;
}

bool FieldCommit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::FocusOut) {
            // Another window coming to the front takes no focus from within this one.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return QObject::eventFilter(watched, event);
            focusOutSeen_ = true;
            lostFocus_();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (isCommitKey(key))
                return keyDown(key->key() == Qt::Key_Enter ? QString(QChar(3))
                                                           : QString(QChar(13)));
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace platform
