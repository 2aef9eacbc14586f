#include "shell/rEditField.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/MenuRegistry.h"
#include "shell/Menu.h"

rEditField::rEditField(QWidget* parent) : QLineEdit(parent) {
    auto& registry = platform::MenuRegistry::instance();
    registry.bindEnabler(this, [this] { Event_EnableMenuItems(); });
    registry.bind(this, QStringLiteral("EditUndo"), [this] { return EditUndo_Action(); });
    registry.bind(this, QStringLiteral("EditCut"), [this] { return EditCut_Action(); });
    registry.bind(this, QStringLiteral("EditCopy"), [this] { return EditCopy_Action(); });
    registry.bind(this, QStringLiteral("EditPaste"), [this] { return EditPaste_Action(); });
    registry.bind(this, QStringLiteral("EditClear"), [this] { return EditClear_Action(); });
    registry.bind(this, QStringLiteral("EditSelectAll"), [this] { return EditSelectAll_Action(); });
}

void rEditField::Event_EnableMenuItems() { EnableEditMenu(editAbilities()); }

rEditField::EditAbilities rEditField::editAbilities() const {
    const bool selected = hasSelectedText();
    const bool editable = !isReadOnly();
    // A password's characters never leave the field.
    const bool shown = echoMode() == QLineEdit::Normal;
    EditAbilities can;
    can.undo = editable && isUndoAvailable();
    can.cut = selected && editable && shown;
    can.copy = selected && shown;
    can.paste = editable && clipboardHoldsText();
    can.clear = selected && editable;
    return can;
}

bool rEditField::EditUndo_Action() {
    if (!editAbilities().undo) return false;
    undo();
    return true;
}

bool rEditField::EditCut_Action() {
    if (!editAbilities().cut) return false;
    cut();
    return true;
}

bool rEditField::EditCopy_Action() {
    if (!editAbilities().copy) return false;
    copy();
    return true;
}

bool rEditField::EditPaste_Action() {
    if (!editAbilities().paste) return false;
    paste();
    return true;
}

bool rEditField::EditClear_Action() {
    if (!editAbilities().clear) return false;
    del();
    return true;
}

bool rEditField::EditSelectAll_Action() {
    setSelection(0, static_cast<int>(text().length()));
    return false;
}

void rEditField::EnableEditMenu(const EditAbilities& can) {
    const struct {
        const char* name;
        const char* text;
        bool enabled;
    } items[] = {{"EditUndo", nullptr, can.undo},   {"EditCut", "Cut", can.cut},
                 {"EditCopy", "Copy", can.copy},    {"EditPaste", "Paste", can.paste},
                 {"EditClear", "Clear", can.clear}, {"EditSelectAll", nullptr, true}};
    for (const auto& entry : items) {
        QAction* item = MenuItem(QString::fromLatin1(entry.name));
        if (!item) continue;
        // Every update starts with the items off; the window's enabler may turn more on.
        if (entry.enabled) item->setEnabled(true);
        if (entry.text) item->setText(QString::fromLatin1(entry.text));
    }
}

bool rEditField::clipboardHoldsText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() && !data->text().isEmpty();
}
