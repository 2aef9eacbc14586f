#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include "platform/widgets/SingleWindow.h"

class QPushButton;
class cListbox;

// The Payment Types window. Its list is an edit buffer filled from Globals::paymenttypes when
// the window is made, one row per payment type: cell 0 the name, cell 1 the fee followed by
// "%". New..., Edit..., Delete and dragging change only the rows; OK replaces the payment types
// with the rows at once, without the password, and Cancel drops them. Run modally; OK and Cancel
// both close it, so each use starts from a fresh window.
class PayWin : public QDialog, public SingleWindow<PayWin> {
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
    // Delete: every selected row, without asking.
    void PushButton4_Action();
    // Edit...: the row the list reports as its first selected one.
    void PushButton5_Action();
    void ListBox1_DoubleClick();
    void ListBox1_Open();
    // Cancel
    void PushButton2_Action();
    // OK
    void PushButton3_Action();
    void SetupBindings();
    void Event_EnableMenuItems();
    bool EditSelectAll_Action();

    // The buffer, row by row: name and fee cell.
    QList<QStringList> rows() const;

private:
    PayWin();
    friend class SingleWindow<PayWin>;
};
