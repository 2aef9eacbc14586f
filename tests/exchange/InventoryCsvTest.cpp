#include <QtTest>
#include <memory>

#include "exchange/InventoryCsv.h"
#include "exchange/InventoryImport.h"
#include "inventory/ResultRow.h"
#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/SettingsFile.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"

namespace {

const QString kHeader =
    "Description,Category,Information,Inventory,Sales,Retail Price,Wholesale Price,Item Cost,ID";

QString details(const QString& info, const QString& wholesale, const QString& cost,
                const QString& sales) {
    return ItemRecord::composeDetails(info, wholesale, cost, sales);
}

// The items of a table in rowid order.
QList<ItemRecord> itemsOf(const QString& table) {
    QList<ItemRecord> items;
    std::optional<platform::RecordSet> rows =
        Globals::thedatabase->SelectRows(table, {}, {}, "rowid");
    if (!rows) return items;
    for (; !rows->eof(); rows->moveNext()) items << ItemRecord::fromRecordSet(*rows);
    return items;
}

QStringList storedEntries() {
    return ItemStore::categoryEntries(*Globals::thedatabase).value_or(QStringList{"unreadable"});
}

QString csv(const QStringList& lines) { return lines.join('\r') + '\r'; }

}  // namespace

class InventoryCsvTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempStore> store_;

    InventoryImport::Outcome import(const QStringList& lines) {
        return InventoryImport::run(store_->db(), csv(lines));
    }

private slots:
    void init() {
        store_ = std::make_unique<TempStore>();
        Globals::Currency = "$";
    }
    void cleanup() { store_.reset(); }

    // Every named item of every listed category, in list order, each table once; a missing
    // table is passed over and named; both column orders read alike.
    void exportAllWritesEveryNamedItem() {
        store_->addCategory("Tools:0:", true);
        store_->addCategory("Ghost:0:", true);
        QVERIFY(ItemStore::dropCategoryTable(store_->db(), "Ghost"));
        store_->addCategory("Parts:1.5:", false);
        Globals::categories.append("tools:0:");
        store_->addItem("Tools", "Hammer", "h-1", 12.5, 3, details("Steel", "7.25", "5", "4"));
        store_->addItem("Tools", "", "X", 1, 1, details("", "", "", ""));
        store_->addItem("Tools", "Nuts, Bolts", "NB", 1234.5, 0, details("a\rb", "x", "", ""));
        store_->addItem("Parts", "3/4\" pipe", "P", 0.1, -2, "only info");
        QVERIFY(store_->db().Commit());

        QStringList unread;
        const QByteArray bytes = InventoryCsv::exportAll(
            store_->db(), std::span<const QString>(Globals::categories).subspan(1), &unread);
        QCOMPARE(unread, QStringList{"Ghost"});
        QCOMPARE(QString::fromUtf8(bytes),
                 csv({kHeader, "Hammer,Tools,Steel,3,4,$12.50,$7.25,$5.00,H-1",
                      "\"Nuts, Bolts\",Tools,\"a\rb\",0,0,\"$1,234.50\",$.00,$.00,NB",
                      "\"3/4\"\" pipe\",Parts,only info,-2,0,$.10,$.00,$.00,P"}));
    }

    void emptyInventoryGivesTheHeadingAlone() {
        const QByteArray bytes = InventoryCsv::exportAll(
            store_->db(), std::span<const QString>(Globals::categories).subspan(1));
        QCOMPARE(bytes, (kHeader + '\r').toUtf8());
        QCOMPARE(InventoryCsv::file({}), (kHeader + '\r').toUtf8());
    }

    // The list may show the wholesale price; the row keeps the retail one given.
    void listRowKeepsTheRetailPrice() {
        QStringList cells(ResultRow::ColumnCount);
        cells[ResultRow::Name] = "Hammer";
        cells[ResultRow::Category] = "";
        cells[ResultRow::Stock] = "0";
        cells[ResultRow::PlainPrice] = "7.25";
        cells[ResultRow::Details] = details("Steel", "7.25", "5", "4");
        cells[ResultRow::UnitSales] = "4";
        cells[ResultRow::ShownPrice] = "$7.25";
        cells[ResultRow::ProductId] = "H-1";
        QCOMPARE(
            InventoryCsv::listRowFields(cells, 12.5, "Tools"),
            QStringList({"Hammer", "Tools", "Steel", "0", "4", "$12.50", "$7.25", "$5.00", "H-1"}));
    }

    void refusesTheProgramsOwnFiles_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("refused");
        QTest::newRow("live database") << 0 << true;
        QTest::newRow("its journal") << 1 << true;
        QTest::newRow("backup") << 2 << true;
        QTest::newRow("stamp") << 3 << true;
        QTest::newRow("settings") << 4 << true;
        QTest::newRow("an export") << 5 << false;
    }
    void refusesTheProgramsOwnFiles() {
        QFETCH(int, kind);
        QFETCH(bool, refused);
        const QString paths[] = {ItemSchema::livePath(),
                                 ItemSchema::livePath() + "-journal",
                                 ItemSchema::backupPath(),
                                 DatabaseStamp::path(),
                                 store_->file(SettingsFile::kFileName),
                                 store_->file("Items Export.csv")};
        // Named another way, through "..", it is still the same file.
        const QString full = store_->path() + "/../" + QFileInfo(store_->path()).fileName() + "/" +
                             QFileInfo(paths[kind]).fileName();
        const QByteArray before = readFile(full);
        const QString problem = InventoryCsv::write(full, "x");
        QCOMPARE(!problem.isEmpty(), refused);
        QCOMPARE(readFile(full), refused ? before : QByteArray("x"));
    }

    void failedWriteIsReported() {
        const QString problem = InventoryCsv::write(store_->file("no folder/x.csv"), "x");
        QVERIFY(problem.contains("could not be written"));
    }

    // What the export writes, the import gives back: names, categories, information with
    // commas, quotes and line breaks, stock, unit sales, ID and the three prices to the cent.
    void roundTrip() {
        store_->addCategory("Tools:2:0.1", true);
        store_->addCategory("Küche & Bad:0:", false);
        struct Item {
            QString table, name, id, info, wholesale, cost, sales;
            double price;
            int stock;
        };
        const QList<Item> items{
            {"Tools", "Nuts, Bolts", "NB-1", "Zinc, \"bright\"\rsecond line\nthird\r\nfourth",
             "0.3", "0.1", "12", 1234.5, 40},
            {"Tools", "3/4\" pipe", "", "", "0", "0", "0", 0.1, 0},
            {"Küche & Bad", "Ölkanne 😀", "ÖK", "Ünïcødé ✓", "1000000", "0.07", "3", 19.99, -5},
        };
        for (const Item& item : items)
            store_->addItem(item.table, item.name, item.id, item.price, item.stock,
                            details(item.info, item.wholesale, item.cost, item.sales));
        QVERIFY(store_->db().Commit());
        const QByteArray bytes = InventoryCsv::exportAll(
            store_->db(), std::span<const QString>(Globals::categories).subspan(1));

        store_.reset();
        store_ = std::make_unique<TempStore>();
        Globals::Currency = "$";
        const std::optional<InventoryImport::Decoded> text = InventoryImport::decode(bytes);
        QVERIFY(text);
        QCOMPARE(text->encoding, QString("UTF-8"));
        const InventoryImport::Outcome outcome = InventoryImport::run(store_->db(), text->text);
        QVERIFY(outcome.committed);
        QCOMPARE(outcome.added, 3);
        QVERIFY(outcome.skipped.isEmpty());
        QCOMPARE(outcome.newCategories, QStringList({"Tools:0:", "Küche _ Bad:0:"}));
        QCOMPARE(storedEntries(), QStringList({"None", "Tools:0:", "Küche _ Bad:0:"}));

        QList<ItemRecord> back = itemsOf("Tools") + itemsOf("Küche _ Bad");
        QCOMPARE(back.size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item& want = items[i];
            const ItemRecord& got = back[i];
            QCOMPARE(got.name, want.name);
            QCOMPARE(got.category, QString(want.table).replace('&', '_'));
            QCOMPARE(got.id, want.id);
            QCOMPARE(got.price, want.price);
            QCOMPARE(got.quantity, want.stock);
            QCOMPARE(got.description, details(want.info, want.wholesale, want.cost, want.sales));
            QVERIFY(got.image.isEmpty());
        }
    }

    // Each line is taken or skipped alone: hostile and broken lines are reported by line and
    // reason, and the lines around them are kept; nothing of a refused line lands.
    void badLinesAreSkippedAndReported() {
        store_->addCategory("Tools:0:", true);
        // A table a statement cannot insert into.
        QVERIFY(store_->db().InsertRecord(ItemSchema::kCategoryList, {{"Name", "Broken:0:"}}));
        QVERIFY(store_->db().SQLExecute("create table \"Broken\"(x)"));
        // A table without an entry: the line would add the entry, then fail its insert.
        QVERIFY(store_->db().SQLExecute("create table \"Orphan\"(x)"));
        QVERIFY(store_->db().Commit());
        const InventoryImport::Outcome outcome = import({
            kHeader,
            "First,Tools",
            ",Tools,no name",
            "No category,",
            "Master,sqlite_master",
            "List,categorylist3750",
            "Colon,a:b",
            "Control,a\x01"
            "b",
            "Separator,Tools,gift::;::card",
            "Half,Tools,gift::;",
            "Refused,Broken",
            "Lost,Orphan",
            "",
            "Robert,\"x\"\"); DROP TABLE \"\"None\"\"; --\"",
            "Last,tools",
        });
        QVERIFY(outcome.committed);
        QCOMPARE(outcome.added, 3);
        QList<int> lines;
        for (const auto& skip : outcome.skipped) lines << skip.line;
        QCOMPARE(lines, QList<int>({3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        QCOMPARE(outcome.skipped[0].reason, QString("no name"));
        QCOMPARE(outcome.skipped[1].reason, QString("no category"));
        QVERIFY(outcome.skipped[2].reason.contains("sqlite_"));
        QVERIFY(outcome.skipped[3].reason.contains("category list"));
        QVERIFY(outcome.skipped[4].reason.contains(":"));
        QVERIFY(outcome.skipped[5].reason.contains("control"));
        QVERIFY(outcome.skipped[6].reason.contains("::;::"));
        QVERIFY(outcome.skipped[7].reason.contains("read back"));
        QVERIFY(outcome.skipped[8].reason.contains("database"));
        QVERIFY(outcome.skipped[9].reason.contains("database"));

        QCOMPARE(itemsOf("Tools").size(), 2);
        QCOMPARE(itemsOf("Tools")[1].name, QString("Last"));
        QCOMPARE(itemsOf("Tools")[1].category, QString("Tools"));
        // The hostile name is only a name: its table holds the item, and "None" is still there.
        const QString hostile = "x\"); DROP TABLE \"None\"; __";
        QCOMPARE(itemsOf(hostile).size(), 1);
        QVERIFY(store_->db().TableExists("None"));
        QCOMPARE(storedEntries(), QStringList({"None", "Tools:0:", "Broken:0:", hostile + ":0:"}));
        for (const QString& table : store_->db().TableNames())
            QVERIFY2(!table.contains("a:b") && !table.contains("a\x01"), qPrintable(table));

        const QString summary = InventoryImport::summary(outcome);
        QVERIFY2(summary.startsWith("3 items were imported.\nNew categories: x\""),
                 qPrintable(summary));
        QVERIFY2(
            summary.contains("10 lines were skipped:\n- no name: line 3\n- no category: line 4"),
            qPrintable(summary));
    }

    // The file's fields as they are stored: numbers read as the export writes them, the ID in
    // capitals, missing fields empty, a category matched by the database's rule.
    void fieldsAreStoredAsReadBack() {
        store_->addCategory("Tools:1:", true);
        const InventoryImport::Outcome outcome = import({
            "not the heading",
            "Drill,TOOLS,info,12.9,7,\"$1,234.50\",$3.10,$0.05,ab-12",
            "Saw,A/B.1,,abc,,€5,,,\"x,y\"",
            "Bare,Tools",
        });
        QCOMPARE(outcome.added, 3);
        QCOMPARE(outcome.skipped.size(), 1);
        QCOMPARE(outcome.skipped[0].line, 1);
        QCOMPARE(storedEntries(), QStringList({"None", "Tools:1:", "A_B_1:0:"}));
        QCOMPARE(store_->db().ColumnNames("A_B_1"),
                 QStringList({"Name", "Searchterms", "Category", "ID", "Price", "Quantity", "Image",
                              "Description"}));

        const QList<ItemRecord> tools = itemsOf("Tools");
        QCOMPARE(tools.size(), 2);
        QCOMPARE(tools[0].category, QString("Tools"));
        QCOMPARE(tools[0].quantity, 12);
        QCOMPARE(tools[0].price, 1234.5);
        QCOMPARE(tools[0].id, QString("AB-12"));
        QCOMPARE(tools[0].description, details("info", "3.1", "0.05", "7"));
        QCOMPARE(tools[1].description, details("", "0", "0", ""));
        const ItemRecord saw = itemsOf("A_B_1").value(0);
        QCOMPARE(saw.category, QString("A_B_1"));
        QCOMPARE(saw.quantity, 0);
        QCOMPARE(saw.price, 5.0);
        QCOMPARE(saw.id, QString("X,Y"));
        std::optional<platform::RecordSet> row =
            ItemStore::selectByName(store_->db(), "Tools", "Drill");
        QCOMPARE(row->stringValue("Searchterms"), QString("drill"));
    }

    void decodesTextOnly_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("decoded");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("UTF-8") << QByteArray("a,\xC3\xB6\t\r\n") << true << "a,ö\t\r\n"
                               << "UTF-8";
        QTest::newRow("byte-order mark left out") << QByteArray(
                                                         "\xEF\xBB\xBF"
                                                         "a")
                                                  << true << "a"
                                                  << "UTF-8";
        QTest::newRow("Latin-1 letters") << QByteArray("caf\xE9,\xA3") << true << "café,£"
                                         << "Windows-1252";
        QTest::newRow("Windows-1252 euro, quotes, dash, ellipsis")
            << QByteArray("\x80 5,\x93x\x94 \x91y\x92 \x96 \x85") << true
            << QStringLiteral("€ 5,“x” ‘y’ – …") << "Windows-1252";
        QTest::newRow("empty") << QByteArray() << true << ""
                               << "UTF-8";
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << false << ""
                             << "";
        QTest::newRow("control character") << QByteArray("a\x01") << false << ""
                                           << "";
        for (const char undefined : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'})
            QTest::addRow("byte 0x%X undefined in Windows-1252", uint(uchar(undefined)))
                << (QByteArray("\x80") + undefined) << false << ""
                << "";
        QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1A\n\0\0", 10) << false << ""
                                 << "";
    }
    void decodesTextOnly() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, text);
        QFETCH(QString, decoded);
        QFETCH(QString, encoding);
        const std::optional<InventoryImport::Decoded> got = InventoryImport::decode(bytes);
        QCOMPARE(bool(got), text);
        if (!got) return;
        QCOMPARE(got->text, decoded);
        QCOMPARE(got->encoding, encoding);
    }

    // A spreadsheet's Windows-1252 file keeps its characters, and the summary says how it was
    // read.
    void windows1252FileImportsItsCharacters() {
        const QByteArray bytes = kHeader.toLatin1() +
                                 "\r\x93Pro\x94 Hammer,Tools,\x80 5 \x96 fine\x85,1,0,"
                                 "\x80"
                                 "12.50,,,h\x96"
                                 "1\r";
        const std::optional<InventoryImport::Decoded> text = InventoryImport::decode(bytes);
        QVERIFY(text);
        const InventoryImport::Outcome outcome = InventoryImport::run(store_->db(), text->text);
        QCOMPARE(outcome.added, 1);
        const ItemRecord item = itemsOf("Tools").value(0);
        QCOMPARE(item.name, QStringLiteral("“Pro” Hammer"));
        QCOMPARE(item.id, QStringLiteral("H–1"));
        QCOMPARE(item.price, 12.5);
        QCOMPARE(item.description, details(QStringLiteral("€ 5 – fine…"), "0", "0", "0"));
        QVERIFY(InventoryImport::summary(outcome, text->encoding)
                    .endsWith("\nThe file was read as Windows-1252."));
    }

    void readsMoneyFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("reading");
        QTest::addColumn<double>("value");
        const int read = int(InventoryImport::Amount::Reading::Read);
        const int none = int(InventoryImport::Amount::Reading::NoNumber);
        const int comma = int(InventoryImport::Amount::Reading::BadComma);
        QTest::newRow("blank is 0") << "  " << read << 0.0;
        QTest::newRow("our own symbol") << "$1,234.50" << read << 1234.5;
        QTest::newRow("another symbol") << "€1,234.50" << read << 1234.5;
        QTest::newRow("a word and a blank") << "EUR 12.5" << read << 12.5;
        QTest::newRow("symbol after the number") << "12.50 €" << read << 12.5;
        QTest::newRow("minus after the symbol") << "€-3.10" << read << -3.1;
        QTest::newRow("minus before the symbol") << "-£3.10" << read << -3.1;
        QTest::newRow("below one") << "kr.50" << read << 0.5;
        QTest::newRow("groups of three") << "1,234,567" << read << 1234567.0;
        QTest::newRow("plain") << "7" << read << 7.0;
        QTest::newRow("no digits") << "abc" << none << 0.0;
        QTest::newRow("symbol alone") << "€" << none << 0.0;
        QTest::newRow("past what a double holds") << "1e400" << none << 0.0;
        QTest::newRow("decimal comma") << "12,50" << comma << 0.0;
        QTest::newRow("decimal comma and symbol") << "12,50 €" << comma << 0.0;
        QTest::newRow("four digits after a comma") << "1,2345" << comma << 0.0;
        QTest::newRow("comma in the decimals") << "1.234,5" << comma << 0.0;
        QTest::newRow("comma at the end") << "12," << comma << 0.0;
        QTest::newRow("comma before any digit") << "$,500" << comma << 0.0;
    }
    void readsMoneyFields() {
        QFETCH(QString, text);
        QFETCH(int, reading);
        QFETCH(double, value);
        const InventoryImport::Amount amount = InventoryImport::readAmount(text);
        QCOMPARE(int(amount.reading), reading);
        QCOMPARE(amount.value, value);
    }

    // Prices in another currency keep their amounts; a field without a number is 0 and named; a
    // decimal comma skips its line rather than multiply the amount by 100.
    void moneyFieldsInAnyCurrency() {
        const InventoryImport::Outcome outcome = import({
            kHeader,
            "Drill,Tools,,1,0,\"€1,234.50\",€3.10,€0.05,",
            "Saw,Tools,,1,0,\"12,50\",,,",
            "Rake,Tools,,1,0,\"12,50 €\",,,",
            "File,Tools,,1,0,call us,€,2.00,",
        });
        QCOMPARE(outcome.added, 2);
        const QList<ItemRecord> tools = itemsOf("Tools");
        QCOMPARE(tools[0].price, 1234.5);
        QCOMPARE(tools[0].description, details("", "3.1", "0.05", "0"));
        QCOMPARE(tools[1].name, QString("File"));
        QCOMPARE(tools[1].price, 0.0);
        QCOMPARE(tools[1].description, details("", "0", "2", "0"));
        QCOMPARE(InventoryImport::summary(outcome),
                 QString("2 items were imported.\nNew categories: Tools.\n2 lines were skipped:\n"
                         "- a comma in Retail Price that is no thousands separator: lines 3, 4\n"
                         "Amounts without a number that could be read were imported as 0:\n"
                         "- Retail Price: line 5\n- Wholesale Price: line 5"));
    }

    // A file split by semicolons is refused whole, with nothing written; one without our
    // heading whose lines give their columns is imported.
    void fileOfOtherColumnsIsRefused_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("refused");
        QTest::newRow("semicolons and decimal commas")
            << QStringList{"Description;Category;Information;Inventory;Sales;Retail Price;"
                           "Wholesale Price;Item Cost;ID",
                           "Hammer;Tools;Steel;3;4;12,50;7,25;5,00;h-1", "Nail;Tools;;100;0;1;;;"}
            << true;
        QTest::newRow("tabs") << QStringList{"Description\tCategory", "Hammer\tTools,x"} << true;
        QTest::newRow("no heading, comma-separated")
            << QStringList{"Name;Category", "Hammer,Tools", "Saw;Tools"} << false;
        QTest::newRow("our heading") << QStringList{kHeader, "Saw;Tools"} << false;
    }
    void fileOfOtherColumnsIsRefused() {
        QFETCH(QStringList, lines);
        QFETCH(bool, refused);
        const InventoryImport::Outcome outcome = import(lines);
        QCOMPARE(!outcome.failure.isEmpty(), refused);
        if (!refused) return;
        QVERIFY(!outcome.committed);
        QCOMPARE(outcome.added, 0);
        QCOMPARE(storedEntries(), QStringList{"None"});
        QCOMPARE(store_->db().TableNames().size(), 2);
        QVERIFY(!store_->db().inTransaction());
        const QString summary = InventoryImport::summary(outcome);
        QVERIFY2(summary.startsWith("Nothing was imported") &&
                     summary.contains("separated by commas") && summary.endsWith("\n" + kHeader),
                 qPrintable(summary));
    }

    // A quote left open skips its own line only; the lines after it are items of their own.
    void unclosedQuoteSkipsItsLine_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("never closed")
            << QStringList{kHeader, "\"Hammer,Tools,,1", "Saw,Tools", "Drill,Tools"};
        QTest::newRow("closed in a later record")
            << QStringList{kHeader, "\"Hammer,Tools,,1,0,$5.00,,,h-1", "Saw,Tools,,1,0,$5.00,,,",
                           "\"Drill, cordless\",Tools,,1,0,$5.00,,,"};
    }
    void unclosedQuoteSkipsItsLine() {
        QFETCH(QStringList, lines);
        const InventoryImport::Outcome outcome = import(lines);
        QCOMPARE(outcome.added, 2);
        QCOMPARE(outcome.skipped.size(), 1);
        QCOMPARE(outcome.skipped[0].line, 2);
        QCOMPARE(outcome.skipped[0].reason, QString("unclosed quote"));
        QCOMPARE(storedEntries(), QStringList({"None", "Tools:0:"}));
        QCOMPARE(itemsOf("Tools").size(), 2);
        QCOMPARE(itemsOf("Tools")[0].name, QString("Saw"));
        QVERIFY(itemsOf("Tools")[1].name.startsWith("Drill"));
        QVERIFY(InventoryImport::summary(outcome).endsWith("- unclosed quote: line 2"));
    }

    // A sale writes the name and the ID into one line of its record: neither may break it.
    void lineBreakInNameOrIdSkipsTheLine() {
        const InventoryImport::Outcome outcome = import({
            kHeader,
            "\"Ham\rmer\",Tools",
            "Saw,Tools,,,,,,,\"S\n1\"",
            "Drill,Tools,\"two\rlines\"",
        });
        QCOMPARE(outcome.added, 1);
        QCOMPARE(outcome.skipped.size(), 2);
        QCOMPARE(outcome.skipped[0].line, 2);
        QCOMPARE(outcome.skipped[1].line, 4);
        for (const auto& skip : outcome.skipped)
            QCOMPARE(skip.reason, QString("a line break in its name or ID"));
        QCOMPARE(itemsOf("Tools").value(0).name, QString("Drill"));
    }

    // A leading U+FEFF is a character of the field like any other, kept as the item windows
    // keep it.
    void leadingByteOrderMarkCharacterIsKept() {
        const QString mark(QChar(0xFEFF));
        const InventoryImport::Outcome outcome = import(
            {kHeader, mark + "Hammer,Tools," + mark + "info,,," + mark + "1,,," + mark + "h-1"});
        QCOMPARE(outcome.added, 1);
        const ItemRecord item = itemsOf("Tools").value(0);
        QCOMPARE(item.name, mark + "Hammer");
        QCOMPARE(item.id, mark + "H-1");
        QCOMPARE(item.description, details(mark + "info", "0", "0", ""));
        QCOMPARE(item.price, 1.0);
        std::optional<platform::RecordSet> row =
            ItemStore::selectByName(store_->db(), "Tools", mark + "Hammer");
        QVERIFY(row);
        QCOMPARE(row->stringValue("Searchterms"), mark + "hammer");
    }

    // Stopped part-way, the lines before the stop are saved and the rest is not read.
    void cancelKeepsWhatCameBefore() {
        QStringList lines{kHeader};
        for (int i = 1; i <= 600; ++i) lines << QString("Item %1,Bulk").arg(i);
        int asked = 0;
        const InventoryImport::Outcome outcome = InventoryImport::run(
            store_->db(), csv(lines), [&asked](qsizetype done, qsizetype total) {
                ++asked;
                return done < total / 2;
            });
        QCOMPARE(asked, 2);
        QVERIFY(outcome.cancelled);
        QVERIFY(outcome.committed);
        QCOMPARE(outcome.cancelledAtLine, 513);
        QCOMPARE(outcome.added, 511);
        QVERIFY(!store_->db().inTransaction());
        QCOMPARE(ItemStore::itemCount(store_->db(), "Bulk").value_or(-1), 511);
        QVERIFY(InventoryImport::summary(outcome).contains("stopped at line 513"));
    }

    // A commit that fails keeps nothing, and the user is not told of items that are not there.
    void failedCommitKeepsNothing() {
        const InventoryImport::Outcome outcome =
            InventoryImport::run(store_->db(), csv({kHeader, "A,New"}), {}, [] { return false; });
        QVERIFY(!outcome.committed);
        QCOMPARE(outcome.added, 0);
        QVERIFY(outcome.newCategories.isEmpty());
        QVERIFY(!store_->db().TableExists("New"));
        QCOMPARE(storedEntries(), QStringList{"None"});
        QVERIFY(InventoryImport::summary(outcome).contains("nothing was imported"));
    }

    void headingOnlyAddsNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("heading") << kHeader + "\r";
        QTest::newRow("empty") << QString();
        QTest::newRow("blank lines") << kHeader + "\r\r\n\r";
    }
    void headingOnlyAddsNothing() {
        QFETCH(QString, text);
        const InventoryImport::Outcome outcome = InventoryImport::run(store_->db(), text);
        QVERIFY(outcome.committed);
        QCOMPARE(outcome.added, 0);
        QVERIFY(outcome.skipped.isEmpty());
        QCOMPARE(InventoryImport::summary(outcome), QString("0 items were imported."));
    }
};

QTEST_MAIN(InventoryCsvTest)
#include "InventoryCsvTest.moc"
