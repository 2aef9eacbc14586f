/*
 * Checks the conversion of an old item file, ItemsDatabase.db, into the live ItemsDatabase.rsd,
 * and that what it writes survives a rebuild, a salvage and the category manager. Each test builds
 * the old file in a TempAppFolder: its category list goes in table categorylist3750 as
 * name:fee:rate entries, and each category's items in a table of its name. It then converts
 * through ItemDatabase::open at start-up or OldItemDatabase::ConvertOldDatabase alone. The checks
 * read the new file, Globals and the alerts caught by AlertRecorder, and the old file must keep
 * its SHA-256 hash. cleanup resets all globals, since conversion leaves the category list and the
 * open database in them.
 */
#include <QCryptographicHash>
#include <QtTest>

#include "inventory/ItemSearch.h"
#include "maintenance/CategoryApply.h"
#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
#include "platform/Alerts.h"
#include "platform/Database.h"
#include "store/DatabaseRebuild.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/OldItemDatabase.h"
#include "support/AlertRecorder.h"
#include "support/DamagedFile.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"

using platform::Database;

namespace {

// The 38 bytes are given with their length because the literal holds a zero byte and would
// otherwise stop there; the converted Image must equal them exactly.
const QByteArray kPicture("\xFF\xD8\xFF\xE0 jpeg bytes \x00 kept as they are \xFF\xD9", 38);

// An empty result when the file cannot be opened, so a missing file never matches a real hash.
QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The old file: two categories with fee and rate, a category whose table is missing, and items
// with and without pictures; "Paint" lacks the picture column altogether.
void buildOldFile(const QString& path) {
    Database old;
    QVERIFY(old.CreateDatabaseFile(path));
    QVERIFY(old.SQLExecute("create table categorylist3750(Name varchar)"));
    for (const char* entry : {"Nuts.Bolts:2.5:0.05", "Paint:1:-0.5", "Missing"})
        QVERIFY(old.InsertRecord("categorylist3750", {{"Name", QString(entry)}}));
    QVERIFY(old.SQLExecute(
        "create table \"Nuts.Bolts\"(Name, Searchterms, Category, Description, Price, Quantity, "
        "ID, Image)"));
    // The "stale" search terms and the lower-case ID are there to be replaced: the conversion
    // writes "hex bolt" and "HB-8".
    QVERIFY(old.InsertRecord("Nuts.Bolts", {{"Name", "Hex Bolt"},
                                            {"Searchterms", "stale"},
                                            {"Category", "Nuts.Bolts"},
                                            {"Description", "M8::;::0.1::;::0.05::;::40"},
                                            {"Price", 0.25},
                                            {"Quantity", 500},
                                            {"ID", "hb-8"},
                                            {"Image", kPicture}}));
    QVERIFY(old.InsertRecord("Nuts.Bolts", {{"Name", "Wing Nut"},
                                            {"Category", "Nuts.Bolts"},
                                            {"Description", "no separators"},
                                            {"Price", 0.1},
                                            {"Quantity", 12},
                                            {"ID", "wn"}}));
    // An item with an empty name, which still becomes a row.
    QVERIFY(old.InsertRecord("Nuts.Bolts", {{"Name", ""}, {"Category", "Nuts.Bolts"}}));
    QVERIFY(old.SQLExecute("create table Paint(Name, Category, Price, Quantity, ID)"));
    QVERIFY(old.InsertRecord("Paint", {{"Name", "Red"},
                                       {"Category", "Paint"},
                                       {"Price", 9.5},
                                       {"Quantity", "99999999999"},
                                       {"ID", "r1"}}));
    QVERIFY(old.Close());
}

// An old file at `path` whose category list holds `entries`, with the table "  " of a category
// whose name is blanks alone, holding `items` items "Blank 0".. filed under it.
void writeBlankCategory(Database& old, const QString& path, const QStringList& entries, int items) {
    QVERIFY(old.CreateDatabaseFile(path));
    QVERIFY(old.SQLExecute("create table categorylist3750(Name varchar)"));
    for (const QString& entry : entries)
        QVERIFY(old.InsertRecord("categorylist3750", {{"Name", entry}}));
    QVERIFY(old.SQLExecute("create table \"  \"(Name, Category, Price, Quantity, ID)"));
    for (int i = 0; i < items; ++i)
        QVERIFY(old.InsertRecord("  ", {{"Name", QString("Blank %1").arg(i)},
                                        {"Category", "  "},
                                        {"Price", 1.5 + i},
                                        {"Quantity", i},
                                        {"ID", QString("b%1").arg(i)}}));
}

QStringList column(Database& db, const QString& sql, const QString& name) {
    // Values of one column in the order the query returns them; a failed query gives an empty
    // list.
    QStringList values;
    auto rows = db.SQLSelect(sql);
    for (; rows && !rows->eof(); rows->moveNext()) values << rows->stringValue(name);
    return values;
}

// Every named item of the listed categories, as the search over all of them lists it.
QStringList listedItems(Database& db, const QStringList& entries) {
    // Empty search text over all categories lists every item, sorted so the order of tables does
    // not matter.
    const ItemSearch search(QString(), 0, false, ItemSearch::Scope::AllCategories);
    const std::optional<QList<ResultRow>> found = search.find(&db, entries, 0, false);
    QStringList names;
    if (found)
        for (const ResultRow& row : *found) names << row.cell(ResultRow::Name);
    names.sort();
    return names;
}

}  // namespace

class OldItemDatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Globals::ResetAll(); }

    void convertsTheOldFileAtStartUp() {
        TempAppFolder folder;
        buildOldFile(folder.file("ItemsDatabase.db"));
        const QByteArray oldHash = fileHash(folder.file("ItemsDatabase.db"));
        AlertRecorder alerts;

        // With only the old file present, opening converts it and connects without raising any
        // alert.
        ItemDatabase::open();

        QVERIFY(alerts.events.isEmpty());
        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        Database& db = *Globals::thedatabase;
        // A dot in a category name becomes an underscore, in the list entry and the table name
        // alike; "Missing" keeps its entry although it gets no table.
        QCOMPARE(column(db, "SELECT * FROM categorylist3750", "Name"),
                 QStringList({"Nuts_Bolts:2.5:0.05", "Paint:1:-0.5", "Missing"}));
        QVERIFY(!db.TableExists("Missing"));

        auto bolt = ItemStore::selectByName(db, "Nuts_Bolts", "Hex Bolt");
        QVERIFY(bolt && !bolt->eof());
        const ItemRecord hex = ItemRecord::fromRecordSet(*bolt);
        QCOMPARE(hex.category, QString("Nuts_Bolts"));
        QCOMPARE(hex.id, QString("HB-8"));
        QCOMPARE(hex.price, 0.25);
        QCOMPARE(hex.quantity, 500);
        QCOMPARE(hex.image, kPicture);
        QCOMPARE(hex.description, QString("M8::;::0.1::;::0.05::;::40"));
        // Search terms are rebuilt from the name in lower case, not copied.
        QCOMPARE(bolt->stringValue("Searchterms"), QString("hex bolt"));

        auto wing = ItemStore::selectByName(db, "Nuts_Bolts", "Wing Nut");
        QVERIFY(wing && !wing->eof());
        // A row with no picture, or a table with no Image column at all as in "Paint", gives a
        // null Image.
        QVERIFY(!wing->field("Image").isValid());
        QCOMPARE(wing->stringValue("Description"), QString("no separators"));
        QCOMPARE(column(db, "SELECT * FROM Nuts_Bolts", "Name"),
                 QStringList({"Hex Bolt", "Wing Nut", ""}));

        auto red = ItemStore::selectByName(db, "Paint", "Red");
        QVERIFY(red && !red->eof());
        QCOMPARE(red->intValue("Quantity"), 2147483647);
        QVERIFY(!red->field("Image").isValid());
        // "Paint" had no Description column, so its item's Description is null.
        QVERIFY(!red->field("Description").isValid());

        // Conversion only reads the old file, and leaves just the new file beside it.
        QCOMPARE(fileHash(folder.file("ItemsDatabase.db")), oldHash);
        QCOMPARE(filesIn(folder.path()), QStringList({"ItemsDatabase.db", "ItemsDatabase.rsd"}));
    }

    // A category whose old name is blanks alone keeps them as its table's name, and its
    // converted items carry that name in their Category, as items added there later do. After
    // one damaged page elsewhere in the file, a rebuild keeps them live in their own table, the
    // category with its fee and rate; so it does where an older conversion wrote an empty
    // Category into them.
    void aBlankNamedCategoryKeepsItsItemsThroughARebuild_data() {
        QTest::addColumn<bool>("olderConversion");
        QTest::newRow("as converted now") << false;
        QTest::newRow("as an older conversion wrote it") << true;
    }
    void aBlankNamedCategoryKeepsItsItemsThroughARebuild() {
        QFETCH(bool, olderConversion);
        TempAppFolder folder;
        const QStringList entries = {"  :2.5:0.05", "Bulk:1:0.1"};
        {
            Database old;
            writeBlankCategory(old, folder.file("ItemsDatabase.db"), entries, 3);
            // Enough rows for many leaves, one of which is damaged below.
            QVERIFY(old.SQLExecute(
                "create table Bulk(Name, Category, Price, Quantity, ID, Description)"));
            for (int i = 0; i < 120; ++i)
                QVERIFY(old.InsertRecord("Bulk", {{"Name", QString("Bulk %1").arg(i)},
                                                  {"Category", "Bulk"},
                                                  {"Price", 2.0},
                                                  {"Description", QString(300, QChar('d'))}}));
            QVERIFY(old.Close());
        }
        AlertRecorder alerts;
        ItemDatabase::open();
        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        {
            Database& db = *Globals::thedatabase;
            // Converted items carry the blank name itself as their Category.
            QCOMPARE(column(db, "SELECT Category FROM \"  \"", "Category"),
                     QStringList(3, "  "));
            // An empty Category in every row, as an older conversion wrote it.
            if (olderConversion) QVERIFY(db.SQLExecute("UPDATE \"  \" SET Category = ''"));
            QVERIFY(ItemStore::insertFields(db, "  ", {{"Name", "Later"}, {"Category", "  "}}));
            // Closed so the file can be damaged on disk and then opened again.
            QVERIFY(db.Close());
        }
        // Damage goes into a leaf of Bulk's table, away from the blank category's rows, and the
        // global database is then reconnected to the damaged file.
        damageInside(ItemSchema::livePath(), Damage::TableLeaf, "Bulk");
        QVERIFY(Globals::thedatabase->Connect(ItemSchema::livePath()));
        // The global list takes the same form ConvertOldDatabase gives it: an empty entry first,
        // then the stored entries.
        Globals::categories = QStringList{QString()} + entries;

        DatabaseRebuild::Report report;
        QCOMPARE(DatabaseRebuild::Rebuild(&report), DatabaseRebuild::Outcome::Rebuilt);
        QVERIFY(report.fromDamagedFile());
        QVERIFY2(report.everyRowInItsTable(),
                 qPrintable(DatabaseRebuild::closingMessage(report)));
        Database& db = *Globals::thedatabase;
        QCOMPARE(column(db, "SELECT * FROM \"  \" ORDER BY Name", "Name"),
                 QStringList({"Blank 0", "Blank 1", "Blank 2", "Later"}));
        QCOMPARE(column(db, "SELECT * FROM categorylist3750", "Name"), entries);
        // Three tables in all, so no extra table was made for rows the rebuild could not place.
        QCOMPARE(db.TableNames().size(), 3);
    }

    // A blank-named category converted from the old format, its items on an intact page, the
    // file's first page (its header and the whole schema) zeroed and no backup: the salvage
    // reads the category's entry from the list's own page and keeps its table, each item under
    // its own rowid, rather than putting them in "Recovered".
    void aBlankNamedCategoryKeepsItsTableWhenTheSchemaIsLost() {
        TempAppFolder folder;
        // "None" plain, and the blank category with fee 0 and no rate.
        const QStringList entries = {"None", "  :0:"};
        {
            Database old;
            writeBlankCategory(old, folder.file("ItemsDatabase.db"), entries, 7);
            QVERIFY(old.SQLExecute("create table None(Name, Category, Price, Quantity, ID)"));
            QVERIFY(old.Close());
        }
        AlertRecorder alerts;
        QVERIFY(OldItemDatabase::ConvertOldDatabase());
        // Each row is read as "rowid name", so the comparison covers rowids as well as names.
        const QString rows = "SELECT rowid || ' ' || Name AS Row FROM \"  \" ORDER BY rowid";
        QStringList sound;
        {
            Database db;
            QVERIFY(db.Connect(ItemSchema::livePath()));
            // The seven rows as they stood before the damage.
            sound = column(db, rows, "Row");
            QCOMPARE(sound.size(), 7);
            QVERIFY(db.Close());
        }
        QByteArray bytes = readFile(ItemSchema::livePath());
        // The SQLite file header keeps the page size as a big-endian 16-bit number at offsets 16
        // and 17.
        const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
        bytes.replace(0, pageSize, QByteArray(pageSize, '\0'));
        writeFile(ItemSchema::livePath(), bytes);

        const QString fresh = folder.file("Salvaged.rsd");
        DatabaseRebuild::Report report;
        // Salvage reads the damaged file and writes a separate new one, filling report as it goes.
        QCOMPARE(DatabaseRebuild::salvageFile(ItemSchema::livePath(), fresh, &report),
                 DatabaseRebuild::Outcome::Rebuilt);
        Database db;
        QVERIFY(db.Connect(fresh));
        QCOMPARE(column(db, rows, "Row"), sound);
        QCOMPARE(column(db, "SELECT Category FROM \"  \"", "Category"), QStringList(7, "  "));
        QCOMPARE(column(db, "SELECT * FROM categorylist3750", "Name"), entries);
        QVERIFY(report.unplacedTable.isEmpty());
        QVERIFY(report.apartTable.isEmpty());
        QVERIFY(!db.TableExists("Recovered"));
    }

    // Old names that make one table name (a replaced character, a letter's case, a blank at an
    // end) make one category: one entry with the fee and rate of the old category named as it
    // ("Paint", not the first, " Paint "), each item once, and the user told which names were
    // joined. The category manager's OK, twice, keeps it so.
    void namesThatMakeOneTableMakeOneCategory() {
        TempAppFolder folder;
        {
            Database old;
            QVERIFY(old.CreateDatabaseFile(folder.file("ItemsDatabase.db")));
            QVERIFY(old.SQLExecute("create table categorylist3750(Name varchar)"));
            // "Nuts.Bolts" and "Nuts-Bolts" both make the table name Nuts_Bolts and neither is
            // that name exactly, so the entry takes the first one's, which had no fee or rate;
            // "paint" has no table of its own.
            for (const char* entry :
                 {"Nuts.Bolts", "Nuts-Bolts:2:0.1", " Paint ", "Paint:1:", "paint:3:"})
                QVERIFY(old.InsertRecord("categorylist3750", {{"Name", QString(entry)}}));
            const QList<QPair<QString, QStringList>> tables = {
                {"Nuts.Bolts", {"Hex Bolt", "Wing Nut", "Washer"}},
                {"Nuts-Bolts", {"Lock Nut", "Rivet"}},
                {" Paint ", {"Red"}},
                {"Paint", {"Blue"}}};
            for (const auto& [table, names] : tables) {
                QVERIFY(old.SQLExecute("create table " + Database::QuoteIdentifier(table) +
                                       "(Name, Category, Price, Quantity, ID)"));
                for (const QString& name : names)
                    QVERIFY(old.InsertRecord(table, {{"Name", name}, {"Category", table}}));
            }
            QVERIFY(old.Close());
        }
        AlertRecorder alerts;

        ItemDatabase::open();

        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        Database& db = *Globals::thedatabase;
        const QStringList entries = {"Nuts_Bolts", "Paint:1:"};
        QCOMPARE(column(db, "SELECT * FROM categorylist3750", "Name"), entries);
        const QStringList items = {"Blue",  "Hex Bolt", "Lock Nut", "Red",
                                   "Rivet", "Washer",   "Wing Nut"};
        QCOMPARE(listedItems(db, entries), items);
        QCOMPARE(column(db, "SELECT * FROM Paint", "Category"), QStringList({"Paint", "Paint"}));
        // One message names every joined group at once.
        QCOMPARE(alerts.messages().size(), 1);
        const QString told = alerts.messages().first();
        QVERIFY2(told.contains("\"Nuts.Bolts\" and \"Nuts-Bolts\" are now one category, "
                               "\"Nuts_Bolts\""),
                 qPrintable(told));
        QVERIFY2(told.contains("\" Paint \", \"Paint\" and \"paint\" are now one category, "
                               "\"Paint\", with the fee and tax rate of \"Paint\"."),
                 qPrintable(told));

        // The category manager's OK is run twice with nothing changed. Each row is built from a
        // stored entry's name, fee and rate with the same name again, and CategoryApply applies
        // them; the entries and items must come out as before.
        for (int ok = 0; ok < 2; ++ok) {
            QList<CategoryEditRow> rows;
            QStringList names;
            const QStringList stored = ItemStore::categoryEntries(db).value_or(QStringList());
            for (const QString& entry : stored) {
                const QString name = CategoryEntry::field(entry, 1);
                rows.append(
                    {name, CategoryEntry::field(entry, 2), CategoryEntry::field(entry, 3), name});
                names << name;
            }
            CategoryApply apply(db, rows, names);
            QVERIFY(apply.run({}, {}));
        }
        QCOMPARE(column(db, "SELECT * FROM categorylist3750", "Name"), entries);
        QCOMPARE(listedItems(db, entries), items);
    }

    // "Tools" and "Tools " of an old file, in either order, become "Tools" with the fee and
    // rate of the old "Tools" and the items of both; names that all differ from the new one
    // take the first one's.
    void joinedCategoryIsPricedAsTheOneNamedExactly_data() {
        QTest::addColumn<QStringList>("old");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("pricedAs");
        // Whether "Tools:1:" comes first or second, the old "Tools" prices the result; with only
        // "Tools " and " Tools", neither exact, the first one, "Tools :2:0.1", gives
        // "Tools:2:0.1".
        QTest::newRow("plain first") << QStringList{"Tools:1:", "Tools :2:0.1"} << "Tools:1:"
                                     << "Tools";
        QTest::newRow("blank first") << QStringList{"Tools :2:0.1", "Tools:1:"} << "Tools:1:"
                                     << "Tools";
        QTest::newRow("no plain one") << QStringList{"Tools :2:0.1", " Tools:3:"} << "Tools:2:0.1"
                                      << "Tools ";
    }
    void joinedCategoryIsPricedAsTheOneNamedExactly() {
        QFETCH(QStringList, old);
        QFETCH(QString, entry);
        QFETCH(QString, pricedAs);
        TempAppFolder folder;
        {
            Database file;
            QVERIFY(file.CreateDatabaseFile(folder.file("ItemsDatabase.db")));
            QVERIFY(file.SQLExecute("create table categorylist3750(Name varchar)"));
            for (const QString& oldEntry : old) {
                // The table is named after the entry's name part, blanks and all, so "Tools " and
                // "Tools" each have a table of their own.
                const QString table = CategoryEntry::name(oldEntry);
                QVERIFY(file.InsertRecord("categorylist3750", {{"Name", oldEntry}}));
                QVERIFY(file.SQLExecute("create table " + Database::QuoteIdentifier(table) +
                                        "(Name, Category, Price, Quantity, ID)"));
                // One item per old table, named after it, so the check can show every table's item
                // reached the joined category.
                QVERIFY(file.InsertRecord(table, {{"Name", "in " + table}, {"Category", table}}));
            }
            QVERIFY(file.Close());
        }
        AlertRecorder alerts;

        ItemDatabase::open();

        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        Database& db = *Globals::thedatabase;
        QCOMPARE(column(db, "SELECT * FROM categorylist3750", "Name"), QStringList{entry});
        QStringList items;
        for (const QString& oldEntry : old) items << "in " + CategoryEntry::name(oldEntry);
        items.sort();
        QCOMPARE(listedItems(db, {entry}), items);
        // Both items now sit in Tools with "Tools" as their Category.
        QCOMPARE(column(db, "SELECT * FROM Tools", "Category"), QStringList({"Tools", "Tools"}));
        QCOMPARE(alerts.messages().size(), 1);
        QVERIFY2(alerts.messages().first().contains(
                     QString("with the fee and tax rate of \"%1\".").arg(pricedAs)),
                 qPrintable(alerts.messages().first()));
    }

    void conversionLeavesTheOldCategoryList() {
        TempAppFolder folder;
        buildOldFile(folder.file("ItemsDatabase.db"));
        QVERIFY(OldItemDatabase::ConvertOldDatabase());
        // The list keeps the old names, dots included, behind an empty first entry, and no
        // database is left open.
        QCOMPARE(Globals::categories,
                 QStringList({"", "Nuts.Bolts:2.5:0.05", "Paint:1:-0.5", "Missing"}));
        QVERIFY(!Globals::thedatabase);
    }

    void aLeftoverPartialConversionIsReplaced() {
        TempAppFolder folder;
        buildOldFile(folder.file("ItemsDatabase.db"));
        // A half-written conversion target, which the conversion must replace and not leave
        // behind.
        QFile leftover(folder.file(".ItemsDatabase.rsd.converting"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("half written");
        leftover.close();

        // The leftover is no obstacle: conversion succeeds and the new file holds the old data.
        QVERIFY(OldItemDatabase::ConvertOldDatabase());
        Database db;
        QVERIFY(db.Connect(folder.file("ItemsDatabase.rsd")));
        QCOMPARE(column(db, "SELECT * FROM Paint", "Name"), QStringList{"Red"});
        QVERIFY(!QFile::exists(folder.file(".ItemsDatabase.rsd.converting")));
    }

    void aFileWithoutCategoryListIsLeftAndReported() {
        TempAppFolder folder;
        {
            Database other;
            QVERIFY(other.CreateDatabaseFile(folder.file("ItemsDatabase.db")));
            // A database file without categorylist3750, which the conversion cannot load as an old
            // item file.
            QVERIFY(other.SQLExecute("create table Something(x)"));
        }
        const QByteArray oldHash = fileHash(folder.file("ItemsDatabase.db"));
        AlertRecorder alerts;

        QVERIFY(!OldItemDatabase::ConvertOldDatabase());

        QCOMPARE(alerts.events,
                 QStringList({"beep", "message: The old database file could not be loaded."}));
        QCOMPARE(fileHash(folder.file("ItemsDatabase.db")), oldHash);
        QCOMPARE(filesIn(folder.path()), QStringList{"ItemsDatabase.db"});
    }
};

QTEST_MAIN(OldItemDatabaseTest)
#include "OldItemDatabaseTest.moc"
