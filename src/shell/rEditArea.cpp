#include "shell/rEditArea.h"

#include <QTextCursor>

#include "platform/MenuRegistry.h"
#include "shell/rEditField.h"

rEditArea::rEditArea(QWidget* parent) : QPlainTextEdit(parent) {
    auto& registry = platform::MenuRegistry::instance();
    registry.bindEnabler(this, [this] { Event_EnableMenuItems(); });
    registry.bind(this, QStringLiteral("EditSelectAll"), [this] { return EditSelectAll_Action(); });
}

QString rEditArea::text() const {
    QString plain = toPlainText();
    plain.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return plain;
}

// The document reads CR, LF and CR LF alike as the end of a line.
void rEditArea::setText(const QString& text) { setPlainText(text); }

void rEditArea::Event_EnableMenuItems() { rEditField::EnableEditMenu(); }

bool rEditArea::EditSelectAll_Action() {
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    cursor.setPosition(static_cast<int>(text().length()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    return false;
}
