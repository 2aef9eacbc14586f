#include "inventory/Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVarLengthArray>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "exchange/ExchangeCommands.h"
#include "inventory/ItemPane.h"
#include "inventory/ItemSearch.h"
#include "inventory/ResultRow.h"
#include "inventory/SearchQuery.h"
#include "inventory/delWin.h"
#include "maintenance/CategoryEntry.h"
#include "maintenance/editWin.h"
#include "maintenance/newWin.h"
#include "platform/Alerts.h"
#include "platform/Database.h"
#include "platform/KeyText.h"
#include "platform/Num.h"
#include "platform/TextRows.h"
#include "platform/widgets/EdgeLocks.h"
#include "platform/widgets/MenuRegistry.h"
#include "pos/CartWin.h"
#include "records/SalesWin.h"
#include "records/TransWin.h"
#include "shell/Menu.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Backupthread.h"
#include "store/CategoryName.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ImageMethods.h"
#include "store/ItemDatabase.h"
#include "store/ItemStore.h"

using ControlLocks = platform::EdgeLocks::Locks;

namespace {

const QSize kDesignSize(729, 420);
constexpr int kCollapsedMinimumWidth = 395;
constexpr int kExpandedMinimumWidth = 700;
constexpr int kJoinWithOrRow = 1;
constexpr int kScopeAllRow = 0;
constexpr int kScopeProductIdRow = 1;
constexpr int kScopeSeparatorRow = 2;
// The whole-file check after the opening waits this long for the windows to settle.
constexpr int kWholeFileCheckDelayMs = 1000;

constexpr ControlLocks kNoLocks{};
constexpr ControlLocks kRight{false, false, true, false};
constexpr ControlLocks kLeftRight{true, false, true, false};
constexpr ControlLocks kAllEdges{true, true, true, true};
constexpr ControlLocks kBottom{false, false, false, true};
constexpr ControlLocks kTopRightBottom{false, true, true, true};

void setMenuItemEnabled(const char* name, bool on) {
    if (QAction* item = MenuItem(QString::fromLatin1(name))) item->setEnabled(on);
}

int separatorCentre(const QFrame* separator) {
    return static_cast<int>(separator->x() + separator->width() / 2.0);
}

using SortNumber = double (*)(QByteArrayView cellUtf8);

// Globals::getAmount of the text that well-formed UTF-8 (a cell as the list holds it) stands
// for, read without a string made for it: a list sorted by price reads every row's amount.
double amountOfUtf8(QByteArrayView utf8) {
    // The symbol as UTF-8, made again only when it changes (lists sort on the main thread
    // alone). A symbol with a lone surrogate has no UTF-8 form to look for, so such money text
    // is read as a string.
    static QString symbol;
    static QByteArray symbolUtf8;
    if (symbol != Globals::Currency) {
        symbol = Globals::Currency;
        symbolUtf8 = symbol.toUtf8();
    }
    if (!symbol.isValidUtf16()) return Globals::getAmount(QString::fromUtf8(utf8));
    // In well-formed text a whole character matches a whole character in either form, and a
    // match begins only where a character does, so taking out the symbol, then the commas,
    // leaves the same characters as getAmount does.
    QVarLengthArray<char, 64> number;
    const char* at = utf8.data();
    const char* const end = at + utf8.size();
    const auto symbolLength = static_cast<size_t>(symbolUtf8.size());
    while (at < end) {
        if (symbolLength > 0 && static_cast<size_t>(end - at) >= symbolLength &&
            std::memcmp(at, symbolUtf8.constData(), symbolLength) == 0) {
            at += symbolLength;
            continue;
        }
        if (*at != ',') number.append(*at);
        ++at;
    }
    // The blanks that trimming takes off the start, ASCII or not; what follows them is read as
    // the number, which no character beyond ASCII begins.
    qsizetype start = 0;
    while (start < number.size()) {
        const auto lead = static_cast<unsigned char>(number[start]);
        if (lead < 0x80) {
            if (!QChar::isSpace(char32_t(lead))) break;
            ++start;
            continue;
        }
        const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (start + length > number.size()) break;
        const QString character = QString::fromUtf8(number.constData() + start, length);
        if (character.isEmpty() || !character.front().isSpace()) break;
        start += length;
    }
    return platform::Val(QByteArrayView(number.constData() + start, number.size() - start));
}

// The number Str's plain text of an amount reads back as. Whole cents, every price, are written
// as their exact decimal, which reads back as the amount itself.
double plainNumber(double amount) {
    if (std::abs(amount) < 1e13 && double(std::llround(amount * 100)) / 100 == amount)
        return amount;
    char text[platform::kLongestNumberText];
    return platform::Val(QByteArrayView(text, platform::writeNumber(amount, text)));
}

// The number a cell of a result column sorted by number stands for, read from the cell's UTF-8
// as the list holds it; none for a column sorted as text.
SortNumber sortNumber(int column) {
    switch (column) {
        case ResultRow::Stock:
            return [](QByteArrayView cell) { return platform::Val(cell); };
        case ResultRow::UnitSales:
            return [](QByteArrayView cell) { return ResultRow::unitSalesOf(cell); };
        case ResultRow::ShownPrice:
            // Money text read as its amount, the currency symbol and the grouping set aside,
            // then as the plain number text of that amount.
            return [](QByteArrayView cell) { return plainNumber(amountOfUtf8(cell)); };
        default:
            return nullptr;
    }
}

}  // namespace

Main::Main() {
    // Known before the controls are made, so that nothing they start makes a second window.
    claimInstance();
    setObjectName(QStringLiteral("Main"));
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    AddMenuHandlers();
    SetupBindings();
    // The window opens ready for a typed name or a scanned code; the first control in the tab
    // order is the match-mode pop-up, which typed letters would switch instead.
    EditField1->setFocus();
    Event_Open();
}

void Main::Layout() {
    Menu::instance().installOn(this);
    setWindowTitle(QStringLiteral("Quorvel"));
    // No close box: the quit is the only way out.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    resize(kDesignSize);
    setMinimumSize(kExpandedMinimumWidth, 400);
    setMaximumSize(32000, 32000);

    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("MainArea"));
    setCentralWidget(area);
    locks_ = new platform::EdgeLocks(area, kDesignSize);
}

void Main::CreateControls() {
    _CreateControls0();

    connect(PopupMenu1, &QComboBox::currentIndexChanged, this, [this] { PopupMenu1_Change(); });
    connect(EditField1, &QLineEdit::textChanged, this, [this] { EditField1_TextChange(); });
    connect(PopupMenu2, &QComboBox::currentIndexChanged, this, [this] { PopupMenu2_Change(); });
    connect(PopupMenu3, &QComboBox::currentIndexChanged, this, [this] { PopupMenu3_Change(); });
    connect(ListBox1, &cListbox::doubleClicked, this, [this] { ListBox1_DoubleClick(); });
    connect(ListBox1, &cListbox::itemSelectionChanged, this, [this] { ListBox1_Change(); });
    // A sort carries the selected rows to other places without a selection change; the pane's
    // row must follow, or the next click on the row it came from would not refill the pane.
    connect(ListBox1->model(), &QAbstractItemModel::layoutChanged, this, [this] {
        if (ListBox1->listIndex() != Lindex) ListBox1_Change();
    });
    // The number columns sort by their numbers, each cell read once per sort.
    for (const int column : {ResultRow::Stock, ResultRow::UnitSales, ResultRow::ShownPrice})
        ListBox1->setSortNumber(column, sortNumber(column));
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });
    connect(DisclosureTriangle1, &QToolButton::toggled, this,
            [this] { DisclosureTriangle1_Action(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2_Action(); });
    connect(Timer3, &QTimer::timeout, this, [this] { Timer3_Action(); });
    connect(UpdateInventory, &QTimer::timeout, this, [this] { UpdateInventory_Action(); });
    for (QObject* watched : {static_cast<QObject*>(EditField1), static_cast<QObject*>(ListBox1),
                             static_cast<QObject*>(EditField5), static_cast<QObject*>(Canvas1)})
        watched->installEventFilter(this);

    EditField1_Open();
    PopupMenu3_Open();
}

void Main::_CreateControls0() {
    QWidget* area = centralWidget();
    const auto place = [this, area](QWidget* control, const char* name, QRect geometry,
                                    ControlLocks locks, const char* help = nullptr) {
        control->setParent(area);
        control->setObjectName(QLatin1String(name));
        control->setGeometry(geometry);
        if (help) control->setToolTip(QString::fromUtf8(help));
        controls_.append(control);
        locks_->add(control, locks);
    };
    const auto label = [&place](const char* name, const char* text, QRect geometry,
                                ControlLocks locks, const char* help = nullptr) {
        auto* control = new QLabel(QString::fromUtf8(text));
        place(control, name, geometry, locks, help);
        return control;
    };
    const auto popup = [&place](const char* name, const QStringList& rows, QRect geometry,
                                ControlLocks locks, const char* help = nullptr) {
        auto* control = new QComboBox;
        control->addItems(rows);
        control->setCurrentIndex(0);
        place(control, name, geometry, locks, help);
        return control;
    };
    const auto timer = [this](const char* name, bool singleShot, int period) {
        auto* control = new QTimer(this);
        control->setObjectName(QLatin1String(name));
        control->setSingleShot(singleShot);
        control->setInterval(period);
        controls_.append(control);
        return control;
    };
    const auto printBuffer = [&place](const char* name, QRect geometry) {
        auto* control = new QTextEdit;
        // Layout font sizes are in the same units as positions: pixels here.
        QFont font(QStringLiteral("Geneva"));
        font.setPixelSize(8);
        control->setFont(font);
        control->setVisible(false);
        place(control, name, geometry, kNoLocks);
        return control;
    };
    const auto separator = [&place](const char* name, QRect geometry) {
        auto* control = new QFrame;
        control->setFrameShape(QFrame::VLine);
        control->setFrameShadow(QFrame::Sunken);
        place(control, name, geometry, kTopRightBottom);
        return control;
    };

    StaticText1 = label("StaticText1", "Search Item", {20, 9, 76, 20}, kNoLocks);
    PopupMenu1 =
        popup("PopupMenu1",
              {"Begins with", "Ends with", "Contains", "Is Equal to", "Does not begin with",
               "Does not end with", "Does not contain", "Is Not equal to"},
              {101, 9, 176, 20}, kNoLocks);
    EditField1 = new rEditField;
    place(EditField1, "EditField1", {20, 39, 239, 22}, kLeftRight,
          "Search Filter; Press Enter/Return to add to cart, press again to checkout.");
    StaticText15 = label("StaticText15", "Boolean:", {270, 39, 57, 20}, kRight);
    PopupMenu2 = popup("PopupMenu2", {"AND", "OR"}, {331, 39, 70, 20}, kRight, "Boolean search");
    StaticText13 = label("StaticText13", "Search in:", {191, 71, 63, 20}, kRight);
    PopupMenu3 = popup("PopupMenu3", {"All Categories", "Product ID"}, {260, 71, 141, 20}, kRight,
                       "Search specific places");
    StaticText3 = label("StaticText3", "Found:", {20, 71, 125, 20}, kNoLocks);

    ListBox1 = new cListbox;
    ListBox1->setColumnCount(ResultRow::ColumnCount);
    ListBox1->setHeadings({"Description", "Category", "Inventory", "", "", "Sales", "Price", "ID"});
    ListBox1->setColumnWidths(QStringLiteral("45%,100,80,0,0,80,100,100"));
    ListBox1->setSortedColumn(0);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setDefaultRowHeight(20);
    QFont listFont = ListBox1->font();
    // In points the rows and headings would come out a third larger than their columns allow.
    listFont.setPixelSize(12);
    ListBox1->setFont(listFont);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    place(ListBox1, "ListBox1", {20, 99, 381, 275}, kAllEdges,
          "Search Results; Double-Click to edit, Press Enter/Return to add to Cart");

    PushButton1 = new QPushButton(QStringLiteral("New Item..."));
    place(PushButton1, "PushButton1", {20, 387, 114, 20}, kBottom,
          "Add a new item to the database");
    PushButton2 = new QPushButton(QStringLiteral("Remove Item"));
    PushButton2->setEnabled(false);
    place(PushButton2, "PushButton2", {145, 387, 114, 20}, kBottom, "Remove the selected items");
    PushButton3 = new QPushButton(QStringLiteral("Edit Item..."));
    PushButton3->setEnabled(false);
    place(PushButton3, "PushButton3", {271, 387, 114, 20}, kBottom,
          "Edit the selected item's information");

    StaticText5 = label("StaticText5", "Description:", {445, 13, 79, 20}, kRight);
    StaticText9 = label("StaticText9", "", {530, 13, 185, 20}, kRight, "Product name");
    StaticText6 = label("StaticText6", "Price:", {445, 42, 37, 20}, kRight);
    StaticText10 = label("StaticText10", "", {485, 42, 94, 21}, kRight, "Price of the item");
    StaticText8 = label("StaticText8", "Inventory:", {582, 42, 72, 20}, kRight);
    StaticText8->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EditField5 = new rEditField;
    EditField5->setEnabled(false);
    place(EditField5, "EditField5", {659, 41, 50, 22}, kRight, "Items in inventory");
    StaticText18 = label("StaticText18", "Cost:", {445, 71, 37, 20}, kRight);
    StaticText19 = label("StaticText19", "", {485, 71, 94, 21}, kRight, "Price of the item");
    StaticText12 = label("StaticText12", "Category:", {445, 100, 65, 20}, kRight);
    StaticText14 = label("StaticText14", "", {514, 100, 140, 20}, kRight, "Item category");
    StaticText2 = label("StaticText2", "Product ID:", {445, 129, 77, 20}, kRight);
    StaticText4 = label("StaticText4", "", {525, 129, 172, 20}, kRight, "Product ID/barcode");

    ImageWell1 = new QFrame;
    ImageWell1->setFrameShape(QFrame::StyledPanel);
    ImageWell1->setFrameShadow(QFrame::Sunken);
    place(ImageWell1, "ImageWell1", {449, 152, 258, 175}, kRight);
    Canvas1 = new QWidget;
    Canvas1->setFocusPolicy(Qt::NoFocus);
    Canvas1->setAutoFillBackground(true);
    place(Canvas1, "Canvas1", {458, 162, 240, 156}, kRight, "Item image");

    StaticText7 = label("StaticText7", "Information:", {445, 331, 91, 20}, kRight);
    StaticText11 =
        label("StaticText11", "", {460, 357, 250, 53}, kTopRightBottom, "Description of the item");
    StaticText11->setWordWrap(true);
    StaticText11->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Separator1 = separator("Separator1", {418, 1, 12, 418});
    Timer1 = timer("Timer1", true, 500);
    EditField2 = printBuffer("EditField2", {241, -22, 111, 39});

    DisclosureTriangle1 = new QToolButton;
    DisclosureTriangle1->setCheckable(true);
    DisclosureTriangle1->setChecked(false);
    DisclosureTriangle1->setArrowType(Qt::DownArrow);
    DisclosureTriangle1->setAutoRaise(true);
    DisclosureTriangle1->setFocusPolicy(Qt::NoFocus);
    place(DisclosureTriangle1, "DisclosureTriangle1", {407, 5, 12, 12}, kRight,
          "Click to collapse and hide the information.");

    Separator2 = separator("Separator2", {723, 0, 12, 418});
    Separator2->setVisible(false);
    Timer2 = timer("Timer2", true, 0);
    EditField3 = printBuffer("EditField3", {251, -12, 111, 39});
    Timer3 = timer("Timer3", false, kBackupDesignPeriodMs);
    UpdateInventory = timer("UpdateInventory", false, 500);

    // Armed as designed: a search 500 ms after creation (start-up arms it again once the store
    // is open), the watch and the backup trigger from now on; the pane's collapse waits for the
    // settings.
    Timer1->start();
    Timer3->start();
    UpdateInventory->start();
}

void Main::SetupBindings() {
    // Remove Item, Edit Item and the stock field act on the selection, so they follow it.
    connect(ListBox1, &cListbox::itemSelectionChanged, this, [this] {
        const bool any = ListBox1->listIndex() >= 0;
        PushButton2->setEnabled(any);
        PushButton3->setEnabled(any);
        EditField5->setEnabled(any);
    });
}

void Main::AddMenuHandlers() {
    auto& registry = platform::MenuRegistry::instance();
    const struct {
        const char* item;
        bool (Main::*handler)();
    } bindings[] = {
        {"FileNewItem", &Main::FileNewItem_Action},
        {"FileEditItem", &Main::FileEditItem_Action},
        {"FileDeleteItem", &Main::FileDeleteItem_Action},
        {"WindowShopCart", &Main::WindowShopCart_Action},
        {"WindowTransaction", &Main::WindowTransaction_Action},
        {"FileViewSales", &Main::FileViewSales_Action},
        {"FilePrint", &Main::FilePrint_Action},
        {"FileCheckOut", &Main::FileCheckOut_Action},
        {"FileExport", &Main::FileExport_Action},
        {"FileImport", &Main::FileImport_Action},
        {"FileExportSelected", &Main::FileExportSelected_Action},
    };
    for (const auto& binding : bindings) {
        const auto handler = binding.handler;
        registry.bind(this, QString::fromLatin1(binding.item),
                      [this, handler] { return (this->*handler)(); });
    }
    registry.bindEnabler(this, [this] { Event_EnableMenuItems(); });
}

// Window events.

void Main::Event_Open() { Lindex = -1; }

bool Main::Event_MouseDown(int, int) {
    EditField1->setFocus();
    return false;
}

void Main::Event_Resized() {
    syncLayout();
    if (isRight.isEmpty()) return;
    for (int i = 0; i < ControlCount(); ++i) {
        auto* control = qobject_cast<QWidget*>(controls_[i]);
        if (control && locks_->contains(control)) locks_->setLockRight(control, isRight.value(i));
    }
    isRight.clear();
}

void Main::Event_EnableMenuItems() {
    setMenuItemEnabled("FileNewItem", true);
    setMenuItemEnabled("FileEditItem", PushButton3->isEnabled());
    setMenuItemEnabled("FileDeleteItem", PushButton2->isEnabled());
    setMenuItemEnabled("FileManageCategories", true);
    setMenuItemEnabled("FileViewSales", true);
    // Only an open cart is asked, so that enabling never makes one.
    if (Globals::Cartvisible && CartWin::exists() && CartWin::instance().PushButton1->isEnabled())
        setMenuItemEnabled("FileCheckOut", true);
    setMenuItemEnabled("FilePrint", true);
    setMenuItemEnabled("WindowTransaction", true);
    setMenuItemEnabled("WindowShopCart", true);
    platform::MenuRegistry::setChecked(MenuItem(QStringLiteral("WindowShopCart")),
                                       Globals::Cartvisible);
}

void Main::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Event_Resized();
}

void Main::mousePressEvent(QMouseEvent* event) {
    QMainWindow::mousePressEvent(event);
    QWidget* area = centralWidget();
    const QPoint at = area->mapFrom(this, event->position().toPoint());
    // Only the window's own background: a press on a control that passes it on is no click on
    // the window.
    if (area->rect().contains(at) && !area->childAt(at)) Event_MouseDown(at.x(), at.y());
}

void Main::closeEvent(QCloseEvent* event) {
    // The user cannot close the main window; only the program does (quit, rebuild).
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    for (QTimer* timer : {Timer1, Timer2, Timer3, UpdateInventory}) timer->stop();
    // The next access makes a fresh window even before this one is gone.
    forgetInstance();
    QMainWindow::closeEvent(event);
}

bool Main::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const QString key = platform::keyText(static_cast<QKeyEvent*>(event));
            if (watched == EditField1) return EditField1_KeyDown(key);
            if (watched == ListBox1) return ListBox1_KeyDown(key);
            if (watched == EditField5) return EditField5_KeyDown(key);
            break;
        }
        case QEvent::FocusOut: {
            // Another window coming to the front or a menu opening leaves the field's edit
            // open: it ends when the focus moves on within this window.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (watched == EditField5 && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason)
                EditField5_LostFocus();
            break;
        }
        case QEvent::Paint:
            if (watched == Canvas1) {
                QPainter g(Canvas1);
                Canvas1_Paint(g);
                return true;
            }
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Search field and pop-ups.

void Main::PopupMenu1_Change() {
    const int mode = PopupMenu1->currentIndex();
    // Whole-name modes rarely match two words at once, so they look for either.
    if (mode == SearchQuery::BeginsWith || mode == SearchQuery::EndsWith ||
        mode == SearchQuery::IsEqualTo) {
        // One search for the two changes.
        const QSignalBlocker quiet(PopupMenu2);
        PopupMenu2->setCurrentIndex(kJoinWithOrRow);
    }
    UpdateResults();
}

void Main::EditField1_Open() { UpdateResults(); }

void Main::EditField1_TextChange() {
    if (!dontupdate) Timer1->start();
    dontupdate = false;
    if (ListBox1->rowCount() > 0 && ListBox1->listIndex() < 0) ListBox1->setSelected(0, true);
}

bool Main::EditField1_KeyDown(const QString& key) {
    if (!platform::isReturnKey(key)) return false;
    if (EditField1->text().isEmpty()) {
        CartWin::instance().PushButton1->click();
    } else {
        // A scanner types the code and Return faster than the search delay: the rows must be
        // those of the typed text, or the previous search's item goes into the cart.
        if (Timer1->isActive() || EditField1->text() != lastLookup) {
            Timer1->stop();
            UpdateResults();
        }
        dontupdate = true;
        EditField1->clear();
        if (ListBox1->rowCount() > 0 && ListBox1->listIndex() < 0) ListBox1->setSelected(0, true);
        CartWin::instance().AddToCart();
    }
    dontupdate = true;
    return true;
}

void Main::PopupMenu2_Change() { UpdateResults(); }

void Main::PopupMenu3_Open() {
    updateCategory();
    PopupMenu3->setCurrentIndex(0);
}

void Main::PopupMenu3_Change() {
    if (!autochanged) UpdateResults();
}

void Main::Timer1_Action() {
    // A refresh would empty the list under a stock count being typed and take the focus away,
    // which ends the edit half typed: it waits until the stock field is left.
    if (EditField5->hasFocus()) {
        Timer1->start();
        return;
    }
    UpdateResults();
    Timer1->stop();
}

// Result list, item buttons, stock field and picture.

void Main::ListBox1_DoubleClick() { EditItem(ListBox1->listIndex()); }

bool Main::ListBox1_KeyDown(const QString& key) {
    try {
        if (platform::isReturnKey(key))
            CartWin::instance().AddToCart();
        else if (key == QChar(8))
            PushButton2->click();
    } catch (...) {
        // Whatever the cart or the removal throws, the list still treats the key its own way.
    }
    return false;
}

bool Main::ListBox1_CompareRows(int row1, int row2, int column, int& result) {
    const SortNumber number = sortNumber(column);
    if (!number) return false;
    const double x = number(ListBox1->cell(row1, column).toUtf8());
    const double y = number(ListBox1->cell(row2, column).toUtf8());
    result = x > y ? 1 : x < y ? -1 : 0;
    return true;
}

void Main::ListBox1_Change() {
    const int index = ListBox1->listIndex();
    PushButton2->setEnabled(index != -1);
    PushButton3->setEnabled(index != -1);
    EditField5->setEnabled(index != -1);
    // Rows added below the shown one leave the pane as it is.
    if (index != Lindex) {
        showRecord(ListBox1->text());
        Lindex = index;
    }
}

void Main::PushButton1_Action() {
    newWin::instance().exec();
    if (newWin::exists()) newWin::instance().close();
    UpdateResults();
    UpdateDatabase();
}

void Main::PushButton2_Action() {
    // The items are noted before the questions: a refresh while a dialog is up carries the
    // selection over by position, which may then stand on other items.
    struct Listed {
        QString table;
        qint64 rowid;
        QString name;
    };
    QList<Listed> chosen;
    for (int row = ListBox1->rowCount() - 1; row >= 0; --row)
        if (ListBox1->selected(row))
            chosen.append({RowTable(row), RowId(row), ListBox1->cell(row, ResultRow::Name)});
    if (!Globals::AskPassword()) return;
    if (!delWin::Confirm(this)) return;
    // Each chosen row removes the very item it lists, so of two items of one name only the
    // selected one goes.
    if (const std::shared_ptr<platform::Database> db = Globals::thedatabase) {
        // An item already gone, renamed into its rowid, or unreadable is passed over.
        for (const Listed& listed : chosen)
            if (!listed.table.isEmpty())
                ItemStore::removeItem(*db, listed.table, listed.rowid, listed.name);
    }
    UpdateResults();
    UpdateDatabase();
    ListBox1->setListIndex(ListBox1->listIndex());
}

void Main::PushButton3_Action() { EditItem(ListBox1->listIndex()); }

void Main::EditField5_LostFocus() {
    if (!CurrentRecord || CurrentRecord->eof()) return;
    const int stored = CurrentRecord->intValue(QStringLiteral("Quantity"));
    if (ItemPane::stockRefused(EditField5->text())) {
        const QString told = ItemPane::stockRefusal(EditField5->text());
        EditField5->setText(platform::Str(stored));
        platform::Alerts::beep();
        platform::Alerts::message(told);
        return;
    }
    const std::optional<int> count = ItemPane::stockChange(stored, EditField5->text());
    if (!count) return;
    // Kept apart from the pane: a refresh while the password is asked may show another item.
    platform::RecordSet item = *CurrentRecord;
    const auto paneShowsItem = [this, &item] {
        return CurrentRecord && CurrentRecord->table() == item.table() &&
               CurrentRecord->rowid() == item.rowid();
    };
    if (!Globals::AskPassword()) {
        if (paneShowsItem()) EditField5->setText(platform::Str(stored));
        return;
    }
    // The record stands on the shown item's own row (table and rowid), so the count reaches
    // that item even when another item of its table has the same name.
    platform::Database& db = *Globals::thedatabase;
    // A change the database already dropped is no one's to keep.
    const bool wasPending = db.inTransaction() && !db.pendingLost();
    bool saved = ItemStore::setStock(item, *count);
    if (!saved) {
        const QString reason = db.ErrorMessage();
        // A refused write leaves the transaction it opened holding the file from other copies.
        if (!wasPending) db.Rollback();
        platform::Alerts::beep();
        platform::Alerts::message(QStringLiteral("The stock count could not be saved: ") + reason);
    } else {
        // A failed commit is told there.
        saved = UpdateDatabase();
    }
    if (!saved && paneShowsItem()) showStoredStock(item);
    UpdateResults();
}

void Main::showStoredStock(const platform::RecordSet& item) {
    std::optional<platform::RecordSet> stored =
        ItemStore::selectByRowid(*Globals::thedatabase, item.table(), item.rowid());
    if (!stored || stored->eof() ||
        stored->stringValue(QStringLiteral("Name")) != item.stringValue(QStringLiteral("Name"))) {
        // The item is gone: the pane must not go on offering it.
        clearPane();
        return;
    }
    CurrentRecord = std::move(stored);
    EditField5->setText(platform::Str(CurrentRecord->intValue(QStringLiteral("Quantity"))));
}

bool Main::EditField5_KeyDown(const QString& key) {
    // Return ends the edit by taking the focus away from the field.
    if (platform::isReturnKey(key)) EditField5->clearFocus();
    return false;
}

void Main::Canvas1_Paint(QPainter& g) {
    if (!Canvas1Backdrop.isNull()) g.drawImage(0, 0, Canvas1Backdrop);
}

// The detail pane's collapse.

void Main::DisclosureTriangle1_Action() {
    DisclosureTriangle1->setArrowType(DisclosureTriangle1->isChecked() ? Qt::RightArrow
                                                                       : Qt::DownArrow);
    doTriangle();
}

void Main::doTriangle() {
    syncLayout();
    const int count = ControlCount();
    isRight = QList<bool>(count, false);
    for (int i = 0; i < count; ++i) {
        auto* control = qobject_cast<QWidget*>(controls_[i]);
        if (!control || !locks_->contains(control)) continue;
        isRight[i] = locks_->lockRight(control);
        locks_->setLockRight(control, false);
    }
    if (DisclosureTriangle1->isChecked()) {
        // Qt holds a width set by code to the minimum in force, so the minimum goes first.
        const int collapsed = separatorCentre(Separator1);
        setMinimumWidth(kCollapsedMinimumWidth);
        resize(collapsed, height());
    } else {
        resize(separatorCentre(Separator2), height());
        setMinimumWidth(kExpandedMinimumWidth);
    }
    // A hidden window, or a width that did not change, gets no resize event to restore the locks.
    if (!isRight.isEmpty()) Event_Resized();
}

void Main::syncLayout() {
    if (QLayout* frame = layout()) {
        frame->invalidate();
        frame->activate();
    }
    locks_->update();
}

int Main::ExpandedWidth() {
    syncLayout();
    return separatorCentre(Separator2);
}

// Timers.

void Main::Timer2_Action() {
    if (!isLoading) return;
    isLoading = false;
    if (changeTriangle) DisclosureTriangle1->setChecked(true);
}

void Main::Timer3_Action() {
    if (Globals::copying) return;
    Backupthread::start();
}

void Main::startWholeFileCheck() {
    Backupthread::setDamageHandler([] {
        if (Main::exists()) Main::instance().databaseDamaged();
    });
    Backupthread::setPauseHandler([] {
        if (!Backupthread::takePauseFound()) return;
        platform::Alerts::message(QStringLiteral(
            "The backup of the item database is paused: another program keeps changing the file, "
            "so no copy of it could be finished. The last backup is kept as it is, and the backup "
            "goes on by itself once the file is left alone."));
    });
    Backupthread::setFailureHandler([] {
        const std::optional<QString> told = Backupthread::takeFailureFound();
        if (!told) return;
        platform::Alerts::beep();
        platform::Alerts::message(*told);
    });
    // Only the live file the opening connected is read: a name the opening refused (a named
    // pipe, a link that leads nowhere) is never opened by another thread.
    if (!ItemDatabase::opensTheLiveFile(Globals::thedatabase)) return;
    // Started a moment after the windows have shown and answered their first events, so that
    // reading the whole file never slows the start.
    QTimer::singleShot(kWholeFileCheckDelayMs, this, [] {
        if (ItemDatabase::opensTheLiveFile(Globals::thedatabase)) Backupthread::startCheck();
    });
}

void Main::databaseDamaged() {
    // Found by a check and a backup alike, the damage is told once.
    if (Backupthread::takeDamageFound()) ItemDatabase::tellDamagedInside();
}

void Main::UpdateInventory_Action() {
    const std::optional<double> stamp = DatabaseStamp::read();
    if (!stamp || !(ItemStore::lastUpdate() < *stamp)) return;
    autochanged = true;
    const std::optional<QStringList> entries = readCategoryList();
    if (!entries) {
        // The next tick tries again; the pop-up must not stay deaf meanwhile.
        autochanged = false;
        return;
    }
    Globals::categories = QStringList{Globals::categories.value(0)} + *entries;
    updateCategory();
    autochanged = false;
    Timer1->start();
    ItemStore::setLastUpdate(*stamp);
}

void Main::SetBackupTimer(bool on, double seconds) {
    const double ms = std::round(seconds * 1000);
    const bool usable = std::isfinite(ms) && ms >= 1;
    Timer3->setInterval(usable ? static_cast<int>(std::min<double>(ms, INT_MAX))
                               : kBackupDesignPeriodMs);
    if (on)
        Timer3->start();
    else
        Timer3->stop();
}

// Menu handlers.

bool Main::FileNewItem_Action() {
    PushButton1->click();
    return false;
}

bool Main::FileEditItem_Action() {
    PushButton3->click();
    return false;
}

bool Main::FileDeleteItem_Action() {
    PushButton2->click();
    return false;
}

bool Main::WindowShopCart_Action() {
    if (Globals::Cartvisible) {
        if (CartWin::exists())
            CartWin::instance().close();
        else
            Globals::Cartvisible = false;
    } else {
        CartWin::instance().show();
    }
    return false;
}

bool Main::WindowTransaction_Action() {
    // Chosen while the window is open, it comes to the front.
    TransWin& window = TransWin::instance();
    window.show();
    window.raise();
    window.activateWindow();
    return false;
}

bool Main::FileViewSales_Action() {
    SalesWin::instance().exec();
    if (SalesWin::exists()) SalesWin::instance().close();
    return false;
}

bool Main::FilePrint_Action() {
    ExchangeCommands::printList(*this);
    return false;
}

bool Main::FileCheckOut_Action() {
    CartWin::instance().PushButton1->click();
    return false;
}

bool Main::FileExport_Action() {
    ExchangeCommands::exportAll(this);
    return false;
}

bool Main::FileImport_Action() {
    ExchangeCommands::importFile(*this);
    return false;
}

bool Main::FileExportSelected_Action() {
    ExchangeCommands::exportSelected(*this);
    return false;
}

// Services.

void Main::Lookup(const QString& text, int mode) {
    for (const int column :
         {ResultRow::Category, ResultRow::Stock, ResultRow::UnitSales, ResultRow::ProductId})
        ListBox1->setColumnAlignment(column, Qt::AlignHCenter);
    ListBox1->setColumnAlignment(ResultRow::ShownPrice, Qt::AlignRight);

    const int scope = PopupMenu3->currentIndex();
    // The separator, or no scope at all, searches nothing and leaves the rows as they are.
    if (scope >= kScopeAllRow && scope != kScopeSeparatorRow) {
        const bool oneCategory = scope > kScopeSeparatorRow;
        using Scope = ItemSearch::Scope;
        const ItemSearch search(text, mode, PopupMenu2->currentText() == QLatin1String("OR"),
                                oneCategory                   ? Scope::OneCategory
                                : scope == kScopeProductIdRow ? Scope::ProductId
                                                              : Scope::AllCategories,
                                oneCategory ? PopupMenu3->itemText(scope) : QString());
        // Every category searched replaces the rows whatever it finds; the old rows go first,
        // so that the new ones take their memory.
        if (!oneCategory) ListBox1->deleteAllRows();
        // One category whose table cannot be read finds none: the previous rows stay.
        if (std::optional<platform::TextRows> found =
                search.findRows(Globals::thedatabase.get(), Globals::categoryEntries(),
                                Globals::limitResults, Globals::useWholeSale)) {
            ListBox1->deleteAllRows();
            ListBox1->addRows(std::move(*found));
        }
    }
    ListBox1->sort();
    showRecord(ListBox1->text());
    StaticText3->setText(QStringLiteral("Found ") + platform::Str(ListBox1->rowCount()) +
                         QStringLiteral(":"));
}

QString Main::RowTable(int row) const { return ListBox1->cell(row, ResultRow::TableCell); }

qint64 Main::RowId(int row) const { return ListBox1->cell(row, ResultRow::RowIdCell).toLongLong(); }

std::optional<platform::RecordSet> Main::RowRecord(int row) const {
    const std::shared_ptr<platform::Database> db = Globals::thedatabase;
    const QString table = RowTable(row);
    if (!db || table.isEmpty()) return std::nullopt;
    return ItemStore::selectByRowid(*db, table, RowId(row));
}

std::optional<platform::RecordSet> Main::listedItem(int row) const {
    std::optional<platform::RecordSet> item = RowRecord(row);
    // A rowid freed by a removal can be given to a new item, so the row must still bear the
    // listed name to be taken for the listed item.
    if (!item || item->eof() ||
        item->stringValue(QStringLiteral("Name")) != ListBox1->cell(row, ResultRow::Name))
        return std::nullopt;
    return item;
}

void Main::showRecord(const QString&) {
    // The current row names the item by its table and rowid; its name is that row's own cell.
    const int row = ListBox1->listIndex();
    if (row < 0) return;
    std::optional<platform::RecordSet> item = listedItem(row);
    if (!item) {
        clearPane();
        return;
    }
    CurrentRecord = std::move(item);
    const ItemPane pane = ItemPane::fromRecord(*CurrentRecord, Globals::useWholeSale);
    const auto show = [](QLabel* label, const QString& text) {
        // Item texts are shown as typed, never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    };
    show(StaticText9, pane.name);
    show(StaticText14, pane.category);
    show(StaticText11, pane.information);
    show(StaticText19, pane.cost);
    show(StaticText10, pane.price);
    EditField5->setText(pane.stock);
    show(StaticText4, pane.id);
    ItemPic = pane.picture;
    Canvas1Backdrop = ImageMethods::ResizeFitImage(ItemPic, Canvas1->width(), Canvas1->height());
    Canvas1->update();
}

void Main::clearPane() {
    CurrentRecord.reset();
    for (QLabel* label : {StaticText19, StaticText9, StaticText14, StaticText11, StaticText10})
        label->clear();
    EditField5->clear();
    StaticText4->clear();
    ItemPic = QImage();
    Canvas1Backdrop = QImage();
    Canvas1->update();
}

void Main::UpdateResults() {
    // Emptying the list can move the focus and end an edit that refreshes again; the refresh
    // under way already shows the current state.
    if (refreshing_) return;
    const QScopedValueRollback<bool> busy(refreshing_, true);
    lastLookup = EditField1->text();
    const QList<bool> wasSelected = ListBox1->selectedRows();
    const int scroll = ListBox1->scrollPosition();
    Lookup(EditField1->text().trimmed(), PopupMenu1->currentIndex());
    ListBox1->setScrollPosition(scroll);
    restoreSelection(wasSelected);
}

void Main::restoreSelection(const QList<bool>& wasSelected) {
    // By position, not by item: row i is selected when old row i was. The rows that change go
    // in as runs of neighbours in one step, so the list reports one change however many rows
    // it touches.
    QItemSelection select;
    QItemSelection deselect;
    const QAbstractItemModel* rows = ListBox1->model();
    const QList<bool> isSelected = ListBox1->selectedRows();
    const int count = std::min<int>(wasSelected.size(), ListBox1->rowCount());
    for (int first = 0; first < count;) {
        const bool on = wasSelected[first];
        const bool changes = isSelected[first] != on;
        int last = first;
        while (last + 1 < count && wasSelected[last + 1] == on &&
               (isSelected[last + 1] != on) == changes)
            ++last;
        if (changes)
            (on ? select : deselect)
                .append(QItemSelectionRange(rows->index(first, 0), rows->index(last, 0)));
        first = last + 1;
    }
    QItemSelectionModel* selection = ListBox1->selectionModel();
    if (!deselect.isEmpty())
        selection->select(deselect, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (!select.isEmpty())
        selection->select(select, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void Main::updateCategory() {
    const int noted = PopupMenu3->currentIndex();
    {
        // The rebuild is one change of the pop-up, reported once below.
        const QSignalBlocker quiet(PopupMenu3);
        PopupMenu3->clear();
        PopupMenu3->addItem(QStringLiteral("All Categories"));
        PopupMenu3->addItem(QStringLiteral("Product ID"));
        PopupMenu3->insertSeparator(kScopeSeparatorRow);
        for (int i = 1; i <= Globals::ubound(Globals::categories); ++i)
            PopupMenu3->addItem(CategoryEntry::name(Globals::categories[i]));
        // The index carries over, not the category; one past the rows left by a removal takes
        // the last row, and with no category left the search goes back to every category.
        int kept = std::min(noted, PopupMenu3->count() - 1);
        if (kept < 0 || (kept == kScopeSeparatorRow && noted != kScopeSeparatorRow))
            kept = kScopeAllRow;
        PopupMenu3->setCurrentIndex(kept);
    }
    PopupMenu3_Change();
}

void Main::EditItem(int) {
    const int row = ListBox1->listIndex();
    if (row < 0) return;
    std::optional<platform::RecordSet> item = listedItem(row);
    if (!item) return;
    editWin& window = editWin::instance();
    window.load(*item);
    window.exec();
    if (editWin::exists()) editWin::instance().close();
    UpdateResults();
}

std::optional<platform::RecordSet> Main::getRecord(const QString& name, const QString& table) {
    const std::shared_ptr<platform::Database> db = Globals::thedatabase;
    if (!db) return std::nullopt;
    return ItemStore::selectByName(*db, table, name);
}

std::optional<QStringList> Main::readCategoryList() {
    const std::shared_ptr<platform::Database> db = Globals::thedatabase;
    if (!db) return std::nullopt;
    return ItemStore::categoryEntries(*db);
}

bool Main::buildCategory() {
    const std::optional<QStringList> entries = readCategoryList();
    if (!entries) {
        QString told = QStringLiteral("Error reading category list!");
        const std::shared_ptr<platform::Database> db = Globals::thedatabase;
        if (db && db->cause() == platform::Database::Cause::IoError)
            told += QLatin1Char(' ') + ItemDatabase::readErrorText(*db) +
                    QStringLiteral(" It was left as it is: quit, and start again.");
        platform::Alerts::beep();
        platform::Alerts::message(told);
        return false;
    }
    Globals::categories = QStringList{Globals::categories.value(0)} + *entries;
    return true;
}

int Main::categoryIndex(const QString& name) const {
    for (int i = 1; i <= Globals::ubound(Globals::categories); ++i)
        if (SameCategoryName(CategoryEntry::name(Globals::categories[i]), name)) return i;
    return -1;
}

QString Main::FindCategoryData(const QString& name) {
    const int found = categoryIndex(name);
    return found > 0 ? Globals::categories[found] : QString();
}

bool Main::CategoryExists(const QString& name) { return categoryIndex(name) > 0; }

bool Main::UpdateDatabase() { return ItemStore::CommitWithStamp(); }
