/*
 * Checks that ReceiptText turns a finished sale, or its record read back from the file, into the
 * same receipt and invoice text, rows and drawings. row() and fixtureSale() build a three-item
 * cart whose totals match kTotals, and drawing() lays a receipt out on a recording canvas so two
 * layouts can be compared entry by entry. init() and cleanup() reset the globals before and after
 * each test, and init() also fixes US English, so company texts and number formats never carry
 * over between tests.
 */
#include <QtTest>

#include "platform/RecordingCanvas.h"
#include "pos/ReceiptLayout.h"
#include "pos/ReceiptText.h"
#include "store/Globals.h"
#include "store/SaleRecord.h"
#include "support/DefaultLocale.h"
#include "support/SampleReceipt.h"

namespace {

// Puts the name at cell 0, the quantity at 1, the line total at 2 and the id at 7; the other cells
// are fixed. The default id "None" is printed as it stands on the invoice.
CartRow row(const QString& name, const QString& quantity, const QString& lineTotal,
            const QString& id = "None") {
    CartRow row;
    row.cells = QStringList{name, quantity, lineTotal, "", "Tools", "100", "1", id, "Tools"};
    return row;
}

// The amounts after the rows are exactly the ones kTotals expects, from "Sub Total" down to
// "Change Due", so every expected text can end with kTotals.
SaleCompletion::Sale fixtureSale() {
    return {kSampleSaleDate,
            {row("Widget", "2", "$1,200.00", "AB1"), row("Rope", "1.5", "$4.49"),
             row("Repair", "1", "$30.00")},
            "$1,234.49",
            "$90.15",
            "$1,324.64",
            1,
            "Card",
            "$1,400.00",
            "$75.36"};
}

// Every line ends with a lone CR, not CR LF, and a blank line sets the tenders apart from the
// totals.
const QString kTotals =
    "--------------------\r\r"
    "Payment Type:: Card\r"
    "Sub Total:: $1,234.49\r"
    "+ Tax/Fees:: $90.15\r"
    "Total:: $1,324.64\r"
    "\r"
    "Cash Tender:: $1,400.00\r"
    "Change Due:: $75.36\r";

// What a layout drew, one text per drawing with its page, place, size and weight.
QStringList drawing(const ReceiptText& receipt, bool invoice) {
    // Both receipts of a comparison get the same style, including a fixed 40 by 20 logo, so any
    // difference in the drawings comes from the receipt itself.
    ReceiptStyle style;
    style.logo = QImage(40, 20, QImage::Format_RGB32);
    style.logo.fill(Qt::black);
    platform::RecordingCanvas canvas;
    ReceiptLayout::printSale(canvas, receipt, invoice, style);
    QStringList out;
    // Each entry reads page, x,y, size, an optional " bold", then the text, so a moved or restyled
    // text changes its string.
    for (const platform::RecordingCanvas::Drawn& drawn : canvas.drawn)
        out << QString("%1 %2,%3 %4%5 %6")
                   .arg(drawn.page)
                   .arg(drawn.box.x())
                   .arg(drawn.box.y())
                   .arg(drawn.size)
                   .arg(drawn.bold ? " bold" : "", drawn.text);
    return out;
}

}  // namespace

class ReceiptTextTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Quantities such as 1.5 are expected with a decimal point, so the locale must be set
        // before any receipt is built.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Globals::ResetAll();
    }
    void cleanup() { Globals::ResetAll(); }

    // Written by hand from the receipt's lines.
    void textOfASale_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<QString>("expected");
        const QString head =
            "Receipt: DFCACECAHAK\r\r3/5/2024 @ 2:07:09 PM:\r--------------------\r";
        const QString receiptItems = "2 Widget::$1,200.00\r1.5 Rope::$4.49\r   Repair::$30.00\r";
        const QString invoiceItems =
            "AB1::2::Widget::$1,200.00\rNone::1.5::Rope::$4.49\rNone::1::Repair::$30.00\r";
        // With no name the text still opens with one CR, the empty name line.
        QTest::newRow("no company") << ""
                                    << "" << false << "\r" + head + receiptItems + kTotals;
        QTest::newRow("name only")
            << "Corner Shop"
            << "" << false << "Corner Shop\r\r" + head + receiptItems + kTotals;
        // Address lines already split by CR are printed as given, then a blank line.
        QTest::newRow("address of three lines")
            << "Corner Shop"
            << "1 Main St\rSpringfield\rNowhere" << false
            << "Corner Shop\r\r1 Main St\rSpringfield\rNowhere\r\r" + head + receiptItems + kTotals;
        QTest::newRow("address only")
            << ""
            << "1 Main St" << false << "\r1 Main St\r\r" + head + receiptItems + kTotals;
        // On the invoice each row is id::quantity::name::amount, and a quantity of 1 is written
        // out, unlike on the receipt.
        QTest::newRow("invoice") << "Corner Shop"
                                 << "" << true << "Corner Shop\r\r" + head + invoiceItems + kTotals;
    }
    void textOfASale() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(bool, invoice);
        QFETCH(QString, expected);
        Globals::CompanyName = name;
        Globals::CompanyAddress = address;
        QCOMPARE(ReceiptText::of(fixtureSale(), kSampleSaleDate).text(invoice), expected);
    }

    void itemLabelShowsTheCountUnlessOne_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("label");
        // A quantity of 1 or 1.0 becomes three blanks; any other text, even "3x", is printed as
        // typed before the name.
        QTest::newRow("1") << "1"
                           << "   Rope";
        QTest::newRow("1.0 reads as 1") << "1.0"
                                        << "   Rope";
        QTest::newRow("2") << "2"
                           << "2 Rope";
        QTest::newRow("fraction") << "0.5"
                                  << "0.5 Rope";
        QTest::newRow("typed with a tail") << "3x"
                                           << "3x Rope";
    }
    void itemLabelShowsTheCountUnlessOne() {
        QFETCH(QString, quantity);
        QFETCH(QString, label);
        // The row is given as id, quantity, name, amount.
        QCOMPARE(ReceiptText::receiptLabel({"None", quantity, "Rope", "$1.00"}), label);
    }

    // The columns come from the sale's fields, so nothing the user typed moves an amount.
    void namesAndCompanyTextsStayInTheirColumns() {
        // The company name looks exactly like the dashed rule, and the item name holds the "::"
        // separator.
        Globals::CompanyName = "--------------------";
        SaleCompletion::Sale sale = fixtureSale();
        sale.rows = {row("A::B", "1", "$5.00")};
        const QList<ReceiptRow> rows = ReceiptText::of(sale, kSampleSaleDate).rows(false);
        // A row is label, amount text and its columns; "A::B" stays whole in the label. The last
        // row's amount text keeps the blank the text form puts after "::", but its column does
        // not.
        QVERIFY(rows.contains(ReceiptRow{"   A::B", "$5.00", {"$5.00"}}));
        QCOMPARE(rows.first(), (ReceiptRow{"--------------------", {}}));
        QCOMPARE(rows.last(), (ReceiptRow{"Change Due", " $75.36", {"$75.36"}}));
        const QList<ReceiptRow> invoiceRows = ReceiptText::of(sale, kSampleSaleDate).rows(true);
        // On the invoice the label is the id and the second field is the quantity.
        QVERIFY(invoiceRows.contains(ReceiptRow{"None", "1", {"None", "1"}}));
    }

    // A sale reprinted from its record prints as it did at the check-out: the record's amounts
    // and id, never computed again, line feeds in the file dropped.
    void reprintOfTheRecordEqualsTheSale_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("lineFeeds");
        QTest::newRow("plain") << "Widget" << false;
        QTest::newRow("parentheses and colons in the name") << "Nut (M6): pack" << false;
        QTest::newRow("lines ended by CR LF") << "Widget" << true;
    }
    void reprintOfTheRecordEqualsTheSale() {
        QFETCH(QString, name);
        QFETCH(bool, lineFeeds);
        // The record holds bare amounts such as "1200", so the currency sign must be set for the
        // reprint to match the printed sale.
        Globals::Currency = "$";
        Globals::CompanyName = "Corner Shop";
        Globals::CompanyAddress = "1 Main St\rSpringfield";
        SaleCompletion::Sale sale = fixtureSale();
        sale.rows[0] = row(name, "2", "$1,200.00", "AB1");
        // The second argument is the net profit written into the record.
        QString text = QString::fromUtf8(SaleCompletion::record(sale, 292.96).bytes());
        // Turns each CR into CR LF, which reading the record must drop.
        if (lineFeeds) text.replace("\r", "\r\n");

        const ReceiptText reprint =
            ReceiptText::ofRecord(SaleRecord::details(text), kSampleSaleDate);
        const ReceiptText printed = ReceiptText::of(sale, kSampleSaleDate);

        QCOMPARE(reprint.items, printed.items);
        for (bool invoice : {false, true}) {
            QCOMPARE(reprint.text(invoice), printed.text(invoice));
            QCOMPARE(drawing(reprint, invoice), drawing(printed, invoice));
        }
    }

    // In German a quantity is written with the decimal comma on the receipt, on the invoice and
    // on their reprints alike; only a quantity of exactly one keeps its three blanks.
    void quantitiesAsTheLocaleWritesThem() {
        const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
        Globals::Currency = "$";
        SaleCompletion::Sale sale = fixtureSale();
        sale.rows = {row("Hammer", "1.125", "$14.06", "H1"), row("Rope", "1.0", "$4.00"),
                     row("Nail", "0.125", "$.13")};
        const ReceiptText printed = ReceiptText::of(sale, kSampleSaleDate);
        const QList<ReceiptRow> receiptRows = printed.rows(false);
        const QList<ReceiptRow> items =
            receiptRows.mid(receiptRows.indexOf(ReceiptRow{"--------------------", {}}) + 1, 3);
        // The count and the amount stand whole; a single piece shows no count.
        QCOMPARE(items, (QList<ReceiptRow>{{"1,125 Hammer", "$14.06", {"1,125", "$14.06"}},
                                           {"   Rope", "$4.00", {"$4.00"}},
                                           {"0,125 Nail", "$.13", {"0,125", "$.13"}}}));
        QVERIFY(printed.rows(true).contains(ReceiptRow{"H1", "1,125", {"H1", "1,125"}}));
        // Only the Hammer's " 1,125" matches; "0,125" has no blank before the 1.
        QCOMPARE(drawing(printed, true).filter(QRegularExpression(" 1,125$")).size(), 1);

        const QString text = QString::fromUtf8(SaleCompletion::record(sale, 5).bytes());
        const ReceiptText reprint =
            ReceiptText::ofRecord(SaleRecord::details(text), kSampleSaleDate);
        for (bool invoice : {false, true})
            QCOMPARE(drawing(reprint, invoice), drawing(printed, invoice));
        // The record's own reprint text writes the same comma quantities and the three blanks for
        // Rope.
        QVERIFY(SaleRecord::reprintText(text, "").contains(
            "\r1,125 Hammer::$14.06\r   Rope::$4.00\r0,125 Nail::$.13\r"));
    }

    // A re-dated record keeps the id it was filed with; the date is the one its name tells.
    void reprintKeepsTheStoredId() {
        Globals::Currency = "$";
        const QString text =
            QString::fromUtf8(SaleCompletion::record(fixtureSale(), 292.96).bytes());
        // Two days later than the sale; the id must still come from the stored text.
        const QDateTime moved = kSampleSaleDate.addDays(2);
        const ReceiptText reprint = ReceiptText::ofRecord(SaleRecord::details(text), moved);
        QCOMPARE(reprint.receiptId(), QString("DFCACECAHAK"));
        QCOMPARE(reprint.date, moved);
    }

    void twoSalesInOneSecondShareTheReceiptId() {
        ReceiptText first = ReceiptText::of(fixtureSale(), kSampleSaleDate);
        // 400 ms later is still the same second, so the id, built from the date down to the
        // second, is the same.
        ReceiptText second = ReceiptText::of(fixtureSale(), kSampleSaleDate.addMSecs(400));
        QCOMPARE(first.receiptId(), QString("DFCACECAHAK"));
        QCOMPARE(second.receiptId(), first.receiptId());
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ReceiptTextTest)
#include "ReceiptTextTest.moc"
