#pragma once

#include <QDialog>

#include "exchange/InventoryListLayout.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

// The "Print Inventory" dialog: which columns the printed inventory list shows. It opens with
// the choice kept in Globals::PrintInventoryColumns; OK keeps the new choice there and needs at
// least one column ticked. A fresh one is run modally for each print.
class PrintInventory : public QDialog {
    Q_OBJECT
public:
    explicit PrintInventory(QWidget* parent = nullptr);

    // Closed with OK.
    bool btnreturned = false;

    QGroupBox* GroupBox1;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QCheckBox* CheckBox5;
    QCheckBox* CheckBox6;
    QPushButton* PushButton2;
    QPushButton* PushButton1;

    void Event_Open();
    void PushButton2_Action();
    void PushButton1_Action();

    // The boxes' values, Description first.
    InventoryListLayout::Columns columns() const;

private:
    QCheckBox* box(int k) const;
    // OK stays off while no column is ticked.
    void updateOk();
};
