/*
 * Tests SearchQuery, which turns search text, a match mode, an AND/OR joiner and a product-ID
 * scope into a WHERE condition with its bound values, and builds the full select for a table with
 * a bound limit. initTestCase builds one table in a temporary app folder, filled with kItems,
 * which every test then uses. The found helper runs the select on that table, so most cases check
 * what the database actually returns, not only the SQL text. The table is never written after
 * initTestCase, so the order of the tests does not matter.
 */
#include <QtTest>
#include <memory>

#include "inventory/SearchQuery.h"
#include "platform/Database.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "support/TempAppFolder.h"

namespace {

// A table name with blanks and double quotes, so the select must quote it.
const QString kTable = QStringLiteral("Shop \"Main\" Stock");

// Names and product IDs as the item windows store them: Searchterms the name in lower case,
// ID in upper case.
const QList<QPair<QString, QString>> kItems = {
    {"", "EMPTY"},  // first, so that it would use up a limit if it counted
    {"Red Shirt", "RS-100"}, {"Blue Shirt", "BS-200"},
    {"Red Mug", "MUG-RED"},  {"Dark Red Shirt", "DRS-1"},
    {"Name", "N1"},          {"Price", "P1"},
    {"a\"b", "Q1"},          {"50%", "PCT"},
    {"500 screws", "SCR"},   {"Äpfel", "AP"},
};

}  // namespace

class SearchQueryTest : public QObject {
    Q_OBJECT
private:
    // Folder and database are made once for the whole test case, and cleanupTestCase releases the
    // database before the folder.
    std::unique_ptr<TempAppFolder> folder_;
    std::shared_ptr<platform::Database> db_;

    // The names the select finds, sorted.
    QStringList found(const SearchQuery& query, int limit = 0) {
        // The limit comes in as the last bound value. When the select fails, the database's error
        // is returned as a one-item list, so the comparison shows the error.
        std::optional<platform::RecordSet> rows =
            db_->SQLSelect(query.select(kTable), query.selectValues(limit));
        if (!rows) return {"<failed: " + db_->ErrorMessage() + ">"};
        QStringList names;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) names << rows->stringValue("Name");
        // Sorted, so the order in which the database returns rows does not matter.
        names.sort();
        return names;
    }

private slots:
    void initTestCase() {
        folder_ = std::make_unique<TempAppFolder>();
        db_ = ItemDatabase::createNew(ItemSchema::livePath());
        QVERIFY(db_);
        QVERIFY(db_->SQLExecute(ItemSchema::createTableOrderB(kTable)));
        // Searchterms holds the lower-case name and ID holds the product ID as given, matching the
        // cases SearchQuery gives its values.
        for (const auto& [name, id] : kItems)
            QVERIFY(db_->InsertRecord(kTable, {{"Name", name},
                                               {"Searchterms", name.toLower()},
                                               {"ID", id},
                                               {"Category", kTable}}));
        QVERIFY(db_->Commit());
    }
    void cleanupTestCase() {
        db_.reset();
        folder_.reset();
    }

    void conditionFollowsTheWordsModeAndJoiner() {
        // The double blank counts as one word break. Each column gets one LIKE per word, joined by
        // AND, and the two column groups are joined by OR. No parentheses are needed: AND binds
        // tighter than OR, so the condition reads (name words) OR (ID words).
        const SearchQuery query("Red  Shirt", SearchQuery::Contains, false, false);
        QCOMPARE(query.condition(),
                 QString("Searchterms LIKE ? AND Searchterms LIKE ? OR ID LIKE ? AND ID LIKE ?"));
        QCOMPARE(query.values(), QVariantList({"%red%", "%shirt%", "%RED%", "%SHIRT%"}));
        QVERIFY(query.hasWords());

        // Trailing blanks are dropped and the word is upper-cased to "RS". The product-ID scope
        // leaves only the ID test, and not-equal uses <> with no wildcards.
        const SearchQuery byId("rs  ", SearchQuery::IsNotEqualTo, true, true);
        QCOMPARE(byId.condition(), QString("ID <> ?"));
        QCOMPARE(byId.values(), QVariantList({"RS"}));

        // Without words, the condition falls back to ID LIKE "%%".
        const SearchQuery empty("", SearchQuery::IsEqualTo, true, true);
        QVERIFY(!empty.hasWords());
        QCOMPARE(empty.condition(), QString("ID LIKE ?"));
        QCOMPARE(empty.values(), QVariantList({"%%"}));
    }

    void selectQuotesTheTableAndBindsTheLimit_data() {
        // A positive limit is bound as it is; zero and negative limits bind -1, which the select
        // reads as no limit.
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("bound");
        QTest::newRow("limit") << 100 << 100;
        QTest::newRow("no limit") << 0 << -1;
        QTest::newRow("negative: no limit") << -5 << -1;
    }
    void selectQuotesTheTableAndBindsTheLimit() {
        QFETCH(int, limit);
        QFETCH(int, bound);
        const SearchQuery query("mug", SearchQuery::BeginsWith, false, false);
        // The table name is quoted and its inner quotes are doubled.
        QVERIFY(query.select(kTable).contains("FROM \"Shop \"\"Main\"\" Stock\" WHERE ("));
        QCOMPARE(query.selectValues(limit), QVariantList({"mug%", "MUG%", bound}));
    }

    // Every case runs on a real table, so the database's own reading of the condition counts.
    void findsTheItemsTheModeAsksFor_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("joinWithOr");
        QTest::addColumn<bool>("byProductId");
        QTest::addColumn<QStringList>("names");
        // Every item except the unnamed one, which no search returns.
        const QStringList named = {"500 screws",     "50%",  "a\"b",  "Äpfel",   "Blue Shirt",
                                   "Dark Red Shirt", "Name", "Price", "Red Mug", "Red Shirt"};
        const auto without = [&named](const QStringList& left) {
            QStringList rest = named;
            for (const QString& name : left) rest.removeAll(name);
            return rest;
        };
        using Q = SearchQuery;
        QTest::newRow("begins with")
            << "red" << int(Q::BeginsWith) << false << false << QStringList{"Red Mug", "Red Shirt"};
        // "Red Mug" is found because its ID, MUG-RED, ends with RED; no name ends with "red".
        QTest::newRow("ends with: found by product ID")
            << "red" << int(Q::EndsWith) << false << false << QStringList{"Red Mug"};
        QTest::newRow("contains") << "red" << int(Q::Contains) << false << false
                                  << QStringList{"Dark Red Shirt", "Red Mug", "Red Shirt"};
        QTest::newRow("contains, AND") << "red shirt" << int(Q::Contains) << false << false
                                       << QStringList{"Dark Red Shirt", "Red Shirt"};
        QTest::newRow("contains, OR")
            << "red shirt" << int(Q::Contains) << true << false
            << QStringList{"Blue Shirt", "Dark Red Shirt", "Red Mug", "Red Shirt"};
        QTest::newRow("blanks and capitals make no difference")
            << "  RED    sHiRt " << int(Q::Contains) << false << false
            << QStringList{"Dark Red Shirt", "Red Shirt"};
        QTest::newRow("equal, AND: two words never")
            << "name price" << int(Q::IsEqualTo) << false << false << QStringList{};
        // "Name" and "Price" are bound as values, so they match the items of those names and never
        // the columns.
        QTest::newRow("equal, OR: column names are only words")
            << "name price" << int(Q::IsEqualTo) << true << false << QStringList{"Name", "Price"};
        QTest::newRow("equal to a product ID")
            << "rs-100" << int(Q::IsEqualTo) << false << false << QStringList{"Red Shirt"};
        QTest::newRow("a quote is only a character")
            << "a\"b" << int(Q::IsEqualTo) << false << false << QStringList{"a\"b"};
        // Typed % and _ are not escaped: "50%" also begins "500 screws", and _ matches any one
        // character.
        QTest::newRow("% typed is a wildcard")
            << "50%" << int(Q::BeginsWith) << false << false << QStringList{"500 screws", "50%"};
        QTest::newRow("_ typed is a wildcard")
            << "5_0" << int(Q::BeginsWith) << false << false << QStringList{"500 screws"};
        // Lower-casing "ÄPF" gives "äpf", which matches the Searchterms of "Äpfel".
        QTest::newRow("letters beyond ASCII fold too")
            << "ÄPF" << int(Q::BeginsWith) << false << false << QStringList{"Äpfel"};
        QTest::newRow("does not begin with: name only")
            << "red" << int(Q::DoesNotBeginWith) << false << false
            << without({"Red Mug", "Red Shirt"});
        QTest::newRow("does not end with")
            << "shirt" << int(Q::DoesNotEndWith) << false << false
            << without({"Red Shirt", "Blue Shirt", "Dark Red Shirt"});
        // With OR, an item is kept when it lacks either word, so only the names holding both "red"
        // and "shirt" are left out.
        QTest::newRow("does not contain, OR: either word missing")
            << "red shirt" << int(Q::DoesNotContain) << true << false
            << without({"Red Shirt", "Dark Red Shirt"});
        QTest::newRow("is not equal to")
            << "name" << int(Q::IsNotEqualTo) << false << false << without({"Name"});
        QTest::newRow("no words: every named item, whatever the mode")
            << "" << int(Q::IsEqualTo) << false << false << named;
        QTest::newRow("product ID scope")
            << "mug" << int(Q::Contains) << false << true << QStringList{"Red Mug"};
        QTest::newRow("product ID scope ignores names")
            << "shirt" << int(Q::Contains) << false << true << QStringList{};
        QTest::newRow("product ID scope, negative")
            << "rs" << int(Q::DoesNotContain) << false << true
            << without({"Red Shirt", "Dark Red Shirt"});
        // 8 is past the last mode (7) and finds nothing.
        QTest::newRow("unknown mode") << "red" << 8 << true << false << QStringList{};
    }
    void findsTheItemsTheModeAsksFor() {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(bool, joinWithOr);
        QFETCH(bool, byProductId);
        QFETCH(QStringList, names);
        names.sort();
        QCOMPARE(found(SearchQuery(text, mode, joinWithOr, byProductId)), names);
    }

    void limitCountsOnlyNamedItems() {
        // The empty text with a limit of 2 returns two named rows; the unnamed first item takes
        // none of the limit. No limit returns all 10 named items.
        const SearchQuery all("", SearchQuery::BeginsWith, false, false);
        const QStringList two = found(all, 2);
        QCOMPARE(two.size(), 2);
        QVERIFY(!two.contains(QString()));
        QCOMPARE(found(all, 0).size(), kItems.size() - 1);
    }
};

QTEST_MAIN(SearchQueryTest)
#include "SearchQueryTest.moc"
