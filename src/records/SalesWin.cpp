/*
 * Builds and runs the Sales window: a fixed-size dialog listing one row per totals file of the
 * period chosen in the pop-up, with a net-profit label above and a Show Last field below.
 * updatelist reads the periods into periods_, then sorts, trims and fills the list, tagging each
 * row with its index in periods_. The heading sort, the re-dating and the deletions all find a
 * row's file through that tag (rowName), never through the cell text. A Date cell edit takes three
 * calls: CellGotFocus remembers the name, CellTextChange marks the change, and CellLostFocus
 * re-dates the file and refills the list.
 */
#include "records/SalesWin.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>

#include "inventory/Main.h"
#include "platform/Alerts.h"
#include "platform/KeyText.h"
#include "platform/Num.h"
#include "platform/Reason.h"
#include "platform/widgets/ControlPlacer.h"
#include "platform/widgets/EdgeLocks.h"
#include "platform/widgets/FieldCommit.h"
#include "platform/widgets/PixelFont.h"
#include "platform/widgets/PrinterCanvas.h"
#include "records/SalesReport.h"
#include "records/ShowLastEntry.h"
#include "shell/FileCloseMenu.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Globals.h"

using ControlLocks = platform::EdgeLocks::Locks;
using Period = SalesTotalsList::Period;

namespace {

// The design size; EdgeLocks measures every control's placement against it.
const QSize kDesignSize(492, 389);
constexpr ControlLocks kLeftTop{true, true, false, false};

// A journal that a period's change finishes first commits its stock changes as a sale does.
bool commitItems() { return Main::instance().UpdateDatabase(); }

}  // namespace

// The flags give a title bar and a minimize button but no close button.
SalesWin::SalesWin()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinimizeButtonHint) {
    setObjectName(QStringLiteral("SalesWin"));
    // Closing deletes the dialog, so each opening reads vSaleType and limitMonth afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Sales"));
    setFixedSize(kDesignSize);
    // The window itself takes the focus from the Show Last field, which commits the count.
    setFocusPolicy(Qt::ClickFocus);
    // The window is fixed in size: its controls stay where they are placed.
    auto* locks = new platform::EdgeLocks(this, kDesignSize);
    const platform::ControlPlacer placer(this, locks, kLeftTop);

    StaticText1 = placer.label("StaticText1", "Sales:", {10, 12, 45, 22}, Qt::AlignLeft, false,
                               "View monthly/daily sales");
    PopupMenu1 = new QComboBox;
    PopupMenu1->addItems({QStringLiteral("Daily"), QStringLiteral("Monthly")});
    // Starting at -1 means PopupMenu1_Open always changes the index, even to Daily (0), so its
    // change signal always fires and fills the list.
    PopupMenu1->setCurrentIndex(-1);
    placer.place(PopupMenu1, "PopupMenu1", {58, 10, 110, 26}, kLeftTop, "View monthly/daily sales");
    StaticText2 = placer.label("StaticText2", "Total Net Profit:", {222, 12, 130, 22},
                               Qt::AlignRight, false, "Total earnings after costs & sales tax");
    // Holds "0" until updatelist or calculate writes a total; the print takes this text as the
    // report's total.
    StaticText3 = placer.label("StaticText3", "0", {356, 12, 126, 22}, Qt::AlignRight, false,
                               "Total earnings after costs & sales tax");

    ListBox1 = new cListbox;
    ListBox1->setHeadings({QStringLiteral("Date"), QStringLiteral("# of Sales"),
                           QStringLiteral("Net Profit"), QStringLiteral("Taxes/Fees")});
    ListBox1->setColumnWidths(QStringLiteral("25%,25%,25%,25%"));
    ListBox1->setFont(platform::pixelFont(ListBox1->font(), "Geneva", 12));
    ListBox1->setDefaultRowHeight(20);
    // Several rows can be chosen: PushButton3_Action deletes each selected row, and calculate sums
    // the selection when two or more rows are chosen.
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBox1->setColumnAlignment(SalesTotalsList::Date, Qt::AlignLeft);
    ListBox1->setColumnAlignment(SalesTotalsList::Sales, Qt::AlignHCenter);
    ListBox1->setColumnAlignment(SalesTotalsList::NetProfit, Qt::AlignRight);
    ListBox1->setColumnAlignment(SalesTotalsList::TaxFees, Qt::AlignRight);
    // Ascending dates keep the latest periods under Show Last.
    ListBox1->setSortedColumn(SalesTotalsList::Date, Qt::AscendingOrder);
    placer.place(ListBox1, "ListBox1", {10, 44, 472, 296}, kLeftTop, "Sales Record");

    StaticText4 = placer.label("StaticText4", "Show Last:", {10, 354, 70, 22}, Qt::AlignLeft, false,
                               "Limit records displayed");
    EditField1 = new rEditField;
    // Overwritten by EditField1_Open before the list is first filled.
    EditField1->setText(QStringLiteral("30"));
    placer.place(EditField1, "EditField1", {84, 354, 50, 22}, kLeftTop, "Limit records displayed");
    PushButton3 =
        placer.button("PushButton3", "Delete", {234, 353, 76, 24}, kLeftTop, "Remove sales record");
    // ListBox1_Change enables it once some row is the list index.
    PushButton3->setEnabled(false);
    PushButton2 = placer.button("PushButton2", "Print...", {318, 353, 76, 24}, kLeftTop,
                                "Print the sales record list");
    PushButton1 = placer.button("PushButton1", "Close", {402, 353, 80, 24}, kLeftTop, nullptr);
    PushButton1->setDefault(true);

    // Rows are compared through their tags' periods in periods_, not through the cell text, so
    // money strings and a Date cell being edited do not sway the order; a tag past the end of
    // periods_ compares as a default SalesPeriod (QList::value).
    ListBox1->setCompareRows([this](int row1, int row2, int column, int& result) {
        const int first = ListBox1->rowTag(row1).toInt();
        const int second = ListBox1->rowTag(row2).toInt();
        result = SalesTotalsList::compare(periods_.value(first), periods_.value(second), period(),
                                          column);
        return true;
    });
    connect(ListBox1, &cListbox::cellGotFocus, this,
            [this](int row, int column) { ListBox1_CellGotFocus(row, column); });
    connect(ListBox1, &cListbox::cellTextChange, this,
            [this](int row, int column) { ListBox1_CellTextChange(row, column); });
    connect(ListBox1, &cListbox::cellLostFocus, this,
            [this](int row, int column) { ListBox1_CellLostFocus(row, column); });
    // When the field commits, EditField1_LostFocus validates and stores the count, then refills
    // the list.
    showLast_ = std::make_unique<platform::FieldCommit>(this, EditField1,
                                                        [this] { EditField1_LostFocus(); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
    // However it ends (Close, Escape, File > Close), the next View Sales makes a fresh one.
    connect(this, &QDialog::finished, this, [this] { forgetInstance(); });
    SetupBindings();
    AddMenuHandlers();

    // The field holds the stored count before the pop-up's opening fills the list with it.
    EditField1_Open();
    // Connected only now, so the change at the next line is the first one to fill the list, with
    // every control, handler and the stored count already in place.
    connect(PopupMenu1, &QComboBox::currentIndexChanged, this, [this] { PopupMenu1_Change(); });
    PopupMenu1_Open();
}

// Index 1 is Monthly; any other index, including -1 before PopupMenu1_Open, counts as Day.
SalesTotalsList::Period SalesWin::period() const {
    return PopupMenu1->currentIndex() == 1 ? Period::Month : Period::Day;
}

// A row without a tag gives an empty name, and so does a tag past the end of periods_;
// CellLostFocus then renames nothing.
QString SalesWin::rowName(int row) const {
    const QVariant tag = ListBox1->rowTag(row);
    return tag.isValid() ? periods_.value(tag.toInt()).name : QString();
}

// A stored 1 shows Monthly; every other stored value shows Daily.
void SalesWin::PopupMenu1_Open() { PopupMenu1->setCurrentIndex(Globals::vSaleType == 1 ? 1 : 0); }

void SalesWin::PopupMenu1_Change() {
    // Stored so the next opening shows the same period.
    Globals::vSaleType = PopupMenu1->currentIndex();
    updatelist();
}

void SalesWin::EditField1_Open() { EditField1->setText(platform::Str(Globals::limitMonth)); }

// Example: "40" stores 40; "12.7" is refused and the field shows the stored count again; "-5"
// reads as whole, is stored, and trim then keeps every row.
void SalesWin::EditField1_LostFocus() {
    const QString refusal = ShowLastEntry::refusal(EditField1->text());
    if (!refusal.isEmpty()) {
        // A text that reads as no whole count is refused, and the count in force shown again.
        platform::Alerts::beep();
        platform::Alerts::message(refusal);
        EditField1->setText(platform::Str(Globals::limitMonth));
    } else {
        // value_or(0) covers a text that reads as no number, which a blank text shares with:
        // either way 0 is stored and every row is kept.
        Globals::limitMonth = SalesTotalsList::showLastCount(EditField1->text()).value_or(0);
    }
    // Refills in both branches, so the list always follows the count now in force.
    updatelist();
}

bool SalesWin::EditField1_KeyDown(const QString& key) { return showLast_->keyDown(key); }

// Any cell focus starts a fresh edit, whatever the column.
void SalesWin::ListBox1_CellGotFocus(int row, int) {
    DateChanged = false;
    // The file is named by what the row was filled with, whatever the cell shows meanwhile.
    LastName = rowName(row);
}

// Marks every cell change; only a Date cell's change is acted on at the next lost focus.
void SalesWin::ListBox1_CellTextChange(int, int) { DateChanged = true; }

void SalesWin::ListBox1_CellLostFocus(int row, int column) {
    if (!DateChanged || column != SalesTotalsList::Date) return;
    // Cleared before anything else, so a later lost focus without new typing does not re-date
    // again.
    DateChanged = false;
    const std::optional<QDate> date =
        SalesTotalsList::typedDate(period(), ListBox1->cell(row, column));
    // The cell keeps what was typed until the next refill.
    if (!date) {
        platform::Alerts::beep();
        return;
    }
    // An untagged row has no file to rename; the typed text stays in the cell.
    if (LastName.isEmpty()) return;
    QString told;
    const SalesTotalsList::Redate outcome = SalesTotalsList::redate(
        period(), LastName, *date, Globals::thedatabase.get(), commitItems, &told);
    // Both are read before the refill, which deletes and re-adds every row.
    const int scroll = ListBox1->scrollPosition();
    const int index = ListBox1->listIndex();
    updatelist();
    ListBox1->setScrollPosition(scroll);
    // The selection follows the index, not the period.
    if (index >= 0 && index < ListBox1->rowCount()) ListBox1->setListIndex(index);
    // The new name as its Date cell would show it, every "-" a "/".
    const QString to = SalesTotalsList::shownDate(SalesTotals::name(period(), *date));
    // Renamed, Unchanged and Missing pass without a message.
    if (outcome == SalesTotalsList::Redate::Taken)
        platform::Alerts::message(
            QStringLiteral("There are sales totals for %1 already. Nothing was moved.").arg(to));
    else if (outcome == SalesTotalsList::Redate::Failed)
        platform::Alerts::message(
            told.isEmpty()
                ? QStringLiteral("The sales totals could not be moved to %1.").arg(to)
                : QStringLiteral("The sales totals could not be moved to %1: %2.").arg(to, told));
    else if (outcome == SalesTotalsList::Redate::Refused)
        platform::Alerts::message(
            QStringLiteral("The sales totals could not be moved to %1, so nothing was changed: %2.")
                .arg(to, told));
    else if (outcome == SalesTotalsList::Redate::Later)
        platform::Alerts::message(
            QStringLiteral("The sales totals could not be moved now, nor the move taken back; "
                           "they will be moved to %1 when Quorvel next starts.")
                .arg(to));
    else if (outcome == SalesTotalsList::Redate::MonthMissing ||
             outcome == SalesTotalsList::Redate::MonthNotCounting) {
        // The old month comes from LastName, the name before the move; for a day named
        // "04-03-2026", monthOfDay gives a month name that is then shown with "/".
        const QString month = SalesTotalsList::shownDate(SalesTotalsList::monthOfDay(LastName));
        platform::Alerts::message(
            QStringLiteral("The sales totals were moved to %1, but the months' totals were left "
                           "as they were: %2.")
                .arg(to, outcome == SalesTotalsList::Redate::MonthMissing
                             ? QStringLiteral("the month %1 has no sales totals file").arg(month)
                             : told));
    } else if (outcome == SalesTotalsList::Redate::ListLater)
        platform::Alerts::message(
            QStringLiteral("The sales totals were moved to %1, but the list of the sales the "
                           "totals count elsewhere could not be written with them (%2). It will "
                           "be written when Quorvel next starts.")
                .arg(to, told));
    else if (outcome == SalesTotalsList::Redate::MonthsLater)
        platform::Alerts::message(
            QStringLiteral("The sales totals were moved to %1, but the months' totals could not "
                           "all be moved with them. What failed will be tried again when Quorvel "
                           "next starts.")
                .arg(to));
}

// Any list index enables Delete; calculate re-sums for the new selection.
void SalesWin::ListBox1_Change() {
    PushButton3->setEnabled(ListBox1->listIndex() != -1);
    calculate();
}

void SalesWin::PushButton3_Action() {
    // A refused password deletes nothing.
    if (!Globals::AskPassword()) return;
    const Period kind = period();
    QStringList kept;
    // What is told of each row that was not simply deleted, in the list's order.
    QStringList told;
    // Walks from the last row up, so removeRow never shifts a row still to be visited; prepending
    // then puts the messages back in top-to-bottom order. If rows 2 and 5 both fail, row 5 is
    // added first and row 2 goes ahead of it.
    for (int row = ListBox1->rowCount() - 1; row >= 0; --row) {
        if (!ListBox1->selected(row)) continue;
        const QString name = rowName(row);
        QString why;
        switch (
            SalesTotalsList::remove(kind, name, Globals::thedatabase.get(), commitItems, &why)) {
            // Failed, Refused and Later `continue`, which skips removeRow: the row stays, since
            // its file stayed.
            case SalesTotalsList::Removal::Failed:
                kept.prepend(platform::WithReason(ListBox1->cell(row, SalesTotalsList::Date), why));
                continue;
            case SalesTotalsList::Removal::Refused:
                told.prepend(
                    QStringLiteral("The sales totals of %1 could not be deleted, so nothing was "
                                   "changed: %2.")
                        .arg(ListBox1->cell(row, SalesTotalsList::Date), why));
                continue;
            case SalesTotalsList::Removal::Later:
                told.prepend(
                    QStringLiteral("The sales totals of %1 could not be deleted now, nor the "
                                   "deletion taken back; they will be deleted when Quorvel next "
                                   "starts.")
                        .arg(ListBox1->cell(row, SalesTotalsList::Date)));
                continue;
            // Breaks to removeRow: the file is gone, even though the list of what the periods
            // count is not yet rewritten.
            case SalesTotalsList::Removal::ListLater:
                told.prepend(
                    QStringLiteral("The sales totals of %1 were deleted, but the list of the sales "
                                   "the totals count elsewhere could not be written with them "
                                   "(%2). It will be written when Quorvel next starts.")
                        .arg(ListBox1->cell(row, SalesTotalsList::Date), why));
                break;
            case SalesTotalsList::Removal::Removed:
            // Missing: the file was already gone, so its row goes too.
            case SalesTotalsList::Removal::Missing:
                break;
        }
        ListBox1->removeRow(row);
    }
    // Re-sums from the cells that remain, without reading the folder again.
    calculate();
    if (!kept.isEmpty())
        platform::Alerts::message(QStringLiteral("These sales records could not be deleted: %1.")
                                      .arg(kept.join(QStringLiteral(", "))));
    if (!told.isEmpty()) platform::Alerts::message(told.join(u'\n'));
}

// Prints exactly what is shown: the cell texts in list order and the label's text, which may be
// the sum of a selection.
void SalesWin::PushButton2_Action() {
    QPrinter printer(QPrinter::HighResolution);
    // The setup chosen in the dialog serves this print only.
    const std::unique_ptr<platform::PrinterCanvas> canvas = platform::PrinterCanvas::start(
        printer, Globals::setupstring, outputFileForTesting, true, this);
    // A null canvas prints nothing.
    if (!canvas) return;
    QList<QStringList> rows;
    rows.reserve(ListBox1->rowCount());
    for (int row = 0; row < ListBox1->rowCount(); ++row) {
        QStringList cells;
        // Four columns, Date through TaxFees.
        for (int column = 0; column < 4; ++column) cells << ListBox1->cell(row, column);
        rows << cells;
    }
    SalesReport::print(*canvas, rows, StaticText3->text());
}

void SalesWin::PushButton1_Action() { close(); }

void SalesWin::SetupBindings() {
    connect(ListBox1, &cListbox::itemSelectionChanged, this, [this] { ListBox1_Change(); });
}

void SalesWin::AddMenuHandlers() {
    FileCloseMenu::bind(
        this, [this] { Event_EnableMenuItems(); }, [this] { return FileClose_Action(); });
}

void SalesWin::Event_EnableMenuItems() { FileCloseMenu::enable(); }

bool SalesWin::Event_MouseDown(int, int) {
    // A click on the window itself drops the focus from a field or cell, which commits it.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    return false;
}

bool SalesWin::FileClose_Action() { return FileCloseMenu::close(this); }

// periods_ is replaced wholesale; rows is a copy of it that gets sorted and trimmed, and the tags
// lead back into periods_.
void SalesWin::updatelist() {
    const Period kind = period();
    SalesTotalsList::Unread unread;
    periods_ = SalesTotalsList::read(kind, &unread);
    QList<SalesPeriod> rows = periods_;
    // A negative sorted column means no heading sort, so the folder's name order is kept.
    if (ListBox1->sortedColumn() >= 0)
        SalesTotalsList::sort(rows, kind, ListBox1->sortedColumn(), ListBox1->sortDirection());
    // Trimmed after the sort, so "last" means last as shown: with 45 days in ascending dates and
    // Show Last 30, rows 16 to 45 stay.
    SalesTotalsList::trim(rows, EditField1->text());
    // The label adds up what the list shows: a period Show Last leaves out is not counted.
    const double total = SalesTotalsList::netProfit(rows);
    // Each row's tag is its period's place in periods_, which the sort by a heading compares.
    QHash<QString, int> places;
    // File names in one folder are distinct, so each name maps to exactly one index.
    for (int i = 0; i < periods_.size(); ++i) places.insert(periods_[i].name, i);
    QList<QStringList> cells;
    QVariantList tags;
    cells.reserve(rows.size());
    tags.reserve(rows.size());
    for (const SalesPeriod& row : rows) {
        cells << row.cells();
        // Every row is a copy from periods_, so its name is always found here.
        tags << places.value(row.name);
    }
    ListBox1->deleteAllRows();
    ListBox1->addRows(cells, tags);
    // Only the Date cells can be edited; typing in one is what leads to a re-date.
    for (int row = 0; row < ListBox1->rowCount(); ++row)
        ListBox1->setCellEditable(row, SalesTotalsList::Date, true);
    StaticText3->setText(Globals::getDollar(total));
    // An empty or short list would read as fewer sales than were made.
    if (const QString told = SalesTotalsList::told(kind, unread); !told.isEmpty())
        platform::Alerts::message(told);
}

// Reads the Net Profit cells as shown, so the sum follows deletions and the trim; totalLabel turns
// the money text back into amounts.
void SalesWin::calculate() {
    QStringList amounts;
    QList<bool> selected;
    for (int row = 0; row < ListBox1->rowCount(); ++row) {
        amounts << ListBox1->cell(row, SalesTotalsList::NetProfit);
        selected << ListBox1->selected(row);
    }
    StaticText3->setText(SalesTotalsList::totalLabel(amounts, selected));
}

void SalesWin::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first, then the focus is dropped.
    QDialog::mousePressEvent(event);
    Event_MouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}
