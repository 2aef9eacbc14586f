/*
 * The modal column-choice dialog for the printed inventory list. The constructor builds one
 * checkbox per InventoryListLayout column inside a group box, plus Cancel and OK. Event_Open then
 * loads the ticks from Globals::PrintInventoryColumns. Each toggle re-runs updateOk, which enables
 * OK only while some box is ticked. OK writes the ticks back to the globals and sets
 * `btnreturned`; Cancel clears it.
 */
#include "exchange/PrintInventory.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <algorithm>

#include "store/Globals.h"

namespace {

// Sets the object name and geometry, then returns the control, so a widget is built and placed in
// one expression.
template <typename Control>
Control* place(Control* control, const char* name, const QRect& geometry) {
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

}  // namespace

PrintInventory::PrintInventory(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("PrintInventory"));
    setModal(true);
    setWindowTitle(QStringLiteral("Print Inventory"));
    setFixedSize(228, 294);

    GroupBox1 = place(new QGroupBox(QStringLiteral("Items to include:"), this), "GroupBox1",
                      QRect(20, 14, 188, 214));
    const char* names[] = {"CheckBox1", "CheckBox2", "CheckBox3",
                           "CheckBox4", "CheckBox5", "CheckBox6"};
    QCheckBox** boxes[] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5, &CheckBox6};
    // Boxes are 30 pixels apart and named by their layout heading; the default tick is replaced by
    // Event_Open.
    for (int k = 0; k < InventoryListLayout::ColumnCount; ++k) {
        *boxes[k] = place(
            new QCheckBox(InventoryListLayout::heading(InventoryListLayout::Column(k)), GroupBox1),
            names[k], QRect(16, 28 + 30 * k, 156, 22));
        (*boxes[k])->setChecked(true);
        connect(*boxes[k], &QCheckBox::toggled, this, [this] { updateOk(); });
    }
    PushButton2 = place(new QPushButton(QStringLiteral("Cancel"), this), "PushButton2",
                        QRect(28, 250, 80, 24));
    PushButton2->setAutoDefault(false);
    PushButton1 =
        place(new QPushButton(QStringLiteral("OK"), this), "PushButton1", QRect(120, 250, 80, 24));
    PushButton1->setDefault(true);

    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    // Called only after PushButton1 exists, because updateOk enables it.
    Event_Open();
}

// `k` must lie in 0 to ColumnCount-1.
QCheckBox* PrintInventory::box(int k) const {
    QCheckBox* const boxes[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6};
    return boxes[k];
}

void PrintInventory::Event_Open() {
    for (int k = 0; k < InventoryListLayout::ColumnCount; ++k)
        box(k)->setChecked(Globals::PrintInventoryColumns.value(k + 1, true));
    updateOk();
}

void PrintInventory::updateOk() {
    const InventoryListLayout::Columns chosen = columns();
    // OK is enabled only while at least one column is ticked.
    PushButton1->setEnabled(std::find(chosen.begin(), chosen.end(), true) != chosen.end());
}

InventoryListLayout::Columns PrintInventory::columns() const {
    InventoryListLayout::Columns chosen{};
    for (int k = 0; k < InventoryListLayout::ColumnCount; ++k) chosen[k] = box(k)->isChecked();
    return chosen;
}

void PrintInventory::PushButton2_Action() {
    // Cancel records `btnreturned` as false before closing with reject.
    btnreturned = false;
    reject();
}

void PrintInventory::PushButton1_Action() {
    const InventoryListLayout::Columns chosen = columns();
    // With no column ticked, OK returns at once and the dialog stays open.
    if (std::find(chosen.begin(), chosen.end(), true) == chosen.end()) return;
    // Grows the list to ColumnCount + 1 entries so the 1-based slots up to ColumnCount exist; slot
    // 0 is left as it is.
    if (Globals::PrintInventoryColumns.size() < InventoryListLayout::ColumnCount + 1)
        Globals::PrintInventoryColumns.resize(InventoryListLayout::ColumnCount + 1);
    for (int k = 0; k < InventoryListLayout::ColumnCount; ++k)
        Globals::PrintInventoryColumns[k + 1] = chosen[k];
    btnreturned = true;
    accept();
}
