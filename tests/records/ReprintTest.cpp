#include <QtTest>

#include "platform/RecordingCanvas.h"
#include "pos/ReceiptLayout.h"
#include "records/Reprint.h"
#include "store/Globals.h"
#include "store/SaleRecord.h"

class ReprintTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Globals::Currency = "$";
    }

    // The head prints whole, a company line of hyphens and "::" in the address included; an
    // item's amount is what follows its last "::", so names holding "::" stay whole; a totals
    // line splits at its first "::". The receipt's ID, the date, the time, the counts and the
    // amounts are kept whole, the names and the payment type's name are not.
    void rowsKeepEveryPartWhereItBelongs() {
        SaleRecord sale = SaleRecord::dated(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        sale.lines = {{"Payment Type::Gift", "Cards", "1", "G1", 25},
                      {"Bolt::M6", "Tools", "3", "B1", 1234.5}};
        sale.paymentType = "Store Card";
        sale.subTotal = 1259.5;
        sale.total = 1259.5;
        sale.cashTender = 1300;
        sale.changeDue = 40.5;
        const QString text = SaleRecord::reprintText(QString::fromUtf8(sale.bytes()),
                                                     "Tel:: 555\r--------------------");
        const QList<ReceiptRow> expected{
            {"", ""},
            {"Tel:: 555", ""},
            {"--------------------", ""},
            {"", ""},
            {"Receipt: DFCACECAHAK", "", {"DFCACECAHAK"}},
            {"", ""},
            {"3/5/2024 @ 2:07:09 PM: ", "", {"3/5/2024", "2:07:09 PM:"}},
            {"--------------------", ""},
            {"   Payment Type::Gift", "$25.00", {"$25.00"}},
            {"3 Bolt::M6", "$1,234.50", {"3", "$1,234.50"}},
            {"--------------------", ""},
            {"", ""},
            {"Payment Type", " Store Card"},
            {"Sub Total", "$1,259.50", {"$1,259.50"}},
            {"+ Tax/Fees", "$.00", {"$.00"}},
            {"Total", "$1,259.50", {"$1,259.50"}},
            {"", ""},
            {"Cash Tender", "$1,300.00", {"$1,300.00"}},
            {"Change Due", "$40.50", {"$40.50"}}};
        QCOMPARE(Reprint::receiptRows(text), expected);
    }

    // Printed on A6 in large type, the reprint keeps what its rows keep whole on one line, in
    // the largest size that holds them.
    void printedWholeInLargeType_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("drawn");
        QTest::newRow("10") << 10 << 10;
        QTest::newRow("34") << 34 << 34;
        // "$1,234.50" fills its column at 34 points.
        QTest::newRow("35") << 35 << 34;
        QTest::newRow("1000") << 1000 << 34;
    }
    void printedWholeInLargeType() {
        QFETCH(int, size);
        QFETCH(int, drawn);
        SaleRecord sale = SaleRecord::dated(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
        sale.lines = {{"Bolt", "Tools", "3", "B1", 1234.5}};
        sale.subTotal = 1234.5;
        sale.total = 1234.5;
        sale.cashTender = 1300;
        sale.changeDue = 65.5;
        const QList<ReceiptRow> rows = Reprint::receiptRows(
            SaleRecord::reprintText(QString::fromUtf8(sale.bytes()), "1 Main St"));
        platform::RecordingCanvas canvas(QSizeF(298, 420));
        ReceiptLayout::print(canvas, rows, ReceiptStyle{"Geneva", size, {}});
        QCOMPARE(canvas.texts().first().size, drawn);
        QStringList lines;
        for (const platform::RecordingCanvas::Drawn& text : canvas.texts())
            lines << platform::PrintCanvas::linesOf(text.text);
        for (const ReceiptRow& row : rows)
            for (const QString& text : row.whole)
                QVERIFY2(!lines.filter(text).isEmpty(), qPrintable(text + " is not drawn whole"));
    }
};

QTEST_GUILESS_MAIN(ReprintTest)
#include "ReprintTest.moc"
