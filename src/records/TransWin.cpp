/*
 * Lists the sale records of the sales folder, newest first, and shows the chosen sale's details
 * beside the list. Each row carries a date label and, in its hidden second cell, the record's
 * name; every action reads that name back. A change of selection runs ListBox1_Change, which loads
 * the record and fills the totals, the items and two hidden areas: the record text and the reprint
 * text, which Print reads later. Undo and Remove take the selected rows from the bottom up behind
 * the password, and drop only the rows their run reports done. Show Last, Show Only Today and
 * re-dating by double click each store or change something and then refill the list through
 * updateList.
 */
#include "records/TransWin.h"

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>

#include "inventory/Main.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/KeyText.h"
#include "platform/Num.h"
#include "platform/TextEncoding.h"
#include "platform/TextRows.h"
#include "platform/widgets/ControlPlacer.h"
#include "platform/widgets/EdgeLocks.h"
#include "platform/widgets/FieldCommit.h"
#include "platform/widgets/PixelFont.h"
#include "platform/widgets/PrinterCanvas.h"
#include "pos/InvoiceLayout.h"
#include "pos/ReceiptLayout.h"
#include "pos/ReceiptPrint.h"
#include "pos/ReceiptText.h"
#include "records/PurchaseUndo.h"
#include "records/Reprint.h"
#include "records/SaleRemoval.h"
#include "records/ShowLastEntry.h"
#include "records/TransDatWin.h"
#include "records/TransactionList.h"
#include "shell/FileCloseMenu.h"
#include "shell/cListbox.h"
#include "shell/rEditArea.h"
#include "shell/rEditField.h"
#include "store/Globals.h"
#include "store/SaleRecord.h"

using ControlLocks = platform::EdgeLocks::Locks;
using platform::Clock;

namespace {

// The window's starting size; the same size goes to EdgeLocks, and the rectangles below are laid
// out within it.
const QSize kDesignSize(641, 451);

// The four flags read as left, top, right and bottom: the sales list keeps its left, top and
// bottom edges locked, so it grows in height only.
constexpr ControlLocks kLeftTopBottom{true, true, false, true};
constexpr ControlLocks kAllEdges{true, true, true, true};
constexpr ControlLocks kLeftBottom{true, false, false, true};
constexpr ControlLocks kRightBottom{false, false, true, true};

// A sale as the list shows it: "3/5/2024 @ 2:07:09 PM".
QString saleOf(const QString& record) {
    return SaleRecord::dateLine(Clock::fromTotalSeconds(platform::Val(record))).chopped(2);
}
// Joins the sales with ", "; an empty list gives an empty string.
QString salesOf(const QStringList& records) {
    QStringList sales;
    for (const QString& record : records) sales << saleOf(record);
    return sales.join(QStringLiteral(", "));
}

}  // namespace

TransWin::TransWin()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint) {
    setObjectName(QStringLiteral("TransWin"));
    // close() also deletes the window, so nothing outlives the Close button.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Transaction History"));
    resize(kDesignSize);
    setMinimumSize(437, 232);
    // The window itself takes the focus from the Show Last field, which commits the count.
    setFocusPolicy(Qt::ClickFocus);
    locks_ = new platform::EdgeLocks(this, kDesignSize);
    // Centred on the primary screen when there is one; otherwise the window stays where it was
    // made.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // kLeftBottom goes to the placer with the window and its locks; the label() calls below pass
    // no locks of their own.
    const platform::ControlPlacer placer(this, locks_, kLeftBottom);

    // Extended selection lets Undo and Remove act on several sales at once. Only one column is
    // shown, but each row also holds the record name in cell 1.
    ListBox1 = new cListbox;
    ListBox1->setColumnCount(1);
    ListBox1->setColumnWidths(QStringLiteral("100%"));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    placer.place(ListBox1, "ListBox1", {10, 10, 200, 375}, kLeftTopBottom, "Transaction Records");
    // Its state comes from Globals in CheckBox1_Open, before its toggled signal is connected.
    CheckBox1 = new QCheckBox(QStringLiteral("Show Only Today"));
    placer.place(CheckBox1, "CheckBox1", {10, 392, 200, 20}, kLeftBottom,
                 "Only records today will be displayed");
    StaticText1 = placer.label("StaticText1", "Show Last:", {10, 418, 70, 22}, Qt::AlignLeft, false,
                               "Last # of records to show");
    EditField2 = new rEditField;
    placer.place(EditField2, "EditField2", {84, 418, 60, 22}, kLeftBottom,
                 "Last # of records to show");

    // Column 0 (name) keeps its default alignment; category and quantity are centred and price is
    // right-aligned.
    ListBox2 = new cListbox;
    ListBox2->setHeadings({QStringLiteral("Name"), QStringLiteral("Category"),
                           QStringLiteral("Quantity"), QStringLiteral("Price")});
    ListBox2->setColumnWidths(QStringLiteral("35%,25%,20%,20%"));
    ListBox2->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox2->setFont(platform::pixelFont(ListBox2->font(), nullptr, 12));
    ListBox2->setColumnAlignment(1, Qt::AlignHCenter);
    ListBox2->setColumnAlignment(2, Qt::AlignHCenter);
    ListBox2->setColumnAlignment(3, Qt::AlignRight);
    placer.place(ListBox2, "ListBox2", {220, 10, 411, 226}, kAllEdges, "Purchased Items");

    // Two columns of totals under the items: the sale's amounts left, the payment right.
    const Qt::Alignment right = Qt::AlignRight;
    const Qt::Alignment left = Qt::AlignLeft;
    StaticText3 =
        placer.label("StaticText3", "Sub Total:", {220, 272, 100, 20}, right, false, nullptr);
    // The value labels start empty; ListBox1_Change fills them, and clearDetails resets them to a
    // zero amount.
    StaticText6 =
        placer.label("StaticText6", "", {326, 272, 110, 20}, left, false, "Untaxed total");
    StaticText4 = placer.label("StaticText4", "+ Tax:", {220, 294, 100, 20}, right, false, nullptr);
    StaticText7 = placer.label("StaticText7", "", {326, 294, 110, 20}, left, false,
                               "Amount taxed from sub total");
    StaticText5 = placer.label("StaticText5", "Total:", {220, 316, 100, 20}, right, true, nullptr);
    StaticText8 =
        placer.label("StaticText8", "", {326, 316, 110, 20}, left, true, "Total after tax");
    StaticText2 = placer.label("StaticText2", "Cash Tender:", {436, 272, 90, 20}, right, false,
                               "Amount Customer Given");
    StaticText9 =
        placer.label("StaticText9", "", {532, 272, 99, 20}, left, false, "Amount Customer Given");
    StaticText10 =
        placer.label("StaticText10", "Change:", {436, 294, 90, 20}, right, true, "Customer Change");
    StaticText11 =
        placer.label("StaticText11", "", {532, 294, 99, 20}, left, true, "Customer Change");
    StaticText16 = placer.label("StaticText16", "Net Profit:", {436, 316, 90, 20}, right, false,
                                "Total amount earned after tax & costs");
    StaticText17 = placer.label("StaticText17", "", {532, 316, 99, 20}, left, false,
                                "Total amount earned after tax & costs");
    StaticText12 = placer.label("StaticText12", "Payment Method:", {206, 344, 114, 20}, right,
                                false, "Customer payment method");
    StaticText13 = placer.label("StaticText13", "", {326, 344, 305, 20}, left, false,
                                "Customer payment method");
    StaticText14 = placer.label("StaticText14", "Transaction ID:", {220, 244, 100, 20}, left, false,
                                "Transaction ID that appears on receipt");
    StaticText15 = placer.label("StaticText15", "", {326, 244, 305, 20}, left, false,
                                "Transaction ID that appears on receipt");

    PushButton4 = placer.button("PushButton4", "Undo Selected Purchase", {220, 416, 170, 24},
                                kLeftBottom, "Click to undo the selected transactions");
    PushButton2 = placer.button("PushButton2", "Remove", {398, 416, 80, 24}, kLeftBottom,
                                "Remove record from history");
    PushButton3 = placer.button("PushButton3", "Print...", {486, 416, 60, 24}, kLeftBottom,
                                "Print receipt of current transaction");
    // The three actions stay off until ListBox1_Change finds a current row.
    for (QPushButton* action : {PushButton4, PushButton2, PushButton3}) action->setEnabled(false);
    PushButton1 = placer.button("PushButton1", "Close", {556, 416, 75, 24}, kRightBottom, nullptr);
    PushButton1->setDefault(true);

    // Hidden and read-only: ListBox1_Change puts the reprint text here, and Print reads it back
    // for a receipt.
    EditField1 = new rEditArea;
    EditField1->setReadOnly(true);
    EditField1->setFont(platform::pixelFont(EditField1->font(), "Geneva", 12));
    placer.place(EditField1, "EditField1", {220, 370, 200, 40}, kLeftBottom, nullptr);
    EditField1->hide();
    // Holds the loaded record text; Print needs it to be non-empty, and an invoice takes its
    // columns from it.
    EditField3 = new rEditArea;
    EditField3->setReadOnly(true);
    EditField3->setFont(platform::pixelFont(EditField3->font(), "Geneva", 12));
    placer.place(EditField3, "EditField3", {430, 370, 200, 40}, kLeftBottom, nullptr);
    EditField3->hide();

    connect(ListBox1, &cListbox::doubleClicked, this, [this] { ListBox1_DoubleClick(); });
    // The rows stay in the order the walk added them: the list has no heading to sort by.
    ListBox1->setCompareRows([](int, int, int, int&) { return false; });
    // The count is committed through EditField2_LostFocus, which stores it and refills the list.
    showLast_ = std::make_unique<platform::FieldCommit>(this, EditField2,
                                                        [this] { EditField2_LostFocus(); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
    // The selection binding is made before ListBox1_Open fills the list and selects its first row.
    SetupBindings();
    AddMenuHandlers();

    // The box is checked before its toggled signal is connected, so restoring it does not refill
    // the list. ListBox1_Open then fills the list once.
    CheckBox1_Open();
    ListBox1_Open();
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1_Action(); });
}

// The field must show the stored count before updateList runs: the fill reads the field's text,
// not Globals::ShowLast.
void TransWin::ListBox1_Open() {
    EditField2->setText(platform::Str(Globals::ShowLast));
    updateList();
}

void TransWin::CheckBox1_Open() { CheckBox1->setChecked(Globals::showtoday); }

void TransWin::CheckBox1_Action() {
    // Stored before the refill, though updateList reads the box itself.
    Globals::showtoday = CheckBox1->isChecked();
    updateList();
}

// On a refusal the count in force is put back in the field. Otherwise the text's count is stored:
// a blank text gives 0, which the walk takes as no limit, and a fraction rounds up, so "12.5"
// lists 13. updateList runs either way and reads the field again.
void TransWin::EditField2_LostFocus() {
    const QString refusal = ShowLastEntry::refusal(EditField2->text());
    if (!refusal.isEmpty()) {
        // A text that reads as no whole count is refused, and the count in force shown again.
        platform::Alerts::beep();
        platform::Alerts::message(refusal);
        EditField2->setText(platform::Str(Globals::ShowLast));
    } else {
        // A text that is not refused but still yields no count stores 0, which means no limit.
        Globals::ShowLast = TransactionList::showLastCount(EditField2->text()).value_or(0);
    }
    updateList();
}

bool TransWin::EditField2_KeyDown(const QString& key) { return showLast_->keyDown(key); }

void TransWin::PushButton1_Action() { close(); }

// Going from the last row to row 0 yields descending indices. For example, a selection of rows 2,
// 5 and 9 comes back as 9, 5, 2.
QList<QPair<int, QString>> TransWin::selectedFromBottom() const {
    QList<QPair<int, QString>> rows;
    for (int i = ListBox1->rowCount() - 1; i >= 0; --i)
        if (ListBox1->selected(i)) rows << qMakePair(i, ListBox1->cell(i, 1));
    return rows;
}

// Relies on the descending order from selectedFromBottom: removing a higher row first leaves the
// lower indices still to be removed in place. A name named twice takes every row that holds it.
void TransWin::removeRows(const QList<QPair<int, QString>>& rows, const QStringList& names) {
    for (const auto& [row, name] : rows)
        if (names.contains(name)) ListBox1->removeRow(row);
}

// Nothing happens unless the password is given. The names go to the undo in bottom-up order, and
// only the rows of the sales listed in run.handled leave the list.
void TransWin::PushButton4_Action() {
    if (!Globals::AskPassword()) return;
    const QList<QPair<int, QString>> rows = selectedFromBottom();
    QStringList names;
    for (const auto& row : rows) names << row.second;
    // PurchaseUndo gets the database, the names, and a callback that returns Main's UpdateDatabase
    // result.
    const PurchaseUndo::Run run = PurchaseUndo::undoAll(
        Globals::thedatabase.get(), names, [] { return Main::instance().UpdateDatabase(); });
    removeRows(rows, run.handled);
    // The sales taken back before a failure stay taken back, so the results show their stock.
    if (!run.handled.isEmpty() && Main::exists()) Main::instance().UpdateResults();
    // Each outcome of the run is told in its own message, in this fixed order. Only an outright
    // failure also beeps.
    if (!run.unreadable.isEmpty())
        platform::Alerts::message(
            QStringLiteral("These records could not be read, so they were kept and nothing of "
                           "them was undone: %1.")
                .arg(salesOf(run.unreadable)));
    if (const QString gone = PurchaseUndo::toldGone(run); !gone.isEmpty())
        platform::Alerts::message(gone);
    if (!run.totalsLeft.isEmpty()) platform::Alerts::message(PurchaseUndo::told(run.totalsLeft));
    if (!run.pending.isEmpty())
        platform::Alerts::message(
            QStringLiteral("These sales are still being finished after an interruption, so they "
                           "cannot be undone yet: %1.")
                .arg(salesOf(run.pending)));
    if (!run.later.isEmpty())
        platform::Alerts::message(
            QStringLiteral("The undo of this sale could not be completed now, nor taken back; it "
                           "will be completed when Quorvel next starts: %1 (%2).")
                .arg(salesOf(run.later), run.failedWhy));
    // refused and failed each name a single sale and go through saleOf; the other outcomes are
    // lists and go through salesOf.
    if (!run.refused.isEmpty())
        platform::Alerts::message(
            QStringLiteral("The sale of %1 could not be undone, so nothing of it was changed: %2.")
                .arg(saleOf(run.refused), run.refusedWhy));
    if (!run.failed.isEmpty()) {
        platform::Alerts::beep();
        platform::Alerts::message(
            QStringLiteral("Error undoing transaction. The sale of %1 could not be undone, so "
                           "nothing of it was changed: %2.")
                .arg(saleOf(run.failed), run.failedWhy));
    }
}

// Follows the same gate and bottom-up order as Undo. Only rows named in run.removed are dropped; a
// stopped record keeps its row.
void TransWin::PushButton2_Action() {
    if (!Globals::AskPassword()) return;
    const QList<QPair<int, QString>> rows = selectedFromBottom();
    QStringList names;
    for (const auto& row : rows) names << row.second;
    const SaleRemoval::Run run = SaleRemoval::removeAll(
        Globals::thedatabase.get(), names, [] { return Main::instance().UpdateDatabase(); });
    removeRows(rows, run.removed);
    if (!run.pending.isEmpty())
        platform::Alerts::message(
            QStringLiteral("These sales are still being finished after an interruption, so their "
                           "records cannot be removed yet: %1.")
                .arg(salesOf(run.pending)));
    // When nothing stopped the run, the pending message is all there is to tell.
    if (run.stopped.isEmpty()) return;
    // A removal left for the next start is told apart from one that was refused and kept.
    if (run.stoppedBy.result == SaleRemoval::Result::Later)
        platform::Alerts::message(
            QStringLiteral("The removal of the record of the sale of %1 could not be completed "
                           "now, nor taken back; it will be completed when Quorvel next starts "
                           "(%2).")
                .arg(saleOf(run.stopped), run.stoppedBy.why));
    else
        platform::Alerts::message(
            QStringLiteral("The record of the sale of %1 could not be removed, so it was kept: "
                           "%2.")
                .arg(saleOf(run.stopped), run.stoppedBy.why));
}

void TransWin::PushButton3_Action() {
    const int index = ListBox1->listIndex();
    // ListBox1_Change empties EditField3 for a record it could not read, so such a row prints
    // nothing.
    if (index < 0 || EditField3->text().isEmpty()) return;
    QPrinter printer(QPrinter::HighResolution);
    // The setup chosen in the dialog serves this print only.
    const std::unique_ptr<platform::PrinterCanvas> canvas = platform::PrinterCanvas::start(
        printer, Globals::useInvoice ? Globals::invoiceSetup : Globals::ReceiptSetup,
        ReceiptPrint::outputFileForTesting, true, this);
    // A null canvas, such as a dialog that was not accepted, ends the print.
    if (!canvas) return;
    const ReceiptStyle style = ReceiptStyle::fromSettings();
    // An invoice needs the logo; without one the reprint text prints as a receipt.
    if (Globals::useInvoice && !style.logo.isNull()) {
        // The invoice date comes from the record name's number, read the same way as the list
        // label.
        const QDateTime date = Clock::fromTotalSeconds(platform::Val(ListBox1->cell(index, 1)));
        InvoiceLayout::print(
            *canvas, ReceiptText::ofRecord(SaleRecord::details(EditField3->text()), date), style);
    } else {
        // A receipt is printed from the reprint text's rows, not from the record.
        ReceiptLayout::print(*canvas, Reprint::receiptRows(EditField1->text()), style);
    }
}

void TransWin::SetupBindings() {
    connect(ListBox1, &cListbox::itemSelectionChanged, this, [this] { ListBox1_Change(); });
}

void TransWin::AddMenuHandlers() {
    // File > Close is enabled through Event_EnableMenuItems and runs FileClose_Action, which
    // closes through FileCloseMenu.
    FileCloseMenu::bind(
        this, [this] { Event_EnableMenuItems(); }, [this] { return FileClose_Action(); });
}

// Taking focus away from the focused widget commits the Show Last field when it had focus. The
// coordinates are not used, and false is always returned.
bool TransWin::Event_MouseDown(int, int) {
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    return false;
}

void TransWin::Event_EnableMenuItems() { FileCloseMenu::enable(); }

bool TransWin::FileClose_Action() { return FileCloseMenu::close(this); }

// The walk reads the field's text and the box's state as they are now, not the globals. The reason
// the folder could not be read is written into unreadable.
void TransWin::updateList() {
    const QString folder = SaleRecord::folder();
    QString unreadable;
    const QList<HistoryRow> rows = TransactionList::list(
        folder, EditField2->text(), CheckBox1->isChecked(), Clock::now(), &unreadable);
    ListBox1->deleteAllRows();
    // Straight into the list's own rows: years of records make no list of cells per row.
    platform::TextRows cells;
    // Each row gets two cells: the label that is shown, then the record name that the actions
    // read.
    for (const HistoryRow& row : rows) {
        cells.addCell(row.label);
        cells.addCell(row.name);
        cells.endRow();
    }
    ListBox1->addRows(std::move(cells));
    // Row 0 is the newest sale. With no rows, ListBox1_Change is called directly, so the details
    // clear and the actions turn off.
    if (ListBox1->rowCount() > 0)
        ListBox1->setListIndex(0);
    else
        ListBox1_Change();
    // An empty history would read as no sales at all.
    if (!unreadable.isEmpty())
        platform::Alerts::message(
            QStringLiteral("The sales records in \"%1\" could not be read (%2). The history "
                           "does not list them until they can be read.")
                .arg(QDir::toNativeSeparators(folder), unreadable));
}

void TransWin::ListBox1_Change() {
    const int index = ListBox1->listIndex();
    // Any current row turns on all three actions; the branch below turns Print off again for a
    // record it cannot read.
    for (QPushButton* action : {PushButton2, PushButton3, PushButton4})
        action->setEnabled(index != -1);
    if (index == -1 || ListBox1->text().isEmpty()) {
        clearDetails();
        return;
    }
    ListBox2->deleteAllRows();
    // The record file is found from the name in the row's hidden cell.
    const SaleRecord::Loaded record = SaleRecord::load(SaleRecord::path(ListBox1->cell(index, 1)));
    if (record.status != SaleRecord::Load::Read) {
        // Print would reprint the sale shown before under this row's date.
        clearDetails();
        EditField3->setText(QString());
        PushButton3->setEnabled(false);
        if (record.status == SaleRecord::Load::TooLarge)
            StaticText15->setText(QStringLiteral("This record is too large to show."));
        return;
    }
    // The record's bytes are decoded before they are stored. The details and the reprint text are
    // both made from this same text.
    const QString loaded = platform::TextEncoding::decodeUnknown(record.bytes);
    EditField3->setText(loaded);

    const SaleRecord sale = SaleRecord::details(loaded);
    StaticText15->setText(sale.receiptId);
    StaticText6->setText(Globals::getDollar(sale.subTotal));
    StaticText7->setText(Globals::getDollar(sale.taxFees));
    StaticText8->setText(Globals::getDollar(sale.total));
    StaticText9->setText(Globals::getDollar(sale.cashTender));
    StaticText11->setText(Globals::getDollar(sale.changeDue));
    StaticText13->setText(sale.paymentType);
    StaticText17->setText(Globals::getDollar(sale.netProfit));
    QList<QStringList> items;
    items.reserve(sale.lines.size());
    for (const SaleLine& line : sale.lines)
        items << QStringList{line.name, line.category, SaleRecord::shownQuantity(line.quantity),
                             Globals::getDollar(line.amount)};
    ListBox2->addRows(items);
    // The reprint text includes the company address and is what Print uses for a receipt.
    EditField1->setText(SaleRecord::reprintText(loaded, Globals::CompanyAddress));
}

// The money labels show the currency sign followed by 0. EditField3 is left as it is; the branch
// for an unread record empties it itself.
void TransWin::clearDetails() {
    EditField1->setText(QString());
    const QString none = Globals::Currency + u'0';
    for (QLabel* money :
         {StaticText6, StaticText7, StaticText8, StaticText9, StaticText11, StaticText17})
        money->setText(none);
    StaticText13->setText(QStringLiteral("None"));
    StaticText15->clear();
    ListBox2->deleteAllRows();
}

void TransWin::ListBox1_DoubleClick() {
    const int index = ListBox1->listIndex();
    if (index < 0) return;
    const QString name = ListBox1->cell(index, 1);
    // The dialog starts from the time in the record's name.
    const QDateTime was = Clock::fromTotalSeconds(platform::Val(name));

    TransDatWin dialog(this);
    dialog.EditField1->setText(Clock::shortDate(was.date()));
    dialog.EditField2->setText(Clock::shortTime(was.time()));
    dialog.exec();
    // Only OK sets btnreturned. Cancel or the close box leave the sale as it is.
    if (!dialog.btnreturned) return;
    const std::optional<QDateTime> at =
        TransactionList::redatedTime(dialog.EditField1->text(), dialog.EditField2->text());
    // No re-dating happens when either text names no date or time, or when the time falls before
    // the clock's zero.
    if (!at) return;

    // The old and new record names go to PurchaseUndo::redate with the same database callback used
    // by Undo.
    const PurchaseUndo::Redate redated =
        PurchaseUndo::redate(Globals::thedatabase.get(), name, SaleRecord::name(*at),
                             [] { return Main::instance().UpdateDatabase(); });
    const SaleRecord::Rename outcome = redated.outcome;
    // When nothing changed, the list is not refilled and nothing is told.
    if (outcome == SaleRecord::Rename::Unchanged) return;
    // The refill re-sorts the list by the new name, so the scroll position is saved first and put
    // back after.
    const int scroll = ListBox1->scrollPosition();
    updateList();
    ListBox1->setScrollPosition(scroll);
    // The selection follows the index, not the sale.
    if (index < ListBox1->rowCount()) ListBox1->setListIndex(index);
    // Only one of later, refused or failed is told. The totals and list messages after it can
    // follow any of them.
    if (redated.later)
        platform::Alerts::message(
            QStringLiteral("The sale could not be re-dated now, nor its re-dating taken back; it "
                           "will be re-dated to %1 when Quorvel next starts.")
                .arg(Clock::shortDate(at->date())));
    else if (!redated.refused.isEmpty())
        platform::Alerts::message(
            QStringLiteral("The sale could not be re-dated, so nothing of it was changed: %1.")
                .arg(redated.refused));
    else if (outcome == SaleRecord::Rename::Failed)
        platform::Alerts::message(QStringLiteral("The sale could not be re-dated."));
    if (!redated.totalsLeft.isEmpty())
        platform::Alerts::message(PurchaseUndo::told(redated.totalsLeft));
    if (redated.listKept)
        platform::Alerts::message(
            QStringLiteral("The sale was re-dated and its sales totals moved, but the list of the "
                           "sales the totals count elsewhere could not be written (%1). It will "
                           "be written when Quorvel next starts.")
                .arg(redated.listWhy));
    else if (redated.journalKept)
        platform::Alerts::message(
            QStringLiteral("The sale was re-dated, but its sales totals could not all be moved "
                           "to %1. What failed will be tried again when Quorvel next starts.")
                .arg(Clock::shortDate(at->date())));
}

void TransWin::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // The base handler runs first; the click then clears the focus.
    Event_MouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}

void TransWin::keyPressEvent(QKeyEvent* event) {
    // Close is the window's default and cancel button.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        // click() emits clicked, which closes the window.
        PushButton1->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
