#include "pos/CartWin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "inventory/Main.h"
#include "inventory/ResultRow.h"
#include "platform/Alerts.h"
#include "platform/KeyText.h"
#include "platform/Num.h"
#include "platform/widgets/ControlPlacer.h"
#include "platform/widgets/EdgeLocks.h"
#include "platform/widgets/PixelFont.h"
#include "pos/AddFeesWin.h"
#include "pos/CartAdding.h"
#include "pos/CartTotals.h"
#include "pos/ReceiptPrint.h"
#include "pos/ReceiptText.h"
#include "pos/SaleCompletion.h"
#include "pos/cOutWin.h"
#include "settings/PaymentTypeEntry.h"
#include "shell/SettingsBinding.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/CategoryName.h"
#include "store/Globals.h"

using ControlLocks = platform::EdgeLocks::Locks;

namespace {

const QSize kDesignSize(306, 311);
// Eight pixels in from the bottom right corner of the main screen.
constexpr int kDefaultInset = 8;

constexpr ControlLocks kAllEdges{true, true, true, true};
constexpr ControlLocks kBottom{false, false, false, true};
constexpr ControlLocks kRightBottom{false, false, true, true};
constexpr ControlLocks kLeftRightBottom{true, false, true, true};

// The bottom right corner of the main screen, for a window of that size.
QPoint defaultPlace(const QSize& size) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect area = screen->geometry();
    return {std::max(area.left(), area.left() + area.width() - (size.width() + kDefaultInset)),
            std::max(area.top(), area.top() + area.height() - (size.height() + kDefaultInset))};
}

}  // namespace

CartWin::CartWin()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("CartWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Shopping Cart"));
    resize(kDesignSize);
    setMinimumSize(306, 200);
    setMaximumSize(32000, 32000);
    locks_ = new platform::EdgeLocks(this, kDesignSize);

    const platform::ControlPlacer placer(this, locks_, kBottom);

    ListBox1 = new cListbox;
    ListBox1->setColumnCount(3);
    ListBox1->setHeadings(
        {QStringLiteral("Item"), QStringLiteral("Quantity"), QStringLiteral("Total")});
    ListBox1->setColumnWidths(QStringLiteral("50%,25%,25%"));
    // Every row's quantity centred and its total to the right, set once for the columns rather
    // than kept with each row.
    ListBox1->setColumnAlignment(CartRow::Quantity, Qt::AlignHCenter);
    ListBox1->setColumnAlignment(CartRow::LineTotal, Qt::AlignRight);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setDefaultRowHeight(20);
    ListBox1->setFont(platform::pixelFont(ListBox1->font(), "Geneva", 12));
    ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    placer.place(ListBox1, "ListBox1", {7, 7, 292, 180}, kAllEdges,
                 "Double-click or press enter to remove an item");

    StaticText1 =
        placer.label("StaticText1", "Sub Total:", {2, 196, 83, 20}, Qt::AlignRight, false);
    StaticText2 =
        placer.label("StaticText2", "+ Tax/Fees:", {2, 221, 83, 20}, Qt::AlignRight, false);
    StaticText3 = placer.label("StaticText3", "Total:", {2, 246, 83, 20}, Qt::AlignRight, true);
    StaticText4 =
        placer.label("StaticText4", "0", {97, 196, 100, 20}, Qt::AlignLeft, false, "Untaxed total");
    StaticText5 = placer.label("StaticText5", "0", {97, 221, 100, 20}, Qt::AlignLeft, false,
                               "Amount taxed from sub total");
    StaticText6 = placer.label("StaticText6", "0", {97, 246, 100, 20}, Qt::AlignLeft, true,
                               "Total after tax");
    PushButton1 = placer.button("PushButton1", "Checkout...", {206, 194, 93, 20}, kRightBottom,
                                "Check out the items in the cart");
    PushButton1->setEnabled(false);
    PushButton2 =
        placer.button("PushButton2", "Clear", {206, 222, 93, 20}, kRightBottom, "Clear the cart");
    PushButton2->setEnabled(false);
    PushButton3 = placer.button("PushButton3", "Add to Cart", {10, 282, 80, 20}, kBottom,
                                "Add the selected item");
    PushButton4 =
        placer.button("PushButton4", "Remove", {102, 282, 80, 20}, kBottom, "Remove from cart");
    PushButton4->setEnabled(false);
    PushButton5 = placer.button("PushButton5", "Add Special...", {194, 281, 90, 20}, kBottom,
                                "Add Special Cost (i.e. services & repair)");
    for (QPushButton* small : {PushButton3, PushButton4, PushButton5})
        small->setFont(platform::pixelFont(small->font(), "Geneva", 10));
    Separator1 = new QFrame;
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    placer.place(Separator1, "Separator1", {10, 271, 286, 4}, kLeftRightBottom);
    PopupMenu1 = new QComboBox;
    PopupMenu1->setFont(platform::pixelFont(PopupMenu1->font(), nullptr, 12));
    placer.place(PopupMenu1, "PopupMenu1", {206, 249, 90, 20}, kRightBottom,
                 "Customer Payment Type");

    ListBox1->installEventFilter(this);
    connect(ListBox1, &cListbox::doubleClicked, this, [this] { ListBox1_DoubleClick(); });
    ListBox1->setCompareRows([this](int row1, int row2, int column, int& result) {
        return ListBox1_CompareRows(row1, row2, column, result);
    });
    connect(ListBox1, &cListbox::cellLostFocus, this,
            [this](int row, int column) { ListBox1_CellLostFocus(row, column); });
    connect(ListBox1, &cListbox::cellGotFocus, this,
            [this](int row, int column) { ListBox1_CellGotFocus(row, column); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
    connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Action(); });
    SetupBindings();

    ListBox1_Open();
    PopupMenu1_Open();
}

void CartWin::instanceMade() {
    Event_Open();
    show();
    // A floating window is shown without coming to the front, so that a scan in the main window
    // goes on there; what activation brings is needed at once all the same.
    Event_Activate();
}

// List events.

bool CartWin::ListBox1_KeyDown(const QString& key) {
    if (platform::isReturnKey(key) || key == QChar(8)) lowerQuantity();
    return false;
}

void CartWin::ListBox1_Open() { ListBox1->setSortedColumn(Globals::shopcartList); }

void CartWin::ListBox1_Close() { Globals::shopcartList = ListBox1->sortedColumn(); }

void CartWin::ListBox1_DoubleClick() { lowerQuantity(); }

bool CartWin::ListBox1_CompareRows(int row1, int row2, int column, int& result) {
    // Only the quantity and the total sort as numbers, and only their cells are read: a sort
    // asks for every pair it compares.
    if (column != CartRow::Quantity && column != CartRow::LineTotal) return false;
    const auto compared = [this, column](int index) {
        CartRow row;
        const QString shown = ListBox1->cell(index, column);
        row.setCell(CartRow::Cell(column),
                    column == CartRow::Quantity ? CartRow::storedQuantity(shown) : shown);
        return row;
    };
    const std::optional<int> order = CartRow::compare(compared(row1), compared(row2), column);
    if (!order) return false;
    result = *order;
    return true;
}

void CartWin::ListBox1_CellGotFocus(int row, int column) {
    if (column == CartRow::Quantity) editStart_ = this->row(row).cell(CartRow::Quantity);
}

void CartWin::ListBox1_CellLostFocus(int row, int column) {
    if (column != CartRow::Quantity) return;
    CartRow edited = this->row(row);
    // Judged as the user left it: the text shown, typed over or not.
    const QString typed = ListBox1->cell(row, CartRow::Quantity);
    edited.setCell(CartRow::Quantity, typed);
    switch (edited.editQuantity(editStart_)) {
        case CartRow::QuantityEdit::Kept:
            break;
        case CartRow::QuantityEdit::NotANumber: {
            platform::Alerts::beep();
            // A number that reads two ways is told, lest the quantity kept pass for one reading.
            const QString twoWays = platform::TwoWaysNote(typed);
            if (!twoWays.isEmpty())
                platform::Alerts::message(QStringLiteral("Problem: ") + twoWays);
            break;
        }
        case CartRow::QuantityEdit::TooMany:
            platform::Alerts::beep();
            platform::Alerts::message(
                QStringLiteral("Problem: A sale counts at most 2147483647 units of an item!"));
            break;
        case CartRow::QuantityEdit::TooLarge:
            refuseTooLarge();
            break;
        case CartRow::QuantityEdit::AboveStock:
            platform::Alerts::beep();
            platform::Alerts::message(QStringLiteral("Problem: Not enough item in inventory!"));
            break;
    }
    QList<CartRow> cart = rows();
    cart[row] = edited;
    if (!CartTotals::fitMoneyText(cart, Globals::taxRate)) {
        edited.setCell(CartRow::Quantity, editStart_);
        edited.reprice();
        refuseTooLarge();
    }
    setRow(row, edited);
    calculate();
    ListBox1->sort();
}

void CartWin::ListBox1_Change() { PushButton4->setEnabled(ListBox1->listIndex() != -1); }

// Buttons.

void CartWin::PushButton1_Action() {
    // A quantity still being typed is judged first: the check-out must show, collect and record
    // the rows as they will stand, not have them change under it when it takes the focus.
    endQuantityEdit();
    // A push of the disabled button (Return in an empty search field) sells nothing.
    if (ListBox1->rowCount() == 0) return;
    calculate();
    const QDateTime saleDate = SaleCompletion::saleDate();
    const CheckoutOutcome checkout = cOutWin::CheckOut(
        CheckoutCart::of(*this), PopupMenu1->currentIndex(), saleDate, Globals::useAutoCheckout);
    if (!checkout.confirmed) return;

    const SaleCompletion::Sale sale =
        this->sale(saleDate, checkout.paymentRow, checkout.paymentName, checkout.cashTender,
                   checkout.changeDue);
    const SaleCompletion::Outcome outcome = SaleCompletion::complete(
        Globals::thedatabase.get(), sale, [] { return Main::instance().UpdateDatabase(); });
    // Nothing of it was changed: the cart stays as it was.
    if (!outcome.recorded) {
        platform::Alerts::beep();
        platform::Alerts::message(outcome.notRecorded);
        return;
    }
    const bool printed = ReceiptPrint::afterSale(ReceiptText::of(sale, outcome.date));

    ListBox1->deleteAllRows();
    Main& main = Main::instance();
    main.UpdateResults();
    calculate();
    checkEnable();
    main.EditField1->setFocus();
    // The sale stands; only its paper is missing, which the user must not believe printed.
    if (!printed) {
        platform::Alerts::beep();
        platform::Alerts::message(ReceiptPrint::notPrintedMessage(Globals::useInvoice));
    }
    if (const QString problems = outcome.problems(); !problems.isEmpty())
        platform::Alerts::message(problems);
}

SaleCompletion::Sale CartWin::sale(const QDateTime& date, int paymentRow,
                                   const QString& paymentName, const QString& cashTender,
                                   const QString& changeDue) const {
    return {date,
            rows(),
            StaticText4->text(),
            StaticText5->text(),
            StaticText6->text(),
            paymentRow,
            paymentName,
            cashTender,
            changeDue};
}

void CartWin::PushButton2_Action() {
    ListBox1->deleteAllRows();
    calculate();
    checkEnable();
}

void CartWin::PushButton3_Action() { AddToCart(); }

void CartWin::PushButton4_Action() { deleteItem(); }

void CartWin::PushButton5_Action() {
    // Over the cart, which gets the focus back when it closes.
    QPointer<AddFeesWin> dialog = new AddFeesWin(this);
    dialog->exec();
    if (!dialog) return;
    if (dialog->btnreturn) {
        const CartRow special =
            CartRow::special(dialog->EditField2->text(), dialog->EditField1->text());
        if (CartTotals::fitMoneyText(rows() << special, Globals::taxRate)) {
            appendRow(special);
            ListBox1->sort();
            calculate();
            checkEnable();
        } else {
            refuseTooLarge();
        }
    }
    delete dialog;
}

void CartWin::PopupMenu1_Open() {
    fillPaymentTypes();
    PopupMenu1->setCurrentIndex(PopupMenu1->count() > 0 ? 0 : -1);
}

void CartWin::fillPaymentTypes() {
    PopupMenu1->clear();
    for (const QString& name : PaymentTypeEntry::names(Globals::paymenttypes))
        PopupMenu1->addItem(name);
}

void CartWin::SetupBindings() {
    connect(ListBox1, &cListbox::itemSelectionChanged, this, [this] { ListBox1_Change(); });
}

// Window events.

void CartWin::Event_Activate() {
    ListBox1->setSortedColumn(Globals::shopcartList);
    ListBox1->sort();
    const int chosen = PopupMenu1->currentIndex();
    fillPaymentTypes();
    PopupMenu1->setCurrentIndex(chosen <= PopupMenu1->count() - 1 ? chosen : -1);
}

bool CartWin::Event_MouseDown(int, int) {
    // A quantity being typed ends, as it does when the focus moves to another control.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    return false;
}

void CartWin::Event_Close() { Globals::Cartvisible = false; }

void CartWin::Event_Resized() {
    if (autoDo) return;
    if (openedSize_) {
        if (*openedSize_ == size()) return;
        openedSize_.reset();
    }
    Globals::cartWidth = width();
    Globals::cartHeight = height();
}

void CartWin::Event_Moved() {
    if (autoDo) return;
    if (openedAt_) {
        if (*openedAt_ == geometry().topLeft()) return;
        openedAt_.reset();
    }
    Globals::cartX = geometry().x();
    Globals::cartY = geometry().y();
}

void CartWin::Event_Open() {
    autoDo = true;
    QRect frame(Globals::cartX, Globals::cartY, Globals::cartWidth, Globals::cartHeight);
    // A frame stored on a screen that is gone would leave the cart out of reach; the stored
    // values stay until the user moves or resizes the window.
    if (SettingsBinding::keepOnScreen(frame) != frame)
        frame.moveTopLeft(defaultPlace(frame.size()));
    setGeometry(frame);
    openedAt_ = geometry().topLeft();
    openedSize_ = size();
    Globals::Cartvisible = true;
    autoDo = false;
}

// Rows and totals.

void CartWin::calculate() {
    const CartTotals totals = CartTotals::of(rows(), Globals::taxRate);
    StaticText4->setText(Globals::getDollar(totals.subTotal));
    StaticText5->setText(Globals::getDollar(totals.taxFees));
    StaticText6->setText(Globals::getDollar(totals.total));
}

void CartWin::endQuantityEdit() {
    const QPointer<QLineEdit> open = ListBox1->activeCell();
    if (!open) return;
    open->clearFocus();
    // With the cart not the active window the field holds no focus to lose (Check Out from the
    // main window's menu): it is told so all the same, which ends the edit as a click elsewhere.
    if (open && ListBox1->activeCell() == open) {
        QFocusEvent lost(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(open, &lost);
    }
}

void CartWin::checkEnable() {
    const bool any = ListBox1->rowCount() > 0;
    PushButton1->setEnabled(any);
    PushButton2->setEnabled(any);
}

void CartWin::AddToCart() {
    bool tooLarge = false;
    if (Main::exists()) {
        Main& main = Main::instance();
        const cListbox* results = main.ListBox1;
        const int kept = ListBox1->rowCount();
        CartAdding cart(rows(), Globals::taxRate);
        // The rows already in the list that an add wrote over; the rows from `kept` on are new.
        std::vector<bool> written(static_cast<size_t>(kept), false);
        // Each category's entry, looked up once for all its items.
        QHash<QString, QString> entries;
        const QList<bool> selected = results->selectedRows();
        for (int r = 0; r < results->rowCount(); ++r) {
            if (!selected.value(r)) continue;
            const ListedItem item{results->cell(r, ResultRow::Name),
                                  results->cell(r, ResultRow::Category),
                                  results->cell(r, ResultRow::Stock),
                                  results->cell(r, ResultRow::PlainPrice),
                                  results->cell(r, ResultRow::Details),
                                  results->cell(r, ResultRow::ProductId),
                                  main.RowTable(r),
                                  main.RowId(r)};
            const QString category = CategoryNameKey(item.category);
            auto entry = entries.constFind(category);
            if (entry == entries.constEnd())
                entry = entries.insert(category, main.FindCategoryData(item.category));
            const std::optional<int> at = cart.add(item, Globals::useWholeSale, *entry);
            if (!at) {
                tooLarge = true;
                continue;
            }
            if (*at < kept) written[static_cast<size_t>(*at)] = true;
        }
        for (int at = 0; at < kept; ++at)
            if (written[static_cast<size_t>(at)]) setRow(at, cart.rows()[at]);
        appendRows(cart.rows().sliced(kept));
        // The rows stand where the next activation's sort puts them, so that the click which
        // activates the cart finds the row that was under the pointer.
        ListBox1->sort();
    }
    calculate();
    checkEnable();
    if (tooLarge) refuseTooLarge();
}

void CartWin::refuseTooLarge() {
    platform::Alerts::beep();
    platform::Alerts::message(QStringLiteral("Problem: The amount is too large for the cart!"));
}

void CartWin::deleteItem() {
    for (int r = ListBox1->rowCount() - 1; r >= 0; --r)
        if (ListBox1->selected(r)) ListBox1->removeRow(r);
    calculate();
    checkEnable();
}

void CartWin::lowerQuantity() {
    const int r = ListBox1->listIndex();
    if (r < 0) return;
    CartRow lowered = row(r);
    const bool gone = lowered.lowerByOne();
    setRow(r, lowered);
    if (!gone) {
        ListBox1->sort();
        calculate();
        return;
    }
    // Only the row lowered goes, not the other selected rows the user did not touch.
    ListBox1->removeRow(r);
    calculate();
    checkEnable();
}

CartRow CartWin::row(int index) const {
    CartRow out;
    for (int c = 0; c < CartRow::CellCount; ++c) out.cells[c] = ListBox1->cell(index, c);
    out.setCell(CartRow::Quantity, CartRow::storedQuantity(out.cell(CartRow::Quantity)));
    out.setTag(ListBox1->rowTag(index));
    return out;
}

QList<CartRow> CartWin::rows() const {
    QList<CartRow> out;
    out.reserve(ListBox1->rowCount());
    for (int r = 0; r < ListBox1->rowCount(); ++r) out.append(row(r));
    return out;
}

void CartWin::setRow(int index, const CartRow& row) {
    if (index >= ListBox1->rowCount()) return appendRows({row});
    for (int c = 0; c < CartRow::CellCount; ++c) ListBox1->setCell(index, c, row.cells[c]);
    formatRow(index);
}

void CartWin::appendRow(const CartRow& row) { appendRows({row}); }

void CartWin::appendRows(const QList<CartRow>& rows) {
    QList<QStringList> cells;
    QVariantList tags;
    cells.reserve(rows.size());
    tags.reserve(rows.size());
    for (const CartRow& row : rows) {
        cells.append(row.cells);
        tags.append(row.tag());
    }
    const int first = ListBox1->rowCount();
    ListBox1->addRows(cells, tags);
    for (int index = first; index < ListBox1->rowCount(); ++index) formatRow(index);
}

void CartWin::formatRow(int index) {
    // The quantity is shown as the locale writes it, so the cell left unchanged reads back as
    // the same quantity.
    ListBox1->setCell(index, CartRow::Quantity,
                      CartRow::shownQuantity(ListBox1->cell(index, CartRow::Quantity)));
    ListBox1->setCellEditable(index, CartRow::Quantity, true);
}

// Qt events.

bool CartWin::event(QEvent* event) {
    // A floating window belongs to the main window: the window manager keeps it above that one
    // when the main window is clicked. Set before the window is mapped.
    if (event->type() == QEvent::Show && Main::exists()) {
        Main& main = Main::instance();
        main.winId();
        if (QWindow* window = windowHandle()) window->setTransientParent(main.windowHandle());
        // The window manager takes the tie only to a window it already manages: shown before
        // the main window (a start with the cart open), the cart is shown again after it.
        if (!main.isVisible()) main.installEventFilter(this);
    }
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) Event_Activate();
    return handled;
}

void CartWin::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    Event_Moved();
}

void CartWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Event_Resized();
}

void CartWin::closeEvent(QCloseEvent* event) {
    // The cart has no close box: only Window > Shopping Cart and the settings writer close it.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    ListBox1_Close();
    Event_Close();
    // The next access makes a fresh, empty cart even before this one is gone.
    forgetInstance();
    QWidget::closeEvent(event);
}

void CartWin::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    Event_MouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}

bool CartWin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && Main::exists() && watched == &Main::instance()) {
        watched->removeEventFilter(this);
        // Once the main window's own showing is through.
        QTimer::singleShot(0, this, [this] {
            if (!isVisible()) return;
            hide();
            show();
        });
    }
    // The Return that ends a quantity edit comes on to the list from its field: it is no key
    // typed in the list.
    if (watched == ListBox1 && event->type() == QEvent::KeyPress && !ListBox1->activeCell())
        return ListBox1_KeyDown(platform::keyText(static_cast<QKeyEvent*>(event)));
    return QWidget::eventFilter(watched, event);
}
