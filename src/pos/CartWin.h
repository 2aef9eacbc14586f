#pragma once

#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/widgets/SingleWindow.h"
#include "pos/CartRow.h"
#include "pos/SaleCompletion.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class cListbox;

namespace platform {
class EdgeLocks;
}

// The "Shopping Cart" window: a floating window in front of the main window that holds the
// sale in progress. Its list holds one CartRow per item sold or special cost, with the sub
// total, the taxes and fees and the total beneath and the payment type chosen for the sale.
// The rows live only as long as the window. It keeps its place and size, its list's sort
// column and whether it is open in Globals. It takes no menu command of its own: while it is in
// front, the menus and their shortcuts serve the main window behind it.
//
// "Checkout..." runs the check-out over the cart; a confirmed sale is recorded (SaleCompletion)
// and the cart emptied.
class CartWin : public QWidget, public SingleWindow<CartWin> {
    Q_OBJECT
public:
    // True while the opening applies the stored place and size, which must not be stored back.
    bool autoDo = false;

    // Controls, in creation order.
    cListbox* ListBox1;
    QLabel* StaticText1;
    QLabel* StaticText2;
    QLabel* StaticText3;
    // The sub total, the taxes and fees and the total, as money texts.
    QLabel* StaticText4;
    QLabel* StaticText5;
    QLabel* StaticText6;
    QPushButton* PushButton1;
    QPushButton* PushButton2;
    QPushButton* PushButton3;
    QPushButton* PushButton4;
    QPushButton* PushButton5;
    QFrame* Separator1;
    // Row i stands for element i + 1 of Globals::paymenttypes.
    QComboBox* PopupMenu1;

    // List events.
    // Return, line feed, Enter and Backspace lower the first selected row by one; every key
    // goes on to the list afterwards.
    bool ListBox1_KeyDown(const QString& key);
    void ListBox1_Open();
    void ListBox1_Close();
    void ListBox1_DoubleClick();
    bool ListBox1_CompareRows(int row1, int row2, int column, int& result);
    // A typed quantity is kept when it is a plain decimal number no greater than the stock, and the
    // cart's totals still fit money texts. The list is sorted again, as the next activation
    // would sort it.
    void ListBox1_CellLostFocus(int row, int column);
    void ListBox1_CellGotFocus(int row, int column);
    void ListBox1_Change();

    // Buttons: Checkout..., Clear, Add to Cart, Remove, Add Special...
    // Checkout...: with rows in the cart, the check-out; when it is confirmed, the sale is
    // recorded, the cart emptied, the main list refreshed, and then what failed is told.
    void PushButton1_Action();
    void PushButton2_Action();
    void PushButton3_Action();
    void PushButton4_Action();
    void PushButton5_Action();
    void PopupMenu1_Open();

    void SetupBindings();

    // Window events.
    // Sorts the list by Globals::shopcartList again and refills the payment types, keeping
    // the chosen row while the list still reaches it.
    void Event_Activate();
    bool Event_MouseDown(int x, int y);
    void Event_Close();
    void Event_Resized();
    void Event_Moved();
    // Applies the stored place and size, or the default place when the stored frame would leave
    // the title bar on no screen, and marks the cart open.
    void Event_Open();

    // Writes the three totals from the rows.
    void calculate();
    // "Checkout..." and "Clear" are enabled exactly while the cart has rows.
    void checkEnable();
    // Adds every selected row of the main window's result list, one unit each, then totals. An
    // item whose unit more would take a line or a total past what a money text holds is left out.
    void AddToCart();
    // Removes every selected row, then totals.
    void deleteItem();

    // The rows as plain values, in the list's order.
    CartRow row(int index) const;
    QList<CartRow> rows() const;
    // The sale the cart holds, with its three totals as shown, paid as the check-out tells.
    SaleCompletion::Sale sale(const QDateTime& date, int paymentRow, const QString& paymentName,
                              const QString& cashTender, const QString& changeDue) const;

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CartWin();
    friend class SingleWindow<CartWin>;
    // instance() shows the cart at once when it makes one.
    void instanceMade();

    // Writes a row's cells and its hidden item over the list's row `index`, or appends it when
    // `index` is the row count.
    void setRow(int index, const CartRow& row);
    void appendRow(const CartRow& row);
    void appendRows(const QList<CartRow>& rows);
    // The quantity cell editable.
    void formatRow(int index);
    // Lowers the first selected row by one unit; at 0 or less that row goes.
    void lowerQuantity();
    void fillPaymentTypes();
    // Ends the typing in a quantity cell, which judges it and totals the cart again.
    void endQuantityEdit();
    // A change that would take a line or a total past what a money text holds is not made.
    void refuseTooLarge();

    platform::EdgeLocks* locks_ = nullptr;
    // The place and size the opening applied, until the window first leaves them: the window
    // system may report them after autoDo is over, and they are no move by the user.
    std::optional<QPoint> openedAt_;
    std::optional<QSize> openedSize_;
    // The quantity cell's text when its editing began.
    QString editStart_;
};
