/*
 * Tests how the Edit menu follows the focused control, and how cListbox behaves. For the menu
 * tests, a shown window holds one rEditField, one rEditArea, one cListbox and one plain QLineEdit.
 * Each test focuses one of them, calls MenuRegistry::updateItems to recompute the items, then
 * reads or triggers a MenuItem. TextField drives either text control through the edits a person
 * would make. The remaining tests exercise cListbox directly: select all, striped painting,
 * sorting with and without a compare hook, bulk row blocks, moving selected rows, item-model
 * rules, hidden cells, column widths and elision, and in-cell editing.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>
#include <numeric>
#include <vector>

#include "platform/TextRows.h"
#include "platform/widgets/MenuRegistry.h"
#include "shell/Menu.h"
#include "shell/cListbox.h"
#include "shell/rEditArea.h"
#include "shell/rEditField.h"
#include "support/windows/ListModelCheck.h"

using platform::MenuRegistry;

namespace {

// A front window holding one control of each kind, the one under test focused.
struct Window {
    // Owns the controls: adding them to the layout reparents them to this widget, so destroying
    // the Window deletes them too.
    QWidget window;
    rEditField* field = new rEditField;
    rEditArea* area = new rEditArea;
    cListbox* list = new cListbox;
    QLineEdit* plainField = new QLineEdit;

    // Shown and activated here, so that focus() only has to wait for activation before giving a
    // control focus.
    Window() {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* control : QList<QWidget*>{field, area, list, plainField})
            layout->addWidget(control);
        window.resize(300, 400);
        window.show();
        window.activateWindow();
    }
    // Any kind not named falls through to the plain QLineEdit; the "QLineEdit" data rows rely on
    // this.
    QWidget* control(const QString& kind) {
        if (kind == "rEditField") return field;
        if (kind == "rEditArea") return area;
        if (kind == "cListbox") return list;
        return plainField;
    }
    // Focus only sticks once the window is active, so this waits first. It returns false, failing
    // the caller's QVERIFY, instead of testing with the wrong control focused.
    bool focus(QWidget* control) {
        if (!QTest::qWaitForWindowActive(&window)) return false;
        control->setFocus();
        return QApplication::focusWidget() == control;
    }
};

// Item states are recomputed before the trigger, so Select All acts for whichever control has
// focus now.
void chooseSelectAll() {
    MenuRegistry::instance().updateItems();
    MenuItem("EditSelectAll")->trigger();
}

void fill(cListbox& list, const QStringList& rows) {
    for (const QString& row : rows) list.addRow(row);
}

// The selected rows, as selected() tells them row by row; selectedRows() must tell the same.
QList<int> selectedRows(const cListbox& list) {
    QList<int> rows;
    QList<bool> marks;
    for (int row = 0; row < list.rowCount(); ++row) {
        marks << list.selected(row);
        if (list.selected(row)) rows << row;
    }
    if (list.selectedRows() != marks) return {-1};
    return rows;
}

// Dark means every channel under 80 and white every channel over 240. These thresholds separate
// drawn text from the row colours checked below.
bool isDark(QRgb pixel) { return qRed(pixel) < 80 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }
bool isWhite(QRgb pixel) { return qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240; }

// Works either text field through the calls a person's editing would make.
struct TextField {
    rEditField* field = nullptr;
    rEditArea* area = nullptr;

    void setText(const QString& text) {
        if (field) field->setText(text);
        if (area) area->setText(text);
    }
    // An edit of the person's, one the field can undo.
    void typeAtEnd(const QString& typed) {
        if (field) {
            // Moves the cursor to the end without selecting, then inserts. Unlike setText, which
            // clears a QLineEdit's undo history, insert leaves an edit that Undo can reverse.
            field->end(false);
            field->insert(typed);
        }
        if (area) {
            area->moveCursor(QTextCursor::End);
            area->textCursor().insertText(typed);
        }
    }
    void select(int from, int to) {
        // setSelection takes a start and a length, so the end is turned into a length: select(0,
        // 4) is setSelection(0, 4), and select(4, 4) selects nothing.
        if (field) field->setSelection(from, to - from);
        if (area) {
            QTextCursor cursor = area->textCursor();
            cursor.setPosition(from);
            // KeepAnchor leaves the anchor at from and moves the position to to, selecting the
            // range between them.
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            area->setTextCursor(cursor);
        }
    }
    void setReadOnly(bool on) {
        if (field) field->setReadOnly(on);
        if (area) area->setReadOnly(on);
    }
    // Reads the edit field when it is set, otherwise the multi-line field.
    QString text() const { return field ? field->text() : area->text(); }
};

// Every kind other than rEditField gets the multi-line field; it is only called with the two text
// kinds.
TextField textField(Window& w, const QString& kind) {
    if (kind == "rEditField") return {w.field, nullptr};
    return {nullptr, w.area};
}

// An empty string clears the clipboard instead of putting empty text on it, so "" in the data rows
// means there is nothing to paste. The clipboard takes ownership of the QMimeData.
void putOnClipboard(const QString& text) {
    if (text.isEmpty()) {
        QGuiApplication::clipboard()->clear();
        return;
    }
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

class SharedControlsTest : public QObject {
    Q_OBJECT
private slots:
    // The shared menu is built once, before any test looks up an item by name.
    void initTestCase() { Menu::instance(); }

    // textsReset tells whether updateItems writes back the plain Cut/Copy/Paste/Clear labels. The
    // list and the plain field leave them as they were.
    void editMenuFollowsTheFocusedControl_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("selectAllEnabled");
        QTest::addColumn<bool>("textsReset");
        QTest::newRow("edit field") << "rEditField" << true << true;
        QTest::newRow("multi-line field") << "rEditArea" << true << true;
        QTest::newRow("list") << "cListbox" << true << false;
        QTest::newRow("plain field") << "QLineEdit" << false << false;
    }
    void editMenuFollowsTheFocusedControl() {
        QFETCH(QString, kind);
        QFETCH(bool, selectAllEnabled);
        QFETCH(bool, textsReset);
        Window w;
        QVERIFY(w.focus(w.control(kind)));
        // An empty clipboard, so that Paste has nothing to offer either.
        QGuiApplication::clipboard()->clear();
        const QStringList names = {"EditCut", "EditCopy", "EditPaste", "EditClear"};
        const QStringList plain = {"Cut", "Copy", "Paste", "Clear"};
        // The labels are spoiled first, so the test can see whether updateItems writes them back.
        for (const QString& name : names) MenuItem(name)->setText("Changed");

        MenuRegistry::instance().updateItems();

        QCOMPARE(MenuItem("EditSelectAll")->isEnabled(), selectAllEnabled);
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(MenuItem(names[i])->text(), textsReset ? plain[i] : QString("Changed"));
            // An empty field has nothing to cut, copy or clear, and the clipboard nothing to paste.
            QVERIFY(!MenuItem(names[i])->isEnabled());
        }
        // The labels are put back because the menu is shared by every later test.
        for (int i = 0; i < names.size(); ++i) MenuItem(names[i])->setText(plain[i]);
    }

    void editItemsFollowTheFieldAndTheClipboard_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<bool>("clear");
        const struct {
            const char* state;
            bool undo, cut, copy, pasteOfText, clear;
        } states[] = {
            {"no selection", true, false, false, true, false},
            {"selection", true, true, true, true, true},
            {"read-only", false, false, true, false, false},
            {"password", true, false, false, true, true},
        };
        // The loops give 7 field states and 2 clipboards each, so 14 rows in all.
        for (const QString kind : {"rEditField", "rEditArea"}) {
            for (const auto& s : states) {
                // A multi-line field has no password form.
                if (kind == "rEditArea" && QLatin1String(s.state) == QLatin1String("password"))
                    continue;
                for (const QString clipboard : {"", "Red"}) {
                    const bool paste = s.pasteOfText && !clipboard.isEmpty();
                    QTest::addRow("%s, %s, clipboard %s", qPrintable(kind), s.state,
                                  clipboard.isEmpty() ? "empty" : "text")
                        << kind << QString(s.state) << clipboard << s.undo << s.cut << s.copy
                        << paste << s.clear;
                }
            }
        }
    }
    void editItemsFollowTheFieldAndTheClipboard() {
        QFETCH(QString, kind);
        QFETCH(QString, state);
        QFETCH(QString, clipboard);
        QFETCH(bool, undo);
        QFETCH(bool, cut);
        QFETCH(bool, copy);
        QFETCH(bool, paste);
        QFETCH(bool, clear);
        Window w;
        QVERIFY(w.focus(w.control(kind)));
        TextField text = textField(w, kind);
        text.setText("Blue mug");
        // After this the text is "Blue mugs", with one undoable edit and the cursor at the end.
        text.typeAtEnd("s");
        // Read-only is set after the edit, so any disabled Undo comes from the read-only state,
        // not from an empty history.
        if (state == "read-only") text.setReadOnly(true);
        if (state == "password") w.field->setEchoMode(QLineEdit::Password);
        // Selects "Blue" (0 to 4); in the no-selection state the cursor stays at the end with
        // nothing selected.
        if (state != "no selection") text.select(0, 4);
        putOnClipboard(clipboard);

        MenuRegistry::instance().updateItems();

        QCOMPARE(MenuItem("EditUndo")->isEnabled(), undo);
        QCOMPARE(MenuItem("EditCut")->isEnabled(), cut);
        QCOMPARE(MenuItem("EditCopy")->isEnabled(), copy);
        QCOMPARE(MenuItem("EditPaste")->isEnabled(), paste);
        QCOMPARE(MenuItem("EditClear")->isEnabled(), clear);
        QVERIFY(MenuItem("EditSelectAll")->isEnabled());
    }

    void editCommandsActOnTheField_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("clipboardBefore");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboardAfter");
        for (const QString kind : {"rEditField", "rEditArea"}) {
            const QByteArray k = kind.toLatin1();
            // Cut over 0 to 5 takes "Blue " from "Blue mug", leaving "mug" and putting "Blue " on
            // the clipboard.
            QTest::addRow("%s: Cut moves the selection to the clipboard", k.constData())
                << kind << "EditCut"
                << "" << 0 << 5 << "keep"
                << "mug"
                << "Blue ";
            QTest::addRow("%s: Copy copies the selection", k.constData()) << kind << "EditCopy"
                                                                          << "" << 0 << 4 << "keep"
                                                                          << "Blue mug"
                                                                          << "Blue";
            // With the cursor at 4: "Blue" + " big" + " mug" gives "Blue big mug".
            QTest::addRow("%s: Paste inserts at the cursor", k.constData())
                << kind << "EditPaste"
                << "" << 4 << 4 << " big"
                << "Blue big mug"
                << " big";
            QTest::addRow("%s: Paste replaces the selection", k.constData())
                << kind << "EditPaste"
                << "" << 0 << 4 << "Red"
                << "Red mug"
                << "Red";
            // Clear removes "Blue " but, unlike Cut, leaves the clipboard's "keep" as it was.
            QTest::addRow("%s: Clear deletes the selection", k.constData())
                << kind << "EditClear"
                << "" << 0 << 5 << "keep"
                << "mug"
                << "keep";
            // Typing "s" makes "Blue mugs", with the cursor at 9, its end; Undo takes the "s" back
            // off.
            QTest::addRow("%s: Undo undoes the last edit", k.constData()) << kind << "EditUndo"
                                                                          << "s" << 9 << 9 << "keep"
                                                                          << "Blue mug"
                                                                          << "keep";
        }
    }
    void editCommandsActOnTheField() {
        QFETCH(QString, kind);
        QFETCH(QString, item);
        QFETCH(QString, typed);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, clipboardBefore);
        QFETCH(QString, text);
        QFETCH(QString, clipboardAfter);
        Window w;
        QVERIFY(w.focus(w.control(kind)));
        TextField field = textField(w, kind);
        field.setText("Blue mug");
        if (!typed.isEmpty()) field.typeAtEnd(typed);
        field.select(from, to);
        putOnClipboard(clipboardBefore);

        MenuRegistry::instance().updateItems();
        QAction* action = MenuItem(item);
        // Checked first, so that a disabled item is reported as a failure here instead of a
        // trigger that does nothing.
        QVERIFY(action->isEnabled());
        action->trigger();

        QCOMPARE(field.text(), text);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
    }

    // The LF row shows that the multi-line field gives back its lines ended by CR. "one\ntwo"
    // reads back as "one\rtwo", and the selection must end at that text's length.
    void selectAllSelectsTheWholeText_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty field") << "rEditField"
                                     << ""
                                     << "";
        QTest::newRow("field with text") << "rEditField"
                                         << "Blue mug 12oz"
                                         << "Blue mug 12oz";
        QTest::newRow("empty multi-line field") << "rEditArea"
                                                << ""
                                                << "";
        QTest::newRow("lines ended by CR") << "rEditArea"
                                           << "one\rtwo\r"
                                           << "one\rtwo\r";
        QTest::newRow("lines ended by LF") << "rEditArea"
                                           << "one\ntwo"
                                           << "one\rtwo";
    }
    void selectAllSelectsTheWholeText() {
        QFETCH(QString, kind);
        QFETCH(QString, given);
        QFETCH(QString, text);
        Window w;
        QVERIFY(w.focus(w.control(kind)));
        if (kind == "rEditField") {
            w.field->setText(given);
            // The cursor is put at the start so nothing is selected beforehand; any selection then
            // comes from Select All.
            w.field->setCursorPosition(0);
            chooseSelectAll();
            // An empty field has no text to select, so it must report no selection.
            QCOMPARE(w.field->hasSelectedText(), !text.isEmpty());
            QCOMPARE(w.field->selectedText(), text);
        } else {
            w.area->setText(given);
            QCOMPARE(w.area->text(), text);
            // Moving the cursor to the start drops any selection before Select All is chosen.
            w.area->moveCursor(QTextCursor::Start);
            chooseSelectAll();
            const QTextCursor cursor = w.area->textCursor();
            QCOMPARE(cursor.selectionStart(), 0);
            QCOMPARE(cursor.selectionEnd(), static_cast<int>(text.length()));
        }
    }

    void selectAllSelectsEveryRow_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("several");
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("empty list") << 0 << true << QList<int>{};
        QTest::newRow("several selectable") << 3 << true << QList<int>{0, 1, 2};
        // In single-selection mode Select All leaves only the last row selected. On an empty list
        // it selects nothing and emits no change signal.
        QTest::newRow("one selectable: the last stays") << 3 << false << QList<int>{2};
    }
    void selectAllSelectsEveryRow() {
        QFETCH(int, rows);
        QFETCH(bool, several);
        QFETCH(QList<int>, selected);
        Window w;
        w.list->setSelectionMode(several ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
        for (int row = 0; row < rows; ++row) w.list->addRow(QString("Row %1").arg(row));
        QVERIFY(w.focus(w.list));
        QSignalSpy changes(w.list, &cListbox::itemSelectionChanged);
        chooseSelectAll();
        QCOMPARE(selectedRows(*w.list), selected);
        // listIndex is the first selected row, or -1 when none is.
        QCOMPARE(w.list->listIndex(), selected.isEmpty() ? -1 : selected.first());
        QCOMPARE(changes.isEmpty(), selected.isEmpty());
    }

    void selectAllShortcutReachesTheFocusedList() {
        Window w;
        w.list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        fill(*w.list, {"a", "b", "c"});
        QVERIFY(w.focus(w.list));
        // With the menu item disabled, Ctrl+A can only select the rows if the list handles the key
        // itself.
        MenuItem("EditSelectAll")->setEnabled(false);
        QTest::keyClick(w.list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selectedRows(*w.list), QList<int>({0, 1, 2}));
    }

    void rowsArePaintedByPositionAndSelection_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("none selected") << QList<int>{};
        QTest::newRow("odd row selected") << QList<int>{1};
        QTest::newRow("even row selected") << QList<int>{2};
        QTest::newRow("all selected") << QList<int>{0, 1, 2, 3};
    }
    void rowsArePaintedByPositionAndSelection() {
        QFETCH(QList<int>, selected);
        QWidget window;
        auto* list = new cListbox(&window);
        list->setGeometry(0, 0, 240, 160);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        fill(*list, {"WWWW 0", "WWWW 1", "WWWW 2", "WWWW 3"});
        window.show();
        // Selected earlier, then deselected: the row must come back to its stripe.
        list->setSelected(3, true);
        list->setSelected(3, false);
        for (int row : selected) list->setSelected(row, true);

        const QImage image = list->viewport()->grab().toImage();
        const QColor base = list->palette().color(QPalette::Base);
        for (int row = 0; row < list->rowCount(); ++row) {
            const bool isSelected = selected.contains(row);
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            // Selected rows are painted (70,100,230); unselected odd rows get the (230,230,255)
            // stripe, and even rows the palette's base colour.
            const QColor expected = isSelected ? QColor(70, 100, 230)
                                    : row % 2  ? QColor(230, 230, 255)
                                               : base;
            // Sampled 3 pixels inside the right edge at the row's middle, away from the short
            // "WWWW n" text at the left, so only the background is read.
            const QPoint clear(rect.right() - 3, rect.center().y());
            QCOMPARE(image.pixelColor(clear), expected);

            // Scans the left half, where the text lies. A selected row needs white text and no
            // dark pixel; any other row needs dark text.
            bool dark = false, white = false;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x < rect.left() + rect.width() / 2; ++x) {
                    dark |= isDark(image.pixel(x, y));
                    white |= isWhite(image.pixel(x, y));
                }
            QVERIFY2(isSelected ? white && !dark : dark, qPrintable(QString("row %1").arg(row)));
        }
    }

    // Names cherry, Banana, apple with amounts 10, 9, 100. By number the order is 9, 10, 100:
    // Banana, cherry, apple. Compared as text, column 1 sorts "10", "100", "9": cherry, apple,
    // Banana.
    void sortOrdersRowsAndKeepsTheSelection_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("hookAnswers");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("text, ignoring case")
            << 0 << false << false << QStringList{"apple", "Banana", "cherry"};
        QTest::newRow("text, descending")
            << 0 << true << false << QStringList{"cherry", "Banana", "apple"};
        QTest::newRow("hook compares numbers")
            << 1 << false << true << QStringList{"Banana", "cherry", "apple"};
        QTest::newRow("hook declines: text order")
            << 1 << false << false << QStringList{"cherry", "apple", "Banana"};
    }
    void sortOrdersRowsAndKeepsTheSelection() {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(bool, hookAnswers);
        QFETCH(QStringList, order);
        cListbox list;
        list.setColumnCount(2);
        const QStringList names = {"cherry", "Banana", "apple"};
        const QStringList amounts = {"10", "9", "100"};
        for (int row = 0; row < 3; ++row) {
            list.addRow(names[row]);
            list.setCell(row, 1, amounts[row]);
        }
        // The hook returns false to decline, leaving text order in use; otherwise it sets result's
        // sign from the numeric cells.
        list.setCompareRows([&list, hookAnswers](int row1, int row2, int col, int& result) {
            if (!hookAnswers) return false;
            const double a = list.cell(row1, col).toDouble(), b = list.cell(row2, col).toDouble();
            result = a < b ? -1 : a > b ? 1 : 0;
            return true;
        });
        // Selects Banana; after the sort, text() must still be Banana, wherever its row has moved.
        list.setListIndex(1);

        list.setSortedColumn(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        list.sort();

        QStringList sorted;
        for (int row = 0; row < list.rowCount(); ++row) sorted << list.cell(row, 0);
        QCOMPARE(sorted, order);
        QCOMPARE(list.text(), QString("Banana"));
    }

    // The sort makes each row's key once; the order is the one comparing the cells pair by pair
    // gives: texts folded to one case (beyond ASCII too), numbers by their value, equal keys
    // in the order they had.
    void sortKeysOrderAsComparingPairs_data() {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("byNumber");
        const QStringList texts = {"zebra",      "\u00C4pfel",        "apple",       "APPLE",
                                   "\u00E4rger", "Stra\u00DFe",       "STRASSE",     "strasse",
                                   "",           "Z\u00FCrich",       "\u00E9clair", "Eclair",
                                   "b",          "\u00C5ngstr\u00F6m"};
        // Empty cells and "abc" read as 0, the same as "0", so they keep their starting order;
        // "1e3" reads as 1000, and the two "9"s keep their order.
        const QStringList numbers = {"10", "9", "100", "-1", "", "abc", "9.5", "1e3", "9", "0"};
        // Long shared starts, a text that is the start of another, and units below every
        // letter; once all ASCII, once with a text beyond it among them.
        QStringList sharedStarts = {"red shirt 10",
                                    "Red shirt 9",
                                    "red shirt",
                                    "red shirts",
                                    "red shirt 1",
                                    "red",
                                    "",
                                    "RED SHIRT 10",
                                    "a\u0001",
                                    "a",
                                    QString::fromLatin1("a\0", 2),
                                    "a\u007f",
                                    "red shirt 10"};
        QTest::newRow("text") << texts << false;
        QTest::newRow("ASCII texts with long shared starts") << sharedStarts << false;
        // The ASCII row was already added, so these four texts make only the next row reach beyond
        // ASCII.
        sharedStarts << "\u00C4pfel und"
                     << "\u00E4pfel Und"
                     << "\u00E4pfe"
                     << "\u00C4pfel und Birnen";
        QTest::newRow("the same among texts beyond ASCII") << sharedStarts << false;
        QTest::newRow("numbers") << numbers << true;
    }
    void sortKeysOrderAsComparingPairs() {
        QFETCH(QStringList, cells);
        QFETCH(bool, byNumber);
        for (const Qt::SortOrder direction : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            cListbox list;
            list.setColumnCount(2);
            QList<QStringList> rows;
            // The second column keeps each row's starting index, which is read back to get the
            // order.
            for (int i = 0; i < cells.size(); ++i) rows.append({cells[i], QString::number(i)});
            list.addRows(rows);
            // Reads a cell's UTF-8 bytes as a number; given to setSortNumber, it makes column 0
            // sort by value.
            const auto number = [](QByteArrayView cell) {
                return QString::fromUtf8(cell).toDouble();
            };
            if (byNumber) list.setSortNumber(0, number);
            std::vector<int> expected(cells.size());
            std::iota(expected.begin(), expected.end(), 0);
            const auto less = [&](int a, int b) {
                return byNumber ? number(cells[a].toUtf8()) < number(cells[b].toUtf8())
                                : cells[a].toCaseFolded() < cells[b].toCaseFolded();
            };
            // The expected order comes from a stable sort with the same comparisons; descending
            // swaps the arguments, so equal keys still keep their starting order.
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                return direction == Qt::AscendingOrder ? less(a, b) : less(b, a);
            });

            list.setSortedColumn(0, direction);
            list.sort();

            QList<int> order;
            // Column 1 holds the starting index, so this lists where each row came from.
            for (int row = 0; row < list.rowCount(); ++row) order << list.cell(row, 1).toInt();
            QCOMPARE(order, QList<int>(expected.begin(), expected.end()));
        }
    }

    // Rows added in sets held in several blocks each read back whole, wherever a block ends.
    void rowsHeldInManyBlocksReadBack() {
        cListbox list;
        list.setColumnCount(3);
        // A row's cells grow by 10 'x's for each step of row % 7, so rows differ in length and the
        // blocks end at different places.
        const auto cellText = [](int row, int column) {
            return QStringLiteral("row %1 cell %2 ").arg(row).arg(column) +
                   QString(row % 7 * 10, QLatin1Char('x'));
        };
        int added = 0;
        // Three sets of rows; the one of only 3 rows falls between two large ones.
        for (const int count : {40000, 3, 25000}) {
            platform::TextRows rows;
            for (int row = added; row < added + count; ++row) {
                for (int column = 0; column < 3; ++column) rows.addCell(cellText(row, column));
                rows.endRow();
            }
            list.addRows(std::move(rows));
            added += count;
        }
        QCOMPARE(list.rowCount(), added);
        // Stops at the first wrong cell with its position, so 65,003 rows do not each add a
        // comparison to the log.
        for (int row = 0; row < added; ++row)
            for (int column = 0; column < 3; ++column)
                if (list.cell(row, column) != cellText(row, column))
                    QFAIL(qPrintable(QStringLiteral("row %1, cell %2").arg(row).arg(column)));
    }

    // gap is a position among the rows before the move: 0 is before the first row and 5 after the
    // last. Moving a and c with gap 4 (before e) leaves b, d, then a, c, then e, with the moved
    // rows now at 2 and 3.
    void movingSelectedRowsKeepsTheirOrderAndSelection_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("gap");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QList<int>>("selectedAfter");
        QTest::newRow("one row to the top")
            << QList<int>{3} << 0 << QStringList{"d", "a", "b", "c", "e"} << QList<int>{0};
        QTest::newRow("one row to the end")
            << QList<int>{0} << 5 << QStringList{"b", "c", "d", "e", "a"} << QList<int>{4};
        QTest::newRow("rows apart, gathered down")
            << QList<int>{0, 2} << 4 << QStringList{"b", "d", "a", "c", "e"} << QList<int>{2, 3};
        QTest::newRow("rows apart, gathered up")
            << QList<int>{1, 4} << 1 << QStringList{"a", "b", "e", "c", "d"} << QList<int>{1, 2};
        QTest::newRow("into its own place")
            << QList<int>{2} << 3 << QStringList{"a", "b", "c", "d", "e"} << QList<int>{2};
        QTest::newRow("nothing selected")
            << QList<int>{} << 0 << QStringList{"a", "b", "c", "d", "e"} << QList<int>{};
    }
    void movingSelectedRowsKeepsTheirOrderAndSelection() {
        QFETCH(QList<int>, selected);
        QFETCH(int, gap);
        QFETCH(QStringList, order);
        QFETCH(QList<int>, selectedAfter);
        cListbox list;
        list.setColumnCount(2);
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        const QStringList names = {"a", "b", "c", "d", "e"};
        // The second argument gives each row a tag from 0 to 4, checked below to travel with its
        // row.
        list.addRows({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}, {0, 1, 2, 3, 4});
        for (int row : selected) list.setSelected(row, true);

        list.moveSelectedRows(gap);

        QStringList moved;
        for (int row = 0; row < list.rowCount(); ++row) {
            moved << list.cell(row, 0);
            // Cells and tags travel with their row.
            QCOMPARE(list.cell(row, 1), QString::number(names.indexOf(list.cell(row, 0)) + 1));
            QCOMPARE(list.rowTag(row).toInt(), names.indexOf(list.cell(row, 0)));
        }
        QCOMPARE(moved, order);
        QCOMPARE(selectedRows(list), selectedAfter);
    }

    // Emitting the header's signal directly stands in for a click: the first sorts ascending, the
    // second reverses to descending.
    void pressingAHeadingSortsAndThenReverses() {
        cListbox list;
        list.setHeadings({"Name"});
        fill(list, {"b", "c", "a"});
        emit list.header()->sectionClicked(0);
        QCOMPARE(list.cell(0, 0), QString("a"));
        emit list.header()->sectionClicked(0);
        QCOMPARE(list.cell(0, 0), QString("c"));
        QCOMPARE(list.sortDirection(), Qt::DescendingOrder);
    }

    // Every change the list makes to its rows, columns and cells, watched by Qt's model tester.
    void everyChangeKeepsTheRulesOfItemModels() {
        QWidget window;
        auto* list = new cListbox(&window);
        list->resize(300, 200);
        // The checker is attached before any change, so each call below is watched as it happens.
        checkListModel(*list);
        window.show();
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setHeadings({"Name", "Count"});
        // Three rows with two tags, and a third row carrying a cell beyond the two columns.
        list->addRows({{"b", "2"}, {"d", "10"}, {"a", "1", "hidden"}}, {1, 2});
        list->insertRow(0, "c");
        list->insertRow(2, "e");
        list->addRow("f");
        list->setCell(0, 1, "3");
        list->setCell(1, 6, "beyond the columns");
        list->setCellAlignment(2, 1, Qt::AlignRight);
        list->setCellEditable(0, 1, true);
        list->setColumnCount(4);
        list->setColumnCount(1);
        list->setColumnCount(2);
        // Compares column 1 by the difference of its numbers, and declines every other column.
        list->setCompareRows([list](int row1, int row2, int column, int& result) {
            if (column != 1) return false;
            result = int(list->cell(row1, 1).toDouble() - list->cell(row2, 1).toDouble());
            return true;
        });
        list->setSortedColumn(1);
        list->sort();
        list->setSortedColumn(0, Qt::DescendingOrder);
        list->sort();
        list->setSelected(1, true);
        list->setSelected(4, true);
        list->moveSelectedRows(0);
        list->moveSelectedRows(list->rowCount());
        list->removeRow(3);
        list->editCell(list->rowCount() - 1, 1);
        list->setListIndex(0);
        list->editCell(0, 1);
        // An editor may not open for the cell given, so the typing is done only when one exists.
        if (QLineEdit* editor = list->activeCell()) {
            editor->setText("7");
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::sendPostedEvents();
        }
        // Deleted twice and then sorted, to cover an empty list being cleared and sorted.
        list->deleteAllRows();
        list->deleteAllRows();
        list->sort();
        list->addRow("g");
        QCOMPARE(list->rowCount(), 1);
    }

    void cellsBeyondTheColumnsAreKeptButNotShown() {
        cListbox list;
        list.setColumnCount(3);
        list.addRow("Mug");
        // A cell past the column count is stored without adding columns. A cell or row that is
        // missing reads back as an empty string.
        list.setCell(0, 8, "hidden");
        QCOMPARE(list.cell(0, 8), QString("hidden"));
        QCOMPARE(list.columnCount(), 3);
        QCOMPARE(list.cell(0, 1), QString());
        QCOMPARE(list.cell(5, 0), QString());
    }

    void columnWidthsTakeSharesPixelsAndZero() {
        QWidget window;
        auto* list = new cListbox(&window);
        list->setGeometry(0, 0, 420, 200);
        list->setColumnCount(4);
        window.show();
        // "25%" takes a share of the viewport, "0" hides the column and "100" is pixels. The
        // fourth column, not given, takes what is left: with a viewport 400 wide, that is 400 -
        // 100 - 100 = 200.
        list->setColumnWidths("25%,0,100");
        // The viewport is narrower than the 420-pixel list by its frame, so widths are measured
        // against it.
        const int width = list->viewport()->width();
        QCOMPARE(list->columnWidth(0), qRound(width * 0.25));
        QVERIFY(list->isColumnHidden(1));
        QCOMPARE(list->columnWidth(2), 100);
        QCOMPARE(list->columnWidth(3), width - qRound(width * 0.25) - 100);
    }

    // The main window's result list at several widths, tall enough for the vertical scroll bar:
    // the columns narrow together so the last ends at the visible edge, with no scrolling
    // sideways, and an amount too wide for its cell is elided, never cut to a shorter amount.
    void columnsStayInTheListAndAmountsElide_data() {
        QTest::addColumn<int>("width");
        // 1 elided, 0 whole, -1 either, as the style's font decides.
        QTest::addColumn<int>("elided");
        QTest::newRow("narrow") << 200 << 1;
        QTest::newRow("the main window's default") << 381 << -1;
        QTest::newRow("a window 1,000 pixels wide") << 681 << -1;
        QTest::newRow("wide enough for every width") << 1200 << 0;
    }
    void columnsStayInTheListAndAmountsElide() {
        QFETCH(int, width);
        QFETCH(int, elided);
        QWidget window;
        auto* list = new cListbox(&window);
        list->setGeometry(0, 0, width, 200);
        // Columns 3 and 4 have empty headings and are given width 0 below, which hides them.
        list->setHeadings({"Description", "Category", "Inventory", "", "", "Sales", "Price", "ID"});
        list->setColumnWidths("45%,100,80,0,0,80,100,100");
        list->setColumnAlignment(6, Qt::AlignRight);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        QList<QStringList> rows;
        for (int i = 0; i < 40; ++i)
            rows << QStringList{"Garden rake", "Tools", "12", "", "", "3", "$1,299.00", "SKU:12"};
        list->addRows(rows);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Forty rows in 200 pixels need the vertical scroll bar, which narrows the viewport the
        // columns must fit into.
        QVERIFY(list->verticalScrollBar()->isVisible());
        QVERIFY(!list->horizontalScrollBar()->isVisible());

        // The right edge of the rightmost visible column, which must not pass the viewport's
        // width.
        int end = 0;
        for (int column = 0; column < list->columnCount(); ++column)
            if (!list->isColumnHidden(column))
                end =
                    std::max(end, list->columnViewportPosition(column) + list->columnWidth(column));
        QVERIFY2(end <= list->viewport()->width(), qPrintable(QString::number(end)));

        // Price and ID. A shortened cell must end with an ellipsis (U+2026), and what comes before
        // it must start the whole text.
        for (const int column : {6, 7}) {
            const QString whole = list->cell(0, column);
            const QString shown = list->shownText(0, column);
            const bool cut = shown != whole;
            if (cut) {
                QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
                QVERIFY2(whole.startsWith(shown.chopped(1)), qPrintable(shown));
            }
            // Only the price column is held to the expected result, and only in rows where the
            // font does not leave it open.
            if (column == 6 && elided >= 0) QCOMPARE(cut, elided == 1);
        }
    }

    void editableCellReportsItsEdit() {
        QWidget window;
        auto* list = new cListbox(&window);
        list->resize(300, 200);
        list->setColumnCount(2);
        list->addRow("Mug");
        list->setCell(0, 1, "1");
        list->setCellEditable(0, 1, true);
        window.show();
        QStringList events;
        connect(list, &cListbox::cellGotFocus,
                [&](int r, int c) { events << QString("got %1,%2").arg(r).arg(c); });
        connect(list, &cListbox::cellTextChange,
                [&](int r, int c) { events << QString("change %1,%2").arg(r).arg(c); });
        connect(list, &cListbox::cellLostFocus,
                [&](int r, int c) { events << QString("lost %1,%2").arg(r).arg(c); });

        list->editCell(0, 0);
        // Column 0 was never made editable, so asking to edit it opens no editor.
        QCOMPARE(list->activeCell(), nullptr);
        list->editCell(0, 1);
        QLineEdit* editor = list->activeCell();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString("1"));
        // Selects the whole "1" so that the typed "5" replaces it.
        editor->selectAll();
        QTest::keyClicks(editor, "5");
        QTest::keyClick(editor, Qt::Key_Return);
        // The field commits what was typed once the key has been handled.
        QCoreApplication::sendPostedEvents();

        QCOMPARE(list->cell(0, 1), QString("5"));
        // The cell reports gaining focus, then the change, then losing focus, in that order and
        // once each.
        QCOMPARE(events, QStringList({"got 0,1", "change 0,1", "lost 0,1"}));
        QCOMPARE(list->activeCell(), nullptr);
    }
};

QTEST_MAIN(SharedControlsTest)
#include "SharedControlsTest.moc"
