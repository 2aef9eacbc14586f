/*
 * Manage Categories edits a working copy of Globals::categories in a list, one row per category,
 * and changes nothing stored until OK. Each row keeps four cells: the name, the fee, the rate, and
 * the name the category had when the window opened (empty for a row added here). New and Edit run
 * NewCatWin and EditCatWin with a CategoryNameCheck built from the other rows' names and the saved
 * names, and write the accepted values into a row. OK asks for the password and hands the rows and
 * the opening names to CategoryApply, which asks its questions through chgCatWin and commits
 * through Main. Main's category views are then rebuilt and the window closes.
 */
#include "maintenance/catWin.h"

#include <QAction>
#include <QPushButton>

#include "inventory/Main.h"
#include "maintenance/CategoryEntry.h"
#include "maintenance/CategoryNameCheck.h"
#include "maintenance/EditCatWin.h"
#include "maintenance/NewCatWin.h"
#include "maintenance/chgCatWin.h"
#include "platform/Alerts.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/widgets/MenuRegistry.h"
#include "shell/Menu.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Globals.h"

using platform::Alerts;

namespace {

// These are the column indices of a list row. kOriginal holds the name the category had at open,
// and stays empty for a row added in this window.
enum Cell { kName = 0, kFee = 1, kRate = 2, kOriginal = 3 };

// Buttons are not auto-default, so Enter goes to OK, the default button.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

// Turns a stored rate fraction into the percent shown for editing; for example "0.25" gives 0.25 *
// 100 = 25. An empty rate stays empty, so the dialog's tax field starts blank.
QString percentFromRate(const QString& rate) {
    return rate.isEmpty() ? QString()
                          : platform::EditableNumber(platform::Str(platform::Val(rate) * 100));
}

// Names as saved in Globals::categories, read from index 1 through ubound. They are passed to the
// name check alongside the list's own names.
QStringList savedNames() {
    QStringList names;
    for (int i = 1; i <= Globals::ubound(Globals::categories); ++i)
        names << CategoryEntry::name(Globals::categories[i]);
    return names;
}

}  // namespace

// The window has no parent and WA_DeleteOnClose is set, so it frees itself when closed; Cancel and
// a successful OK both end in close().
catWin::catWin() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("catWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Manage Categories"));
    setFixedSize(300, 300);

    PushButton1 = makeButton(this, "PushButton1", QStringLiteral("New..."), QRect(7, 8, 60, 20));
    PushButton4 = makeButton(this, "PushButton4", QStringLiteral("Delete"), QRect(73, 8, 60, 20));
    PushButton5 = makeButton(this, "PushButton5", QStringLiteral("Edit..."), QRect(139, 8, 60, 20));
    // Delete and Edit need a selected row; ListBox1_Change enables them once there is one.
    PushButton4->setEnabled(false);
    PushButton5->setEnabled(false);

    ListBox1 = new cListbox(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(7, 36, 286, 224);
    ListBox1->setColumnWidths(QStringLiteral("100%"));
    ListBox1->setDefaultRowHeight(20);
    ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ListBox1->setToolTip(QStringLiteral("Category List"));
    // Extended selection lets Delete remove several rows at once. Dragging reorders rows, and
    // rows() reads them in the order shown.
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are dragged between rows, never onto one (which would nest it under that row).
    ListBox1->setDragDropMode(QAbstractItemView::InternalMove);
    ListBox1->setDefaultDropAction(Qt::MoveAction);
    ListBox1->setDropIndicatorShown(true);

    PushButton2 =
        makeButton(this, "PushButton2", QStringLiteral("Cancel"), QRect(105, 270, 89, 20));
    PushButton3 = makeButton(this, "PushButton3", QStringLiteral("OK"), QRect(204, 270, 89, 20));
    PushButton3->setDefault(true);

    connect(PushButton1, &QPushButton::clicked, this, &catWin::PushButton1_Action);
    connect(PushButton4, &QPushButton::clicked, this, &catWin::PushButton4_Action);
    connect(PushButton5, &QPushButton::clicked, this, &catWin::PushButton5_Action);
    connect(PushButton2, &QPushButton::clicked, this, &catWin::PushButton2_Action);
    connect(PushButton3, &QPushButton::clicked, this, &catWin::PushButton3_Action);
    connect(ListBox1, &cListbox::doubleClicked, this, &catWin::ListBox1_DoubleClick);
    connect(ListBox1, &cListbox::itemSelectionChanged, this, &catWin::ListBox1_Change);

    ListBox1_Open();

    auto& registry = platform::MenuRegistry::instance();
    // Select All is enabled whenever the menus are refreshed for this window.
    registry.bindEnabler(this, [this] { Event_EnableMenuItems(); });
    registry.bind(this, QStringLiteral("EditSelectAll"), [this] { return EditSelectAll_Action(); });
}

// The row is added with its name, then all four cells are set, the name cell included.
void catWin::addRow(const CategoryEditRow& row) {
    ListBox1->addRow(row.name);
    setRow(ListBox1->lastIndex(), row);
}

void catWin::setRow(int index, const CategoryEditRow& row) {
    ListBox1->setCell(index, kName, row.name);
    ListBox1->setCell(index, kFee, row.fee);
    ListBox1->setCell(index, kRate, row.rate);
    ListBox1->setCell(index, kOriginal, row.original);
}

// Rows are returned in the list's current order, so a drag reorder carries into the apply step.
QList<CategoryEditRow> catWin::rows() const {
    QList<CategoryEditRow> out;
    for (int i = 0; i < ListBox1->rowCount(); ++i)
        out.append({ListBox1->cell(i, kName), ListBox1->cell(i, kFee), ListBox1->cell(i, kRate),
                    ListBox1->cell(i, kOriginal)});
    return out;
}

// Leaves out row `except`, so a row being edited does not clash with its own name. An index that
// matches no row keeps every name.
QStringList catWin::rowNames(int except) const {
    QStringList names;
    for (int i = 0; i < ListBox1->rowCount(); ++i)
        if (i != except) names << ListBox1->cell(i, kName);
    return names;
}

// Entry fields are counted from 1: name, fee, rate. The name is also kept as the row's original
// and recorded in namesAtOpen_.
void catWin::ListBox1_Open() {
    for (int i = 1; i <= Globals::ubound(Globals::categories); ++i) {
        const QString& entry = Globals::categories[i];
        const QString name = CategoryEntry::field(entry, 1);
        addRow({name, CategoryEntry::field(entry, 2), CategoryEntry::field(entry, 3), name});
        namesAtOpen_ << name;
    }
}

void catWin::PushButton1_Action() {
    NewCatWin dialog(this);
    // The original is empty because a new row has no saved name of its own.
    const CategoryNameCheck check(rowNames(), savedNames(), QString());
    dialog.setNameCheck(check);
    dialog.exec();
    // Cancel or Escape leaves btnreturn false, so the list stays as it was.
    if (!dialog.btnreturn) return;
    // The name, fee and rate are turned from typed form into stored form. The empty original marks
    // the row as new.
    addRow({check.storedName(dialog.EditField1->text()),
            CategoryEntry::feeOfTyped(dialog.EditField3->text()),
            CategoryEntry::rateOfTyped(dialog.EditField2->text()), QString()});
}

void catWin::PushButton5_Action() {
    // listIndex is -1 when nothing is selected. With several rows selected, only the one it
    // reports is edited.
    const int row = ListBox1->listIndex();
    if (row < 0) return;
    EditCatWin dialog(this);
    dialog.EditField1->setText(ListBox1->cell(row, kName));
    // The fee is shown in editable form, and the rate is shown as a percent.
    dialog.EditField3->setText(platform::EditableNumber(ListBox1->cell(row, kFee)));
    dialog.EditField2->setText(percentFromRate(ListBox1->cell(row, kRate)));
    dialog.EditField1->setSelection(0, static_cast<int>(dialog.EditField1->text().length()));
    // The saved name, left as it stands, stays the row's own, blanks at its ends and all.
    const CategoryNameCheck check(rowNames(row), savedNames(), ListBox1->cell(row, kOriginal));
    dialog.setNameCheck(check);
    dialog.exec();
    if (!dialog.btnreturn) return;
    // The original cell is kept, so a renamed row still traces back to its saved category.
    setRow(row,
           {check.storedName(dialog.EditField1->text()),
            CategoryEntry::feeOfTyped(dialog.EditField3->text()),
            CategoryEntry::rateOfTyped(dialog.EditField2->text()), ListBox1->cell(row, kOriginal)});
}

void catWin::PushButton4_Action() {
    // The loop walks backwards, so removing row i does not shift rows not yet visited. The count
    // is checked before each removal, so the list never empties; for example, with three rows all
    // selected, rows 2 and 1 go and row 0 raises the message.
    for (int i = ListBox1->rowCount() - 1; i >= 0; --i) {
        if (!ListBox1->selected(i)) continue;
        if (ListBox1->rowCount() == 1) {
            Alerts::beep();
            Alerts::message(QStringLiteral("Cannot delete the last category!"));
        } else {
            ListBox1->removeRow(i);
        }
    }
}

void catWin::ListBox1_DoubleClick() { PushButton5_Action(); }

void catWin::ListBox1_Change() {
    // Delete and Edit are both enabled exactly while some row is selected.
    const bool any = ListBox1->listIndex() != -1;
    PushButton4->setEnabled(any);
    PushButton5->setEnabled(any);
}

void catWin::PushButton2_Action() { close(); }

void catWin::PushButton3_Action() {
    // A refused password leaves the window open with its edits.
    if (!Globals::AskPassword()) return;
    const std::shared_ptr<platform::Database> db = Globals::thedatabase;
    if (!db || !db->isConnected()) {
        Alerts::beep();
        Alerts::message(QStringLiteral("Error reading category list!"));
        return;
    }
    Main& main = Main::instance();
    // The apply step compares the edited rows against the names the categories had at open.
    CategoryApply apply(*db, rows(), namesAtOpen_);
    // Each question is asked in a fresh dialog before anything changes; the change itself then
    // runs without yielding, so neither the stamp watch nor a search meets it half done.
    const auto ask = [this](const QString& category, const QList<CategoryEditRow>& listed) {
        QStringList names;
        for (const CategoryEditRow& row : listed) names << row.name;
        return chgCatWin::AskTarget(category, names, this);
    };
    const auto commit = [&main] { return main.UpdateDatabase(); };
    // When run fails, the window stays open with the list as edited, so OK can be tried again.
    if (!apply.run(ask, commit)) return;
    // Once the change is committed, Main rebuilds its category data and refreshes its results.
    main.buildCategory();
    main.UpdateResults();
    main.updateCategory();
    close();
}

void catWin::Event_EnableMenuItems() {
    if (QAction* item = MenuItem(QStringLiteral("EditSelectAll"))) item->setEnabled(true);
}

bool catWin::EditSelectAll_Action() {
    for (int i = ListBox1->rowCount() - 1; i >= 0; --i) ListBox1->setSelected(i, true);
    return false;
}
