#pragma once

#include <QWidget>

class QPushButton;
class cListbox;

// The Shopping Cart window, reduced to what the rest of the program relies on until the point
// of sale is built: it opens at the stored place and size, keeps that place and size and the
// list's sort column in Globals, tells Globals whether it is open, takes the selected result
// rows, and enables "Checkout..." while it holds rows. Totals and the check-out come with it.
class CartWin : public QWidget {
    Q_OBJECT
public:
    // Made and shown at once when it does not exist.
    static CartWin& instance();
    static bool exists();

    // True while the opening applies the stored place and size, which must not be stored back.
    bool autoDo = false;

    // Rows of nine cells: name, quantity, line total, unit price, category table, stock, unit
    // cost, product ID, category entry; the first three shown.
    cListbox* ListBox1;
    QPushButton* PushButton1;

    void Event_Open();
    void Event_Close();
    void Event_Moved();
    void Event_Resized();
    void ListBox1_Open();
    void ListBox1_Close();
    void PushButton1_Action();

    // Adds every selected row of the main window's result list: a row of the same item name
    // and category table gains one in quantity, any other becomes a new row of quantity 1.
    void AddToCart();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CartWin();
    ~CartWin() override;
    static CartWin*& slot();
    void updateButtons();
};
