/*
 * Drives the cart window end to end over a temporary store. Items listed in the main window go
 * into the cart through AddToCart. They are then changed by typed quantities, lowering keys,
 * removal, special costs and heading sorts, and finally checked out through the payment dialog.
 * Along the way the shown totals, the alerts, the stored geometry, the menu state and the recorded
 * sale are checked. init builds a fresh TempStore, sets the globals the cart reads, lists four
 * items and opens the main window, and cleanup closes the program windows before the store is
 * dropped. Modal dialogs are answered by ModalAnswer callbacks set up before the click that opens
 * them, and beeps and messages are caught by AlertRecorder.
 */
#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

#include "inventory/Main.h"
#include "inventory/ResultRow.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/widgets/MenuRegistry.h"
#include "pos/AddFeesWin.h"
#include "pos/CartWin.h"
#include "pos/ReceiptPrint.h"
#include "pos/cOutWin.h"
#include "records/TransWin.h"
#include "shell/Menu.h"
#include "shell/cListbox.h"
#include "shell/rEditArea.h"
#include "shell/rEditField.h"
#include "store/Globals.h"
#include "support/AlertRecorder.h"
#include "support/DefaultLocale.h"
#include "support/PrintChecks.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "support/windows/ListModelCheck.h"
#include "support/windows/ModalAnswer.h"
#include "support/windows/ProgramWindows.h"

using platform::MenuRegistry;
using platform::Val;

namespace {

// The main window with every item listed, sorted by name, nothing selected; its result list
// is checked as a model from here on.
Main& listAll() {
    // dontupdate is raised before the search field is cleared, and UpdateResults then lists every
    // item once.
    Main& main = openMainAsAtStartUp();
    checkListModel(*main.ListBox1);
    main.dontupdate = true;
    main.EditField1->clear();
    main.UpdateResults();
    // With no row selected, a later AddToCart takes only the rows a test selects itself.
    main.ListBox1->setListIndex(-1);
    return main;
}

// Puts the result rows in the cart, one Return each; the cart's list is checked as a model
// from the start.
CartWin& cartWith(const QList<int>& resultRows) {
    checkListModel(*CartWin::instance().ListBox1);
    Main& main = Main::instance();
    // Each row is selected alone and added, which counts as one Return adding one unit. Listing a
    // row twice, as {0, 0, 3} does, gives that item a quantity of 2. An empty list only opens the
    // cart.
    for (int row : resultRows) {
        main.ListBox1->setListIndex(row);
        CartWin::instance().AddToCart();
    }
    // The main selection is cleared so that a later AddToCart adds only what the test selects
    // next.
    main.ListBox1->setListIndex(-1);
    return CartWin::instance();
}

QStringList column(const cListbox& list, int column) {
    QStringList cells;
    // Read top to bottom as currently shown, so the result reflects the list's sort order.
    for (int row = 0; row < list.rowCount(); ++row) cells << list.cell(row, column);
    return cells;
}

QStringList totals(const CartWin& cart) {
    // StaticText4, 5 and 6 hold the sub-total, the tax and fees, and the total, in that order, as
    // the expected amounts throughout show.
    return {cart.StaticText4->text(), cart.StaticText5->text(), cart.StaticText6->text()};
}

// Types into a quantity cell and leaves it with Return, the row selected as a click leaves it.
void typeQuantity(CartWin& cart, int row, const QString& text) {
    cart.ListBox1->setListIndex(row);
    // Column 1 is the quantity, the only cell of a row that may be edited.
    cart.ListBox1->editCell(row, 1);
    QLineEdit* editor = cart.ListBox1->activeCell();
    QVERIFY(editor);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Posted events are delivered so that whatever Return queued has run before the editor is
    // checked as closed.
    QCoreApplication::sendPostedEvents();
    // A null active cell shows that Return committed or refused the typing and closed the editor,
    // rather than leaving it open.
    QCOMPARE(cart.ListBox1->activeCell(), nullptr);
}

// Checkout... paid with 500 on the check-out's keypad; false when no check-out showed.
bool checkOutPaying500(CartWin& cart) {
    // The answer is armed before the click that opens the modal dialog, because the click blocks
    // until the dialog closes.
    ModalAnswer payment([](QDialog* dialog) {
        auto* window = qobject_cast<cOutWin*>(dialog);
        QVERIFY(window);
        window->EditField1->setText("500");
        // The dialog's button is pushed twice; tenderNoMoneyTextHoldsRecordsNoSale shows that each
        // push is judged on its own.
        window->PushButton1->click();
        window->PushButton1->click();
    });
    cart.PushButton1->click();
    // seen stays false when no dialog opened, for example when the Checkout button was disabled.
    return payment.seen;
}

bool inFront(QWidget* window) {
    window->show();
    window->activateWindow();
    // Returns false if the window system never activates the window, so cases that depend on focus
    // or menu state fail early.
    return QTest::qWaitForWindowActive(window);
}

QAction* item(const char* name) { return MenuItem(QString::fromLatin1(name)); }

// Calls `seen` for every event of one type that reaches a widget.
class EventWatch : public QObject {
public:
    // The filter is installed on the widget at construction. Destroying the watch removes it, as
    // Qt does for any destroyed filter object.
    EventWatch(QWidget* widget, QEvent::Type type, std::function<void()> seen)
        : type_(type), seen_(std::move(seen)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) seen_();
        // Returning false lets every event go on to the widget, so the watch only observes.
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> seen_;
};

}  // namespace

class CartWinTest : public QObject {
    Q_OBJECT
private:
    // Held by pointer so that each case gets a new store in init and loses it in cleanup, after
    // the windows that read it are closed.
    std::unique_ptr<TempStore> store_;

private slots:
    // The menu is built once, before any window, so the menu items and shortcuts that later cases
    // use exist.
    void initTestCase() { Menu::instance(); }
    void init() {
        store_ = std::make_unique<TempStore>();
        Globals::Currency = "$";
        Globals::taxRate = 0.0725;
        // The stored cart geometry starts at 40, 50 with the size 306 × 311, which the geometry
        // case's control positions are measured from.
        Globals::cartX = 40;
        Globals::cartY = 50;
        Globals::cartWidth = 306;
        Globals::cartHeight = 311;
        // Listed by name: Anvil, Bolt, Chisel, Drill.
        store_->addCategory("Tools:1:0.05");
        // Chisel: price 2.5 and 4 in stock. The third field of its details, 1.25, shows up in the
        // cart row's cells.
        store_->addItem("Tools", "Chisel", "CH-1", 2.5, 4, "sharp::;::2::;::1.25::;::0");
        store_->addItem("Tools", "Anvil", {}, 10, 5, "heavy::;::8::;::6::;::0");
        store_->addItem("None", "Bolt", {}, 9, 100);
        store_->addItem("None", "Drill", {}, 100, 3);
        // As at start-up, the main window is made before the category list is read.
        Globals::categories = {QString()};
        listAll();
    }
    void cleanup() {
        // Windows close first, while the store they read still exists.
        closeProgramWindows();
        store_.reset();
    }

    void addsTheSelectedResultRowsWithEveryCell() {
        Main& main = Main::instance();
        // A second Anvil in the same table, priced 12 with 1 in stock; after sorting by name the
        // two Anvils are rows 0 and 1.
        const qint64 second = store_->addItem("Tools", "Anvil", {}, 12, 1);
        main.UpdateResults();
        QCOMPARE(column(*main.ListBox1, 0),
                 QStringList({"Anvil", "Anvil", "Bolt", "Chisel", "Drill"}));
        main.ListBox1->setSelected(0, true);
        main.ListBox1->setSelected(1, true);
        main.ListBox1->setSelected(3, true);
        CartWin& cart = CartWin::instance();
        cart.AddToCart();
        // Two Returns with three rows selected give every row 2 units. The second Anvil holds only
        // 1 in stock yet reaches 2: adding never checks stock, only typing a quantity does.
        cart.AddToCart();

        // Two items of one name in one table are two rows; each Return adds one unit of each.
        QCOMPARE(cart.ListBox1->rowCount(), 3);
        // Chisel's line is 2 × 2.50 = 5.00. The cells carry the unit price, the category, the
        // stock, the third details field, the product ID and the category record.
        QCOMPARE(cart.row(2).cells, QStringList({"Chisel", "2", "$5.00", "2.5", "Tools", "4",
                                                 "1.25", "CH-1", "Tools:1:0.05"}));
        QCOMPARE(cart.row(2).table, QString("Tools"));
        QCOMPARE(cart.row(0).cells.mid(0, 4), QStringList({"Anvil", "2", "$20.00", "10"}));
        QCOMPARE(cart.row(1).cells.mid(0, 4), QStringList({"Anvil", "2", "$24.00", "12"}));
        QCOMPARE(cart.row(1).rowid, second);
        // Anvil was stored with no product ID, and its row's ProductId cell reads "None".
        QCOMPARE(cart.row(0).cell(CartRow::ProductId), QString("None"));
        // The quantity cell is editable and the name cell is not.
        QVERIFY(cart.ListBox1->cellEditable(0, 1) && !cart.ListBox1->cellEditable(0, 0));
        // 49.00 taxed at 5% plus three fees of 1.
        QCOMPARE(totals(cart), QStringList({"$49.00", "$5.45", "$54.45"}));
    }

    // Every typed case starts from a Chisel row, or from a Labour special at 2.50 when special is
    // set. A refused text keeps the quantity 1 and the line $2.50.
    void typedQuantity_data() {
        QTest::addColumn<bool>("special");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("lineTotal");
        QTest::addColumn<QStringList>("alerts");
        const QStringList quiet;
        const QStringList beep{"beep"};
        QTest::newRow("plain number") << false << "3"
                                      << "3"
                                      << "$7.50" << quiet;
        QTest::newRow("kept as typed") << false << "2.50"
                                       << "2.50"
                                       << "$6.25" << quiet;
        QTest::newRow("equal to the stock") << false << "4"
                                            << "4"
                                            << "$10.00" << quiet;
        QTest::newRow("zero stays") << false << "0"
                                    << "0"
                                    << "$.00" << quiet;
        // On a special cost, which has no stock, "1,000" groups into 1000, and 1000 × 2.50 =
        // 2,500.00.
        QTest::newRow("thousands separator") << true << "1,000"
                                             << "1000"
                                             << "$2,500.00" << quiet;
        // The comma cannot group here because fewer than three digits follow it, so the text is no
        // plain number and is refused with a beep.
        QTest::newRow("a comma that cannot group") << false << "2,5"
                                                   << "1"
                                                   << "$2.50" << beep;
        QTest::newRow("letters") << false << "abc"
                                 << "1"
                                 << "$2.50" << beep;
        // The colon is refused like other text that is no plain number.
        QTest::newRow("record separator") << false << "2:3"
                                          << "1"
                                          << "$2.50" << beep;
        QTest::newRow("line feed after the number is kept out") << false << "2\n"
                                                                << "2"
                                                                << "$5.00" << quiet;
        // 3,000,000,000 whole units is more than 2147483647, so the quantity stays 1 and the
        // message names the largest count.
        QTest::newRow("more whole units than a sale counts")
            << true << "3000000000"
            << "1"
            << "$2.50"
            << QStringList{"beep",
                           "message: Problem: A sale counts at most 2147483647 units of an item!"};
        // The whole part, 2147483647, is exactly the largest count, so the text is kept. The line
        // is −2147483647.5 × 2.50 = −5,368,709,118.75.
        QTest::newRow("most whole units a sale counts") << true << "-2147483647.5"
                                                        << "-2147483647.5"
                                                        << "$-5,368,709,118.75" << quiet;
        QTest::newRow("nothing") << false << ""
                                 << "1"
                                 << "$2.50" << beep;
        // Ten exceeds Chisel's 4 in stock, so the quantity is set to the stock of 4, giving 4 ×
        // 2.50 = 10.00, with a beep and a message.
        QTest::newRow("above the stock")
            << false << "10"
            << "4"
            << "$10.00" << QStringList{"beep", "message: Problem: Not enough item in inventory!"};
        QTest::newRow("special cost has no stock") << true << "10"
                                                   << "10"
                                                   << "$25.00" << quiet;
    }
    void typedQuantity() {
        QFETCH(bool, special);
        QFETCH(QString, typed);
        CartWin& cart = cartWith({2});  // Chisel: 2.50, 4 in stock, not taxed here
        if (special) {
            // Clear first, so the special cost added next is the cart's only row.
            cart.PushButton2->click();
            ModalAnswer answer([](QDialog* dialog) {
                auto* fees = static_cast<AddFeesWin*>(dialog);
                fees->EditField2->setText("Labour");
                fees->EditField1->setText("2.5");
                fees->PushButton1->click();
            });
            // PushButton5 opens the Special Cost dialog, which the answer above fills and
            // confirms.
            cart.PushButton5->click();
        }
        QCOMPARE(cart.ListBox1->rowCount(), 1);
        AlertRecorder alerts;

        typeQuantity(cart, 0, typed);
        QTEST(cart.ListBox1->cell(0, 1), "quantity");
        QTEST(cart.ListBox1->cell(0, 2), "lineTotal");
        QTEST(alerts.events, "alerts");
        // With one row, the sub-total must equal that row's line total, which shows that the
        // totals follow every accepted or refused edit.
        QCOMPARE(cart.StaticText4->text(), cart.ListBox1->cell(0, 2));
    }

    // Rows added from the main window or changed in the cart stand where the cart's sort puts
    // them at its next activation, so the click that activates the cart selects the row under
    // the pointer.
    void clickThatActivatesTheCartSelectsTheRowUnderThePointer_data() {
        QTest::addColumn<int>("sortedBy");
        QTest::addColumn<QString>("typed");
        // Sorted by name, Drill added first is moved below Bolt.
        QTest::newRow("added from the main window") << 0 << QString();
        // Typed into the first row, which the quantity or the total then moves down.
        QTest::newRow("quantity typed, sorted by quantity") << 1 << "3";
        // Sorted by total ascending, Bolt at $9.00 is typed to 30, a line of 270.00, and drops
        // below Drill at $100.00.
        QTest::newRow("quantity typed, sorted by total") << 2 << "30";
    }
    void clickThatActivatesTheCartSelectsTheRowUnderThePointer() {
        QFETCH(int, sortedBy);
        QFETCH(QString, typed);
        // The stored sort column is the one the cart sorts by when it is activated.
        Globals::shopcartList = sortedBy;
        CartWin& cart = cartWith({3, 1});  // Drill 100.00, then Bolt 9.00
        if (!typed.isEmpty()) typeQuantity(cart, 0, typed);
        cart.ListBox1->setListIndex(-1);
        const QStringList listed = column(*cart.ListBox1, 0);
        // The activation as the window system reports it, just before its click.
        QEvent activation(QEvent::WindowActivate);
        // The activation is sent directly, as the window system would send it. The order must
        // already be final, or the row under the pointer would change between the activation and
        // the click.
        QApplication::sendEvent(&cart, &activation);
        QCOMPARE(column(*cart.ListBox1, 0), listed);
        const QRect first = cart.ListBox1->visualRect(cart.ListBox1->model()->index(0, 0));
        // The click lands on the centre of the first row as currently laid out.
        QTest::mouseClick(cart.ListBox1->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(cart.ListBox1->listIndex(), 0);
        QCOMPARE(cart.ListBox1->cell(0, 0), listed[0]);
    }

    // Where the system writes decimals with a comma, a quantity typed with one means the decimal
    // it shows, kept with a point; elsewhere it is no plain number.
    void decimalCommaInAQuantity_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("lineTotal");
        // German writes the decimal with a comma, so "2,5" is 2.5, kept as "2.5", and 2.5 × 2.50 =
        // 6.25.
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "2.5"
                                << "$6.25";
        // In US English the text is no plain number, so the quantity stays 1 at $2.50.
        QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << "1"
                                    << "$2.50";
    }
    void decimalCommaInAQuantity() {
        QFETCH(QLocale, locale);
        const DefaultLocale shown(locale);
        CartWin& cart = cartWith({2});  // Chisel: 2.50, 4 in stock
        typeQuantity(cart, 0, "2,5");
        QTEST(cart.ListBox1->cell(0, 1), "quantity");
        QTEST(cart.ListBox1->cell(0, 2), "lineTotal");
    }

    // A quantity whose point or comma is neither of the locale's signs reads as it can only
    // read; alone before three digits it may mean a thousand, and is refused with a beep and
    // both readings, the quantity before kept.
    void quantityThatReadsTwoWaysIsRefused_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QStringList>("events");
        // French uses a comma for decimals, so the point is neither of its signs. Three digits
        // follow it, so it could be a decimal point giving 1 or a grouping giving 1000.
        QTest::newRow("French point before three digits")
            << "fr_FR"
            << "1.000"
            << "1"
            << QStringList{"beep", "message: Problem: \"1.000\" reads two ways: as 1 or as 1000."};
        // The same case in Swiss German with a comma: 1.25 or 1250. The quantity stays 1.
        QTest::newRow("Swiss comma before three digits")
            << "de_CH"
            << "1,250"
            << "1"
            << QStringList{"beep",
                           "message: Problem: \"1,250\" reads two ways: as 1.25 or as 1250."};
        // Only one digit follows the point, so it cannot group and only the decimal reading, 1.5,
        // is left.
        QTest::newRow("French point as a decimal") << "fr_FR"
                                                   << "1.5"
                                                   << "1.5" << QStringList{};
    }
    void quantityThatReadsTwoWaysIsRefused() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        const DefaultLocale shown{QLocale(locale)};
        CartWin& cart = cartWith({2});  // Chisel: 2.50, 4 in stock
        AlertRecorder alerts;
        typeQuantity(cart, 0, typed);
        QTEST(cart.ListBox1->cell(0, 1), "quantity");
        QTEST(alerts.events, "events");
    }

    // A three-decimal quantity in German shows as German writes it, so the cell left unchanged
    // reads back as the same quantity: "0,125" of a $500 line stays $62.50, never 125 units.
    void quantityCellLeftUnchangedKeepsItsValue() {
        const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
        CartWin& cart = CartWin::instance();
        ModalAnswer answer([](QDialog* dialog) {
            auto* fees = static_cast<AddFeesWin*>(dialog);
            fees->EditField2->setText("Repair");
            // A Repair special cost of 500, so that any misreading of the quantity shows in the
            // line: 0.125 gives 62.50 and 125 would give 62,500.00.
            fees->EditField1->setText("500");
            fees->PushButton1->click();
        });
        cart.PushButton5->click();
        QCOMPARE(cart.ListBox1->rowCount(), 1);
        AlertRecorder alerts;
        typeQuantity(cart, 0, "0,125");
        QCOMPARE(cart.ListBox1->cell(0, 2), "$62.50");
        // The shown text is typed back twice, so two round trips through the cell must keep both
        // the text and the value 0.125.
        for (int again = 0; again < 2; ++again) {
            const QString shown = cart.ListBox1->cell(0, 1);
            typeQuantity(cart, 0, shown);
            QCOMPARE(cart.ListBox1->cell(0, 1), shown);
            QCOMPARE(platform::ValTyped(shown), 0.125);
            QCOMPARE(cart.ListBox1->cell(0, 2), "$62.50");
        }
        QVERIFY(alerts.events.isEmpty());
    }

    // A thousand selected rows at once: rows already in the cart gain a unit where they stand,
    // the rest are appended in the result list's order, an item whose line no money text holds
    // is left out with one message per Return, and no stock limits an add.
    void manySelectedRowsAddAsOneAtATime() {
        // Garden charges a fee of 0.5 at the default rate, and Food has no fee and a rate of 0.
        store_->addCategory("Garden:0.5:");
        store_->addCategory("Food::0");
        const QStringList tables{"Tools", "Garden", "Food", "None"};
        for (int i = 0; i < 1000; ++i) {
            // The prices spread over 0.01 to 49.99, for example i = 1 gives (37 + 1) / 100 = 0.38.
            // The stock is i % 3, and the details hold price / 2 and price / 4.
            const double price = (i * 37 % 4999 + 1) / 100.0;
            store_->addItem(
                tables[i % 4], QString("Item %1").arg(i, 4, 10, QChar('0')),
                i % 5 ? QString("P%1").arg(i) : QString(), price, i % 3,
                QString("note %1::;::%2::;::%3::;::0").arg(i).arg(price / 2).arg(price / 4));
        }
        // The Gold item is priced 1e308, with a details field of 10^308 in the place the wholesale
        // price takes, so neither its retail nor its wholesale line fits a money text.
        store_->addItem("None", "Item 0500 Gold", {}, 1e308, 5,
                        "::;::1" + QString(308, '0') + "::;::0::;::0");
        Globals::limitResults = 0;
        Globals::shopcartList = 1;
        Main& main = listAll();
        // The four init items, the thousand items and Gold make 1005 rows, all listed with
        // limitResults at 0.
        QCOMPARE(main.ListBox1->rowCount(), 1005);
        CartWin& cart = cartWith({2});  // Chisel
        cart.ListBox1->setListIndex(-1);
        AlertRecorder alerts;

        main.ListBox1->selectAll();
        // All 1005 rows in one Return. Chisel, already in the cart, goes to 2 where it stands. The
        // others are appended at 1 unit each, and Gold is refused once.
        cart.AddToCart();
        // Every third row again, the gold bar among them, at the wholesale price.
        Globals::useWholeSale = true;
        main.ListBox1->setListIndex(-1);
        // Every third row from row 1, which covers Bolt, Gold and many numbered items, gains a
        // unit at the wholesale price.
        for (int row = 1; row < main.ListBox1->rowCount(); row += 3)
            main.ListBox1->setSelected(row, true);
        cart.AddToCart();
        // Set back here because init does not reset it, and the cases that follow expect retail
        // prices.
        Globals::useWholeSale = false;

        const QString refused = "message: Problem: The amount is too large for the cart!";
        // One beep and one message per Return, not one per refused row: Gold is refused in each of
        // the two Returns.
        QCOMPARE(alerts.events, QStringList({"beep", refused, "beep", refused}));
        // 1005 listed rows with Gold left out give 1004 cart rows.
        QCOMPARE(cart.ListBox1->rowCount(), 1004);
        // Sorted by quantity: the rows of one unit, then those of two in their order before.
        QCOMPARE(cart.row(2).cells, QStringList({"Item 0001", "1", "$.38", "0.38", "Garden", "1",
                                                 "0.095", "P1", "Garden:0.5:"}));
        // Item 0998 lists at (998 × 37 % 4999 + 1) / 100 = 19.34. Its second unit came at the
        // wholesale 9.67, which re-priced both units, so the line is 2 × 9.67 = 19.34.
        QCOMPARE(cart.row(1002).cells, QStringList({"Item 0998", "2", "$19.34", "9.67", "Food", "2",
                                                    "4.835", "P998", "Food::0"}));
        // Chisel reached 2 units first, so among the rows of two it is last, keeping its order
        // from before the sort.
        QCOMPARE(cart.row(1003).cells, QStringList({"Chisel", "2", "$5.00", "2.5", "Tools", "4",
                                                    "1.25", "CH-1", "Tools:1:0.05"}));
        // Every row's cells and item, as the one-at-a-time adding left them.
        QByteArray cells;
        for (const CartRow& row : cart.rows())
            cells +=
                (row.cells.join('|') + '|' + row.table + '|' + QString::number(row.rowid) + '\n')
                    .toUtf8();
        // A SHA-1 digest of every row's description, so a change to any cell, table or item among
        // the 1004 rows fails the comparison.
        QCOMPARE(QCryptographicHash::hash(cells, QCryptographicHash::Sha1).toHex(),
                 QByteArray("04fb013bf63a0e6992715e9ee4dab47a11e570e5"));
        QCOMPARE(totals(cart), QStringList({"$24,322.13", "$1,565.06", "$25,887.19"}));
    }

    // No line and no total of the cart may go past what a money text holds, which would show
    // no number and be read back as nothing: the change is refused with a message.
    void amountsPastTheMoneyTextAreRefused() {
        const QString huge = "1" + QString(300, '0');
        // Gold Bar is listed at index 4, after Drill, at 1e308.
        store_->addItem("None", "Gold Bar", {}, 1e308, 5);
        Main& main = listAll();
        CartWin& cart = cartWith({});
        const QStringList refused{"beep",
                                  "message: Problem: The amount is too large for the cart!"};
        const auto addSpecial = [&cart](const QString& price) {
            ModalAnswer answer([price](QDialog* dialog) {
                auto* fees = static_cast<AddFeesWin*>(dialog);
                fees->EditField2->setText("Labour");
                fees->EditField1->setText(price);
                fees->PushButton1->click();
            });
            cart.PushButton5->click();
        };

        AlertRecorder alerts;
        // 10^400 is beyond what a money text holds, so no row is added.
        addSpecial("1" + QString(400, '0'));
        QCOMPARE(cart.ListBox1->rowCount(), 0);
        QCOMPARE(alerts.events, refused);

        alerts.events.clear();
        addSpecial(huge);
        QCOMPARE(cart.ListBox1->rowCount(), 1);
        // 2,000,000,000 is under the 2147483647-unit limit, so the refusal comes from the line, 2
        // × 10^309, passing the money-text limit. The quantity stays 1.
        typeQuantity(cart, 0, "2000000000");
        QCOMPARE(cart.ListBox1->cell(0, 1), "1");
        QCOMPARE(alerts.events, refused);

        // A second line that fits alone but not in the total with the first.
        cart.PushButton2->click();
        alerts.events.clear();
        const QString largest = "1" + QString(306, '0');
        // Each 10^306 line fits alone, but the second would take the total past the limit and is
        // the one refused.
        addSpecial(largest);
        addSpecial(largest);
        QCOMPARE(cart.ListBox1->rowCount(), 1);
        QCOMPARE(alerts.events, refused);

        alerts.events.clear();
        cart.PushButton2->click();
        main.ListBox1->setListIndex(4);  // Gold Bar
        // Gold Bar's retail line of 1e308 is refused even in an empty cart, which stays empty with
        // zero totals.
        cart.AddToCart();
        QCOMPARE(cart.ListBox1->rowCount(), 0);
        QCOMPARE(alerts.events, refused);
        QCOMPARE(totals(cart), QStringList({"$.00", "$.00", "$.00"}));
    }

    // Return, Enter, Backspace and a double-click take one unit off the first selected row.
    void loweringKeys_data() {
        QTest::addColumn<int>("key");  // 0 for a double-click
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("after");
        const QStringList cart{"Anvil", "Bolt", "Chisel"};
        // Rows 0 and 2 are selected, and only row 0 goes from 3 to 2.
        QTest::newRow("Return lowers the first selected row only")
            << int(Qt::Key_Return) << QStringList{"3", "1", "2"} << QList<int>{0, 2} << cart
            << QStringList{"2", "1", "2"};
        QTest::newRow("Enter") << int(Qt::Key_Enter) << QStringList{"1", "3", "2"} << QList<int>{1}
                               << cart << QStringList{"1", "2", "2"};
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << QStringList{"3", "3", "3"}
                                   << QList<int>{2} << cart << QStringList{"3", "3", "2"};
        QTest::newRow("double-click") << 0 << QStringList{"3", "3", "3"} << QList<int>{0} << cart
                                      << QStringList{"2", "3", "3"};
        // Bolt at 1 is removed and Chisel stays at 5, since only the first selected row is
        // lowered.
        QTest::newRow("at 1 the row goes, the other selected rows stay")
            << int(Qt::Key_Backspace) << QStringList{"2", "1", "5"} << QList<int>{1, 2}
            << QStringList{"Anvil", "Chisel"} << QStringList{"2", "5"};
        // 2.50 lowered by one key press becomes 1.
        QTest::newRow("a fraction is made whole")
            << int(Qt::Key_Backspace) << QStringList{"2.50", "1", "1"} << QList<int>{0} << cart
            << QStringList{"1", "1", "1"};
        // 0.5 lowered is removed, so only Bolt and Chisel remain.
        QTest::newRow("a fraction below 1 goes")
            << int(Qt::Key_Backspace) << QStringList{"0.5", "1", "1"} << QList<int>{0}
            << QStringList{"Bolt", "Chisel"} << QStringList{"1", "1"};
        QTest::newRow("forward Delete does nothing")
            << int(Qt::Key_Delete) << QStringList{"3", "1", "2"} << QList<int>{0} << cart
            << QStringList{"3", "1", "2"};
        QTest::newRow("nothing selected") << int(Qt::Key_Backspace) << QStringList{"1", "1", "1"}
                                          << QList<int>{} << cart << QStringList{"1", "1", "1"};
    }
    void loweringKeys() {
        QFETCH(int, key);
        QFETCH(QStringList, before);
        QFETCH(QList<int>, selected);
        CartWin& cart = cartWith({0, 1, 2});
        for (int row = 0; row < 3; ++row) {
            // Each row is re-priced through CartRow so that the quantity and line cells set in the
            // list agree with each other, and calculate then refreshes the totals from them.
            CartRow set = cart.row(row);
            set.setCell(CartRow::Quantity, before[row]);
            set.reprice();
            cart.ListBox1->setCell(row, 1, set.cell(CartRow::Quantity));
            cart.ListBox1->setCell(row, 2, set.cell(CartRow::LineTotal));
        }
        cart.calculate();
        for (int row : selected) cart.ListBox1->setSelected(row, true);

        if (key)
            QTest::keyClick(cart.ListBox1, Qt::Key(key));
        else
            emit cart.ListBox1->doubleClicked(cart.ListBox1->model()->index(selected[0], 0));

        QTEST(column(*cart.ListBox1, 0), "names");
        QTEST(column(*cart.ListBox1, 1), "after");
        // Every line total is the quantity at its unit price, and the totals follow.
        double subTotal = 0;
        // Each line total must equal the shown quantity times the unit price, so a lowered or
        // fractional quantity cannot leave a stale line.
        for (const CartRow& row : cart.rows()) {
            const double line =
                Val(row.cell(CartRow::Quantity)) * Val(row.cell(CartRow::UnitPrice));
            QCOMPARE(row.cell(CartRow::LineTotal), Globals::getDollar(line));
            subTotal += line;
        }
        QCOMPARE(cart.StaticText4->text(), Globals::getDollar(subTotal));
        // Remove (PushButton4) is enabled exactly when some row is selected, including after a
        // selected row was removed.
        QCOMPARE(cart.PushButton4->isEnabled(), cart.ListBox1->listIndex() >= 0);
    }

    void lastRowLoweredAwayEmptiesTheCart() {
        CartWin& cart = cartWith({1});
        cart.ListBox1->setListIndex(0);
        // Backspace lowers Bolt's only unit, which removes the last row.
        QTest::keyClick(cart.ListBox1, Qt::Key_Backspace);
        QCOMPARE(cart.ListBox1->rowCount(), 0);
        QCOMPARE(totals(cart), QStringList({"$.00", "$.00", "$.00"}));
        // With no rows, Checkout, Clear and Remove are all disabled.
        QVERIFY(!cart.PushButton1->isEnabled() && !cart.PushButton2->isEnabled());
        QVERIFY(!cart.PushButton4->isEnabled());
    }

    void headingSortsNumbersByValue_data() {
        QTest::addColumn<int>("heading");
        QTest::addColumn<QStringList>("names");
        // Anvil 10.00, Bolt 9.00, Drill 100.00; quantities typed 10, 9, 100 in that order.
        QTest::newRow("Item: by text") << 0 << QStringList{"Anvil", "Bolt", "Drill"};
        QTest::newRow("Quantity: 9 before 10 before 100")
            << 1 << QStringList{"Bolt", "Anvil", "Drill"};
        QTest::newRow("Total: $9.00 before $10.00") << 2 << QStringList{"Bolt", "Anvil", "Drill"};
    }
    void headingSortsNumbersByValue() {
        QFETCH(int, heading);
        // Added as Drill, Anvil, Bolt. Setting the quantity cells does not re-price them, so the
        // totals stay 100.00, 10.00 and 9.00.
        CartWin& cart = cartWith({3, 0, 1});
        const QMap<QString, QString> typed{{"Anvil", "10"}, {"Bolt", "9"}, {"Drill", "100"}};
        for (int row = 0; row < 3; ++row)
            cart.ListBox1->setCell(row, 1, typed[cart.ListBox1->cell(row, 0)]);
        // Cleared first so that the heading click sorts from no sorted column.
        cart.ListBox1->setSortedColumn(-1);
        // A text sort would put "10" before "9" and "$10.00" before "$9.00". Bolt coming first in
        // both numeric columns shows they are compared by value.
        emit cart.ListBox1->header()->sectionClicked(heading);
        QTEST(column(*cart.ListBox1, 0), "names");

        // The next activation sorts by the stored column again.
        Globals::shopcartList = 0;
        cart.ListBox1->setCell(0, 0, "Zinc");
        // Activation sorts by the stored column 0 again, so the row renamed Zinc moves to the end.
        cart.Event_Activate();
        QCOMPARE(cart.ListBox1->cell(cart.ListBox1->rowCount() - 1, 0), QString("Zinc"));
    }

    void clearEmptiesTheCart() {
        CartWin& cart = cartWith({0, 1, 2});
        cart.ListBox1->setSelected(1, true);
        // A selected row enables both Clear and Remove.
        QVERIFY(cart.PushButton2->isEnabled() && cart.PushButton4->isEnabled());
        cart.PushButton2->click();
        QCOMPARE(cart.ListBox1->rowCount(), 0);
        QCOMPARE(totals(cart), QStringList({"$.00", "$.00", "$.00"}));
        QVERIFY(!cart.PushButton1->isEnabled());
        QVERIFY(!cart.PushButton2->isEnabled());
        QVERIFY(!cart.PushButton4->isEnabled());
    }

    void removeTakesEverySelectedRow() {
        CartWin& cart = cartWith({0, 1, 2, 3});
        QVERIFY(!cart.PushButton4->isEnabled());
        cart.ListBox1->setSelected(1, true);
        cart.ListBox1->setSelected(3, true);
        QVERIFY(cart.PushButton4->isEnabled());
        // Removing rows 1 and 3 leaves Anvil and Chisel, whose sub-total is 10 + 2.50 = 12.50.
        cart.PushButton4->click();
        QCOMPARE(column(*cart.ListBox1, 0), QStringList({"Anvil", "Chisel"}));
        QCOMPARE(cart.StaticText4->text(), QString("$12.50"));
        QVERIFY(cart.PushButton1->isEnabled());
    }

    void geometry_data() {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<bool>("onScreen");
        QTest::newRow("on the screen") << QRect(100, 120, 400, 300) << true;
        QTest::newRow("title bar on no screen") << QRect(20000, 120, 400, 300) << false;
        QTest::newRow("above the screens") << QRect(100, -5000, 400, 300) << false;
    }
    void geometry() {
        QFETCH(QRect, stored);
        QFETCH(bool, onScreen);
        Globals::cartX = stored.x();
        Globals::cartY = stored.y();
        Globals::cartWidth = stored.width();
        Globals::cartHeight = stored.height();
        CartWin& cart = CartWin::instance();
        QCoreApplication::processEvents();

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // A stored rectangle whose title bar lies on no screen is replaced by its size placed 8
        // pixels in from the primary screen's right and bottom edges. For a screen from 0 to 1919
        // wide, x = 1920 − 408 = 1512.
        const QRect expected = onScreen ? stored
                                        : QRect(screen.right() + 1 - (400 + 8),
                                                screen.bottom() + 1 - (300 + 8), 400, 300);
        QCOMPARE(cart.geometry(), expected);
        // Opening stores nothing, not even the correction.
        QCOMPARE(QRect(Globals::cartX, Globals::cartY, Globals::cartWidth, Globals::cartHeight),
                 stored);
        QVERIFY(Globals::Cartvisible);

        // Moving the window stores the new position at once.
        cart.move(30, 60);
        QCoreApplication::processEvents();
        const QPoint moved = cart.geometry().topLeft();
        QCOMPARE(QPoint(Globals::cartX, Globals::cartY), moved);
        // 100 × 100 is held at 306 × 200, so the stored size follows the window's real size, not
        // the one asked for.
        cart.resize(100, 100);
        QCoreApplication::processEvents();
        QCOMPARE(QSize(Globals::cartWidth, Globals::cartHeight), QSize(306, 200));
        cart.resize(500, 400);
        QCoreApplication::processEvents();
        QCOMPARE(QSize(Globals::cartWidth, Globals::cartHeight), QSize(500, 400));
        // The controls keep their distance to the edges they are locked to.
        QCOMPARE(cart.ListBox1->geometry(), QRect(7, 7, 292 + 194, 180 + 89));
        QCOMPARE(cart.PushButton1->geometry(), QRect(206 + 194, 194 + 89, 93, 20));
        QCOMPARE(cart.StaticText6->geometry(), QRect(97, 246 + 89, 100, 20));

        emit cart.ListBox1->header()->sectionClicked(2);
        // Closing stores the heading sort and clears the visible flag. The next instance() opens
        // at the stored geometry with that sort and no rows.
        cart.close();
        QVERIFY(!Globals::Cartvisible);
        QCOMPARE(Globals::shopcartList, 2);
        QCOMPARE(CartWin::instance().geometry(), QRect(moved, QSize(500, 400)));
        QCOMPARE(CartWin::instance().ListBox1->sortedColumn(), 2);
        QCOMPARE(CartWin::instance().ListBox1->rowCount(), 0);
    }

    void closedOnlyByTheProgram() {
        CartWin& cart = cartWith({0});
        QCloseEvent byUser;
        // Marked spontaneous like a close from the window's title bar. The cart ignores it, so it
        // stays open with its row.
        QSpontaneKeyEvent::setSpontaneous(&byUser);
        qApp->notify(&cart, &byUser);
        QVERIFY(!byUser.isAccepted());
        QVERIFY(CartWin::exists() && cart.isVisible() && Globals::Cartvisible);
        QCOMPARE(cart.ListBox1->rowCount(), 1);
    }

    void checkoutFollowsTheRows() {
        Main& main = Main::instance();
        CartWin& cart = CartWin::instance();
        QVERIFY(inFront(&main));
        const auto checkOutEnabled = [] {
            // The menu items are updated before being read, so enabled reflects the cart's current
            // rows.
            MenuRegistry::instance().updateItems();
            return item("FileCheckOut")->isEnabled();
        };
        QVERIFY(!cart.PushButton1->isEnabled() && !checkOutEnabled());

        cartWith({1});
        QVERIFY(cart.PushButton1->isEnabled() && checkOutEnabled());
        QSignalSpy checkout(cart.PushButton1, &QPushButton::clicked);
        ModalAnswer checkoutWindow;
        // The menu command pushes the cart's Checkout button once. The dialog is not confirmed, so
        // the row stays.
        MenuRegistry::instance().dispatch("FileCheckOut");
        QCOMPARE(checkout.count(), 1);
        QCOMPARE(checkoutWindow.shown, QStringList{"Checkout"});
        QCOMPARE(cart.ListBox1->rowCount(), 1);

        cart.ListBox1->setListIndex(0);
        cart.PushButton4->click();
        // Removing the only row disables both the button and the menu item.
        QVERIFY(!cart.PushButton1->isEnabled() && !checkOutEnabled());

        ModalAnswer answer([](QDialog* dialog) {
            auto* fees = static_cast<AddFeesWin*>(dialog);
            fees->EditField2->setText("Labour");
            fees->EditField1->setText("5");
            fees->PushButton1->click();
        });
        cart.PushButton5->click();
        // Adding a special cost with the main window in front enables them again.
        QVERIFY(inFront(&main));
        QVERIFY(cart.PushButton1->isEnabled() && checkOutEnabled());
    }

    // The cart floats over the main window: with the cart in front, the menu shortcuts serve
    // the main window.
    void shortcutsWithTheCartInFrontServeTheMainWindow() {
        Main& main = Main::instance();
        QVERIFY(inFront(&main));
        CartWin& cart = cartWith({1});
        QVERIFY(inFront(&cart));
        cart.ListBox1->setFocus();
        QSignalSpy checkout(cart.PushButton1, &QPushButton::clicked);

        ModalAnswer newItem;
        // Ctrl+N goes to the main window's menu and opens the New Item dialog, even with the cart
        // in front.
        QTest::keyClick(cart.ListBox1, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(newItem.seen);
        QCOMPARE(newItem.shown, QStringList{"New Item"});

        QVERIFY(inFront(&cart));
        ModalAnswer checkoutWindow;
        // Ctrl+O reaches File > Check Out, which pushes the cart's Checkout button.
        QTest::keyClick(cart.ListBox1, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(checkout.count(), 1);
        QCOMPARE(checkoutWindow.shown, QStringList{"Checkout"});

        // Select All stays with the cart's list, which has the focus.
        cartWith({2});
        QVERIFY(inFront(&cart));
        cart.ListBox1->setFocus();
        QTest::keyClick(cart.ListBox1, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(cart.ListBox1->selected(0) && cart.ListBox1->selected(1));
        // Select All selects both cart rows and leaves the main list with no selection.
        QCOMPARE(main.ListBox1->listIndex(), -1);
    }

    void specialCost_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("alerts");
        const QStringList none;
        // The price is kept as "12.5", and the line shows in the chosen currency as €12.50. The
        // ProductId cell reads "None".
        QTest::newRow("12.5") << "Repair"
                              << "12.5" << true << QStringList{"Repair", "1", "€12.50", "12.5", "",
                                                               "",       "",  "None",   ""}
                              << none;
        // "-5.00" is kept as "-5", and the line shows as €-5.00.
        QTest::newRow("negative") << "Discount"
                                  << "-5.00" << true
                                  << QStringList{"Discount", "1", "€-5.00", "-5", "",
                                                 "",         "",  "None",   ""}
                                  << none;
        QTest::newRow("Cancel") << "Repair"
                                << "12.5" << false << QStringList{} << none;
        QTest::newRow("currency symbol refused")
            << "Repair"
            << "$5" << true << QStringList{}
            << QStringList{"beep",
                           "message: The price must be a plain number, such as 12.50 or -5."};
        QTest::newRow("empty price refused")
            << "Repair"
            << "" << true << QStringList{}
            << QStringList{"beep",
                           "message: The price must be a plain number, such as 12.50 or -5."};
        QTest::newRow("line break in the name refused")
            << "Re\npair"
            << "5" << true << QStringList{}
            << QStringList{"beep", "message: The name of a special cost must fit on one line."};
    }
    void specialCost() {
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(bool, ok);
        QFETCH(QStringList, cells);
        // Set to € so that both the dialog's currency label and the line total show that the
        // currency is read when the dialog opens.
        Globals::Currency = "€";
        CartWin& cart = CartWin::instance();
        AlertRecorder alerts;
        QString currency;
        bool stayedOpen = false;
        ModalAnswer answer([&](QDialog* dialog) {
            auto* fees = static_cast<AddFeesWin*>(dialog);
            currency = fees->StaticText2->text();
            fees->EditField2->setText(name);
            fees->EditField1->setText(price);
            (ok ? fees->PushButton1 : fees->PushButton2)->click();
            stayedOpen = fees->isVisible();
        });
        cart.PushButton5->click();

        QVERIFY(answer.seen);
        QCOMPARE(answer.shown, QStringList{"Special Cost"});
        QCOMPARE(currency, QString("€"));
        QTEST(alerts.events, "alerts");
        // A refused entry keeps the dialog open for correction, so it stays open exactly when
        // something was alerted.
        QCOMPARE(stayedOpen, !alerts.events.isEmpty());
        QCOMPARE(cart.ListBox1->rowCount(), cells.isEmpty() ? 0 : 1);
        if (!cells.isEmpty()) QCOMPARE(cart.row(0).cells, cells);
        QCOMPARE(cart.PushButton1->isEnabled(), !cells.isEmpty());
    }

    // A price typed with a decimal comma where the system writes one is the decimal it shows,
    // kept with a point; elsewhere it is no plain number.
    void decimalCommaInASpecialCost_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("alerts");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                                << QStringList{"Repair", "1", "$12.50", "12.5", "",
                                               "",       "",  "None",   ""}
                                << QStringList{};
        QTest::newRow("US English")
            << QLocale(QLocale::English, QLocale::UnitedStates) << QStringList{}
            << QStringList{"beep",
                           "message: The price must be a plain number, such as 12.50 or -5."};
    }
    void decimalCommaInASpecialCost() {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, cells);
        const DefaultLocale shown(locale);
        CartWin& cart = CartWin::instance();
        AlertRecorder alerts;
        ModalAnswer answer([](QDialog* dialog) {
            auto* fees = static_cast<AddFeesWin*>(dialog);
            fees->EditField2->setText("Repair");
            fees->EditField1->setText("12,50");
            fees->PushButton1->click();
            // A refused price leaves the dialog open, so it is cancelled to end the modal loop.
            if (fees->isVisible()) fees->PushButton2->click();
        });
        cart.PushButton5->click();
        QTEST(alerts.events, "alerts");
        QCOMPARE(cart.ListBox1->rowCount(), cells.isEmpty() ? 0 : 1);
        if (!cells.isEmpty()) QCOMPARE(cart.row(0).cells, cells);
    }

    void paymentTypesFollowTheSettings_data() {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("expected");
        QTest::newRow("row still there") << 2 << 3 << 2;
        QTest::newRow("row gone") << 2 << 2 << -1;
        QTest::newRow("none chosen") << -1 << 2 << -1;
    }
    void paymentTypesFollowTheSettings() {
        QFETCH(int, chosen);
        QFETCH(int, remaining);
        // The first entry is left off the menu, and each name ends at the NUL, so Cash, Card,
        // Check and Voucher make four items with Card at index 1.
        Globals::paymenttypes = {QString(), QString("Cash") + QChar(0) + "0",
                                 QString("Card") + QChar(0) + "2.5", "Check", "Voucher"};
        CartWin& cart = CartWin::instance();
        QCOMPARE(cart.PopupMenu1->count(), 4);
        QCOMPARE(cart.PopupMenu1->itemText(1), QString("Card"));
        QCOMPARE(cart.PopupMenu1->itemText(2), QString("Check"));
        QCOMPARE(cart.PopupMenu1->currentIndex(), 0);
        cart.PopupMenu1->setCurrentIndex(chosen);

        // Keeps the first, unlisted entry plus remaining names. With 2, only Cash and Card are
        // left, so a chosen index of 2 no longer exists and the choice falls back to −1.
        Globals::paymenttypes = Globals::paymenttypes.mid(0, remaining + 1);
        cart.Event_Activate();
        QCOMPARE(cart.PopupMenu1->count(), remaining);
        QTEST(cart.PopupMenu1->currentIndex(), "expected");
    }

    // A start with the cart open shows it before the main window, to which the window manager
    // cannot tie it yet: the cart is shown again once the main window is, tied to it, so that
    // it stays in front of it.
    void cartShownBeforeTheMainWindowIsShownAgainAfterIt() {
        Main& main = Main::instance();
        main.hide();
        // With the main window hidden, opening the cart shows it at once.
        CartWin& cart = CartWin::instance();
        QVERIFY(cart.isVisible());
        QStringList shown;
        // Records every Show of the cart and whether the main window was visible at that moment.
        EventWatch watch(&cart, QEvent::Show, [&shown, &main] {
            shown << (main.isVisible() ? "after the main window" : "before");
        });
        main.show();
        // The cart must be shown exactly once more, after the main window, and then tied to it as
        // its transient parent.
        QTRY_COMPARE(shown, QStringList{"after the main window"});
        QVERIFY(cart.isVisible());
        QCOMPARE(cart.windowHandle()->transientParent(), main.windowHandle());
    }

    // A confirmed check-out records the sale, then empties the cart and shows the lowered stock
    // in the main list.
    void confirmedCheckoutEmptiesTheCartAndLowersTheStock() {
        // The clock is fixed so that the daily revenue file is named 03-05-2024. The scope guard
        // restores the real clock even when a check ends the case early.
        platform::Clock::setNowForTesting(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        const auto realClock = qScopeGuard([] { platform::Clock::setNowForTesting(std::nullopt); });
        Main& main = Main::instance();
        // Anvil twice and Drill once: 2 units and 1 unit.
        CartWin& cart = cartWith({0, 0, 3});
        AlertRecorder alerts;
        QVERIFY(checkOutPaying500(cart));
        QCOMPARE(cart.ListBox1->rowCount(), 0);
        QVERIFY(!cart.PushButton1->isEnabled() && !cart.PushButton2->isEnabled());
        QCOMPARE(totals(cart), QStringList({"$.00", "$.00", "$.00"}));
        // Anvil 5 - 2, Bolt, Chisel, Drill 3 - 1.
        QCOMPARE(column(*main.ListBox1, 2), QStringList({"3", "100", "4", "2"}));
        QCOMPARE(QDir(store_->file("Transactions")).entryList(QDir::Files).size(), 1);
        // The daily revenue file is created, and its first line reads 3.
        QCOMPARE(readFile(store_->file("Revenue/Daily/03-05-2024")).left(2), QByteArray("3\r"));
        QCOMPARE(alerts.events, QStringList());
    }

    // With the settings asking for it, the confirmed sale prints straight to the printer and
    // keeps the page setup it used; without, nothing prints. The sale is recorded either way.
    // A print asked for that has nowhere to go is told once, with a beep; the sale stands.
    void confirmedCheckoutPrintsWhenAsked_data() {
        QTest::addColumn<bool>("printreceipt");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QStringList>("alerts");
        QTest::newRow("asked") << true << "receipt.pdf" << true << QStringList();
        QTest::newRow("not asked") << false << "receipt.pdf" << false << QStringList();
        // The folder in the output path does not exist, so nothing is written and the sale is
        // still recorded.
        QTest::newRow("asked, nowhere to print")
            << true << "no such folder/receipt.pdf" << false
            << QStringList({"beep", "message: " + ReceiptPrint::notPrintedMessage(false)});
    }
    void confirmedCheckoutPrintsWhenAsked() {
        QFETCH(bool, printreceipt);
        QFETCH(QString, output);
        QFETCH(bool, printed);
        Globals::printreceipt = printreceipt;
        // Cleared so that a page setup starting with "PageSetup 1" can only come from this
        // checkout's print.
        Globals::ReceiptSetup.clear();
        ReceiptPrint::outputFileForTesting = store_->file(output);
        ReceiptPrint::optionKeyForTesting = false;
        // The printing hooks are cleared on every exit, so later cases print nowhere.
        const auto straight = qScopeGuard([] {
            ReceiptPrint::outputFileForTesting.clear();
            ReceiptPrint::optionKeyForTesting.reset();
        });
        CartWin& cart = cartWith({0, 3});
        AlertRecorder alerts;
        QVERIFY(checkOutPaying500(cart));
        QCOMPARE(QFileInfo::exists(ReceiptPrint::outputFileForTesting), printed);
        QCOMPARE(Globals::ReceiptSetup.startsWith("PageSetup 1\n"), printed);
        QTEST(alerts.events, "alerts");
        QCOMPARE(cart.ListBox1->rowCount(), 0);
        QCOMPARE(QDir(store_->file("Transactions")).entryList(QDir::Files).size(), 1);
    }

    // A German sale of 1,125 Hammers on top of 3 sold is shown as German writes it wherever it
    // shows afterwards: the main list's Sales, the history's quantity, the receipt printed at
    // check-out and the history's reprint, which agree; never as 1 unit or as 4125.
    void fractionalSaleShownAsTheLocaleWritesIt() {
        const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
        platform::Clock::setNowForTesting(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        Globals::printreceipt = true;
        Globals::useInvoice = false;
        ReceiptPrint::outputFileForTesting = store_->file("receipt.pdf");
        ReceiptPrint::optionKeyForTesting = false;
        const auto restore = qScopeGuard([] {
            platform::Clock::setNowForTesting(std::nullopt);
            Globals::printreceipt = false;
            ReceiptPrint::outputFileForTesting.clear();
            ReceiptPrint::optionKeyForTesting.reset();
        });
        // Hammer at 12.50, with 3 already sold in its details' last field.
        store_->addItem("Tools", "Hammer", "H1", 12.5, 10, "info::;::8::;::6::;::3");
        Main& main = listAll();
        QCOMPARE(main.ListBox1->cell(4, 0), "Hammer");
        CartWin& cart = cartWith({4});
        // German reads "1,125" as 1.125 units, and 1.125 × 12.50 = 14.0625, which shows as 14.06.
        typeQuantity(cart, 0, "1,125");
        QVERIFY(checkOutPaying500(cart));

        QCOMPARE(main.ListBox1->cell(4, 0), "Hammer");
        // 3 + 1.125 = 4.125 units sold, shown in German as "4,125".
        QCOMPARE(main.ListBox1->cell(4, ResultRow::UnitSales), "4,125");
        const std::optional<QString> receipt = pdfText(ReceiptPrint::outputFileForTesting);
        // The first receipt's file is removed so that the text read after the reprint can only
        // come from the reprint.
        QVERIFY(QFile::remove(ReceiptPrint::outputFileForTesting));

        TransWin& history = TransWin::instance();
        QCOMPARE(history.ListBox2->rowCount(), 1);
        QCOMPARE(history.ListBox2->cell(0, 2), "1,125");
        QVERIFY(history.EditField1->text().contains("\r1,125 Hammer::$14.06\r"));
        history.show();
        ModalAnswer answer([](QDialog* dialog) { dialog->accept(); });
        history.PushButton3->click();
        QVERIFY(answer.seen);
        const std::optional<QString> reprint = pdfText(ReceiptPrint::outputFileForTesting);
        // Skipped only after every check that needs no PDF reader has run.
        if (!receipt || !reprint) QSKIP("no pdftotext here to read the PDF");
        const QRegularExpression line(R"(\n *1,125 Hammer +\$14\.06 *\n)");
        QVERIFY2(receipt->contains(line), qPrintable(*receipt));
        QVERIFY2(reprint->contains(line), qPrintable(*reprint));
    }

    // File > Check Out (which pushes "Checkout...") with a quantity still being typed: the
    // typing is judged before the check-out reads the cart, so the sale is recorded as the
    // check-out showed and collected it.
    void checkOutWithTheQuantityCellOpen() {
        platform::Clock::setNowForTesting(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        const auto realClock = qScopeGuard([] { platform::Clock::setNowForTesting(std::nullopt); });
        Main& main = Main::instance();
        CartWin& cart = cartWith({0});  // Anvil: 10.00, 5 in stock, fee 1 and rate 0.05
        QVERIFY(inFront(&cart));
        cart.ListBox1->setListIndex(0);
        // The editor is left open with "3" typed and not committed.
        cart.ListBox1->editCell(0, 1);
        QVERIFY(cart.ListBox1->activeCell());
        cart.ListBox1->activeCell()->setText("3");

        QString shown;
        ModalAnswer payment([&shown](QDialog* dialog) {
            auto* window = qobject_cast<cOutWin*>(dialog);
            QVERIFY(window);
            shown = window->StaticText4->text();
            window->EditField1->setText("40");
            window->PushButton1->click();
            window->PushButton1->click();
        });
        cart.PushButton1->click();

        QVERIFY(payment.seen);
        // The typing is judged first: 3 × 10 = 30, plus 30 × 0.05 = 1.50 of tax, plus the fee 1,
        // gives 32.50.
        QCOMPARE(shown, "$32.50");
        const QStringList records = QDir(store_->file("Transactions")).entryList(QDir::Files);
        QCOMPARE(records.size(), 1);
        const QByteArray record = readFile(store_->file("Transactions/" + records[0]));
        QVERIFY2(record.contains("Anvil(Tools:3:"), record);
        QVERIFY2(record.contains("Total:: 32.5\r"), record);
        QVERIFY2(record.contains("Cash Tender:: 40\r"), record);
        // Anvil's stock drops from 5 to 2 by the 3 units committed at checkout.
        QCOMPARE(column(*main.ListBox1, 2), QStringList({"2", "100", "4", "3"}));
    }

    // A tender of 10^34 on the keypad is refused like an expression that does not evaluate, and
    // each push says so: the check-out cannot be confirmed, and no sale is recorded.
    void tenderNoMoneyTextHoldsRecordsNoSale() {
        CartWin& cart = cartWith({3});
        AlertRecorder alerts;
        ModalAnswer payment([](QDialog* dialog) {
            auto* window = qobject_cast<cOutWin*>(dialog);
            QVERIFY(window);
            // The keypad text multiplies two large numbers to about 10^34, a product no money text
            // holds.
            window->EditField1->setText("99999999999999999999x99999999999999");
            window->PushButton1->click();
            window->PushButton1->click();
            QCOMPARE(window->StaticText5->text(), "$.00");
            QCOMPARE(window->StaticText6->text(), "$.00");
            // Change and tender stay at $.00, and btnreturn stays false, so the checkout is not
            // confirmed.
            QVERIFY(!window->btnreturn);
        });
        cart.PushButton1->click();
        QVERIFY(payment.seen);
        QVERIFY(QDir(store_->file("Transactions")).entryList(QDir::Files).isEmpty());
        QCOMPARE(cart.ListBox1->rowCount(), 1);
        const QStringList told{"beep", "message: " + CheckoutKeypad::kTooLarge};
        // Each of the two pushes beeps and shows the too-large message.
        QCOMPARE(alerts.events, told + told);
    }

    // Return in an empty search field pushes the disabled button: nothing is sold.
    void checkoutOfAnEmptyCartRecordsNothing() {
        CartWin& cart = CartWin::instance();
        ModalAnswer none;
        // Calls the button's action directly, as Return would, with the button disabled on an
        // empty cart.
        cart.PushButton1_Action();
        QCoreApplication::processEvents();
        QVERIFY(!none.seen);
        QVERIFY(!QFileInfo::exists(store_->file("Transactions")));
        // No sale folder and no revenue folder appear, so nothing was written at all.
        QVERIFY(!QFileInfo::exists(store_->file("Revenue")));
    }
};

QTEST_MAIN(CartWinTest)
#include "CartWinTest.moc"
