/*
 * Tests the search side of the inventory main window: how the search field, the mode, joiner and
 * scope pop-ups and the search delay (Timer1) produce result rows, which cells and alignment those
 * rows get, how the list sorts and keeps its selection and scroll position, and what Return, Enter
 * and other keys do in the field and in the list. init gives each test a fresh TempStore, a
 * category list of one empty entry, and "$" as the currency. openMain opens the window as at
 * start-up and puts its list under model checking. lookup sets the pop-ups under signal blockers,
 * so only its own explicit Lookup runs a search.
 */
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "inventory/Main.h"
#include "inventory/ResultRow.h"
#include "inventory/SearchQuery.h"
#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "pos/CartWin.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "support/DefaultLocale.h"
#include "support/TempStore.h"
#include "support/windows/ListModelCheck.h"
#include "support/windows/ModalAnswer.h"
#include "support/windows/ProgramWindows.h"

namespace {

// Rows of the scope pop-up once the categories are loaded.
constexpr int kAllCategories = 0;
// The scope pop-up starts with these three fixed rows.
constexpr int kProductId = 1;
constexpr int kSeparator = 2;
// Categories follow in the order of Globals::categories without its empty first entry. With "None"
// and "Food" listed, None is row 3 and Food is row 4.
constexpr int kFirstCategory = 3;

// The main window over the database, its categories loaded as at start-up, the start-up
// search delay spent; its result list is checked as a model from here on.
Main& openMain() {
    Main& main = openMainAsAtStartUp();
    // From here on, the result list is checked as an item model while the test runs.
    checkListModel(*main.ListBox1);
    return main;
}

// Runs the search with the pop-ups set as given, without the searches their changes start.
void lookup(Main& main, const QString& text, int mode = SearchQuery::Contains,
            int scope = kAllCategories, bool joinWithOr = false) {
    {
        // The blockers end with this block, so the Lookup below is the only search run.
        const QSignalBlocker quiet1(main.PopupMenu1);
        const QSignalBlocker quiet2(main.PopupMenu2);
        const QSignalBlocker quiet3(main.PopupMenu3);
        main.PopupMenu1->setCurrentIndex(mode);
        // Joiner row 1 is OR.
        main.PopupMenu2->setCurrentIndex(joinWithOr ? 1 : 0);
        main.PopupMenu3->setCurrentIndex(scope);
    }
    main.Lookup(text, mode);
}

QStringList column(const cListbox& list, int column) {
    QStringList cells;
    for (int row = 0; row < list.rowCount(); ++row) cells << list.cell(row, column);
    return cells;
}

QList<int> selectedRows(const cListbox& list) {
    QList<int> rows;
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.selected(row)) rows << row;
    return rows;
}

// The search field's text set as the window itself sets it, starting no search delay.
void setSearchText(Main& main, const QString& text) {
    // The next text change then clears dontupdate instead of starting the delay.
    main.dontupdate = true;
    main.EditField1->setText(text);
}

}  // namespace

class SearchWindowTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempStore> store_;

private slots:
    void init() {
        store_ = std::make_unique<TempStore>();
        // As at start-up, the main window is made before the category list is read.
        Globals::categories = {QString()};
        Globals::Currency = "$";
    }
    void cleanup() {
        closeProgramWindows();
        store_.reset();
    }

    // Each case starts from the list that a search for "hammer" left.
    void scopeDecidesWhichTablesAreSearched_data() {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // The unnamed NONAME item never shows. "food" matches Red Apple only through its ID
        // FOOD-1, and the product-ID scope with no text lists nothing.
        QTest::newRow("all categories, no text: every named item")
            << kAllCategories << "" << QStringList{"Bread", "Hammer", "Red Apple"};
        QTest::newRow("all categories, product ID matches too")
            << kAllCategories << "food" << QStringList{"Red Apple"};
        QTest::newRow("product ID, no text: nothing") << kProductId << "" << QStringList{};
        QTest::newRow("product ID") << kProductId << "food" << QStringList{"Red Apple"};
        QTest::newRow("product ID ignores names") << kProductId << "bread" << QStringList{};
        QTest::newRow("one category")
            << kFirstCategory + 1 << "" << QStringList{"Bread", "Red Apple"};
        // Row 5 is "Gone", whose table is missing; the separator row and -1 also leave the Hammer
        // rows in place.
        QTest::newRow("a missing table alone keeps the rows")
            << kFirstCategory + 2 << "" << QStringList{"Hammer"};
        QTest::newRow("separator keeps the rows") << kSeparator << "" << QStringList{"Hammer"};
        QTest::newRow("no scope keeps the rows") << -1 << "" << QStringList{"Hammer"};
    }
    void scopeDecidesWhichTablesAreSearched() {
        QFETCH(int, scope);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        store_->addItem("None", "Hammer", "H1");
        store_->addItem("None", "", "NONAME");
        // The second argument is false here, while rowCellsFollowTheResultFormat passes its orderB
        // value in this place.
        store_->addCategory("Food:0:", false);
        store_->addItem("Food", "Red Apple", "FOOD-1");
        store_->addItem("Food", "Bread", "B1");
        // Listed, but its table is gone.
        QVERIFY(Globals::thedatabase->InsertRecord(ItemSchema::kCategoryList, {{"Name", "Gone"}}));
        Main& main = openMain();
        lookup(main, "hammer");
        // Every case starts from the same single Hammer row.
        QCOMPARE(column(*main.ListBox1, 0), QStringList{"Hammer"});

        lookup(main, text, SearchQuery::Contains, scope);
        QCOMPARE(column(*main.ListBox1, 0), names);
        QCOMPARE(main.StaticText3->text(), QString("Found %1:").arg(names.size()));
    }

    // Three tables of two items each; the first table starts with an item without a name.
    void limitSpansTablesAndSkipsUnnamedItems_data() {
        // T1's unnamed item comes first but takes none of the limit. A limit of 3 ends after the
        // first T2 row, a limit of 4 at T2's end, and a limit of 1 still gives one named row.
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("tables");
        const QStringList all = {"T1", "T1", "T2", "T2", "T3", "T3"};
        QTest::newRow("default limit above the matches") << 100 << all;
        QTest::newRow("no limit") << 0 << all;
        QTest::newRow("negative: no limit") << -1 << all;
        QTest::newRow("limit ends within the second table") << 3 << all.mid(0, 3);
        QTest::newRow("limit at a table's end") << 4 << all.mid(0, 4);
        QTest::newRow("the unnamed item uses none of the limit") << 1 << all.mid(0, 1);
    }
    void limitSpansTablesAndSkipsUnnamedItems() {
        QFETCH(int, limit);
        QFETCH(QStringList, tables);
        // Empties the category list table, so only T1 to T3 are searched.
        QVERIFY(Globals::thedatabase->SQLExecute("DELETE FROM categorylist3750"));
        for (const QString table : {"T1", "T2", "T3"}) {
            store_->addCategory(table + ":0:");
            if (table == "T1") store_->addItem(table, "");
            store_->addItem(table, table + " widget a");
            store_->addItem(table, table + " widget b");
        }
        // Set before the window opens.
        Globals::limitResults = limit;
        Main& main = openMain();
        lookup(main, "");
        QStringList found;
        for (int row = 0; row < main.ListBox1->rowCount(); ++row) found << main.RowTable(row);
        QCOMPARE(found, tables);
        QCOMPARE(main.StaticText3->text(), QString("Found %1:").arg(tables.size()));
    }

    void rowCellsFollowTheResultFormat_data() {
        // Column 3 shows the retail price, or the wholesale part of the details when wholesale is
        // on; column 5 shows the details' last part, and column 6 shows the price in currency
        // form. Details without parts give 0, 0 and "$.00".
        QTest::addColumn<bool>("orderB");
        QTest::addColumn<bool>("wholesale");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("cells");
        const QString details = ItemRecord::composeDetails("Info", "2.25", "1", "12");
        QTest::newRow("order A, retail")
            << false << false << details << QStringList{"3.5", "12", "$3.50"};
        QTest::newRow("order B, retail")
            << true << false << details << QStringList{"3.5", "12", "$3.50"};
        QTest::newRow("order B, wholesale")
            << true << true << details << QStringList{"2.25", "12", "$2.25"};
        QTest::newRow("details without parts, wholesale")
            << false << true << "Info only" << QStringList{"0", "0", "$.00"};
        QTest::newRow("large price")
            << true << false << ItemRecord::composeDetails("", "0", "0", "1234567")
            << QStringList{"3.5", "1234567", "$3.50"};
    }
    void rowCellsFollowTheResultFormat() {
        QFETCH(bool, orderB);
        QFETCH(bool, wholesale);
        QFETCH(QString, details);
        QFETCH(QStringList, cells);
        store_->addCategory("Kitchen:0:", orderB);
        // Price 3.5 and stock -7. The ID "m-1" is shown upper-cased in column 7, and column 4
        // shows the raw details.
        store_->addItem("Kitchen", "Mug", "m-1", 3.5, -7, details);
        Globals::useWholeSale = wholesale;
        Main& main = openMain();
        lookup(main, "mug", SearchQuery::BeginsWith);

        QCOMPARE(main.ListBox1->rowCount(), 1);
        QStringList row;
        for (int cell = 0; cell < 8; ++cell) row << main.ListBox1->cell(0, cell);
        const QStringList expected = {"Mug",   "Kitchen", "-7",     cells[0],
                                      details, cells[1],  cells[2], "M-1"};
        QCOMPARE(row, expected);
        // Category, stock, sales and ID are centred, the price is right-aligned, and the other
        // columns keep the default alignment.
        const Qt::Alignment none;
        const Qt::Alignment aligned[] = {
            none, Qt::AlignHCenter, Qt::AlignHCenter, none,
            none, Qt::AlignHCenter, Qt::AlignRight,   Qt::AlignHCenter};
        for (int cell = 0; cell < 8; ++cell)
            QCOMPARE(main.ListBox1->columnAlignment(cell), aligned[cell]);
    }

    // Every row reaches exactly its own item, also when names repeat or look like SQL, and
    // also after the user sorted the list the other way.
    void everyRowKnowsWhereItsItemIs() {
        store_->addCategory("Tools:0:");
        QMap<QString, qint64> rowids;
        for (const QString name : {"Name", "Price", "a\"b", "50%"})
            rowids[name] = store_->addItem("Tools", name, "ID-" + name);
        const qint64 firstTwin = store_->addItem("Tools", "Twin", "TWIN-1");
        const qint64 secondTwin = store_->addItem("Tools", "Twin", "TWIN-2");
        Main& main = openMain();
        lookup(main, "");
        QCOMPARE(main.ListBox1->rowCount(), 6);
        // A click on the name heading leaves the list sorted descending, so rows no longer run in
        // insertion order.
        emit main.ListBox1->header()->sectionClicked(0);
        QCOMPARE(main.ListBox1->sortDirection(), Qt::DescendingOrder);

        QSet<qint64> twins;
        for (int row = 0; row < main.ListBox1->rowCount(); ++row) {
            const QString name = main.ListBox1->cell(row, 0);
            QCOMPARE(main.RowTable(row), QString("Tools"));
            std::optional<platform::RecordSet> item = main.RowRecord(row);
            QVERIFY(item && item->recordCount() == 1);
            QCOMPARE(item->stringValue("Name"), name);
            QCOMPARE(item->stringValue("ID"), main.ListBox1->cell(row, 7));
            // The twins have equal names, so only the pair of row ids is checked: both items must
            // be reached, one row each.
            if (name == "Twin")
                twins << main.RowId(row);
            else
                QCOMPARE(main.RowId(row), rowids[name]);
        }
        QCOMPARE(twins, QSet<qint64>({firstTwin, secondTwin}));
        // Row 6 is past the end: an empty table name, id 0 and no record.
        QCOMPARE(main.RowTable(6), QString());
        QCOMPARE(main.RowId(6), 0);
        QVERIFY(!main.RowRecord(6));
    }

    // `before` of five rows are selected before the refresh, which lists `rows` items.
    void refreshKeepsTheSelectionByPosition_data() {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("fewer rows") << QList<int>{0, 2} << 3 << QList<int>{0, 2};
        QTest::newRow("more rows: the new ones unselected")
            << QList<int>{0, 2} << 7 << QList<int>{0, 2};
        QTest::newRow("a run cut at the end") << QList<int>{1, 2, 3} << 3 << QList<int>{1, 2};
        QTest::newRow("every row") << QList<int>{0, 1, 2, 3, 4} << 5 << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("one row") << QList<int>{0, 2} << 1 << QList<int>{0};
        QTest::newRow("no rows") << QList<int>{0, 2} << 0 << QList<int>{};
    }
    void refreshKeepsTheSelectionByPosition() {
        QFETCH(QList<int>, before);
        QFETCH(int, rows);
        QFETCH(QList<int>, selected);
        for (int i = 1; i <= 7; ++i) store_->addItem("None", QString("Widget %1").arg(i));
        Main& main = openMain();
        // A limit of 5 gives the five rows the selection is made on.
        Globals::limitResults = 5;
        main.UpdateResults();
        for (int row : before) main.ListBox1->setSelected(row, true);

        // No rows come from a text that matches nothing; the other cases change only the limit. A
        // selection of 1, 2 and 3 over three rows keeps 1 and 2.
        if (rows == 0)
            setSearchText(main, "nothing like it");
        else
            Globals::limitResults = rows;
        main.UpdateResults();
        QCOMPARE(main.ListBox1->rowCount(), rows);
        QCOMPARE(selectedRows(*main.ListBox1), selected);
        // Lindex is the first selected row, or -1 when none is.
        QCOMPARE(main.Lindex, selected.isEmpty() ? -1 : selected.first());
    }

    // A change saved by another copy arms the search delay; while a stock count is being typed
    // the refresh waits, so the edit is neither cut short nor overwritten.
    void searchDelayWaitsWhileTheStockCountIsEdited() {
        store_->addItem("None", "Anvil");
        Main& main = openMain();
        main.show();
        // Makes the window active, so that hasFocus can report true.
        QApplication::setActiveWindow(&main);
        main.UpdateResults();
        main.ListBox1->setSelected(0, true);
        QVERIFY(main.EditField5->isEnabled());
        main.EditField5->setFocus();
        QVERIFY(main.EditField5->hasFocus());
        main.EditField5->setText("4");
        // This new item shows only once the refresh runs.
        store_->addItem("None", "Bolt");

        // While the stock field has the focus, the handler leaves Timer1 running and refreshes
        // nothing; the typed 4 and the focus stay.
        main.Timer1->start();
        main.Timer1_Action();
        QVERIFY(main.Timer1->isActive());
        QCOMPARE(main.ListBox1->rowCount(), 1);
        QCOMPARE(main.EditField5->text(), QString("4"));
        QVERIFY(main.EditField5->hasFocus());

        // Once the focus has moved to the search field, the same handler refreshes the list to two
        // rows and stops the timer.
        main.EditField1->setFocus();
        main.EditField5->setText("4");
        main.Timer1_Action();
        QVERIFY(!main.Timer1->isActive());
        QCOMPARE(main.ListBox1->rowCount(), 2);
    }

    void refreshKeepsTheScrollPositionAndTheTypedText() {
        // Zero-padded names, so text order is also number order.
        for (int i = 0; i < 300; ++i)
            store_->addItem("None", QString("Widget %1").arg(i, 3, 10, QChar('0')));
        Main& main = openMain();
        main.show();
        main.UpdateResults();
        // Set while the list has 300 rows; the refresh below must restore it.
        main.ListBox1->setScrollPosition(120);
        QCOMPARE(main.ListBox1->scrollPosition(), 120);
        // The text is searched as typed, blanks included, and lastLookup keeps it that way.
        setSearchText(main, "  widget ");
        main.UpdateResults();
        QCOMPARE(main.lastLookup, QString("  widget "));
        QCOMPARE(main.ListBox1->rowCount(), 300);
        QCOMPARE(main.ListBox1->scrollPosition(), 120);

        // An empty list before the refresh restores nothing and keeps the position it had.
        setSearchText(main, "none such");
        main.UpdateResults();
        QCOMPARE(main.ListBox1->rowCount(), 0);
        QCOMPARE(main.ListBox1->scrollPosition(), 0);
        main.UpdateResults();
        QCOMPARE(main.ListBox1->scrollPosition(), 0);
    }

    // Every typed character starts the delay afresh; the search waits for it.
    void typingRestartsTheDelayAndSearchesOnceWithTheWholeText() {
        store_->addItem("None", "Red Apple");
        store_->addItem("None", "Rhubarb");
        Main& main = openMain();
        main.PopupMenu1->setCurrentIndex(SearchQuery::Contains);
        main.PopupMenu2->setCurrentIndex(0);
        main.lastLookup = "none yet";
        main.EditField1->setFocus();

        // Each key starts Timer1 again: it is stopped by hand after 'r', and 'e' restarts it. No
        // search has run yet.
        QTest::keyClick(main.EditField1, 'r');
        QVERIFY(main.Timer1->isActive());
        main.Timer1->stop();
        QTest::keyClick(main.EditField1, 'e');
        QVERIFY(main.Timer1->isActive());
        QCOMPARE(main.lastLookup, QString("none yet"));

        // One search with the whole text "re" finds Red Apple, but not Rhubarb, whose name does
        // not contain "re".
        main.Timer1_Action();
        QVERIFY(!main.Timer1->isActive());
        QCOMPARE(main.lastLookup, QString("re"));
        QCOMPARE(column(*main.ListBox1, 0), QStringList{"Red Apple"});
    }

    void typingSelectsTheFirstRowWhenNoneIs() {
        store_->addItem("None", "Bolt");
        store_->addItem("None", "Anvil");
        Main& main = openMain();
        main.UpdateResults();
        QCOMPARE(selectedRows(*main.ListBox1), QList<int>{});
        // With no row selected, a typed key selects row 0, which is Anvil in sorted order.
        QTest::keyClick(main.EditField1, 'x');
        QCOMPARE(selectedRows(*main.ListBox1), QList<int>{0});
        QCOMPARE(main.Lindex, 0);
        // Carried over by position: the first row of the new list is selected.
        setSearchText(main, "");
        main.Timer1_Action();
        QCOMPARE(selectedRows(*main.ListBox1), QList<int>{0});
        QCOMPARE(main.ListBox1->text(), QString("Anvil"));
    }

    // The pop-ups search at once; the whole-name modes switch the joiner to OR.
    void matchModeSearchesAtOnce_data() {
        // Begins with, ends with and is equal to (0, 1, 3) set the joiner to OR (1); the other
        // modes leave AND (0).
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("joiner");
        QTest::newRow("begins with") << 0 << 1;
        QTest::newRow("ends with") << 1 << 1;
        QTest::newRow("contains") << 2 << 0;
        QTest::newRow("is equal to") << 3 << 1;
        QTest::newRow("does not begin with") << 4 << 0;
        QTest::newRow("does not end with") << 5 << 0;
        QTest::newRow("does not contain") << 6 << 0;
        QTest::newRow("is not equal to") << 7 << 0;
    }
    void matchModeSearchesAtOnce() {
        QFETCH(int, mode);
        QFETCH(int, joiner);
        Main& main = openMain();
        {
            const QSignalBlocker quiet(main.PopupMenu1);
            // The mode is first moved, without signals, to a row other than the target, so the
            // real change below emits and searches.
            main.PopupMenu1->setCurrentIndex(mode == 2 ? 0 : 2);
        }
        main.PopupMenu2->setCurrentIndex(0);
        setSearchText(main, "probe");
        // Cleared so that lastLookup shows whether the change searched.
        main.lastLookup.clear();
        main.PopupMenu1->setCurrentIndex(mode);
        QCOMPARE(main.PopupMenu2->currentIndex(), joiner);
        QCOMPARE(main.lastLookup, QString("probe"));
        // The search ran straight away, without waiting for the delay.
        QVERIFY(!main.Timer1->isActive());
    }

    void joinerAndScopeSearchAtOnceUnlessRefilledByCode() {
        store_->addCategory("Food:0:");
        Main& main = openMain();
        setSearchText(main, "probe");
        main.lastLookup.clear();
        main.PopupMenu2->setCurrentIndex(1);
        QCOMPARE(main.lastLookup, QString("probe"));

        main.lastLookup.clear();
        main.PopupMenu3->setCurrentIndex(kFirstCategory);
        QCOMPARE(main.lastLookup, QString("probe"));

        main.lastLookup.clear();
        // With autochanged set, neither the scope change nor the rebuild by updateCategory runs a
        // search.
        main.autochanged = true;
        main.PopupMenu3->setCurrentIndex(kFirstCategory + 1);
        main.updateCategory();
        main.autochanged = false;
        QCOMPARE(main.lastLookup, QString());
    }

    // The scope pop-up is rebuilt with the category list; its row index carries over.
    void rebuiltScopeKeepsItsIndexWithinItsRows_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<int>("after");
        // Before the change, rows 3 to 5 are A, B and C. Index 4 keeps pointing at row 4, now C;
        // index 5 past the end falls to 3; with no category left the scope goes to All Categories
        // (0); Product ID (1) stays.
        QTest::newRow("same index, other category") << 4 << QStringList{"", "A", "C", "D"} << 4;
        QTest::newRow("past the end: the last row") << 5 << QStringList{"", "A"} << 3;
        QTest::newRow("no category left: all categories") << 4 << QStringList{""} << 0;
        QTest::newRow("product ID stays") << 1 << QStringList{""} << 1;
    }
    void rebuiltScopeKeepsItsIndexWithinItsRows() {
        QFETCH(int, before);
        QFETCH(QStringList, categories);
        QFETCH(int, after);
        Main& main = Main::instance();
        Globals::categories = {"", "A", "B:1:", "C"};
        main.updateCategory();
        main.PopupMenu3->setCurrentIndex(before);
        Globals::categories = categories;
        main.updateCategory();
        // Three fixed rows plus every category except the empty first entry.
        QCOMPARE(main.PopupMenu3->count(), 3 + int(categories.size()) - 1);
        QCOMPARE(main.PopupMenu3->currentIndex(), after);
    }

    // Return or Enter in the search field, typed as real keys.
    void returnInTheFieldAddsTheSelectedRowsToTheCart_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("cart");
        // With nothing selected, the first row as sorted goes to the cart; with rows 1 and 2
        // selected, Bolt and Chisel go.
        QTest::newRow("none selected: the first row as sorted")
            << int(Qt::Key_Return) << QList<int>{} << QStringList{"Anvil"};
        QTest::newRow("Enter, two selected")
            << int(Qt::Key_Enter) << QList<int>{1, 2} << QStringList{"Bolt", "Chisel"};
    }
    void returnInTheFieldAddsTheSelectedRowsToTheCart() {
        QFETCH(int, key);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, cart);
        for (const QString name : {"Chisel", "Anvil", "Bolt"}) store_->addItem("None", name);
        Main& main = openMain();
        {
            const QSignalBlocker quiet(main.PopupMenu1);
            main.PopupMenu1->setCurrentIndex(SearchQuery::Contains);
        }
        // All three names contain "l", so all three are listed.
        setSearchText(main, "l");
        main.UpdateResults();
        QCOMPARE(main.ListBox1->rowCount(), 3);
        for (int row : selected) main.ListBox1->setSelected(row, true);

        QTest::keyClick(main.EditField1, Qt::Key(key));
        QCOMPARE(column(*CartWin::instance().ListBox1, 0), cart);
        // The field is cleared, but the list keeps its rows and no delay is started.
        QVERIFY(main.EditField1->text().isEmpty());
        QCOMPARE(main.ListBox1->rowCount(), 3);
        QVERIFY(!main.Timer1->isActive());

        // The first key after it starts no search; the second one does, with both keys.
        QTest::keyClick(main.EditField1, 'a');
        QVERIFY(!main.Timer1->isActive());
        QTest::keyClick(main.EditField1, 'n');
        QVERIFY(main.Timer1->isActive());
        main.Timer1_Action();
        QCOMPARE(main.lastLookup, QString("an"));
    }

    // Return can come before the search delay is over, as a barcode scanner sends it: the
    // cart gets the item of the typed text, not the one the previous search left selected.
    void returnBeforeTheDelayAddsTheTypedItem_data() {
        QTest::addColumn<bool>("afterReturn");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("cart");
        // While the delay runs, Return adds Bolt, the typed item, not Anvil, the row the previous
        // search left selected. After a Return, the next key starts no delay, yet Return still
        // adds Chisel for the typed "c".
        QTest::newRow("while the delay runs") << false << "bolt" << QStringList{"Bolt"};
        QTest::newRow("one key after a Return, no delay started")
            << true << "c" << QStringList{"Anvil", "Chisel"};
    }
    void returnBeforeTheDelayAddsTheTypedItem() {
        QFETCH(bool, afterReturn);
        QFETCH(QString, typed);
        for (const QString name : {"Chisel", "Anvil", "Bolt"}) store_->addItem("None", name);
        Main& main = openMain();
        {
            const QSignalBlocker quiet(main.PopupMenu1);
            main.PopupMenu1->setCurrentIndex(SearchQuery::BeginsWith);
        }
        setSearchText(main, afterReturn ? "a" : "");
        main.UpdateResults();
        main.ListBox1->setSelected(0, true);
        main.EditField1->setFocus();
        if (afterReturn) QTest::keyClick(main.EditField1, Qt::Key_Return);

        QTest::keyClicks(main.EditField1, typed);
        QTest::keyClick(main.EditField1, Qt::Key_Return);
        // QTEST compares against the "cart" column of the current data row.
        QTEST(column(*CartWin::instance().ListBox1, 0), "cart");
        QVERIFY(main.EditField1->text().isEmpty());
        // The search is done; nothing is left to replace the rows afterwards.
        QVERIFY(!main.Timer1->isActive());
        QCOMPARE(main.lastLookup, typed);
    }

    // A heading sort moves the shown item to another row; a click on the row it left must
    // still show the item now there, so that the stock field edits that one.
    void paneFollowsTheSelectionAfterAHeadingSort() {
        // Stocks 5, 1 and 3, so the stock sort gives a different order.
        store_->addItem("None", "Anvil", {}, 0, 5);
        store_->addItem("None", "Bolt", {}, 0, 1);
        store_->addItem("None", "Chisel", {}, 0, 3);
        Main& main = openMain();
        main.UpdateResults();
        main.ListBox1->setListIndex(0);
        QCOMPARE(main.StaticText9->text(), QString("Anvil"));

        emit main.ListBox1->header()->sectionClicked(2);  // by stock: Bolt, Chisel, Anvil
        QCOMPARE(column(*main.ListBox1, 0), QStringList({"Bolt", "Chisel", "Anvil"}));
        // The selection moves with Anvil to row 2, and the pane keeps showing it.
        QCOMPARE(main.ListBox1->listIndex(), 2);
        QCOMPARE(main.Lindex, 2);
        QCOMPARE(main.StaticText9->text(), QString("Anvil"));

        // Row 0 now holds Bolt, so the pane, the current record and the stock field (1) all switch
        // to Bolt.
        main.ListBox1->setListIndex(0);
        QCOMPARE(main.StaticText9->text(), QString("Bolt"));
        QCOMPARE(main.CurrentRecord->stringValue("Name"), QString("Bolt"));
        QCOMPARE(main.EditField5->text(), QString("1"));
    }

    void returnWithNothingFoundAddsNothing() {
        Main& main = openMain();
        setSearchText(main, "nothing");
        main.UpdateResults();
        QTest::keyClick(main.EditField1, Qt::Key_Return);
        // With no rows, Return adds nothing to the cart.
        QCOMPARE(CartWin::instance().ListBox1->rowCount(), 0);
    }

    void returnInAnEmptyFieldChecksOut() {
        store_->addItem("None", "Anvil");
        Main& main = openMain();
        main.UpdateResults();
        main.ListBox1->setSelected(0, true);
        // A non-empty cart and an empty search field make Return click the cart's checkout button
        // once. ModalAnswer records the modal window shown, and dontupdate is left set afterwards.
        CartWin::instance().AddToCart();
        QSignalSpy checkout(CartWin::instance().PushButton1, &QPushButton::clicked);
        ModalAnswer checkoutWindow;
        QTest::keyClick(main.EditField1, Qt::Key_Return);
        QCOMPARE(checkout.count(), 1);
        QCOMPARE(checkoutWindow.shown, QStringList{"Checkout"});
        QVERIFY(main.dontupdate);
    }

    void keysInTheList_data() {
        // Return and Enter add the selected rows; Return with nothing selected still shows the
        // cart, empty. Backspace clicks the remove button once, and the removal is cancelled.
        // Delete does nothing, and no key changes the selection.
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("cart");
        QTest::addColumn<int>("removals");
        QTest::newRow("Return adds the selected rows")
            << int(Qt::Key_Return) << QList<int>{0, 2} << QStringList{"Anvil", "Chisel"} << 0;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << QList<int>{1} << QStringList{"Bolt"} << 0;
        QTest::newRow("Return, nothing selected: an empty cart is shown")
            << int(Qt::Key_Return) << QList<int>{} << QStringList{} << 0;
        QTest::newRow("Backspace removes")
            << int(Qt::Key_Backspace) << QList<int>{1} << QStringList{} << 1;
        QTest::newRow("Delete does nothing")
            << int(Qt::Key_Delete) << QList<int>{1} << QStringList{} << 0;
    }
    void keysInTheList() {
        QFETCH(int, key);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, cart);
        QFETCH(int, removals);
        for (const QString name : {"Chisel", "Anvil", "Bolt"}) store_->addItem("None", name);
        Main& main = openMain();
        main.UpdateResults();
        for (int row : selected) main.ListBox1->setSelected(row, true);
        QSignalSpy removal(main.PushButton2, &QPushButton::clicked);
        // The cart window is only made by Return or Enter.
        ModalAnswer cancelRemoval;  // Backspace asks before it removes: the answer is Cancel

        QTest::keyClick(main.ListBox1, Qt::Key(key));
        QCOMPARE(removal.count(), removals);
        const bool toCart = key == Qt::Key_Return || key == Qt::Key_Enter;
        QCOMPARE(CartWin::exists(), toCart);
        if (toCart) QCOMPARE(column(*CartWin::instance().ListBox1, 0), cart);
        QCOMPARE(selectedRows(*main.ListBox1), selected);
    }

    // Stock, sales and price compare as numbers; the other columns as text.
    void sortsNumberColumnsByValue_data() {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("inventory")
            << 2 << QStringList{"10", "0", "9", "-2"} << QStringList{"-2", "0", "9", "10"};
        // "x" holds no number and counts 0, so it sorts between -2 and 9.
        QTest::newRow("sales, a text without a number counts 0")
            << 5 << QStringList{"10", "x", "9", "-2"} << QStringList{"-2", "x", "9", "10"};
        // Amounts are read past the symbol and the grouping, so $1,200.00 sorts after $999.00.
        QTest::newRow("price by amount")
            << 6 << QStringList{"$1,200.00", "$999.00", "$-5.00", "$0.50"}
            << QStringList{"$-5.00", "$0.50", "$999.00", "$1,200.00"};
        // As text, "10" comes before "9".
        QTest::newRow("description as text")
            << 0 << QStringList{"9", "10", "b", "A"} << QStringList{"10", "9", "A", "b"};
        QTest::newRow("ID as text") << 7 << QStringList{"9", "10"} << QStringList{"10", "9"};
    }
    void sortsNumberColumnsByValue() {
        QFETCH(int, sortColumn);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, sorted);
        Main& main = openMain();
        QList<QStringList> rows;
        for (const QString& text : texts) {
            // Eight empty cells, with only the sort column filled.
            QStringList cells(8);
            cells[sortColumn] = text;
            rows << cells;
        }
        main.ListBox1->addRows(rows);
        main.ListBox1->setSortedColumn(sortColumn);
        main.ListBox1->sort();
        QCOMPARE(column(*main.ListBox1, sortColumn), sorted);
        main.ListBox1->setSortedColumn(sortColumn, Qt::DescendingOrder);
        main.ListBox1->sort();
        // Reversing is enough for descending order here, because no two values tie.
        std::reverse(sorted.begin(), sorted.end());
        QCOMPARE(column(*main.ListBox1, sortColumn), sorted);
    }

    // In German the Sales column shows unit sales with the decimal comma and still sorts them
    // by value, both ways: 4,5 above 4,125, 10 above both.
    void salesInTheLocalesFormSortByValue() {
        const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
        const QList<QPair<QString, QString>> items{{"A", "10"},   {"B", "4.5"}, {"C", "4.125"},
                                                   {"D", "0.75"}, {"E", "3"},   {"F", "x"}};
        for (const auto& [name, sales] : items)
            store_->addItem("None", name, {}, 1, 1, "info::;::1::;::1::;::" + sales);
        Main& main = openMain();
        lookup(main, "");
        // Sorting by name first fixes the rows at A to F, the order the expected column assumes.
        main.ListBox1->setSortedColumn(0);
        main.ListBox1->sort();
        QCOMPARE(column(*main.ListBox1, ResultRow::UnitSales),
                 QStringList({"10", "4,5", "4,125", "0,75", "3", "0"}));
        QStringList sorted{"0", "0,75", "3", "4,125", "4,5", "10"};
        main.ListBox1->setSortedColumn(ResultRow::UnitSales);
        main.ListBox1->sort();
        QCOMPARE(column(*main.ListBox1, ResultRow::UnitSales), sorted);
        main.ListBox1->setSortedColumn(ResultRow::UnitSales, Qt::DescendingOrder);
        main.ListBox1->sort();
        std::reverse(sorted.begin(), sorted.end());
        QCOMPARE(column(*main.ListBox1, ResultRow::UnitSales), sorted);
    }

    // Each number column sorts, both ways, as a stable sort by the numbers its texts stand for:
    // the leading number for stock and sales, the amount written as plain number text and read
    // back for the price. Texts with blanks, signs, exponents, groupings, symbols beyond ASCII,
    // more digits than a double holds and none at all; many rows tie.
    void numberColumnsSortAsTheirNumbers() {
        const QStringList texts = {"",
                                   "0",
                                   "-0",
                                   "12",
                                   " 12abc",
                                   "\t7",
                                   "\u00A07",
                                   "+3",
                                   "1e2",
                                   "1e",
                                   "-1.5E-3",
                                   ".5",
                                   "5.",
                                   "007",
                                   "1,234",
                                   "$1,234.50",
                                   "$-5.00",
                                   "-$5.00",
                                   "$.5",
                                   "$ 9.99",
                                   "\u20AC9.99",
                                   "\u3000$4",
                                   "$$2",
                                   "$1e400",
                                   "$-1e400",
                                   "$1e-400",
                                   "$0.1",
                                   "$0.30000000000000004",
                                   "$123456789012345678",
                                   "$9.999999999999999",
                                   "$1.0000000000000001",
                                   "$99999999999999.99",
                                   "abc",
                                   "$abc",
                                   "\u00C4$3",
                                   "$3\u00C4",
                                   "12.50 EUR",
                                   "\u3000\u20AC7",
                                   "\u0085\u00A09.5",
                                   "\u20AC\u20AC,1",
                                   "\U0001FA99 4.25",
                                   "\u20AC \u200B3",
                                   "\v\f\r 8",
                                   "kr kr 3",
                                   "$-,5"};
        Main& main = openMain();
        // The price is read with Globals::Currency, so the whole check runs again for each symbol,
        // including an empty one and a lone high surrogate.
        for (const QString& symbol :
             {QString("$"), QString("\u20AC"), QString("\U0001FA99"), QString("kr "),
              QString("\u00A0"), QString(), QString(QChar(0xD800))}) {
            Globals::Currency = symbol;
            QList<QStringList> rows;
            // 45 texts with stride 7, which shares no factor with 45, place each text exactly
            // three times among 135 rows in shuffled order. The index in the name cell shows where
            // each row ends up.
            for (int i = 0; i < 3 * texts.size(); ++i) {
                QStringList cells(ResultRow::ColumnCount);
                const QString text = texts[(i * 7) % texts.size()];
                cells[ResultRow::Stock] = cells[ResultRow::UnitSales] = text;
                cells[ResultRow::ShownPrice] = text;
                cells[ResultRow::Name] = QString::number(i);
                rows << cells;
            }
            main.ListBox1->deleteAllRows();
            main.ListBox1->addRows(rows);
            for (const int sortColumn :
                 {int(ResultRow::Stock), int(ResultRow::UnitSales), int(ResultRow::ShownPrice)}) {
                // The price reference reads the amount with getAmount, writes it as plain number
                // text and reads it back with Val. Stock and sales go straight through Val.
                const auto number = [sortColumn](const QString& text) {
                    return sortColumn == ResultRow::ShownPrice
                               ? platform::Val(platform::Str(Globals::getAmount(text)))
                               : platform::Val(text);
                };
                for (const Qt::SortOrder direction : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                    // The rows as the list holds them now, sorted by a reference.
                    QList<QPair<QString, QString>> expected;
                    for (int row = 0; row < main.ListBox1->rowCount(); ++row)
                        expected << qMakePair(main.ListBox1->cell(row, ResultRow::Name),
                                              main.ListBox1->cell(row, sortColumn));
                    std::stable_sort(expected.begin(), expected.end(),
                                     [&](const auto& first, const auto& second) {
                                         const double x = number(first.second);
                                         const double y = number(second.second);
                                         return direction == Qt::AscendingOrder ? x < y : y < x;
                                     });
                    QStringList order;
                    for (const auto& row : expected) order << row.first;

                    main.ListBox1->setSortedColumn(sortColumn, direction);
                    main.ListBox1->sort();
                    QCOMPARE(column(*main.ListBox1, ResultRow::Name), order);
                }
                // Each pair as the handler compares it, against the numbers' own order.
                const int count = main.ListBox1->rowCount();
                for (int row1 = 0; row1 < count; ++row1) {
                    const double x = number(main.ListBox1->cell(row1, sortColumn));
                    for (int row2 = 0; row2 < count; ++row2) {
                        const double y = number(main.ListBox1->cell(row2, sortColumn));
                        int result = 7;
                        QVERIFY(main.ListBox1_CompareRows(row1, row2, sortColumn, result));
                        QVERIFY2(result == (x > y   ? 1
                                            : x < y ? -1
                                                    : 0),
                                 qPrintable(main.ListBox1->cell(row1, sortColumn) + " | " +
                                            main.ListBox1->cell(row2, sortColumn)));
                    }
                }
            }
        }
    }

    void equalAmountsCompareEqual() {
        Main& main = openMain();
        // "$1,000.00" and "$1000" differ as text but are the same amount, so column 6 compares
        // them as equal. Column 1 is not handled: the call returns false and leaves result
        // untouched.
        main.ListBox1->addRows(
            {{"", "", "", "", "", "", "$1,000.00"}, {"", "", "", "", "", "", "$1000"}});
        int result = 7;
        QVERIFY(main.ListBox1_CompareRows(0, 1, 6, result));
        QCOMPARE(result, 0);
        result = 7;
        QVERIFY(!main.ListBox1_CompareRows(0, 1, 1, result));
        QCOMPARE(result, 7);
    }

    void selectionDrivesTheItemControls() {
        for (const QString name : {"Anvil", "Bolt", "Chisel"}) store_->addItem("None", name);
        Main& main = openMain();
        main.UpdateResults();
        cListbox& list = *main.ListBox1;
        // PushButton2, PushButton3 and the stock field are enabled only while some row is
        // selected.
        const auto controls = [&main] {
            return QList<bool>{main.PushButton2->isEnabled(), main.PushButton3->isEnabled(),
                               main.EditField5->isEnabled()};
        };
        QCOMPARE(controls(), QList<bool>(3, false));

        list.setSelected(1, true);
        QCOMPARE(main.Lindex, 1);
        QCOMPARE(controls(), QList<bool>(3, true));
        // Lindex follows the first selected row: adding row 2 keeps it at 1, and adding row 0
        // moves it to 0.
        list.setSelected(2, true);
        QCOMPARE(main.Lindex, 1);
        list.setSelected(0, true);
        QCOMPARE(main.Lindex, 0);
        list.clearSelection();
        QCOMPARE(main.Lindex, -1);
        QCOMPARE(controls(), QList<bool>(3, false));
        // Select All selects every row, and Lindex goes to 0.
        list.EditSelectAll_Action();
        QCOMPARE(main.Lindex, 0);
        QCOMPARE(selectedRows(list), QList<int>({0, 1, 2}));
    }
};

QTEST_MAIN(SearchWindowTest)
#include "SearchWindowTest.moc"
