/*
 * Gives the multi-line field the one-line field's Edit menu binding. Its abilities are read from
 * the text cursor and the document's undo stack, and its text is handed out with CR line ends.
 */
#include "shell/rEditArea.h"

#include <QTextCursor>
#include <QTextDocument>

rEditArea::rEditArea(QWidget* parent) : QPlainTextEdit(parent) {
    rEditField::bindEditMenu(
        this, [this] { return editAbilities(); },
        {[this] { undo(); }, [this] { cut(); }, [this] { copy(); }, [this] { paste(); },
         [this] {
             // Clear removes only the selection, working on a copy of the cursor that is then set
             // back so the edit reaches the view.
             QTextCursor cursor = textCursor();
             cursor.removeSelectedText();
             setTextCursor(cursor);
         }},
        [this] { return EditSelectAll_Action(); });
}

QString rEditArea::text() const {
    QString plain = toPlainText();
    // Each LF becomes a CR: "a\nb" comes back as "a\rb", with the length unchanged.
    plain.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return plain;
}

// The document reads CR, LF and CR LF alike as the end of a line.
void rEditArea::setText(const QString& text) { setPlainText(text); }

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

bool rEditArea::EditSelectAll_Action() {
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    // text() has the plain text's length because CR replaces LF one for one, so the anchor at 0
    // and this position span the whole document.
    cursor.setPosition(static_cast<int>(text().length()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    return false;
}
