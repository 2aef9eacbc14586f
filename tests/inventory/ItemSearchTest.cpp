#include <QtTest>
#include <limits>
#include <memory>

#include "inventory/ItemSearch.h"
#include "inventory/ResultRow.h"
#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "store/Globals.h"
#include "support/TempStore.h"

using Scope = ItemSearch::Scope;
// Lets Scope serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(ItemSearch::Scope)

namespace {

// What a search gave: the names of its rows in their order, or "<none>" when it gave no rows
// at all.
QStringList namesOf(const std::optional<QList<ResultRow>>& rows) {
    // An absent result must not compare equal to an empty one, hence the marker.
    if (!rows) return {"<none>"};
    QStringList names;
    for (const ResultRow& row : *rows) names << row.cell(ResultRow::Name);
    return names;
}

}  // namespace

class ItemSearchTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempStore> store_;

    // Searches the categories' tables, or with OneCategory the first category's table alone.
    std::optional<QList<ResultRow>> find(const QString& text, Scope scope,
                                         const QStringList& categories, int limit = 0,
                                         bool wholesale = false) {
        // Only OneCategory gets a table name, taken from the first category entry; for other
        // scopes it stays empty and the categories list decides the tables.
        const QString table =
            scope == Scope::OneCategory ? CategoryEntry::name(categories.value(0)) : QString();
        // The third argument is false in every search these tests make.
        const ItemSearch search(text, SearchQuery::Contains, false, scope, table);
        // limit and wholesale go through unchanged; their defaults of 0 and false are used by most
        // tests.
        return search.find(&store_->db(), categories, limit, wholesale);
    }

private slots:
    void init() {
        store_ = std::make_unique<TempStore>();
        Globals::Currency = "$";
    }
    void cleanup() { store_.reset(); }

    // "None" holds Hammer and an unnamed item, "Food" Red Apple and Bread; "Gone" is no table.
    void scopeDecidesWhatIsFound_data() {
        QTest::addColumn<Scope>("scope");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // A category entry may carry more fields after colons, as in "Food:1:0.05"; rows from it
        // still come from the Food table.
        const QStringList both = {"None", "Food:1:0.05"};
        // The unnamed item in None is left out even when no text is given.
        QTest::newRow("all categories, no text: every named item, table by table")
            << Scope::AllCategories << both << "" << QStringList{"Hammer", "Red Apple", "Bread"};
        // "food" finds Red Apple only through its ID "FOOD-1", so IDs are searched under this
        // scope and case is ignored.
        QTest::newRow("all categories, the product ID matches too")
            << Scope::AllCategories << both << "food" << QStringList{"Red Apple"};
        // Under AllCategories a table that cannot be read is skipped, and the other tables still
        // give their rows.
        QTest::newRow("all categories pass over a table that cannot be read")
            << Scope::AllCategories << QStringList{"Gone", "Food:1:0.05"} << ""
            << QStringList{"Red Apple", "Bread"};
        // Unlike AllCategories, an empty text under ProductId finds nothing.
        QTest::newRow("product ID, no text: nothing")
            << Scope::ProductId << both << "" << QStringList{};
        QTest::newRow("product ID")
            << Scope::ProductId << both << "food" << QStringList{"Red Apple"};
        QTest::newRow("product ID ignores names")
            << Scope::ProductId << both << "bread" << QStringList{};
        QTest::newRow("one category, the others left alone")
            << Scope::OneCategory << QStringList{"Food", "None"} << ""
            << QStringList{"Red Apple", "Bread"};
        // No match in a readable table gives an empty list, whereas an unreadable table gives no
        // list at all.
        QTest::newRow("one category, nothing matches: no rows")
            << Scope::OneCategory << QStringList{"Food"} << "hammer" << QStringList{};
        QTest::newRow("one category that cannot be read: none at all")
            << Scope::OneCategory << QStringList{"Gone"} << "" << QStringList{"<none>"};
    }
    void scopeDecidesWhatIsFound() {
        QFETCH(Scope, scope);
        QFETCH(QStringList, categories);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        // The None table exists in a fresh store; only Food has to be added.
        store_->addItem("None", "Hammer", "H1");
        store_->addItem("None", "", "NONAME");
        store_->addCategory("Food", false);
        store_->addItem("Food", "Red Apple", "FOOD-1");
        store_->addItem("Food", "Bread", "B1");
        QCOMPARE(namesOf(find(text, scope, categories)), names);
    }

    void withoutADatabaseOnlyOneCategoryKeepsTheRows() {
        const QStringList categories = {"None"};
        const ItemSearch all("", SearchQuery::Contains, false, Scope::AllCategories);
        // Without a database, AllCategories gives an empty list and OneCategory gives no list,
        // matching the unreadable-table rows above.
        QCOMPARE(namesOf(all.find(nullptr, categories, 0, false)), QStringList{});
        const ItemSearch one("", SearchQuery::Contains, false, Scope::OneCategory, "None");
        QCOMPARE(namesOf(one.find(nullptr, categories, 0, false)), QStringList{"<none>"});
    }

    // Three tables of two items each; the first table starts with an item without a name.
    void limitSpansTablesAndSkipsUnnamedItems_data() {
        QTest::addColumn<Scope>("scope");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("tables");
        // The unnamed T1 item is never listed, so at most these six rows appear, in table order.
        const QStringList all = {"T1", "T1", "T2", "T2", "T3", "T3"};
        QTest::newRow("limit above the matches") << Scope::AllCategories << 100 << all;
        QTest::newRow("no limit") << Scope::AllCategories << 0 << all;
        // Zero and negative limits both mean no limit.
        QTest::newRow("negative: no limit") << Scope::AllCategories << -1 << all;
        QTest::newRow("limit ends within the second table")
            << Scope::AllCategories << 3 << all.mid(0, 3);
        QTest::newRow("limit at a table's end") << Scope::AllCategories << 4 << all.mid(0, 4);
        // With a limit of 1 the unnamed first item is skipped and T1's first named item fills the
        // limit.
        QTest::newRow("the unnamed item uses none of the limit")
            << Scope::AllCategories << 1 << all.mid(0, 1);
        QTest::newRow("one category") << Scope::OneCategory << 1 << all.mid(0, 1);
    }
    void limitSpansTablesAndSkipsUnnamedItems() {
        QFETCH(Scope, scope);
        QFETCH(int, limit);
        QFETCH(QStringList, tables);
        // T1 alone gets an unnamed item, added before its named ones so it comes first.
        for (const QString table : {"T1", "T2", "T3"}) {
            store_->addCategory(table);
            if (table == "T1") store_->addItem(table, "");
            store_->addItem(table, table + " widget a");
            store_->addItem(table, table + " widget b");
        }
        // OneCategory reads T1 only, so the limit of 1 stops within it.
        const std::optional<QList<ResultRow>> rows = find(
            "", scope,
            scope == Scope::OneCategory ? QStringList{"T1"} : QStringList{"T1", "T2", "T3"}, limit);
        QVERIFY(rows);
        QStringList found;
        for (const ResultRow& row : *rows) found << row.table;
        QCOMPARE(found, tables);
    }

    void rowCellsFollowTheResultFormat_data() {
        QTest::addColumn<bool>("orderB");
        QTest::addColumn<bool>("wholesale");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("prices");  // plain price, unit sales, shown price
        // As the expected cells show, the second part of the details is the wholesale price and
        // the fourth is the unit sales.
        const QString details = ItemRecord::composeDetails("Info", "2.25", "1", "12");
        // Retail shows the stored 3.5 in both column orders; only wholesale switches to the 2.25
        // part.
        QTest::newRow("order A, retail")
            << false << false << details << QStringList{"3.5", "12", "$3.50"};
        QTest::newRow("order B, retail")
            << true << false << details << QStringList{"3.5", "12", "$3.50"};
        QTest::newRow("order B, wholesale")
            << true << true << details << QStringList{"2.25", "12", "$2.25"};
        // Without separators, the wholesale price and unit sales read as 0 and the shown price as
        // "$.00".
        QTest::newRow("details without parts, wholesale")
            << false << true << "Info only" << QStringList{"0", "0", "$.00"};
        // Large unit sales come out as plain digits, with no grouping.
        QTest::newRow("large unit sales")
            << true << false << ItemRecord::composeDetails("", "0", "0", "1234567")
            << QStringList{"3.5", "1234567", "$3.50"};
    }
    void rowCellsFollowTheResultFormat() {
        QFETCH(bool, orderB);
        QFETCH(bool, wholesale);
        QFETCH(QString, details);
        QFETCH(QStringList, prices);
        store_->addCategory("Kitchen", orderB);
        // addItem returns the new rowid; the item is stored with price 3.5 and stock -7.
        const qint64 rowid = store_->addItem("Kitchen", "Mug", "m-1", 3.5, -7, details);
        const std::optional<QList<ResultRow>> rows =
            find("mug", Scope::AllCategories, {"Kitchen"}, 0, wholesale);
        QVERIFY(rows);
        QCOMPARE(rows->size(), 1);
        const ResultRow& row = rows->first();
        // Filled by column index, so the check holds whatever order the columns take.
        QStringList expected(ResultRow::ColumnCount);
        expected[ResultRow::Name] = "Mug";
        expected[ResultRow::Category] = "Kitchen";
        expected[ResultRow::Stock] = "-7";
        expected[ResultRow::PlainPrice] = prices[0];
        expected[ResultRow::Details] = details;
        expected[ResultRow::UnitSales] = prices[1];
        expected[ResultRow::ShownPrice] = prices[2];
        // The ID "m-1" is upper-cased in its cell.
        expected[ResultRow::ProductId] = "M-1";
        QCOMPARE(row.cells, expected);
        QCOMPARE(row.table, QString("Kitchen"));
        QCOMPARE(row.rowid, rowid);
    }

    // Each row shows its own numbers, repeated ones too, and the next search writes them
    // afresh in the currency set by then.
    void numberTextsFollowEachRowAndEachSearch() {
        // A and B share price and details and differ only in stock, so each row's cells must come
        // from its own values.
        store_->addItem("None", "A", {}, 3, 3, ItemRecord::composeDetails("", "3", "0", "3"));
        store_->addItem("None", "B", {}, 3, 4, ItemRecord::composeDetails("", "3", "0", "3"));
        // 0.1 + 0.2 still shows as "0.3" and "$.30", and empty detail parts read as zero.
        store_->addItem("None", "C", {}, 0.1 + 0.2, 3, ItemRecord::composeDetails("", "", "", ""));
        const auto cellsOf = [this] {
            QList<QStringList> cells;
            const std::optional<QList<ResultRow>> rows = find("", Scope::AllCategories, {"None"});
            // find is expected to return a list here, since the None table is readable.
            for (const ResultRow& row : *rows)
                cells << QStringList{row.cell(ResultRow::Stock), row.cell(ResultRow::PlainPrice),
                                     row.cell(ResultRow::UnitSales),
                                     row.cell(ResultRow::ShownPrice)};
            return cells;
        };
        const QList<QStringList> expected = {
            {"3", "3", "3", "$3.00"}, {"4", "3", "3", "$3.00"}, {"3", "0.3", "0", "$.30"}};
        QCOMPARE(cellsOf(), expected);
        // The currency is changed between two searches; the second search's shown price must use
        // the new sign.
        Globals::Currency = "EUR ";
        QCOMPARE(cellsOf().value(0).value(3), QString("EUR 3.00"));
    }

    // Prices are written into the rows as Str and getDollar write them, also where they leave
    // whole cents, grow past every price a shop keeps or are no number at all.
    void priceTextsAreThoseOfStrAndGetDollar_data() {
        QTest::addColumn<double>("price");
        // Each price is compared with whatever platform::Str and Globals::getDollar give for it,
        // not with a fixed text.
        QTest::newRow("negative cents") << -0.05;
        QTest::newRow("beyond cents") << 1234567.891;
        QTest::newRow("largest cents written from digits") << 9999999999999.99;
        QTest::newRow("whole numbers only") << 4503599627370496.0;
        QTest::newRow("huge") << 1e20;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    }
    void priceTextsAreThoseOfStrAndGetDollar() {
        QFETCH(double, price);
        store_->addItem("None", "A", {}, price, 1, ItemRecord::composeDetails("", "", "", ""));
        const std::optional<QList<ResultRow>> rows = find("", Scope::AllCategories, {"None"});
        QVERIFY(rows);
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->first().cell(ResultRow::PlainPrice), platform::Str(price));
        QCOMPARE(rows->first().cell(ResultRow::ShownPrice), Globals::getDollar(price));
    }

    // Values another program stored in other types read as the record sets read them: a
    // number's leading digits from a text, nothing from a NULL.
    void valuesStoredInOtherTypesReadAsTheirText() {
        // Price and Quantity are stored as text, while ID and Description are stored as NULL.
        QVERIFY(store_->db().SQLExecute(
            "INSERT INTO \"None\" (Name, Searchterms, ID, Category, Price, Quantity, Description)"
            " VALUES ('Odd', 'odd', NULL, 'None', '4 each', '12 boxes', NULL)"));
        const std::optional<QList<ResultRow>> rows = find("odd", Scope::AllCategories, {"None"});
        QVERIFY(rows);
        QCOMPARE(rows->size(), 1);
        // The stock "12 boxes" reads as 12, and the price "4 each" reads as 4 and "$4.00". The
        // NULL details give an empty cell and unit sales of 0, and the NULL ID gives an empty last
        // cell.
        QCOMPARE(rows->first().cells,
                 QStringList({"Odd", "None", "12", "4", "", "0", "$4.00", ""}));
    }

    // Every row tells exactly its own item, also when names repeat or look like SQL.
    void everyRowKnowsWhereItsItemIs() {
        store_->addCategory("Tools");
        QMap<qint64, QString> names;
        // Names that are also column names or hold a quote or a percent sign, plus two equal
        // names; rows are keyed by rowid, so the twins stay apart.
        for (const QString name : {"Name", "Price", "a\"b", "50%", "Twin", "Twin"})
            names.insert(store_->addItem("Tools", name, "ID-" + name), name);
        const std::optional<QList<ResultRow>> rows =
            find("", Scope::AllCategories, {"None", "Tools"});
        QVERIFY(rows);
        QMap<qint64, QString> found;
        for (const ResultRow& row : *rows) {
            QCOMPARE(row.table, QString("Tools"));
            found.insert(row.rowid, row.cell(ResultRow::Name));
            // tag() packs the table and rowid into one QVariant, and tableOf and rowidOf read them
            // back.
            QCOMPARE(ResultRow::tableOf(row.tag()), row.table);
            QCOMPARE(ResultRow::rowidOf(row.tag()), row.rowid);
        }
        QCOMPARE(found, names);
        // An empty QVariant gives an empty table name and rowid 0.
        QCOMPARE(ResultRow::tableOf(QVariant()), QString());
        QCOMPARE(ResultRow::rowidOf(QVariant()), 0);
    }
};

// Runs each private slot as a test; the moc include supplies the Q_OBJECT code for this class.
QTEST_MAIN(ItemSearchTest)
#include "ItemSearchTest.moc"
