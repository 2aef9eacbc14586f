#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include "maintenance/CategoryApply.h"
#include "platform/widgets/SingleWindow.h"

class QPushButton;
class cListbox;

// The Manage Categories window. Its list is an edit buffer of CategoryEditRow rows filled from
// Globals::categories when the window is made: New..., Edit... and Delete change only the rows,
// and the user may drag them into another order. Nothing reaches the database until OK applies
// the whole buffer; Cancel drops it. Run modally; OK and Cancel both close it, so each use
// starts from a fresh window and a fresh buffer.
class catWin : public QDialog, public SingleWindow<catWin> {
    Q_OBJECT
public:
    QPushButton* PushButton1;
    QPushButton* PushButton4;
    QPushButton* PushButton5;
    cListbox* ListBox1;
    QPushButton* PushButton2;
    QPushButton* PushButton3;

    // New...
    void PushButton1_Action();
    // Delete
    void PushButton4_Action();
    // Edit...
    void PushButton5_Action();
    void ListBox1_DoubleClick();
    void ListBox1_Open();
    void ListBox1_Change();
    // Cancel
    void PushButton2_Action();
    // OK: applies the buffer, commits, refreshes the main window and closes; a refused password
    // or a failed apply leaves the window open with its buffer.
    void PushButton3_Action();
    void Event_EnableMenuItems();
    bool EditSelectAll_Action();

    // The buffer, row by row: cell 0 the name, 1 the fee, 2 the rate as a fraction, 3 the name
    // at open.
    QList<CategoryEditRow> rows() const;

private:
    catWin();
    friend class SingleWindow<catWin>;

    void addRow(const CategoryEditRow& row);
    void setRow(int index, const CategoryEditRow& row);
    // The names of every row but `except` (-1 for none).
    QStringList rowNames(int except = -1) const;

    // The names the buffer was filled from: a saved category missing from them was added by
    // another running copy meanwhile and is not the user's to remove.
    QStringList namesAtOpen_;
};
