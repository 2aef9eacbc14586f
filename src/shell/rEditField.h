#pragma once

#include <QLineEdit>

// The program's one-line text field. While it has the focus it enables Edit > Select All and
// gives the Edit items their plain texts; Select All chosen then selects its whole text. It
// binds both itself when it is made, so every field of the program behaves alike. The
// multi-line field is rEditArea.
class rEditField : public QLineEdit {
    Q_OBJECT
public:
    explicit rEditField(QWidget* parent = nullptr);

    void Event_EnableMenuItems();
    bool EditSelectAll_Action();

    // The Edit menu's state while one of the program's text fields has the focus. Cut, Copy,
    // Paste and Clear are left to the field's own keys, so only their texts are reset.
    static void EnableEditMenu();
};
