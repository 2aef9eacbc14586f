#include "platform/KeyText.h"

#include <QKeyEvent>

namespace platform {

// Return, Enter and Backspace map to fixed control characters whatever text the event carries, so
// handlers compare one string.
QString keyText(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
            return QString(QChar(13));
        case Qt::Key_Enter:
            return QString(QChar(3));
        case Qt::Key_Backspace:
            return QString(QChar(8));
        default:
            return event->text();
    }
}

bool isReturnKey(const QString& key) {
    return key == QChar(13) || key == QChar(10) || key == QChar(3);
}

}  // namespace platform
