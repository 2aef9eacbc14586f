#include "shell/rEditArea.h"

#include <QTextCursor>
#include <QTextDocument>

#include "platform/MenuRegistry.h"

rEditArea::rEditArea(QWidget* parent) : QPlainTextEdit(parent) {
    auto& registry = platform::MenuRegistry::instance();
    registry.bindEnabler(this, [this] { Event_EnableMenuItems(); });
    registry.bind(this, QStringLiteral("EditUndo"), [this] { return EditUndo_Action(); });
    registry.bind(this, QStringLiteral("EditCut"), [this] { return EditCut_Action(); });
    registry.bind(this, QStringLiteral("EditCopy"), [this] { return EditCopy_Action(); });
    registry.bind(this, QStringLiteral("EditPaste"), [this] { return EditPaste_Action(); });
    registry.bind(this, QStringLiteral("EditClear"), [this] { return EditClear_Action(); });
    registry.bind(this, QStringLiteral("EditSelectAll"), [this] { return EditSelectAll_Action(); });
}

QString rEditArea::text() const {
    QString plain = toPlainText();
    plain.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return plain;
}

// The document reads CR, LF and CR LF alike as the end of a line.
void rEditArea::setText(const QString& text) { setPlainText(text); }

void rEditArea::Event_EnableMenuItems() { rEditField::EnableEditMenu(editAbilities()); }

rEditField::EditAbilities rEditArea::editAbilities() const {
    const bool selected = textCursor().hasSelection();
    const bool editable = !isReadOnly();
    rEditField::EditAbilities can;
    can.undo = editable && document()->isUndoAvailable();
    can.cut = selected && editable;
    can.copy = selected;
    can.paste = editable && rEditField::clipboardHoldsText();
    can.clear = selected && editable;
    return can;
}

bool rEditArea::EditUndo_Action() {
    if (!editAbilities().undo) return false;
    undo();
    return true;
}

bool rEditArea::EditCut_Action() {
    if (!editAbilities().cut) return false;
    cut();
    return true;
}

bool rEditArea::EditCopy_Action() {
    if (!editAbilities().copy) return false;
    copy();
    return true;
}

bool rEditArea::EditPaste_Action() {
    if (!editAbilities().paste) return false;
    paste();
    return true;
}

bool rEditArea::EditClear_Action() {
    if (!editAbilities().clear) return false;
    QTextCursor cursor = textCursor();
    cursor.removeSelectedText();
    setTextCursor(cursor);
    return true;
}

bool rEditArea::EditSelectAll_Action() {
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    cursor.setPosition(static_cast<int>(text().length()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    return false;
}
