/*
 * Checks ItemRecord's packing of four detail parts into one description string joined by "::;::".
 * It also checks the reading, numeric parsing and rewriting of those parts, and the storing of
 * whole records through ItemStore. Each test gets a fresh database file in a temporary directory.
 * The SQL tests build tables with both ItemSchema column orders and insert records from the item
 * helper. They then read the records back by name, by rowid or as whole rows through copyFields.
 */
#include <QtTest>

#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"

using platform::Database;

namespace {

// The id is given in lower case, so tests that expect "AB-12" show that it comes back upper-cased.
// The information holds a carriage return so line breaks are stored too.
ItemRecord item(const QString& name, const QByteArray& picture = {}) {
    ItemRecord r;
    r.name = name;
    r.id = "ab-12";
    r.category = "Tools";
    r.price = 19.99;
    r.quantity = 7;
    r.image = picture;
    r.description = ItemRecord::composeDetails("Info\rline", "12.5", "8", "3");
    return r;
}

}  // namespace

class ItemRecordTest : public QObject {
    Q_OBJECT
private:
    // One temporary directory serves the whole run, and init removes the previous database file
    // from it so no rows are left from the last test.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;

private slots:
    void init() {
        QFile::remove(dir_.filePath("items.rsd"));
        db_ = std::make_unique<Database>();
        QVERIFY(db_->CreateDatabaseFile(dir_.filePath("items.rsd")));
    }
    void cleanup() { db_.reset(); }

    // Each row gives the four parts. Composing them and reading each part back must give the same
    // text.
    void detailsRoundTrip_data() {
        QTest::addColumn<QString>("information");
        QTest::addColumn<QString>("wholesale");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("sales");
        QTest::newRow("numbers") << "Red, 2 m"
                                 << "12.5"
                                 << "8"
                                 << "3";
        QTest::newRow("line breaks in the information") << "a\rb\nc"
                                                        << "0"
                                                        << "0"
                                                        << "0";
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "";
        // Single colons and semicolons are kept, because only the full five-character separator
        // splits the parts.
        QTest::newRow("single colons stay") << "a:b;c"
                                            << "1"
                                            << "2"
                                            << "3";
    }
    void detailsRoundTrip() {
        QFETCH(QString, information);
        QFETCH(QString, wholesale);
        QFETCH(QString, cost);
        QFETCH(QString, sales);
        const QString details = ItemRecord::composeDetails(information, wholesale, cost, sales);
        QCOMPARE(ItemRecord::detailsPart(details, 1), information);
        QCOMPARE(ItemRecord::detailsPart(details, 2), wholesale);
        QCOMPARE(ItemRecord::detailsPart(details, 3), cost);
        QCOMPARE(ItemRecord::detailsPart(details, 4), sales);
    }

    // A text part may hold anything except what would make a separator where the parts join.
    void detailsKeepPartsOnlyWhenTheyReadBack_data() {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<bool>("kept");
        QTest::newRow("numbers") << QStringList{"Red", "12.5", "8", "3"} << true;
        QTest::newRow("all empty") << QStringList{"", "", "", ""} << true;
        QTest::newRow("separator in the information")
            << QStringList{"a::;::b", "1", "2", "3"} << false;
        QTest::newRow("separator in the unit sales")
            << QStringList{"a", "1", "2", "3::;::"} << false;
        // For example, "Gift::;" followed by the separator and "9" gives "Gift::;::;::9".
        // Searching from the left finds a separator at index 4, so the information reads back as
        // "Gift" and every later part shifts.
        QTest::newRow("information ends with its start")
            << QStringList{"Gift::;", "9", "2", "3"} << false;
        QTest::newRow("wholesale ends with most of it")
            << QStringList{"a", "9::;:", "2", "3"} << false;
        QTest::newRow("empty cost before a part that ends it")
            << QStringList{"a", "::;", "", "3"} << false;
        QTest::newRow("cost is its start alone") << QStringList{"a", "1", "::;", "3"} << false;
        // Split from the left, these still find their own separators.
        QTest::newRow("ends with two colons") << QStringList{"a::", "1", "2::", "3"} << true;
        QTest::newRow("ends with one colon") << QStringList{"a:", "1:", "2", "3"} << true;
        QTest::newRow("begins with its end") << QStringList{"a", ";::1", ":;::2", "::3"} << true;
        // The last part has no separator after it, so "3::;:" cannot complete one and is read back
        // whole.
        QTest::newRow("unit sales end with its start")
            << QStringList{"a", "1", "2", "3::;:"} << true;
    }
    // detailsKeepParts must agree with what really happens: it is true exactly when all four parts
    // read back unchanged.
    void detailsKeepPartsOnlyWhenTheyReadBack() {
        QFETCH(QStringList, parts);
        QFETCH(bool, kept);
        QCOMPARE(ItemRecord::detailsKeepParts(parts[0], parts[1], parts[2], parts[3]), kept);
        const QString details = ItemRecord::composeDetails(parts[0], parts[1], parts[2], parts[3]);
        QStringList readBack;
        for (int n = 1; n <= 4; ++n) readBack << ItemRecord::detailsPart(details, n);
        QCOMPARE(readBack == parts, kept);
    }

    void detailsReadAsTheyStand_data() {
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("information");
        QTest::addColumn<double>("wholesale");
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("sales");
        QTest::newRow("no separator: all information") << "old text"
                                                       << "old text" << 0.0 << 0.0 << 0.0;
        // Reading splits at every separator: the parts read as "a", "b", "5" and "6". "b" is not a
        // number, so wholesale is 0, and the fifth part "7" is not read at all.
        QTest::newRow("separator in the information shifts the parts")
            << "a::;::b::;::5::;::6::;::7"
            << "a" << 0.0 << 5.0 << 6.0;
        // A leading non-digit such as "$" makes the whole value read as 0.
        QTest::newRow("currency sign reads as 0") << "x::;::$12::;::3::;::1"
                                                  << "x" << 0.0 << 3.0 << 1.0;
        QTest::newRow("two parts only") << "x::;::4"
                                        << "x" << 4.0 << 0.0 << 0.0;
        // Only the leading number is used, so "4abc" reads as 4. The empty third part reads as 0.
        QTest::newRow("trailing text after the number") << "::;::4abc::;::::;::2"
                                                        << "" << 4.0 << 0.0 << 2.0;
    }
    void detailsReadAsTheyStand() {
        QFETCH(QString, details);
        QFETCH(QString, information);
        QFETCH(double, wholesale);
        QFETCH(double, cost);
        QFETCH(double, sales);
        QCOMPARE(ItemRecord::detailsPart(details, 1), information);
        QCOMPARE(ItemRecord::detailsValue(details, 2), wholesale);
        QCOMPARE(ItemRecord::detailsValue(details, 3), cost);
        QCOMPARE(ItemRecord::detailsValue(details, 4), sales);
        // Part numbers start at 1, and a number past the parts gives an empty string.
        QCOMPARE(ItemRecord::detailsPart(details, 0), QString());
        QCOMPARE(ItemRecord::detailsPart(details, 9), QString());
    }

    // Whatever the stored text held, replacing one part writes exactly four parts. Missing parts
    // are added as empty strings and parts after the fourth are dropped.
    void replacingAPartWritesFourParts_data() {
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("written");
        QTest::newRow("no separator gains three") << "old text"
                                                  << "old text::;::::;::::;::5";
        QTest::newRow("four parts") << "i::;::1::;::2::;::3"
                                    << "i::;::1::;::2::;::5";
        QTest::newRow("fifth part dropped") << "i::;::1::;::2::;::3::;::extra"
                                            << "i::;::1::;::2::;::5";
    }
    void replacingAPartWritesFourParts() {
        QFETCH(QString, details);
        QFETCH(QString, written);
        QCOMPARE(ItemRecord::withDetailsPart(details, 4, "5"), written);
    }

    void wholeRowReadsBackInEitherColumnOrder() {
        // The length is given so the two bytes after "re-encoded", including the zero byte, are
        // part of the picture and must come back byte for byte.
        const QByteArray jpeg("\xFF\xD8\xFF\xE0 not re-encoded \x00\x01", 21);
        for (const QString& sql :
             {ItemSchema::createTableOrderA("Order A"), ItemSchema::createTableOrderB("Order B")}) {
            QVERIFY(db_->SQLExecute(sql));
        }
        for (const QString& table : {QString("Order A"), QString("Order B")}) {
            QVERIFY(ItemStore::insertItem(*db_, table, item("Hammer", jpeg)));
            QVERIFY(ItemStore::insertItem(*db_, table, item("Nail")));
            auto row = ItemStore::selectByName(*db_, table, "Hammer");
            QVERIFY(row && !row->eof());
            const ItemRecord back = ItemRecord::fromRecordSet(*row);
            QCOMPARE(back.name, QString("Hammer"));
            QCOMPARE(back.id, QString("AB-12"));
            QCOMPARE(back.category, QString("Tools"));
            QCOMPARE(back.price, 19.99);
            QCOMPARE(back.quantity, 7);
            QCOMPARE(back.image, jpeg);
            // The whole description, carriage return included, is compared with the one item
            // builds.
            QCOMPARE(back.description, item("Hammer").description);
            // The search terms are the lower-cased name.
            QCOMPARE(row->stringValue("Searchterms"), QString("hammer"));

            auto noPicture = ItemStore::selectByName(*db_, table, "Nail");
            QVERIFY(noPicture && !noPicture->eof());
            // An item built with no picture leaves Image as an invalid value, not an empty byte
            // array.
            QVERIFY(!noPicture->field("Image").isValid());

            auto byRowid = ItemStore::selectByRowid(*db_, table, noPicture->rowid());
            QVERIFY(byRowid && byRowid->recordCount() == 1);
            QCOMPARE(byRowid->stringValue("Name"), QString("Nail"));
        }
    }

    // If a name were pasted into the SQL text, quotes would break the statement. The name "Name"
    // would compare the column with itself and match the "Other" row too, so the test expects
    // exactly one row.
    void namesAreBoundNotSpliced_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("double quote") << "12\" Ruler";
        QTest::newRow("single quote") << "Bob's saw";
        QTest::newRow("a column's name") << "Name";
    }
    void namesAreBoundNotSpliced() {
        QFETCH(QString, name);
        QVERIFY(db_->SQLExecute(ItemSchema::createTableOrderA("Tools")));
        QVERIFY(ItemStore::insertItem(*db_, "Tools", item("Other")));
        QVERIFY(ItemStore::insertItem(*db_, "Tools", item(name)));
        auto row = ItemStore::selectByName(*db_, "Tools", name);
        QVERIFY(row);
        QCOMPARE(row->recordCount(), 1);
        QCOMPARE(row->stringValue("Name"), name);
        // A table that does not exist gives a result that tests false instead of rows.
        QVERIFY(!ItemStore::selectByName(*db_, "No such table", name));
    }

    void equalNamesKeepTheirOwnPictures() {
        QVERIFY(db_->SQLExecute(ItemSchema::createTableOrderA("Tools")));
        QVERIFY(ItemStore::insertItem(*db_, "Tools", item("Twin", "first")));
        QVERIFY(ItemStore::insertItem(*db_, "Tools", item("Twin", "second")));
        // Sorting by rowid lists the rows in the order they were inserted, so each picture can be
        // checked against its own row.
        auto rows = db_->SelectRows("Tools", {}, {}, "rowid");
        QVERIFY(rows && rows->recordCount() == 2);
        QCOMPARE(rows->blobValue("Image"), QByteArray("first"));
        rows->moveNext();
        QCOMPARE(rows->blobValue("Image"), QByteArray("second"));
    }

    void copyFieldsSetsOnlyTheColumnsTheOldRowHas() {
        // The old table has only four columns, so copyFields must return just those four.
        QVERIFY(db_->SQLExecute("create table Old(Name, Searchterms, Category, Quantity)"));
        QVERIFY(db_->SQLExecute(
            "insert into Old values ('Big Box', 'stale', 'A.B', '99999999999 boxes')"));
        auto rows = db_->SQLSelect("SELECT * FROM Old");
        QVERIFY(rows && !rows->eof());
        const ItemRecord::Fields fields = ItemRecord::copyFields(
            *rows, [](const QString& c) { return QString(c).replace('.', '_'); });
        const ItemRecord::Fields expected{{"Name", QString("Big Box")},
                                          {"Searchterms", QString("big box")},
                                          {"Category", QString("A_B")},
                                          {"Quantity", 2147483647}};
        QCOMPARE(fields, expected);
    }

    void copyFieldsCarriesThePictureAndUppercasesTheId() {
        QVERIFY(db_->SQLExecute(ItemSchema::createTableOrderB("Tools")));
        QVERIFY(ItemStore::insertItem(*db_, "Tools", item("Saw", "jpeg bytes")));
        auto rows = db_->SQLSelect("SELECT * FROM Tools");
        QVERIFY(rows && !rows->eof());
        const ItemRecord::Fields fields = ItemRecord::copyFields(*rows);
        QVERIFY(fields.contains({"ID", QString("AB-12")}));
        QVERIFY(fields.contains({"Category", QString("Tools")}));
        QVERIFY(fields.contains({"Image", QByteArray("jpeg bytes")}));
        // The order B table gives eight fields. They include the upper-cased id, the category and
        // the picture bytes.
        QCOMPARE(fields.size(), 8);
    }
};

QTEST_MAIN(ItemRecordTest)
#include "ItemRecordTest.moc"
