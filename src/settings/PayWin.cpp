/*
 * Runs the Payment Types window as an edit buffer over Globals::paymenttypes. The list is filled
 * once from PaymentTypeEntry::rows when the window is made. New, Edit, Delete and dragging change
 * only the list's rows. OK turns the rows back into entries with PaymentTypeEntry::entries and
 * replaces the global, while Cancel closes without touching it. The window deletes itself on close
 * and forgets its single instance when it finishes, so each opening reads the globals afresh.
 */
#include "settings/PayWin.h"

#include <QAction>
#include <QFont>
#include <QPushButton>

#include "platform/Num.h"
#include "platform/widgets/ControlPlacer.h"
#include "platform/widgets/EdgeLocks.h"
#include "platform/widgets/MenuRegistry.h"
#include "settings/EditPayWin.h"
#include "settings/NewPayWin.h"
#include "settings/PaymentTypeEntry.h"
#include "shell/Menu.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Globals.h"

namespace {

// Cell indices come from PaymentTypeEntry, so the rows written here and the ones entries() reads
// stay aligned.
constexpr int kName = PaymentTypeEntry::NameCell;
constexpr int kFee = PaymentTypeEntry::FeeCell;
constexpr int kKeptFee = PaymentTypeEntry::KeptFeeCell;

const QSize kDesignSize(300, 300);
// The window has a fixed size: every control stays where it is placed.
constexpr platform::EdgeLocks::Locks kFixed{true, true, false, false};

}  // namespace

PayWin::PayWin() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("PayWin"));
    // Closing deletes the window, so no pointer to it may be used after OK or Cancel.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Payment Types"));
    setFixedSize(kDesignSize);

    auto* locks = new platform::EdgeLocks(this, kDesignSize);
    const platform::ControlPlacer placer(this, locks, kFixed);
    PushButton1 = placer.button("PushButton1", "New...", QRect(7, 8, 60, 20), kFixed);
    PushButton4 = placer.button("PushButton4", "Delete", QRect(73, 8, 60, 20), kFixed);
    PushButton5 = placer.button("PushButton5", "Edit...", QRect(139, 8, 60, 20), kFixed);

    ListBox1 = new cListbox;
    placer.place(ListBox1, "ListBox1", QRect(7, 36, 286, 224), kFixed);
    ListBox1->setHeadings({QStringLiteral("Name"), QStringLiteral("Fee (%)")});
    ListBox1->setColumnWidths(QStringLiteral("70%,30%"));
    QFont font = ListBox1->font();
    font.setPixelSize(12);
    ListBox1->setFont(font);
    ListBox1->setDefaultRowHeight(20);
    // Extended selection lets Delete remove several rows at once.
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are dragged between rows, never onto one (which would nest it under that row).
    ListBox1->setDragDropMode(QAbstractItemView::InternalMove);
    ListBox1->setDefaultDropAction(Qt::MoveAction);
    ListBox1->setDropIndicatorShown(true);

    PushButton2 = placer.button("PushButton2", "Cancel", QRect(105, 270, 89, 20), kFixed);
    PushButton3 = placer.button("PushButton3", "OK", QRect(204, 270, 89, 20), kFixed);
    PushButton3->setDefault(true);

    connect(PushButton1, &QPushButton::clicked, this, &PayWin::PushButton1_Action);
    connect(PushButton4, &QPushButton::clicked, this, &PayWin::PushButton4_Action);
    connect(PushButton5, &QPushButton::clicked, this, &PayWin::PushButton5_Action);
    connect(PushButton2, &QPushButton::clicked, this, &PayWin::PushButton2_Action);
    connect(PushButton3, &QPushButton::clicked, this, &PayWin::PushButton3_Action);
    connect(ListBox1, &cListbox::doubleClicked, this, &PayWin::ListBox1_DoubleClick);
    // OK and Cancel end this window; the next use starts from a fresh one.
    connect(this, &QDialog::finished, this, [this] { forgetInstance(); });

    // The rows are loaded before SetupBindings, so its first call to follow() sets the buttons
    // from the filled list.
    ListBox1_Open();
    SetupBindings();

    auto& registry = platform::MenuRegistry::instance();
    // The registry runs Event_EnableMenuItems for this window and routes Select All here.
    registry.bindEnabler(this, [this] { Event_EnableMenuItems(); });
    registry.bind(this, QStringLiteral("EditSelectAll"), [this] { return EditSelectAll_Action(); });
}

// Delete and Edit are enabled only while the list reports a selected row, and they are updated on
// every change of selection.
void PayWin::SetupBindings() {
    const auto follow = [this] {
        const bool any = ListBox1->listIndex() != -1;
        PushButton4->setEnabled(any);
        PushButton5->setEnabled(any);
    };
    connect(ListBox1, &cListbox::itemSelectionChanged, this, follow);
    follow();
}

void PayWin::ListBox1_Open() { ListBox1->addRows(PaymentTypeEntry::rows(Globals::paymenttypes)); }

// Snapshot of the buffer in display order, so dragged rows keep their new places. Each row holds
// the name, the displayed fee and the kept fee.
QList<QStringList> PayWin::rows() const {
    QList<QStringList> out;
    for (int i = 0; i < ListBox1->rowCount(); ++i)
        out.append(
            {ListBox1->cell(i, kName), ListBox1->cell(i, kFee), ListBox1->cell(i, kKeptFee)});
    return out;
}

// The dialog lives on the stack and is gone when this returns, so its fields are read only before
// then. A rejected dialog adds nothing.
void PayWin::PushButton1_Action() {
    NewPayWin dialog(this);
    dialog.exec();
    if (!dialog.btnreturn) return;
    // Taken as typed: the fee is kept as the number typed, in the plain form every reader of it
    // takes, and names may repeat.
    ListBox1->addRows({PaymentTypeEntry::row(dialog.EditField1->text(),
                                             PaymentTypeEntry::newFee(dialog.EditField2->text()))});
}

void PayWin::PushButton5_Action() {
    const int row = ListBox1->listIndex();
    // Guards the double-click path, which can run with nothing selected.
    if (row < 0) return;
    EditPayWin dialog(this);
    dialog.EditField1->setText(ListBox1->cell(row, kName));
    dialog.EditField2->setText(
        platform::EditableNumber(PaymentTypeEntry::feeOfCell(ListBox1->cell(row, kKeptFee))));
    // The whole name is selected, so typing replaces it.
    dialog.EditField1->setSelection(0, static_cast<int>(dialog.EditField1->text().length()));
    dialog.exec();
    if (!dialog.btnreturn) return;
    ListBox1->setCell(row, kName, dialog.EditField1->text());
    // The displayed cell is derived from the same kept fee, so the two fee cells cannot disagree.
    const QString fee = PaymentTypeEntry::editedFee(dialog.EditField2->text());
    ListBox1->setCell(row, kFee, PaymentTypeEntry::feeCell(fee));
    ListBox1->setCell(row, kKeptFee, fee);
}

void PayWin::PushButton4_Action() {
    // Walks from the last row to the first so that a removal never shifts a row still to be
    // checked. With rows 1 and 2 selected out of 0 to 3, row 2 goes and then row 1. Walking
    // forward, removing row 1 would move row 2 into its place, and the next index checked would be
    // the old row 3.
    for (int i = ListBox1->rowCount() - 1; i >= 0; --i)
        if (ListBox1->selected(i)) ListBox1->removeRow(i);
}

void PayWin::ListBox1_DoubleClick() { PushButton5_Action(); }

// Drops every change in the buffer, since Globals::paymenttypes is left as it was.
void PayWin::PushButton2_Action() { close(); }

void PayWin::PushButton3_Action() {
    // The whole list replaces the payment types in its current order. An empty list leaves none.
    Globals::paymenttypes = PaymentTypeEntry::entries(rows());
    close();
}

void PayWin::Event_EnableMenuItems() {
    // Select All stays enabled for as long as this window's enabler runs.
    if (QAction* item = MenuItem(QStringLiteral("EditSelectAll"))) item->setEnabled(true);
}

// The list does the selecting, and its result goes back to the registry.
bool PayWin::EditSelectAll_Action() { return ListBox1->EditSelectAll_Action(); }
