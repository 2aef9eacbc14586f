#include "shell/rEditField.h"

#include <QAction>

#include "platform/MenuRegistry.h"
#include "shell/Menu.h"

rEditField::rEditField(QWidget* parent) : QLineEdit(parent) {
    auto& registry = platform::MenuRegistry::instance();
    registry.bindEnabler(this, [this] { Event_EnableMenuItems(); });
    registry.bind(this, QStringLiteral("EditSelectAll"), [this] { return EditSelectAll_Action(); });
}

void rEditField::Event_EnableMenuItems() { EnableEditMenu(); }

bool rEditField::EditSelectAll_Action() {
    setSelection(0, static_cast<int>(text().length()));
    return false;
}

void rEditField::EnableEditMenu() {
    if (QAction* item = MenuItem(QStringLiteral("EditSelectAll"))) item->setEnabled(true);
    const struct {
        const char* name;
        const char* text;
    } plainTexts[] = {
        {"EditCut", "Cut"}, {"EditCopy", "Copy"}, {"EditPaste", "Paste"}, {"EditClear", "Clear"}};
    for (const auto& entry : plainTexts)
        if (QAction* item = MenuItem(QString::fromLatin1(entry.name)))
            item->setText(QString::fromLatin1(entry.text));
}
