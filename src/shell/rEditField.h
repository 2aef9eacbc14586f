#pragma once

#include <QLineEdit>
#include <functional>

// The program's one-line text field. While it has the focus it serves the Edit menu as a
// desktop text field does: Undo, Cut, Copy, Paste and Clear are enabled when they apply to its
// text and carry out on it, Select All selects its whole text, and the items get their plain
// texts. It binds all of this itself when it is made, so every field of the program behaves
// alike. The multi-line field is rEditArea.
class rEditField : public QLineEdit {
    Q_OBJECT
public:
    // Which of the Edit items a text field can carry out at this moment.
    struct EditAbilities {
        bool undo = false;
        bool cut = false;
        bool copy = false;
        bool paste = false;
        bool clear = false;
    };

    // What a text field does for each Edit command.
    struct EditCommands {
        std::function<void()> undo, cut, copy, paste, clear;
    };

    explicit rEditField(QWidget* parent = nullptr);

    bool EditSelectAll_Action();

    EditAbilities editAbilities() const;

    // The Edit menu's state while one of the program's text fields has the focus.
    static void EnableEditMenu(const EditAbilities& can);
    static bool clipboardHoldsText();
    // Binds a text field's Edit menu: the enabler, Select All, and the five commands, each of
    // which acts only while the field can carry it out and returns True when it did, so that a
    // Paste with no text on the clipboard goes on to the window, which may take a picture.
    static void bindEditMenu(QWidget* field, std::function<EditAbilities()> abilities,
                             EditCommands commands, std::function<bool()> selectAll);
};
