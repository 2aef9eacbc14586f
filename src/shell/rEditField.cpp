/*
 * Binds a text field to the Edit menu through the menu registry. An enabler lights the items from
 * the field's current abilities, and each command acts only while its ability holds. rEditArea
 * reuses bindEditMenu with its own abilities and commands.
 */
#include "shell/rEditField.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/widgets/MenuRegistry.h"
#include "shell/Menu.h"

rEditField::rEditField(QWidget* parent) : QLineEdit(parent) {
    bindEditMenu(
        this, [this] { return editAbilities(); },
        {[this] { undo(); }, [this] { cut(); }, [this] { copy(); }, [this] { paste(); },
         [this] { del(); }},
        [this] { return EditSelectAll_Action(); });
}

void rEditField::bindEditMenu(QWidget* field, std::function<EditAbilities()> abilities,
                              EditCommands commands, std::function<bool()> selectAll) {
    auto& registry = platform::MenuRegistry::instance();
    // The enabler calls abilities() afresh at every menu update, so the items follow the
    // selection, read-only state and clipboard as they change.
    registry.bindEnabler(field, [abilities] { EnableEditMenu(abilities()); });
    const auto bindCommand = [&](const char* name, bool EditAbilities::*can,
                                 std::function<void()> act) {
        registry.bind(field, QString::fromLatin1(name), [abilities, can, act] {
            // Checked again when the command runs, not taken from the last enabling; a command
            // that no longer applies returns false and does nothing.
            if (!(abilities().*can)) return false;
            act();
            return true;
        });
    };
    bindCommand("EditUndo", &EditAbilities::undo, commands.undo);
    bindCommand("EditCut", &EditAbilities::cut, commands.cut);
    bindCommand("EditCopy", &EditAbilities::copy, commands.copy);
    bindCommand("EditPaste", &EditAbilities::paste, commands.paste);
    bindCommand("EditClear", &EditAbilities::clear, commands.clear);
    // Select All is bound as given, with no ability check, matching the enabler, which always
    // lists it as enabled.
    registry.bind(field, QStringLiteral("EditSelectAll"), std::move(selectAll));
}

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
        // Undo and Select All have no text here (nullptr), so their items keep whatever text they
        // already show.
        if (entry.text) item->setText(QString::fromLatin1(entry.text));
    }
}

bool rEditField::clipboardHoldsText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // A clipboard whose text is empty counts as holding none, so Paste stays off for it.
    return data && data->hasText() && !data->text().isEmpty();
}
