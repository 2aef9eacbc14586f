/*
 * Runs CategoryApply against a temporary item database. CategoryApply turns the manager's edited
 * rows into changes to the saved category list and to the tables that hold each category's items.
 * Shop builds the starting store and commits it. It then runs one apply with a scripted question
 * callback, which answers each "where do the items go" question from a list and records which
 * categories were asked and whether a transaction was already open at that moment. Each case then
 * compares the saved entries, the items by table, a dump of every table and the alerts raised. The
 * commit is a callback passed to run, so a case can make it fail.
 */
#include <QtTest>
#include <algorithm>
#include <memory>

#include "maintenance/CategoryApply.h"
#include "maintenance/CategoryEntry.h"
#include "platform/Alerts.h"
#include "platform/Database.h"
#include "store/CategoryName.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "support/AlertRecorder.h"
#include "support/StoreFile.h"
#include "support/TempStore.h"

using platform::Database;
using Rows = QList<CategoryEditRow>;

// Registers the row list with the meta-type system so QTest data columns can hold it.
Q_DECLARE_METATYPE(Rows)

namespace {

// The saved categories every case starts from, and where their items lie.
const QStringList kEntries = {"None", "Food:0:", "Tools:2:0.05", "Empty:0:", "Toys:0:"};
// Each item is "Table/Name". Empty holds no item, so deleting it needs no question, while Food
// holds two.
const QStringList kItems = {"None/Widget", "Food/Apple", "Food/Bread", "Tools/Hammer", "Toys/Ball"};

// Fields 1 to 3 are name, fee and rate, and the original is the name itself, which marks the row
// as saved: "Tools:2:0.05" gives {"Tools", "2", "0.05", "Tools"}.
CategoryEditRow rowOf(const QString& entry) {
    const QString name = CategoryEntry::field(entry, 1);
    return {name, CategoryEntry::field(entry, 2), CategoryEntry::field(entry, 3), name};
}

// The manager's rows as they are filled from the saved list.
Rows rowsOf(const QStringList& entries) {
    Rows rows;
    for (const QString& entry : entries) rows << rowOf(entry);
    return rows;
}

// Returns the index of the first row with this current name, or -1. Later rows of the same name
// are never found.
qsizetype find(const Rows& rows, const QString& name) {
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].name == name) return i;
    return -1;
}

// Each name must be present, since the index from find goes straight to removeAt.
Rows without(Rows rows, const QStringList& names) {
    for (const QString& name : names) rows.removeAt(find(rows, name));
    return rows;
}

// Changes only the name and keeps the original, so the apply sees a rename rather than a delete
// plus a new row.
Rows renamed(Rows rows, const QString& from, const QString& to) {
    rows[find(rows, from)].name = to;
    return rows;
}

Rows priced(Rows rows, const QString& name, const QString& fee, const QString& rate) {
    rows[find(rows, name)].fee = fee;
    rows[find(rows, name)].rate = rate;
    return rows;
}

// An empty original marks the row as new. With the defaults it is stored as "Name:0:".
Rows plus(Rows rows, const QString& name, const QString& fee = "0", const QString& rate = {}) {
    rows << CategoryEditRow{name, fee, rate, QString()};
    return rows;
}

// The names as the database tells tables apart.
QStringList sortedKeys(QStringList names) {
    for (QString& name : names) name = CategoryNameKey(name);
    // Sorting makes the comparison independent of the order the list and the table names come in.
    names.sort();
    return names;
}

// A temporary item database holding the starting categories and items, committed.
struct Shop {
    // Declared before db, so the store is built before db copies Globals::thedatabase.
    TempStore store;
    std::shared_ptr<Database> db = Globals::thedatabase;
    // The categories the question callback was asked about, in the order asked.
    QStringList asked;
    // Set when a question arrives inside an open transaction. The cases require every question to
    // come before any write.
    bool changedBeforeAQuestion = false;

    Shop() {
        // Adds every entry after "None". The item "None/Widget" below still goes into a table
        // named None.
        for (const QString& entry : kEntries.mid(1)) store.addCategory(entry);
        for (const QString& item : kItems) addItem(item);
        // Commits the starting state, so whatever the apply writes or rolls back is measured
        // against saved data.
        db->Commit();
    }

    // item: "Table/Name"
    void addItem(const QString& item) {
        const QString table = item.section('/', 0, 0);
        const QString name = item.section('/', 1);
        // Searchterms and ID get values that a move is seen to rewrite: "Apple" starts as "stale"
        // and "ap7" and, once moved, reads "apple" and "AP7".
        QVERIFY(db->InsertRecord(table, {{"Name", name},
                                         {"Searchterms", "stale"},
                                         {"ID", name.left(2).toLower() + "7"},
                                         {"Category", table},
                                         {"Price", 1.25},
                                         {"Quantity", 3},
                                         {"Image", QByteArray("jpeg of ") + name.toUtf8()},
                                         {"Description", "info::;::2::;::1::;::0"}}));
    }

    // Answers each question with the row of that name, "" for Cancel.
    bool apply(const Rows& rows, QStringList answers, const QStringList& namesAtOpen = {}) {
        // With no names given, the manager counts as having opened on None, Food, Tools, Empty and
        // Toys. Categories outside that list are treated as added elsewhere.
        QStringList opened = namesAtOpen;
        if (opened.isEmpty())
            for (const QString& entry : kEntries) opened << CategoryEntry::name(entry);
        CategoryApply apply(*db, rows, opened);
        // Answers are taken in order, and a missing or empty one means Cancel. A named answer
        // becomes its index among the rows shown, or -1 when that name is absent.
        const auto ask = [&](const QString& category, const Rows& shown) -> std::optional<int> {
            asked << category;
            // True here would mean the apply had started writing before it asked.
            changedBeforeAQuestion |= db->inTransaction();
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            if (answer.isEmpty()) return std::nullopt;
            return int(find(shown, answer));
        };
        // The commit is passed in, so a case can substitute one that fails.
        return apply.run(ask, [this] { return db->Commit(); });
    }

    QStringList categoryTables() {
        // The category list is itself a table; removing it leaves only the category tables.
        QStringList tables = db->TableNames();
        tables.removeAll(ItemSchema::kCategoryList);
        return tables;
    }

    // "Table/Item" for every item of every table, sorted.
    QStringList items() {
        QStringList out;
        for (const QString& table : categoryTables()) {
            // Table names such as "Öl" or names with blanks are quoted before they go into SQL.
            auto rows = db->SQLSelect("SELECT Name FROM " + Database::QuoteIdentifier(table));
            for (; rows && !rows->eof(); rows->moveNext())
                out << table + "/" + rows->stringValue("Name");
        }
        out.sort();
        return out;
    }

    // Every table and row, to prove that a failed apply left no trace.
    QStringList dump() {
        QStringList out;
        // Includes the category list table, so a changed entry shows up as well as a changed item.
        for (const QString& table : db->TableNames()) {
            auto rows = db->SQLSelect("SELECT * FROM " + Database::QuoteIdentifier(table));
            for (; rows && !rows->eof(); rows->moveNext()) {
                QStringList cells;
                for (int c = 0; c < rows->columnCount(); ++c) cells << rows->field(c).toString();
                out << table + ": " + cells.join('|');
            }
        }
        return out;
    }

    // Each category named in the list has its table, and each table is named in the list.
    void verifyListMatchesTables() {
        QStringList names;
        for (const QString& entry : categoryList(*db)) names << CategoryEntry::name(entry);
        QCOMPARE(sortedKeys(names), sortedKeys(categoryTables()));
        // Also proves the apply closed its transaction, whether it committed or rolled back.
        QVERIFY(!db->inTransaction());
    }
};

}  // namespace

class CategoryApplyTest : public QObject {
    Q_OBJECT
private slots:
    // Each data row gives the edited rows, the answers to the move questions, the categories
    // expected to be asked about, and the expected saved entries and items.
    void appliesTheEditedList_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("items");

        const Rows base = rowsOf(kEntries);
        // Rows exactly as loaded: no question is asked, and every saved entry keeps its text.
        QTest::newRow("nothing changed")
            << base << QStringList() << QStringList() << kEntries << kItems;
        // Empty holds no item, so its table and entry go without asking where items should move.
        QTest::newRow("empty category deleted without a question")
            << without(base, {"Empty"}) << QStringList() << QStringList()
            << QStringList{"None", "Food:0:", "Tools:2:0.05", "Toys:0:"} << kItems;
        QTest::newRow("category with items deleted, items moved")
            << without(base, {"Food"}) << QStringList{"Tools"} << QStringList{"Food"}
            << QStringList{"None", "Tools:2:0.05", "Empty:0:", "Toys:0:"}
            << QStringList(
                   {"None/Widget", "Tools/Apple", "Tools/Bread", "Tools/Hammer", "Toys/Ball"});
        // Cancel aborts the whole apply: even Food's entry stays, yet run still reports success.
        QTest::newRow("category with items deleted, move cancelled")
            << without(base, {"Food"}) << QStringList{""} << QStringList{"Food"} << kEntries
            << kItems;
        // Each deleted category with items gets its own question, here Food then Toys, and both
        // may name the same target.
        QTest::newRow("two deletes into one target")
            << without(base, {"Food", "Toys"}) << QStringList{"None", "None"}
            << QStringList{"Food", "Toys"} << QStringList{"None", "Tools:2:0.05", "Empty:0:"}
            << QStringList(
                   {"None/Widget", "None/Apple", "None/Bread", "None/Ball", "Tools/Hammer"});
        // Misc exists only as a new row. Its entry "Misc:1.5:0.1" is stored once, after the kept
        // entries, although two moves target it.
        QTest::newRow("two deletes into a new category, made once at the first move")
            << plus(without(base, {"Food", "Toys"}), "Misc", "1.5", "0.1")
            << QStringList{"Misc", "Misc"} << QStringList{"Food", "Toys"}
            << QStringList{"None", "Tools:2:0.05", "Empty:0:", "Misc:1.5:0.1"}
            << QStringList(
                   {"None/Widget", "Misc/Apple", "Misc/Bread", "Misc/Ball", "Tools/Hammer"});
        // A rename stores the entry anew at the end of the list, even with no items to carry.
        QTest::newRow("rename without items")
            << renamed(base, "Empty", "Vacant") << QStringList() << QStringList()
            << QStringList{"None", "Food:0:", "Tools:2:0.05", "Toys:0:", "Vacant:0:"} << kItems;
        // Food's table becomes Groceries with its items and the new fee "1.5"; the empty rate
        // stays empty, giving "Groceries:1.5:".
        QTest::newRow("rename with items moves the entry to the end")
            << priced(renamed(base, "Food", "Groceries"), "Groceries", "1.5", "") << QStringList()
            << QStringList()
            << QStringList{"None", "Tools:2:0.05", "Empty:0:", "Toys:0:", "Groceries:1.5:"}
            << QStringList({"None/Widget", "Groceries/Apple", "Groceries/Bread", "Tools/Hammer",
                            "Toys/Ball"});
        // Toys is deleted into the row renamed from Food, so Groceries ends with Food's two items
        // and Toys' one, keeping fee "0" and an empty rate.
        QTest::newRow("delete into a renamed row carries both categories' items")
            << without(renamed(base, "Food", "Groceries"), {"Toys"}) << QStringList{"Groceries"}
            << QStringList{"Toys"}
            << QStringList{"None", "Tools:2:0.05", "Empty:0:", "Groceries:0:"}
            << QStringList({"None/Widget", "Groceries/Apple", "Groceries/Bread", "Groceries/Ball",
                            "Tools/Hammer"});
        // When only the fee or rate changes, the entry is rewritten where it stands.
        QTest::newRow("fee and rate changed in place")
            << priced(base, "Tools", "3", "0.07") << QStringList() << QStringList()
            << QStringList{"None", "Food:0:", "Tools:3:0.07", "Empty:0:", "Toys:0:"} << kItems;
        // "None" is saved bare while its fee and rate are both empty. Once either is set, the
        // entry takes both fields, as in "None:2:" and "None::0".
        QTest::newRow("fee of None stored")
            << priced(base, "None", "2", "") << QStringList() << QStringList()
            << QStringList{"None:2:", "Food:0:", "Tools:2:0.05", "Empty:0:", "Toys:0:"} << kItems;
        QTest::newRow("rate of None stored")
            << priced(base, "None", "", "0") << QStringList() << QStringList()
            << QStringList{"None::0", "Food:0:", "Tools:2:0.05", "Empty:0:", "Toys:0:"} << kItems;
        // FOOD differs from Food only in ASCII case, so the table is kept and the entry stays
        // second.
        QTest::newRow("case-only rename keeps the table and the place")
            << renamed(base, "Food", "FOOD") << QStringList() << QStringList()
            << QStringList{"None", "FOOD:0:", "Tools:2:0.05", "Empty:0:", "Toys:0:"} << kItems;
        QTest::newRow("new category") << plus(base, "Garden") << QStringList() << QStringList()
                                      << kEntries + QStringList{"Garden:0:"} << kItems;
        // The apply stores a name made only of blanks as it stands; the apply itself does not
        // refuse it.
        QTest::newRow("new category of blanks")
            << plus(base, "  ") << QStringList() << QStringList() << kEntries + QStringList{"  :0:"}
            << kItems;
        // Row order is not saved: the list keeps its stored order.
        QTest::newRow("rows dragged into another order store nothing")
            << Rows{base[4], base[3], base[2], base[1], base[0]} << QStringList() << QStringList()
            << kEntries << kItems;
    }
    void appliesTheEditedList() {
        QFETCH(Rows, rows);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, items);
        // Sorted because items() returns its list sorted.
        items.sort();
        // Records beeps and messages; a successful apply must raise none.
        AlertRecorder alerts;
        Shop shop;

        // Returns true here even for a cancelled move, which changes nothing.
        QVERIFY(shop.apply(rows, answers));

        QCOMPARE(shop.asked, asked);
        QVERIFY(!shop.changedBeforeAQuestion);
        QCOMPARE(categoryList(*shop.db), entries);
        QCOMPARE(shop.items(), items);
        shop.verifyListMatchesTables();
        QCOMPARE(alerts.events, QStringList());
    }

    // A store that holds two entries of one name over one table (an older conversion joined
    // two categories' tables but kept both entries): the manager shows a row for each, and each
    // row keeps its own entry. Nothing changed writes nothing, however often; a row deleted
    // takes only its entry, never the table the other row still names.
    void twoEntriesOfOneNameKeepOneEntryEach_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("entries");
        // Index 5 is the entry with fee "2" and rate "0.1", and index 6 is the bare one. rowsOf
        // gives both the original "Nuts_Bolts".
        const QStringList pair = kEntries + QStringList{"Nuts_Bolts:2:0.1", "Nuts_Bolts"};
        const Rows base = rowsOf(pair);
        QTest::newRow("nothing changed") << base << pair;
        Rows second = base;
        // Drops the bare row, so the first entry is kept exactly as it was.
        second.removeAt(6);
        QTest::newRow("second row deleted") << second << kEntries + QStringList{"Nuts_Bolts:2:0.1"};
        Rows first = base;
        first.removeAt(5);
        // The rows tell entries of one name apart by their order only: the one left takes the
        // first entry, with its fee and rate.
        QTest::newRow("first row deleted") << first << kEntries + QStringList{"Nuts_Bolts::"};
        Rows fee = base;
        // The second entry becomes "Nuts_Bolts:3:", beside the untouched first.
        fee[6].fee = "3";
        QTest::newRow("fee of the second row")
            << fee << kEntries + QStringList{"Nuts_Bolts:2:0.1", "Nuts_Bolts:3:"};
    }
    void twoEntriesOfOneNameKeepOneEntryEach() {
        QFETCH(Rows, rows);
        QFETCH(QStringList, entries);
        AlertRecorder alerts;
        Shop shop;
        // Makes the first entry together with its table. The next insert adds only a second list
        // entry, which names the same table.
        shop.store.addCategory("Nuts_Bolts:2:0.1");
        QVERIFY(shop.db->InsertRecord(ItemSchema::kCategoryList, {{"Name", "Nuts_Bolts"}}));
        // Both items land in the one shared table.
        for (const char* item : {"Nuts_Bolts/Hex Bolt", "Nuts_Bolts/Wing Nut"})
            shop.addItem(item);
        QVERIFY(shop.db->Commit());
        // The manager opened on every saved name, including both Nuts_Bolts entries.
        QStringList opened;
        for (const QString& entry : categoryList(*shop.db)) opened << CategoryEntry::name(entry);
        const QStringList items = shop.items();
        const QStringList before = shop.dump();

        // The manager opened again on what the first apply left, as a second OK does.
        QVERIFY(shop.apply(rows, {}, opened));
        // Rows rebuilt from the list the first apply saved; this second run must change nothing
        // more.
        QVERIFY(shop.apply(rowsOf(categoryList(*shop.db)), {}, opened));

        QCOMPARE(shop.asked, QStringList());
        QCOMPARE(categoryList(*shop.db), entries);
        QCOMPARE(shop.items(), items);
        // Only the unchanged case can compare the whole dump, because the others rewrite list
        // entries.
        if (QTest::currentDataTag() == QByteArray("nothing changed")) QCOMPARE(shop.dump(), before);
        // The shared table survives every case, including the ones with a deleted row.
        QVERIFY(shop.db->TableExists("Nuts_Bolts"));
        QCOMPARE(alerts.events, QStringList());
    }

    // The database takes only A-Z and a-z for one letter in table names, so a change of letter
    // case beyond ASCII is a change of name: the items go with it, and every item stays in a
    // table that an entry names.
    void letterCaseBeyondAsciiIsAnotherName_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("items");
        const QString upper = QStringLiteral("\u00d6l");  // Öl
        const QString lower = QStringLiteral("\u00f6l");  // öl
        // Adds Öl, holding the single item Oil, after the usual entries.
        const Rows base = rowsOf(kEntries + QStringList{upper + ":0:"});
        QTest::newRow("renamed carries the items")
            << renamed(base, upper, lower) << kEntries + QStringList{lower + ":0:"}
            << kItems + QStringList{lower + "/Oil"};
        // ÖL changes only an ASCII letter, so the rename keeps the table Öl and its item.
        QTest::newRow("ASCII case beside it keeps the table")
            << renamed(base, upper, QStringLiteral("\u00d6L"))
            << kEntries + QStringList{QStringLiteral("\u00d6L:0:")}
            << kItems + QStringList{upper + "/Oil"};
        // öl becomes a new, separate category beside Öl, which keeps Oil.
        QTest::newRow("new category beside it")
            << plus(base, lower) << kEntries + QStringList{upper + ":0:", lower + ":0:"}
            << kItems + QStringList{upper + "/Oil"};
        // Öl is deleted, and the question, answered "öl", moves Oil into the new row.
        QTest::newRow("deleted into the other")
            << plus(without(base, {upper}), lower) << kEntries + QStringList{lower + ":0:"}
            << kItems + QStringList{lower + "/Oil"};
    }
    void letterCaseBeyondAsciiIsAnotherName() {
        QFETCH(Rows, rows);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, items);
        items.sort();
        AlertRecorder alerts;
        Shop shop;
        shop.store.addCategory(QStringLiteral("\u00d6l:0:"));
        shop.addItem(QStringLiteral("\u00d6l/Oil"));
        QVERIFY(shop.db->Commit());
        QStringList opened;
        for (const QString& entry : categoryList(*shop.db)) opened << CategoryEntry::name(entry);

        // The answer is used only when a question comes, which here happens only when Öl is
        // deleted.
        QVERIFY(shop.apply(rows, {QStringLiteral("\u00f6l")}, opened));

        QCOMPARE(categoryList(*shop.db), entries);
        QCOMPARE(shop.items(), items);
        shop.verifyListMatchesTables();
        QCOMPARE(alerts.events, QStringList());
    }

    // Covers the two ways an item reaches another table, a move chosen by question and a rename;
    // the checks below are the same for both.
    void movedItemsKeepTheirDataUnderTheNewCategory_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("table");
        const Rows base = rowsOf(kEntries);
        QTest::newRow("moved out of a deleted category")
            << without(base, {"Food"}) << QStringList{"Tools"} << "Tools";
        QTest::newRow("carried over by a rename")
            << renamed(base, "Food", "Groceries") << QStringList() << "Groceries";
    }
    void movedItemsKeepTheirDataUnderTheNewCategory() {
        QFETCH(Rows, rows);
        QFETCH(QStringList, answers);
        QFETCH(QString, table);
        Shop shop;

        QVERIFY(shop.apply(rows, answers));

        auto apple = shop.db->SQLSelect(
            "SELECT * FROM " + Database::QuoteIdentifier(table) + " WHERE Name = ?", {"Apple"});
        // Exactly one Apple, so it was moved, not copied.
        QVERIFY(apple && apple->recordCount() == 1);
        // Searchterms and ID were rewritten from the starting "stale" and "ap7", and Category
        // names the new table. The other fields come through unchanged, image bytes included.
        QCOMPARE(apple->stringValue("Searchterms"), QString("apple"));
        QCOMPARE(apple->stringValue("ID"), QString("AP7"));
        QCOMPARE(apple->stringValue("Category"), table);
        QCOMPARE(apple->doubleValue("Price"), 1.25);
        QCOMPARE(apple->intValue("Quantity"), 3);
        QCOMPARE(apple->stringValue("Description"), QString("info::;::2::;::1::;::0"));
        QCOMPARE(apple->blobValue("Image"), QByteArray("jpeg of Apple"));
    }

    // A statement refused in the middle of the work (here by a trigger standing in for a full
    // disk) must undo everything done before it: no item lost, no table dropped.
    void aFailureInTheMiddleChangesNothing_data() {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("reason");
        // Aborts when Bread enters Tools, part way through moving Food's items.
        QTest::newRow("an item refused halfway through a move")
            << "CREATE TRIGGER refuse BEFORE INSERT ON Tools WHEN NEW.Name = 'Bread' "
               "BEGIN SELECT RAISE(ABORT, 'disk full'); END"
            << "disk full";
        // Lets the moves, drops and rename pass, and aborts only when Garden's entry is written to
        // the category list table.
        QTest::newRow("a new entry refused after moves, drops and a rename")
            << "CREATE TRIGGER refuse BEFORE INSERT ON categorylist3750 "
               "WHEN NEW.Name LIKE 'Garden%' BEGIN SELECT RAISE(ABORT, 'disk full'); END"
            << "disk full";
        // RAISE(IGNORE) skips Bread without any error, so the apply must notice the shortfall
        // itself and report it.
        QTest::newRow("an item silently dropped on its way")
            << "CREATE TRIGGER refuse BEFORE INSERT ON Tools WHEN NEW.Name = 'Bread' "
               "BEGIN SELECT RAISE(IGNORE); END"
            << "Not every item of Food reached Tools.";
    }
    void aFailureInTheMiddleChangesNothing() {
        QFETCH(QString, trigger);
        QFETCH(QString, reason);
        AlertRecorder alerts;
        Shop shop;
        // Committed first, so the trigger is part of the saved state the apply runs against.
        QVERIFY(shop.db->SQLExecute(trigger));
        QVERIFY(shop.db->Commit());
        const QStringList before = shop.dump();
        // Deletes Food (answered Tools) and Empty, renames Toys to Games and adds Garden, so every
        // kind of step runs around the refused statement.
        const Rows rows =
            plus(renamed(without(rowsOf(kEntries), {"Food", "Empty"}), "Toys", "Games"), "Garden");

        // The apply must report failure rather than success with only part of the work done.
        QVERIFY(!shop.apply(rows, {"Tools"}));

        QCOMPARE(shop.dump(), before);
        shop.verifyListMatchesTables();
        // A failure gives exactly one beep and one message naming the cause.
        QCOMPARE(alerts.beeps(), 1);
        QCOMPARE(alerts.messages().size(), 1);
        QVERIFY2(alerts.messages().first().contains(reason), qPrintable(alerts.messages().first()));
    }

    void aFailedCommitLeavesTheChangeUndone() {
        AlertRecorder alerts;
        Shop shop;
        const QStringList before = shop.dump();
        // Deleting Empty asks nothing, so no question callback is passed to run.
        CategoryApply apply(*shop.db, without(rowsOf(kEntries), {"Empty"}),
                            {"None", "Food", "Tools", "Empty", "Toys"});

        // The commit callback reports failure; run must then return false and roll back.
        QVERIFY(!apply.run({}, [] { return false; }));

        // No transaction is left open and every table is as before, so the uncommitted work was
        // rolled back.
        QVERIFY(!shop.db->inTransaction());
        QCOMPARE(shop.dump(), before);
    }

    // The apply checks the rows again under the lock: a clash that the dialogs could not see
    // (or rows made without them) stops it before anything changes.
    void refusesNamesThatWouldClash_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("message");
        const Rows base = rowsOf(kEntries);
        // Names clash regardless of ASCII case, so "Garden" and "garden" collide.
        QTest::newRow("two new rows of one name")
            << plus(plus(base, "Garden"), "garden") << "Category already exists!";
        QTest::newRow("renamed to another row's name")
            << renamed(base, "Toys", "tools") << "Category already exists!";
        // Food is deleted in this same apply, yet its saved name still blocks the rename to
        // "food".
        QTest::newRow("renamed to a deleted saved category")
            << renamed(without(base, {"Food"}), "Toys", "food") << "Category already exists!";
        // Later is saved after the manager opened, so no row shows it; "LATER" still clashes with
        // it.
        QTest::newRow("new row named like a category added by another copy")
            << plus(base, "LATER") << "Category already exists!";
        // Each refusal is matched by a fragment of its message: the colon, the reserved prefix, or
        // the list table's name.
        QTest::newRow("colon") << plus(base, "a:b") << ":";
        QTest::newRow("reserved by the database") << plus(base, "sqlite_x") << "sqlite_";
        QTest::newRow("the category list itself")
            << plus(base, "CategoryList3750") << "categorylist3750";
        // An empty row list would leave no category at all.
        QTest::newRow("no rows at all") << Rows() << "Cannot delete the last category!";
    }
    void refusesNamesThatWouldClash() {
        QFETCH(Rows, rows);
        QFETCH(QString, message);
        AlertRecorder alerts;
        Shop shop;
        // Later is saved but is not among the names the manager opened on.
        shop.store.addCategory("Later:0:");
        shop.db->Commit();
        const QStringList before = shop.dump();

        // An answer is offered, but the refusal comes before any question, so asked stays empty.
        QVERIFY(!shop.apply(rows, {"None"}));

        QCOMPARE(shop.asked, QStringList());
        // Nothing was written: the whole store dumps the same.
        QCOMPARE(shop.dump(), before);
        QCOMPARE(alerts.messages().size(), 1);
        QVERIFY2(alerts.messages().first().contains(message),
                 qPrintable(alerts.messages().first()));
    }

    // Another running copy changed the categories while the manager was open.
    void followsChangesOfAnotherCopy_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("items");
        // Later and its item Kite were added outside the manager. No row names Later, but the
        // manager did not open on it, so it is kept.
        QTest::newRow("added a category with items: not treated as removed")
            << "INSERT INTO categorylist3750 VALUES ('Later:1:');"
               "CREATE TABLE Later(Name varchar, Category varchar);"
               "INSERT INTO Later VALUES ('Kite', 'Later')"
            << kEntries + QStringList{"Later:1:"} << kItems + QStringList{"Later/Kite"};
        // Food's entry and table were removed outside. The unchanged Food row makes them again at
        // the end of the list, with no items.
        QTest::newRow("removed a category: its row makes it again, empty")
            << "DELETE FROM categorylist3750 WHERE Name = 'Food:0:'; DROP TABLE Food"
            << QStringList{"None", "Tools:2:0.05", "Empty:0:", "Toys:0:", "Food:0:"}
            << QStringList{"None/Widget", "Tools/Hammer", "Toys/Ball"};
    }
    void followsChangesOfAnotherCopy() {
        QFETCH(QString, change);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, items);
        items.sort();
        Shop shop;
        // Runs the semicolon-separated statements in one call, then commits them as the store the
        // manager sees.
        QVERIFY(shop.db->SQLExecute(change));
        QVERIFY(shop.db->Commit());

        // Rows as the manager loaded them, before the other copy's change.
        QVERIFY(shop.apply(rowsOf(kEntries), {}));

        QCOMPARE(shop.asked, QStringList());
        QCOMPARE(categoryList(*shop.db), entries);
        QCOMPARE(shop.items(), items);
        shop.verifyListMatchesTables();
    }

    void questionShowsTheRowsAsEdited() {
        Shop shop;
        QStringList shown;
        // Tools is renamed Hardware, Food is deleted and Garden is added. Food is the only deleted
        // category, and it holds items, so it alone is asked about.
        const Rows rows =
            plus(without(renamed(rowsOf(kEntries), "Tools", "Hardware"), {"Food"}), "Garden");
        CategoryApply apply(*shop.db, rows, {"None", "Food", "Tools", "Empty", "Toys"});

        // Cancelling the question still gives true from run.
        QVERIFY(apply.run(
            [&](const QString& category, const Rows& listed) -> std::optional<int> {
                shown << category;
                for (const CategoryEditRow& row : listed) shown << row.name;
                return std::nullopt;
            },
            [&] { return shop.db->Commit(); }));

        // The question lists the rows as edited, in row order: current names with Garden included
        // and Food left out.
        QCOMPARE(shown, (QStringList{"Food", "None", "Hardware", "Empty", "Toys", "Garden"}));
    }
};

// The apply needs no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(CategoryApplyTest)
#include "CategoryApplyTest.moc"
