/*
 * Tests for SaleRecord, the sale record the store writes to a file. The tests cover how a record
 * is written as text, parsed back and read leniently for the history, how its file name is derived
 * from seconds, how its units are totalled, how receipts are reprinted, and how records are filed
 * and renamed without overwriting one another. The file tests each work in a TempAppFolder and
 * start with an empty records folder. Some tests change process-wide state: the default locale,
 * Globals::categories, Globals::Currency and the SafeFile hook. init and cleanup, or the tests
 * themselves, put that state back.
 */
#include <QtTest>

#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"
#include "pos/CartRow.h"
#include "pos/SaleCompletion.h"
#include "store/Globals.h"
#include "store/SaleRecord.h"
#include "support/DefaultLocale.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"

namespace {

// Builds one item line and one special cost of -5, with totals that agree with each other: 12.5 -
// 5 = 7.5 sub total, 7.5 + 0.54 = 8.04 total, and 10 - 8.04 = 1.96 change. The totals are set by
// hand, not computed from the lines.
SaleRecord twoLineSale(const QDateTime& date) {
    SaleRecord record = SaleRecord::dated(date);
    // The fields are, in order: name, category, quantity as text, id and amount. An empty category
    // with id "None" is the shape the tests use for a special cost.
    record.lines = {{"Widget", "Tools", "2", "AB1", 12.5}, {"Repair", "", "1", "None", -5}};
    record.paymentType = "Cash";
    record.subTotal = 7.5;
    record.taxFees = 0.54;
    record.total = 8.04;
    record.cashTender = 10;
    record.changeDue = 1.96;
    record.netProfit = 3.25;
    return record;
}

}  // namespace

// Lets SaleLine be the type of a QTest data column, as the item column of itemLinesComeBackWhole
// uses it.
Q_DECLARE_METATYPE(SaleLine)

// Every field, so that a line read otherwise shows where.
char* toString(const SaleLine& line) {
    // QCOMPARE calls this overload to print a mismatched SaleLine. QTest::toString hands back a
    // heap string that the test framework frees.
    return QTest::toString(
        QStringList{line.name, line.category, line.quantity, line.id, QString::number(line.amount)}
            .join(u'|'));
}

// Each private slot is a test function; QTest runs init before each one and cleanup after it, and
// calls a slot's _data function first to supply its rows.
class SaleRecordTest : public QObject {
    Q_OBJECT
private slots:
    // Resets the default locale to US English before every test, so that a locale set by one test
    // does not change the date or amount text expected by the next.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Where the locale writes its dates in digits of its own, the receipt ID still has a letter
    // for each of them.
    void receiptIdReadsTheLocalesOwnDigits() {
        // This locale writes dates with digits other than ASCII ones, so the id is built from
        // digits the code must read by their value.
        const DefaultLocale arabic(QLocale(QLocale::Arabic, QLocale::Egypt));
        const QString id = SaleRecord::receiptIdOf(QDateTime(QDate(2026, 3, 4), QTime(14, 7, 9)));
        QVERIFY(!id.isEmpty());
        // The expected prefix is made from ASCII digits, so the check passes only if each locale
        // digit was turned into the same letter as its ASCII twin.
        QCOMPARE(id.left(6), Globals::convertToLetters("432026"));
    }
    // Clears any SafeFile hook that a test installed, so later tests write files normally.
    void cleanup() { platform::SafeFile::setBeforeReplaceHookForTesting({}); }

    void nameIsTwentyDigitsOfWholeSeconds_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("name");
        // A name is always zero-padded to 20 digits, even for zero seconds.
        QTest::newRow("epoch") << 0.0 << "00000000000000000000";
        QTest::newRow("a sale") << 3880115345.0 << "00000000003880115345";
        // Seconds are rounded to the nearest whole second: .4 rounds down and .5 rounds up.
        QTest::newRow("fraction below half") << 3880115345.4 << "00000000003880115345";
        QTest::newRow("half rounds up") << 3880115345.5 << "00000000003880115346";
        // Twenty nines cannot be held in a double; the literal becomes 1e20, which rounds to
        // itself and prints as 21 digits.
        QTest::newRow("largest") << 99999999999999999999.0 << "100000000000000000000";
        // A negative value keeps its sign in front of the 20 padded digits.
        QTest::newRow("before the epoch") << -61.0 << "-00000000000000000061";
    }
    void nameIsTwentyDigitsOfWholeSeconds() {
        QFETCH(double, seconds);
        QFETCH(QString, name);
        QCOMPARE(SaleRecord::name(seconds), name);
        // Parsing the name back as a number must give the rounded seconds.
        QCOMPARE(platform::Val(name), std::round(seconds));
    }

    void namesSortInTimeOrder() {
        // Fixed width makes text order follow time order: unpadded, "999999999" would sort after
        // "1000000000".
        QVERIFY(SaleRecord::name(999999999.0) < SaleRecord::name(1000000000.0));
    }

    // What the records windows read of a record written by hand as they expect it.
    void readsARecordAsTheRecordsWindowsDo() {
        // Lines end in CR, apart from one CRLF. The receipt id has extra spaces around it, and
        // item lines have the form name(category:quantity:id)::amount.
        const QString text =
            "Receipt:  DFCACECAHAK \r\r3/5/2024 @ 2:07:09 PM: \r--------------------\r"
            // A name holding "(" and ")" is found by the last group.
            "Nut (M6) pack(Tools:2.5:N-6)::4.25\r"
            "Repair(:1:None)::30\r"
            "Refund(:-1:None)::-12.5\r"
            "--------------------\r"
            "Payment Type:: Store Card\r\nSub Total:: 1234.49\r+ Tax/Fees:: 90.15\r"
            "Total:: 1324.64\r\rCash Tender:: 1400\rChange Due:: 75.36\r\rNet Profit:: -1.23\r";
        const std::optional<SaleRecord> record = SaleRecord::parse(text);
        QVERIFY(record);
        QCOMPARE(record->receiptId, QString("DFCACECAHAK"));
        // Quantities keep their text, "2.5" included. The special cost and the refund have an
        // empty category.
        QCOMPARE(record->lines, (QList<SaleLine>{{"Nut (M6) pack", "Tools", "2.5", "N-6", 4.25},
                                                 {"Repair", "", "1", "None", 30},
                                                 {"Refund", "", "-1", "None", -12.5}}));
        QCOMPARE(record->paymentType, QString("Store Card"));
        QCOMPARE(record->subTotal, 1234.49);
        QCOMPARE(record->taxFees, 90.15);
        QCOMPARE(record->total, 1324.64);
        QCOMPARE(record->cashTender, 1400.0);
        QCOMPARE(record->changeDue, 75.36);
        QCOMPARE(record->netProfit, -1.23);
        // Units truncate each quantity and sum them: 2.5 gives 2, then 2 + 1 - 1 = 2.
        QCOMPARE(record->units(), 2);
    }

    // parse needs exactly two separator lines; with none, one or three it gives no record.
    void textWithoutTwoSeparatorsIsNoRecord_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("one separator") << "Receipt: A\r\r\r--------------------\rX(:1:None)::1\r";
        QTest::newRow("three separators")
            << "Receipt: A\r--------------------\r--------------------\r--------------------\r";
    }
    void textWithoutTwoSeparatorsIsNoRecord() {
        QFETCH(QString, text);
        QVERIFY(!SaleRecord::parse(text));
    }

    void writtenRecordReadsBack() {
        const SaleRecord written = twoLineSale(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        // Writing adds 15 fixed lines around the item lines, so this two-line sale has 17 lines.
        QCOMPARE(written.textLines().size(), written.lines.size() + 15);
        std::optional<SaleRecord> read = SaleRecord::parse(QString::fromUtf8(written.bytes()));
        QVERIFY(read);
        QCOMPARE(read->receiptId, QString("DFCACECAHAK"));
        // The written record carries the UTC offset of its date, and parse reads that offset back.
        QCOMPARE(read->utcOffset, std::optional<int>(written.date.offsetFromUtc()));
        // The parsed date is replaced with the written one, so the byte comparison below checks
        // everything else in the round trip.
        read->date = written.date;
        QCOMPARE(read->bytes(), written.bytes());
    }

    // The zone a sale was counted in is read from the record's last line alone; a record of an
    // earlier version, or a last line holding no offset a zone has, tells none (-1 here).
    void utcOffsetIsReadFromTheLastLineAlone_data() {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("offset");
        // The offset is in seconds; -28800 is eight hours west.
        QTest::newRow("west") << QByteArray("Net Profit:: 1\rUTC Offset:: -28800\r") << -28800;
        QTest::newRow("east, CRLF")
            << QByteArray("Net Profit:: 1\r\nUTC Offset:: 50400\r\n") << 50400;
        // A zero offset is a valid reading, unlike the missing case that these rows show as -1.
        QTest::newRow("UTC") << QByteArray("UTC Offset:: 0\r") << 0;
        QTest::newRow("earlier version") << QByteArray("Net Profit:: 1\r") << -1;
        // 57601 seconds is just over 16 hours, past the 50400 that the "east" row accepts.
        QTest::newRow("further than any zone") << QByteArray("UTC Offset:: 57601\r") << -1;
        // An offset line followed by another line is ignored, because only the last line is read.
        QTest::newRow("not the last line")
            << QByteArray("UTC Offset:: 3600\rNet Profit:: 1\r") << -1;
        // The value must be digits up to the line end: a trailing blank, a plus sign or a bare
        // minus gives no offset.
        QTest::newRow("blank after") << QByteArray("UTC Offset:: 3600 \r") << -1;
        QTest::newRow("plus sign") << QByteArray("UTC Offset:: +3600\r") << -1;
        QTest::newRow("sign alone") << QByteArray("UTC Offset:: -\r") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void utcOffsetIsReadFromTheLastLineAlone() {
        QFETCH(QByteArray, tail);
        QFETCH(int, offset);
        const std::optional<int> read = SaleRecord::utcOffsetOf(tail);
        // value_or(-1) turns "no offset" into -1, so every row can state its outcome as one int.
        QCOMPARE(read.value_or(-1), offset);
        // The record's text reads the same.
        const QByteArray head = "Receipt: A\r\r\r--------------------\r--------------------\r";
        QCOMPARE(SaleRecord::parse(QString::fromLatin1(head + tail))->utcOffset.value_or(-1),
                 offset);
    }

    void unitsCutFractionsTowardZeroAndStayIn32Bits_data() {
        QTest::addColumn<QStringList>("quantities");
        QTest::addColumn<int>("units");
        QTest::newRow("whole") << QStringList{"2", "3"} << 5;
        // Each quantity truncates toward zero before summing: 2 + 1 + 0 = 3.
        QTest::newRow("fractions") << QStringList{"2.9", "1.5", "-0.5"} << 3;
        // -2.7 truncates toward zero to -2, not down to -3.
        QTest::newRow("negative fraction") << QStringList{"-2.7"} << -2;
        // A quantity beyond int range saturates at the int maximum instead of wrapping.
        QTest::newRow("one huge line") << QStringList{"1e12"} << 2147483647;
        QTest::newRow("sum past the top") << QStringList{"2147483647", "5"} << 2147483647;
        // The minimum is written as -2147483647 - 1 because 2147483648 is no int literal, so
        // negating it would not give an int.
        QTest::newRow("sum past the bottom") << QStringList{"-2147483648", "-1"} << -2147483647 - 1;
    }
    void unitsCutFractionsTowardZeroAndStayIn32Bits() {
        QFETCH(QStringList, quantities);
        SaleRecord record;
        for (const QString& quantity : quantities)
            record.lines << SaleLine{"X", "", quantity, "None", 0};
        // The cast makes the compared value an int, which is the type of the units column.
        QTEST(int(record.units()), "units");
    }

    // Two sales in one second: the second moves on to the next free second, its date line and
    // receipt id with it; the first record stays as it was.
    void secondSaleInOneSecondMovesOn() {
        // The test writes real files, so it runs in a fresh temporary folder.
        TempAppFolder folder;
        const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9));
        SaleRecord first = twoLineSale(at);
        SaleRecord second = twoLineSale(at);
        second.paymentType = "Card";

        // Filing the second sale with the same date finds the first sale's file name taken.
        const std::optional<QString> firstPath = first.fileNew();
        const std::optional<QString> secondPath = second.fileNew();
        QCOMPARE(firstPath, SaleRecord::path(at));
        // The second record is filed one second later, and its date and receipt id are moved with
        // it.
        QCOMPARE(secondPath, SaleRecord::path(at.addSecs(1)));
        QCOMPARE(first.date, at);
        QCOMPARE(second.date, at.addSecs(1));
        QCOMPARE(second.receiptId, QString("DFCACECAHBA"));
        // Each file holds exactly the bytes of its record, so the second record's bytes already
        // carry the moved date.
        QCOMPARE(readFile(*firstPath), first.bytes());
        QCOMPARE(readFile(*secondPath), second.bytes());
        QVERIFY(second.bytes().contains("3/5/2024 @ 2:07:10 PM: \r"));
        // Only the two records exist in the folder, listed in name order, which is also time
        // order.
        QCOMPARE(filesIn(SaleRecord::folder()),
                 QStringList({SaleRecord::name(at), SaleRecord::name(at.addSecs(1))}));
    }

    // Another running copy takes the name between the look and the write.
    void nameTakenWhileWritingMovesOn() {
        TempAppFolder folder;
        const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9));
        // The hook runs before SafeFile puts the new file in place. It creates the chosen file
        // name once, as another running copy would, and returns true so the write goes ahead.
        platform::SafeFile::setBeforeReplaceHookForTesting([&](const QString&) {
            if (!QFileInfo::exists(SaleRecord::path(at))) writeFile(SaleRecord::path(at), "other");
            return true;
        });
        SaleRecord record = twoLineSale(at);
        // fileNew sees that the name was taken at the last step and files the record one second
        // later.
        QCOMPARE(record.fileNew(), SaleRecord::path(at.addSecs(1)));
        // The file written by the other copy is left as it was.
        QCOMPARE(readFile(SaleRecord::path(at)), QByteArray("other"));
        QCOMPARE(filesIn(SaleRecord::folder()).size(), 2);
    }

    void recordThatCannotBeWrittenLeavesNothing_data() {
        QTest::addColumn<bool>("fileInTheWay");
        QTest::newRow("a file where the folder goes") << true;
        QTest::newRow("the write fails") << false;
    }
    void recordThatCannotBeWrittenLeavesNothing() {
        QFETCH(bool, fileInTheWay);
        TempAppFolder folder;
        // A plain file takes the name of the records folder, so the folder cannot be made.
        if (fileInTheWay)
            writeFile(folder.file("Transactions"), "x");
        else
            platform::SafeFile::setBeforeReplaceHookForTesting(
                [](const QString&) { return false; });
        const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9));
        SaleRecord record = twoLineSale(at);

        // When filing fails, fileNew returns no path and leaves the record's date and receipt id
        // untouched, even though a later second may have been tried.
        QCOMPARE(record.fileNew(), std::nullopt);
        QCOMPARE(record.date, at);
        QCOMPARE(record.receiptId, QString("DFCACECAHAK"));
        if (fileInTheWay)
            QCOMPARE(filesIn(folder.path()), QStringList{"Transactions"});
        else
            QVERIFY(filesIn(SaleRecord::folder()).isEmpty());
    }

    // What the history shows of a record, whatever its shape: item lines as
    // "name|category|quantity|amount", totals as sub total, tax/fees, total, cash tender,
    // change due and net profit.
    void detailsReadEveryShapeOfRecord_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("receiptId");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QList<double>>("totals");
        const QString head =
            "Receipt: DFCACECAHAK\r\r3/5/2024 @ 2:07:09 PM: \r--------------------\r";
        const QString tail =
            "--------------------\rPayment Type:: Store Card \rSub Total:: 1234.49\r"
            "+ Tax/Fees:: 90.15\rTotal:: 1324.64\r\rCash Tender:: 1400\rChange Due:: 75.36\r\r"
            "Net Profit:: -1.23\r";
        // The order matches the comparison in detailsReadEveryShapeOfRecord: sub total, tax/fees,
        // total, cash tender, change due, net profit.
        const QList<double> totals{1234.49, 90.15, 1324.64, 1400, 75.36, -1.23};
        QTest::newRow("parentheses in names")
            << head + "Nut (M6) pack(Tools:2:N-6)::4.25\rBolt (x)(y)(Tools:3:B1)::6\r" + tail
            << "DFCACECAHAK" << QStringList{"Nut (M6) pack|Tools|2|4.25", "Bolt (x)(y)|Tools|3|6"}
            << "Store Card" << totals;
        QTest::newRow("special costs and negative amounts")
            << head + "Repair(:1:None)::30\rRefund(:-1:None)::-12.5\r" + tail << "DFCACECAHAK"
            << QStringList{"Repair||1|30", "Refund||-1|-12.5"} << "Store Card" << totals;
        QTest::newRow("CRLF line ends")
            << QString(head + "Widget(Tools:2:AB1)::12.5\r" + tail).replace("\r", "\r\n")
            << "DFCACECAHAK" << QStringList{"Widget|Tools|2|12.5"} << "Store Card" << totals;
        // Quantities are shown through unitsOf, so 2.5 appears as 2, and amounts past 1,000 are
        // read without a thousands separator.
        QTest::newRow("amounts over 1,000 and fractional quantities")
            << head + "Sofa(Home:2.5:S1)::1234.5\r" + tail << "DFCACECAHAK"
            << QStringList{"Sofa|Home|2|1234.5"} << "Store Card" << totals;
        // Unlike parse, details still reads the items and totals when the closing separator is
        // missing.
        QTest::newRow("no second separator")
            << head + "Widget(Tools:2:AB1)::12.5\r" + QString(tail).remove("--------------------\r")
            << "DFCACECAHAK" << QStringList{"Widget|Tools|2|12.5"} << "Store Card" << totals;
        QTest::newRow("no item lines")
            << head + tail << "DFCACECAHAK" << QStringList() << "Store Card" << totals;
        // Missing totals read as zeros and an empty payment type.
        QTest::newRow("no totals") << head + "Widget(Tools:2:AB1)::12.5\r--------------------\r"
                                   << "DFCACECAHAK" << QStringList{"Widget|Tools|2|12.5"} << ""
                                   << QList<double>{0, 0, 0, 0, 0, 0};
        // With no separator at all, only the receipt id is read.
        QTest::newRow("no separator at all")
            << "Receipt: XY\rjunk\r"
            << "XY" << QStringList() << "" << QList<double>{0, 0, 0, 0, 0, 0};
    }
    void detailsReadEveryShapeOfRecord() {
        QFETCH(QString, text);
        // details always returns a record and fills in what it can find, whereas parse refuses
        // text of the wrong shape.
        const SaleRecord record = SaleRecord::details(text);
        QTEST(record.receiptId, "receiptId");
        QStringList items;
        for (const SaleLine& line : record.lines)
            items << QStringList{line.name, line.category,
                                 platform::Str(SaleRecord::unitsOf(line.quantity)),
                                 platform::Str(line.amount)}
                         .join(u'|');
        QTEST(items, "items");
        QTEST(record.paymentType, "payment");
        QTEST((QList<double>{record.subTotal, record.taxFees, record.total, record.cashTender,
                             record.changeDue, record.netProfit}),
              "totals");
    }

    // Names and categories may hold parentheses (a category's name holds no ":"): the line
    // comes back whole for the undo and for the history alike, and an item named like a totals
    // label stays an item.
    void itemLinesComeBackWhole_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<SaleLine>("item");
        // Globals::categories is set per row, because how a group splits can depend on the
        // categories the store knows.
        QTest::newRow("category holding parentheses")
            << "Tee(Shirts (kids):2:T1)::10" << QStringList()
            << SaleLine{"Tee", "Shirts (kids)", "2", "T1", 10};
        QTest::newRow("name and category holding parentheses")
            << "Cola (330ml)(Shirts (kids):1:C1)::2" << QStringList()
            << SaleLine{"Cola (330ml)", "Shirts (kids)", "1", "C1", 2};
        QTest::newRow("name holding two groups") << "Bolt (x)(y)(Tools:3:B1)::6" << QStringList()
                                                 << SaleLine{"Bolt (x)(y)", "Tools", "3", "B1", 6};
        QTest::newRow("name with an open parenthesis")
            << "Smiley :-((Toys:1:S)::3" << QStringList()
            << SaleLine{"Smiley :-(", "Toys", "1", "S", 3};
        QTest::newRow("category with an open parenthesis, as the store knows it")
            << "Ball(Toys ;-(:1:B)::3" << QStringList{"Toys ;-(:0.5:", "Tools"}
            << SaleLine{"Ball", "Toys ;-(", "1", "B", 3};
        QTest::newRow("special cost named with parentheses")
            << "Repair (x)(:3:None)::30" << QStringList()
            << SaleLine{"Repair (x)", "", "3", "None", 30};
        // The "::" inside the name must not make the line read as a totals label.
        QTest::newRow("named like a totals label")
            << "Payment Type::Gift(Cards:1:G1)::25" << QStringList()
            << SaleLine{"Payment Type::Gift", "Cards", "1", "G1", 25};
        // A quantity that is not a number is kept as text, not dropped.
        QTest::newRow("quantity that is no number") << "Odd (a)(Tools:x:O1)::1" << QStringList()
                                                    << SaleLine{"Odd (a)", "Tools", "x", "O1", 1};
        // A line with no group gives the whole text before "::" as the name, with the other text
        // fields empty.
        QTest::newRow("no group") << "Loose::4" << QStringList()
                                  << SaleLine{"Loose", "", "", "", 4};
    }
    void itemLinesComeBackWhole() {
        QFETCH(QString, line);
        QFETCH(QStringList, categories);
        QFETCH(SaleLine, item);
        // Globals::categories is shared, so it is saved and put back before any QVERIFY; a failing
        // check returns from the test and would otherwise leave the list changed.
        const QStringList kept = Globals::categories;
        // Every row's list gets an empty category in front of its own entries.
        Globals::categories = QStringList{QString()} + categories;
        // The line under test is followed by an ordinary Widget line, so the check also shows that
        // an odd line does not swallow the next one.
        const QString text =
            "Receipt: A\r\r3/5/2024 @ 2:07:09 PM: \r--------------------\r" + line +
            "\rWidget(Tools:2:AB1)::12.5\r--------------------\r"
            "Payment Type:: Cash\rSub Total:: 7.5\r+ Tax/Fees:: 0\r"
            "Total:: 7.5\r\rCash Tender:: 10\rChange Due:: 2.5\r\rNet Profit:: 1\r";
        const std::optional<SaleRecord> parsed = SaleRecord::parse(text);
        const SaleRecord details = SaleRecord::details(text);
        Globals::categories = kept;
        QVERIFY(parsed);
        const SaleLine widget{"Widget", "Tools", "2", "AB1", 12.5};
        QCOMPARE(parsed->lines, (QList<SaleLine>{item, widget}));
        QCOMPARE(details.lines, (QList<SaleLine>{item, widget}));
        QCOMPARE(details.paymentType, QString("Cash"));
    }

    // What the check-out writes for an item is what the history and the undo read, whatever
    // the name, category and id hold, with categories nested in each other in the store.
    void saleReadsBackAsTheCheckOutWroteIt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("categories");
        // Each entry contains text that also looks like another category or like part of a group,
        // which tempts a reader to split in the wrong place.
        const QStringList nested{"Tools", "Garden (Tools:2:", "(Tools"};
        QTest::newRow("id with a colon") << "Widget"
                                         << "Tools"
                                         << "SKU:12" << nested;
        QTest::newRow("id of colons") << "Widget"
                                      << "Tools"
                                      << "::a::b:" << nested;
        QTest::newRow("id with parentheses") << "Widget"
                                             << "Tools"
                                             << "(x):(y" << nested;
        QTest::newRow("id that reads as a group") << "Widget"
                                                  << "Tools"
                                                  << "a(b:3:c" << nested;
        QTest::newRow("category holding a known category") << "Rake"
                                                           << "Garden (Tools"
                                                           << "R1" << nested;
        QTest::newRow("category opening with a parenthesis") << "Rake"
                                                             << "(Tools"
                                                             << "R2" << nested;
        QTest::newRow("category held by the others") << "Hoe"
                                                     << "Tools"
                                                     << "H1" << nested;
        QTest::newRow("name ending in a group's start") << "Rake(Garden "
                                                        << "Tools"
                                                        << "R3" << QStringList{"Tools"};
        QTest::newRow("name of parentheses") << "((("
                                             << "Tools"
                                             << "P" << QStringList{"Tools", "Garden (Tools"};
        QTest::newRow("name like a group") << "Bolt(Nuts:4:x)"
                                           << "Tools"
                                           << "B" << nested;
        QTest::newRow("name with colons") << "A::B: 3:4"
                                          << "Tools"
                                          << "None" << nested;
        QTest::newRow("quotes") << "\"Big\" 'Bag'"
                                << "Bags \"x\""
                                << "'q'" << QStringList{"Bags \"x\"", "x\""};
        QTest::newRow("category with a closing parenthesis")
            << "Ball"
            << "Kids)"
            << "K)1" << QStringList{"Kids)", "Kids"};
        QTest::newRow("category the store no longer knows") << "Tee (kids)"
                                                            << "Shirts (old)"
                                                            << "T:1" << QStringList{"Tools"};
        QTest::newRow("non-ASCII") << "Äpfel (süß)"
                                   << "Obst (frisch)"
                                   << "Ü:1" << QStringList{"Obst (frisch)", "frisch)"};
        QTest::newRow("category in another case") << "Saw"
                                                  << "garden (tools"
                                                  << "S" << nested;
        QTest::newRow("special cost") << "Repair (x)"
                                      << ""
                                      << "None" << nested;
    }
    void saleReadsBackAsTheCheckOutWroteIt() {
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(QString, id);
        QFETCH(QStringList, categories);
        CartRow row;
        row.setCell(CartRow::Name, name);
        row.setCell(CartRow::Category, category);
        // A fractional quantity must come back as the same text.
        row.setCell(CartRow::Quantity, "2.5");
        row.setCell(CartRow::ProductId, id);
        // The line total is given as currency text, and reading the record must recover 1299.
        row.setCell(CartRow::LineTotal, Globals::getDollar(1299));
        CartRow widget;
        // Cells are positional; the expected Widget line below shows name, quantity, line total,
        // category and id at indexes 0, 1, 2, 4 and 7.
        widget.cells = {"Widget", "2", Globals::getDollar(12.5), "", "Tools", "", "", "AB1", ""};
        SaleCompletion::Sale sale;
        sale.date = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        sale.rows = {row, widget};
        sale.paymentName = "Cash";
        const QByteArray written = SaleCompletion::record(sale, 1).bytes();

        // The categories are set only after writing, so they can affect the reading but not the
        // bytes written.
        const QStringList kept = Globals::categories;
        Globals::categories = QStringList{QString()} + categories;
        // The bytes are decoded without knowing their encoding, so the non-ASCII row also checks
        // that the decoding matches the writing.
        const QString text = platform::TextEncoding::decodeUnknown(written);
        const std::optional<SaleRecord> undone = SaleRecord::parse(text);
        const SaleRecord shown = SaleRecord::details(text);
        Globals::categories = kept;

        const QList<SaleLine> lines{{name, category, "2.5", id, 1299},
                                    {"Widget", "Tools", "2", "AB1", 12.5}};
        QVERIFY(undone);
        QCOMPARE(undone->lines, lines);
        QCOMPARE(shown.lines, lines);
    }

    void reprintTextIsTheReceiptOfTheRecord() {
        // The locale and currency sign are set here because the expected receipt depends on both.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Globals::Currency = "$";
        const SaleRecord sale = twoLineSale(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        SaleRecord three = sale;
        three.lines[0].quantity = "3";
        three.lines[0].amount = 1234.5;
        // The reprint puts the address first, prefixes lines with a quantity of 3 with "3 " and
        // the Repair line with blanks, and formats amounts as currency with grouping, a minus
        // after the sign and no leading zero for .54. It leaves out ids, categories and net
        // profit.
        QCOMPARE(SaleRecord::reprintText(QString::fromUtf8(three.bytes()), "Main St 1\rTown"),
                 QString("\rMain St 1\rTown\r\r"
                         "Receipt: DFCACECAHAK\r\r3/5/2024 @ 2:07:09 PM: \r--------------------\r"
                         "3 Widget::$1,234.50\r   Repair::$-5.00\r--------------------\r"
                         "\rPayment Type:: Cash\rSub Total::$7.50\r+ Tax/Fees::$.54\r"
                         "Total::$8.04\r\rCash Tender::$10.00\rChange Due::$1.96\r"));
    }

    // Re-dating renames a record, never over another one.
    void renameNeverReplacesARecord_data() {
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("files");
        // Renaming to an unused name moves the record there.
        QTest::newRow("a free name") << "00000000000000000300" << int(SaleRecord::Rename::Renamed)
                                     << QStringList{"00000000000000000200", "00000000000000000300"};
        // A name held by another record is reported as Taken, and both files stay as they were.
        QTest::newRow("another record's name")
            << "00000000000000000200" << int(SaleRecord::Rename::Taken)
            << QStringList{"00000000000000000100", "00000000000000000200"};
        // Renaming a record to its own name is reported as Unchanged.
        QTest::newRow("its own name")
            << "00000000000000000100" << int(SaleRecord::Rename::Unchanged)
            << QStringList{"00000000000000000100", "00000000000000000200"};
    }
    void renameNeverReplacesARecord() {
        QFETCH(QString, to);
        QFETCH(QStringList, files);
        TempAppFolder folder;
        const QDir transactions(SaleRecord::folder());
        writeFile(transactions.filePath("00000000000000000100"), "first");
        writeFile(transactions.filePath("00000000000000000200"), "second");
        // The enum is compared as an int because the outcome column is declared as int.
        QTEST(int(SaleRecord::rename("00000000000000000100", to)), "outcome");
        QCOMPARE(filesIn(transactions.path()), files);
        QCOMPARE(readFile(transactions.filePath("00000000000000000200")), QByteArray("second"));
        // The first record's content must sit under whichever name it ended with, and the second
        // record is never overwritten.
        QCOMPARE(readFile(transactions.filePath(files.contains("00000000000000000100")
                                                    ? "00000000000000000100"
                                                    : "00000000000000000300")),
                 QByteArray("first"));
    }

    void renameOfAVanishedRecordChangesNothing() {
        TempAppFolder folder;
        // A source file that no longer exists gives Missing, and no file is created.
        QCOMPARE(SaleRecord::rename("00000000000000000100", "00000000000000000300"),
                 SaleRecord::Rename::Missing);
        QVERIFY(filesIn(SaleRecord::folder()).isEmpty());
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because this Q_OBJECT class is defined in
// a .cpp file.
QTEST_MAIN(SaleRecordTest)
#include "SaleRecordTest.moc"
