/*
 * Exercises ItemStore's two write paths against a fresh TempStore per test, with the clock pinned
 * to kInstant. CommitWithStamp is expected to commit the global database and raise
 * ItemStore::lastUpdate above both the clock and any stamp already on disk. It then writes that
 * value as the first eight bytes of the DatabaseStamp file. On failure it rolls back and alerts,
 * leaving the stamp, lastUpdate and the databasechanged_bak flag alone. changeStockAndSales is
 * checked for which row it picks, how it changes Quantity and the fourth description part,
 * clamping, and leaving the transaction to its caller.
 */
#include <sqlite3.h>

#include <QtTest>
#include <limits>

#include "platform/Alerts.h"
#include "platform/BinaryStream.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemStore.h"
#include "support/AlertRecorder.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"

using platform::Clock;
using platform::Database;
using StockChange = ItemStore::StockChange;

namespace {

// A fixed UTC instant with a quarter-second part; init pins Clock to it, so each expected stamp is
// Clock::toTotalSeconds(kInstant) plus a known offset.
const QDateTime kInstant(QDate(2024, 3, 1), QTime(10, 30, 15, 250), Qt::UTC);

// The bytes a stamp file should start with for a value, made by BinaryWriter::writeDouble, so
// files are compared byte for byte instead of being decoded.
QByteArray bigEndian(double value) {
    platform::BinaryWriter writer;
    writer.writeDouble(value);
    return writer.data();
}

void addItem(const QString& name) {
    QVERIFY(Globals::thedatabase->InsertRecord("None", {{"Name", name}}));
}

}  // namespace

class ItemStoreTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempStore> store_;

private slots:
    void init() {
        store_ = std::make_unique<TempStore>();
        Clock::setNowForTesting(kInstant);
    }
    void cleanup() {
        Clock::setNowForTesting(std::nullopt);
        store_.reset();
    }

    void firstCommitCreatesAnEightByteStamp() {
        addItem("Hammer");
        // Nothing competes yet: there is no stamp file and lastUpdate starts at zero, so the clock
        // is the largest candidate and the stamp equals it exactly.
        QVERIFY(ItemStore::CommitWithStamp());
        const double lastupdate = ItemStore::lastUpdate();
        QCOMPARE(lastupdate, Clock::toTotalSeconds(kInstant));
        QCOMPARE(readFile(DatabaseStamp::path()), bigEndian(lastupdate));
        QCOMPARE(DatabaseStamp::read(), std::optional<double>(lastupdate));
        QVERIFY(Globals::databasechanged_bak);
        QVERIFY(!Globals::thedatabase->inTransaction());
    }

    void stampIsWrittenInPlaceKeepingTheFileLength() {
        // Of twelve bytes, the stamp replaces the first eight and the last four 'x' bytes stay, so
        // the stamp is written over the file's start rather than by truncating it.
        writeFile(DatabaseStamp::path(), QByteArray(12, 'x'));
        QVERIFY(ItemStore::CommitWithStamp());
        QCOMPARE(readFile(DatabaseStamp::path()), bigEndian(ItemStore::lastUpdate()) + "xxxx");
    }

    // Another running copy notes the stamp and its data after each commit of this one.
    void twoCommitsInOneInstantAreBothSeen() {
        // The second connection reads the file as another running copy would. Since the clock is
        // frozen, both commits fall in the same instant, and the second stamp must still be
        // strictly larger than the first.
        Database other;
        QVERIFY(other.Connect(store_->file("ItemsDatabase.rsd")));
        double otherLast = 0;
        for (const QString& name : {QString("First"), QString("Second")}) {
            addItem(name);
            QVERIFY(ItemStore::CommitWithStamp());
            const std::optional<double> seen = DatabaseStamp::read();
            QVERIFY(seen);
            QVERIFY(*seen > otherLast);
            QCOMPARE(*seen, ItemStore::lastUpdate());
            otherLast = *seen;
            // The row committed with this stamp is already visible to the other connection once
            // the stamp can be read, so a copy that sees a new stamp finds the data behind it.
            auto rows = other.SQLSelect("SELECT * FROM \"None\" WHERE Name = ?", {name});
            QVERIFY(rows && rows->recordCount() == 1);
        }
        // The first commit takes the clock itself; the second finds its own stamp equal to the
        // clock and adds one kStampStep.
        QCOMPARE(ItemStore::lastUpdate(), Clock::toTotalSeconds(kInstant) + ItemStore::kStampStep);
    }

    void stampsOnlyGrow_data() {
        QTest::addColumn<double>("lastupdate");
        QTest::addColumn<double>("fileOffset");
        QTest::addColumn<double>("expectedOffset");
        // The rows expect the clock itself when every stamp is below it, else the largest stamp
        // plus 0.001: stamps at -5 give offset 0, this copy's 10 gives 10.001, and the file's 20
        // gives 20.001 although this copy's own stamp is only -5.
        QTest::newRow("clock ahead of every stamp") << -5.0 << -5.0 << 0.0;
        QTest::newRow("own stamp ahead of the clock") << 10.0 << -5.0 << 10.001;
        QTest::newRow("another copy's stamp ahead") << -5.0 << 20.0 << 20.001;
    }
    void stampsOnlyGrow() {
        QFETCH(double, lastupdate);
        QFETCH(double, fileOffset);
        QFETCH(double, expectedOffset);
        const double now = Clock::toTotalSeconds(kInstant);
        QVERIFY(DatabaseStamp::write(now + fileOffset));
        ItemStore::setLastUpdate(now + lastupdate);
        QVERIFY(ItemStore::CommitWithStamp());
        QCOMPARE(ItemStore::lastUpdate(), now + expectedOffset);
        QCOMPARE(DatabaseStamp::read(), std::optional<double>(ItemStore::lastUpdate()));
    }

    void aFailedCommitRollsBackAndLeavesStampAndMark() {
        // A deferred foreign key that is still broken at the commit makes the commit fail.
        Database& db = *Globals::thedatabase;
        QCOMPARE(sqlite3_exec(db.handle(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QVERIFY(db.SQLExecute("create table Parent(id integer primary key)"));
        QVERIFY(db.SQLExecute(
            "create table Child(p references Parent(id) deferrable initially deferred)"));
        QVERIFY(db.Commit());
        // No Parent row 7 exists, yet the deferred check lets this insert through until the
        // commit.
        QVERIFY(db.SQLExecute("insert into Child values (?)", {7}));
        addItem("Lost");
        AlertRecorder alerts;
        ItemStore::setLastUpdate(3);

        QVERIFY(!ItemStore::CommitWithStamp());

        QCOMPARE(
            alerts.events,
            QStringList({"beep", "message: The changes could not be saved to the item database."}));
        QCOMPARE(ItemStore::lastUpdate(), 3.0);
        QVERIFY(!QFile::exists(DatabaseStamp::path()));
        QVERIFY(!Globals::databasechanged_bak);
        QVERIFY(!db.inTransaction());
        auto rows = db.SQLSelect("SELECT * FROM \"None\"");
        QVERIFY(rows && rows->recordCount() == 0);
    }

    void withoutADatabaseNothingHappens() {
        Globals::thedatabase.reset();
        AlertRecorder alerts;
        QVERIFY(!ItemStore::CommitWithStamp());
        QCOMPARE(ItemStore::lastUpdate(), 0.0);
        QVERIFY(alerts.events.isEmpty());
        QVERIFY(!QFile::exists(DatabaseStamp::path()));
        QVERIFY(!Globals::databasechanged_bak);
    }

    // A sale passes the units sold, its undo the same units negated. Tools holds two items
    // named Hammer and a Saw; each case names the row by its rowid ("first", "second", "saw",
    // or none) and by its name, and lists every row of Tools afterwards.
    void changeStockAndSales_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("rowidOf");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<StockChange>("outcome");
        QTest::addColumn<QStringList>("rows");
        // Rows are compared as Name|Quantity|Description, the description parts split by "::;::".
        // The first Hammer's parts are Info, 1.5, 1, 7 and extra; the second's fourth part is 2.5;
        // the Saw has no description.
        const QString first = "Hammer|10|Info::;::1.5::;::1::;::7::;::extra";
        const QString second = "Hammer|5|x::;::::;::::;::2.5";
        const QString saw = "Saw|3|";
        // The smallest qint64, whose negation has no qint64 value, for the row that must not
        // overflow.
        constexpr qint64 kWidest = std::numeric_limits<qint64>::min();

        // Selling 2 of the first Hammer: quantity 10 becomes 8, the fourth part 7 becomes 9, and
        // the fifth part "extra" is gone.
        QTest::newRow("the row of its rowid, parts past the fourth dropped")
            << "Tools"
            << "first"
            << "Hammer" << qint64(2) << StockChange::Changed
            << QStringList{"Hammer|8|Info::;::1.5::;::1::;::9", second, saw};
        QTest::newRow("the second row of a name, by its rowid")
            << "Tools"
            << "second"
            << "Hammer" << qint64(2) << StockChange::Changed
            << QStringList{first, "Hammer|3|x::;::::;::::;::4.5", saw};
        // The Saw's rowid paired with the name Hammer does not match, so the first Hammer row
        // found by name is changed instead.
        QTest::newRow("rowid taken by another name: the first row of the name")
            << "Tools"
            << "saw"
            << "Hammer" << qint64(2) << StockChange::Changed
            << QStringList{"Hammer|8|Info::;::1.5::;::1::;::9", second, saw};
        // Found by name alone, the Saw goes from 3 to 2, and its empty description gets four parts
        // with only the fourth set, 0 + 1.
        QTest::newRow("no rowid, details without parts")
            << "Tools"
            << "none"
            << "Saw" << qint64(1) << StockChange::Changed
            << QStringList{first, second, "Saw|2|::;::::;::::;::1"};
        QTest::newRow("negative units undo a sale")
            << "Tools"
            << "second"
            << "Hammer" << qint64(-2) << StockChange::Changed
            << QStringList{first, "Hammer|7|x::;::::;::::;::0.5", saw};
        // Units of -3000000000 make the quantity 3 + 3000000000 and the sales -3000000000; both
        // pass the 32-bit limits and are held at 2147483647 and -2147483648.
        QTest::newRow("clamped above")
            << "Tools"
            << "saw"
            << "Saw" << qint64(-3000000000) << StockChange::Changed
            << QStringList{first, second, "Saw|2147483647|::;::::;::::;::-2147483648"};
        QTest::newRow("clamped below")
            << "Tools"
            << "saw"
            << "Saw" << qint64(3000000000) << StockChange::Changed
            << QStringList{first, second, "Saw|-2147483648|::;::::;::::;::2147483647"};
        QTest::newRow("the widest units do not overflow")
            << "Tools"
            << "saw"
            << "Saw" << kWidest << StockChange::Changed
            << QStringList{first, second, "Saw|2147483647|::;::::;::::;::-2147483648"};
        QTest::newRow("item gone")
            << "Tools"
            << "first"
            << "Drill" << qint64(2) << StockChange::ItemGone << QStringList{first, second, saw};
        QTest::newRow("table gone")
            << "Garden"
            << "first"
            << "Hammer" << qint64(2) << StockChange::ItemGone << QStringList{first, second, saw};
    }
    void changeStockAndSales() {
        QFETCH(QString, table);
        QFETCH(QString, rowidOf);
        QFETCH(QString, name);
        QFETCH(qint64, units);
        QFETCH(StockChange, outcome);
        QFETCH(QStringList, rows);
        store_->addCategory("Tools");
        const QMap<QString, qint64> rowids{
            {"first",
             store_->addItem("Tools", "Hammer", {}, 0, 10, "Info::;::1.5::;::1::;::7::;::extra")},
            {"second", store_->addItem("Tools", "Hammer", {}, 0, 5, "x::;::::;::::;::2.5")},
            {"saw", store_->addItem("Tools", "Saw", {}, 0, 3)},
            {"none", 0}};
        Database& db = store_->db();
        QVERIFY(db.Commit());

        QCOMPARE(ItemStore::changeStockAndSales(db, table, rowids[rowidOf], name, units), outcome);

        QStringList stored;
        for (auto row = db.SelectRows("Tools", {}, {}, "rowid"); !row->eof(); row->moveNext())
            stored << row->stringValue("Name") + "|" + row->stringValue("Quantity") + "|" +
                          row->stringValue("Description");
        QCOMPARE(stored, rows);
        // The caller commits; a change that did nothing leaves nothing open.
        QCOMPARE(db.inTransaction(), outcome == StockChange::Changed);
    }

    // A quantity with a fraction: the stock changes by its whole units, the unit sales by the
    // quantity itself, so a sale and its undo balance.
    void unitSalesTakeTheDecimalQuantity_data() {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("row");
        // Stock moves by whole units, sales by the quantity: 2.5 takes 12 to 10 and 7 to 9.5, -2.5
        // takes 12 to 14 and 7 to 4.5, and 0.5 leaves the stock at 12 while sales reach 7.5.
        QTest::newRow("sold") << 2.5 << "10|7::;::::;::::;::9.5";
        QTest::newRow("undone") << -2.5 << "14|7::;::::;::::;::4.5";
        QTest::newRow("less than one") << 0.5 << "12|7::;::::;::::;::7.5";
    }
    void unitSalesTakeTheDecimalQuantity() {
        QFETCH(double, quantity);
        store_->addCategory("Tools");
        const qint64 nails = store_->addItem("Tools", "Nails", {}, 0, 12, "7::;::::;::::;::7");
        Database& db = store_->db();
        QVERIFY(db.Commit());

        QCOMPARE(ItemStore::changeStockAndSales(db, "Tools", nails, "Nails", quantity),
                 StockChange::Changed);

        auto row = db.SelectRows("Tools", {}, {}, "rowid");
        QTEST(row->stringValue("Quantity") + "|" + row->stringValue("Description"), "row");
    }

    void aFailedStockChangeKeepsTheCallersPendingChanges() {
        store_->addCategory("Tools");
        const qint64 hammer = store_->addItem("Tools", "Hammer", {}, 0, 10);
        Database& db = store_->db();
        // The trigger aborts every update of Tools, so the stock change fails however its row is
        // found.
        QVERIFY(
            db.SQLExecute("CREATE TRIGGER refuse BEFORE UPDATE ON Tools "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY(db.Commit());
        addItem("Pending");

        QCOMPARE(ItemStore::changeStockAndSales(db, "Tools", hammer, "Hammer", 1),
                 StockChange::Failed);

        // The caller's transaction is still open; committing it keeps "Pending" while the Hammer's
        // quantity stays 10.
        QVERIFY(db.inTransaction());
        QVERIFY(db.Commit());
        auto pending = db.SQLSelect("SELECT * FROM \"None\" WHERE Name = 'Pending'");
        QVERIFY(pending && pending->recordCount() == 1);
        auto item = db.SQLSelect("SELECT Quantity FROM Tools");
        QCOMPARE(item->intValue("Quantity"), 10);
    }

    void aShortStampFileReadsAsNone() {
        // Seven bytes, one short of a stamp, and a missing file both read as no stamp.
        writeFile(DatabaseStamp::path(), "1234567");
        QVERIFY(!DatabaseStamp::read());
        QFile::remove(DatabaseStamp::path());
        QVERIFY(!DatabaseStamp::read());
    }
};

QTEST_MAIN(ItemStoreTest)
#include "ItemStoreTest.moc"
