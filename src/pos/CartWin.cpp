#include "pos/CartWin.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include "inventory/Main.h"
#include "maintenance/ItemRecord.h"
#include "platform/Num.h"
#include "shell/Globals.h"
#include "shell/cListbox.h"

namespace {

enum CartCell {
    kName,
    kQuantity,
    kLineTotal,
    kUnitPrice,
    kCategory,
    kStock,
    kUnitCost,
    kId,
    kEntry
};

}  // namespace

CartWin*& CartWin::slot() {
    static CartWin* window = nullptr;
    return window;
}

CartWin& CartWin::instance() {
    if (!slot()) {
        slot() = new CartWin();
        slot()->Event_Open();
        slot()->show();
    }
    return *slot();
}

bool CartWin::exists() { return slot() != nullptr; }

CartWin::CartWin() {
    setObjectName(QStringLiteral("CartWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Shopping Cart"));
    resize(306, 311);
    setMinimumSize(306, 200);
    setMaximumSize(32000, 32000);

    ListBox1 = new cListbox(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(7, 7, 292, 180);
    ListBox1->setColumnCount(9);
    ListBox1->setColumnWidths(QStringLiteral("50%,25%,25%,0,0,0,0,0,0"));
    ListBox1->setHeadings({QStringLiteral("Item"),
                           QStringLiteral("Quantity"),
                           QStringLiteral("Total"),
                           {},
                           {},
                           {},
                           {},
                           {},
                           {}});
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setDefaultRowHeight(20);

    PushButton1 = new QPushButton(QStringLiteral("Checkout..."), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(206, 194, 93, 20);
    PushButton1->setEnabled(false);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });

    ListBox1_Open();
}

CartWin::~CartWin() {
    if (slot() == this) slot() = nullptr;
}

void CartWin::Event_Open() {
    autoDo = true;
    setGeometry(Globals::cartX, Globals::cartY, Globals::cartWidth, Globals::cartHeight);
    Globals::Cartvisible = true;
    autoDo = false;
}

void CartWin::Event_Close() { Globals::Cartvisible = false; }

void CartWin::Event_Moved() {
    if (autoDo) return;
    Globals::cartX = geometry().x();
    Globals::cartY = geometry().y();
}

void CartWin::Event_Resized() {
    if (autoDo) return;
    Globals::cartWidth = width();
    Globals::cartHeight = height();
}

void CartWin::ListBox1_Open() { ListBox1->setSortedColumn(Globals::shopcartList); }

void CartWin::ListBox1_Close() { Globals::shopcartList = ListBox1->sortedColumn(); }

void CartWin::PushButton1_Action() {}

void CartWin::AddToCart() {
    if (!Main::exists()) return;
    const cListbox* results = Main::instance().ListBox1;
    for (int row = 0; row < results->rowCount(); ++row) {
        if (!results->selected(row)) continue;
        const QString name = results->cell(row, 0);
        const QString category = results->cell(row, 1);
        const double price = platform::Val(results->cell(row, 3));
        int found = -1;
        for (int cartRow = 0; cartRow < ListBox1->rowCount() && found < 0; ++cartRow)
            if (ListBox1->cell(cartRow, kName) == name &&
                ListBox1->cell(cartRow, kCategory) == category)
                found = cartRow;
        if (found >= 0) {
            const double quantity = platform::Val(ListBox1->cell(found, kQuantity)) + 1;
            ListBox1->setCell(found, kQuantity, platform::Str(quantity));
            ListBox1->setCell(found, kLineTotal, Globals::getDollar(quantity * price));
            continue;
        }
        ListBox1->addRow(name);
        const int added = ListBox1->lastIndex();
        ListBox1->setCell(added, kQuantity, QStringLiteral("1"));
        ListBox1->setCell(added, kLineTotal, Globals::getDollar(price));
        ListBox1->setCell(added, kUnitPrice, results->cell(row, 3));
        ListBox1->setCell(added, kCategory, category);
        ListBox1->setCell(added, kStock, results->cell(row, 2));
        ListBox1->setCell(added, kUnitCost,
                          platform::Str(ItemRecord::detailsValue(results->cell(row, 4), 3)));
        ListBox1->setCell(added, kId, results->cell(row, 7));
        ListBox1->setCell(added, kEntry, Main::instance().FindCategoryData(category));
    }
    updateButtons();
}

void CartWin::updateButtons() { PushButton1->setEnabled(ListBox1->rowCount() > 0); }

void CartWin::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    Event_Moved();
}

void CartWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Event_Resized();
}

void CartWin::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    ListBox1_Close();
    Event_Close();
    // The next access makes a fresh, empty cart even before this one is gone.
    if (slot() == this) slot() = nullptr;
    event->accept();
}
