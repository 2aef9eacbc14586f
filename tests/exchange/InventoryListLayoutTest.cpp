#include <QtTest>

#include "exchange/InventoryListLayout.h"
#include "inventory/ResultRow.h"
#include "platform/RecordingCanvas.h"

using platform::RecordingCanvas;
using Columns = InventoryListLayout::Columns;

namespace {

QList<QStringList> listRows(int count) {
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i) {
        QStringList cells(ResultRow::ColumnCount);
        cells[ResultRow::Name] = QString("Item %1").arg(i + 1);
        cells[ResultRow::Category] = "Tools";
        cells[ResultRow::Stock] = QString::number(i);
        cells[ResultRow::PlainPrice] = "2.5";
        cells[ResultRow::UnitSales] = "7";
        cells[ResultRow::ShownPrice] = "$2.50";
        cells[ResultRow::ProductId] = QString("ID%1").arg(i + 1);
        rows << cells;
    }
    return rows;
}

// Each text drawn on a page as "x,y:text".
QStringList placed(const RecordingCanvas& canvas, int page) {
    QStringList out;
    for (const RecordingCanvas::Drawn& text : canvas.texts(page))
        out << QString("%1,%2:%3%4")
                   .arg(text.box.x())
                   .arg(text.box.y())
                   .arg(text.bold ? "*" : "")
                   .arg(text.text);
    return out;
}

}  // namespace

class InventoryListLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // Columns close up past the ones left out; the heading stands at the column's x, the cells
    // at their offsets; the first row one step and a gap below the heading.
    void columnsStandAtTheirPlaces_data() {
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<QStringList>("page");
        QTest::newRow("all") << Columns{true, true, true, true, true, true}
                             << QStringList{
                                    "35,35:*Description", "210,35:*Category", "295,35:*Inventory",
                                    "370,35:*Sales",      "430,35:*Price",    "500,35:*ID",
                                    "40,55:1. Item 1",    "213,55:Tools",     "309,55:0",
                                    "373,55:7",           "430,55:$2.50",     "500,55:ID1"};
        QTest::newRow("price and ID")
            << Columns{false, false, false, false, true, true}
            << QStringList{"35,35:*Price", "105,35:*ID", "35,55:$2.50", "105,55:ID1"};
        QTest::newRow("category and sales")
            << Columns{false, true, false, true, false, false}
            << QStringList{"35,35:*Category", "120,35:*Sales", "38,55:Tools", "123,55:7"};
    }
    void columnsStandAtTheirPlaces() {
        QFETCH(Columns, columns);
        QFETCH(QStringList, page);
        RecordingCanvas canvas;
        InventoryListLayout::print(canvas, listRows(1), columns, "Geneva", 10);
        QCOMPARE(canvas.pages, 1);
        QCOMPARE(placed(canvas, 1), page);
        QCOMPARE(canvas.family, QString("Geneva"));
    }

    // Rows are 15 points apart at 10 points; a row that would pass the page's foot starts the
    // next page, under the heading again, numbered on from the last.
    void longListsBreakIntoPages() {
        RecordingCanvas canvas(QSizeF(612, 792));
        const Columns columns{true, false, false, false, false, false};
        InventoryListLayout::print(canvas, listRows(100), columns, "Geneva", 10);
        // (792 - 55 - 12) / 15 = 48.3: rows at 55 to 775 on each page.
        QCOMPARE(canvas.pages, 3);
        for (int page = 1; page <= 3; ++page) {
            const QStringList texts = placed(canvas, page);
            QCOMPARE(texts.first(), QString("35,35:*Description"));
            const int first = (page - 1) * 49 + 1;
            QCOMPARE(texts.value(1), QString("40,55:%1. Item %1").arg(first));
            QCOMPARE(texts.size(), 1 + std::min(49, 100 - first + 1));
        }
        QCOMPARE(placed(canvas, 1).last(), QString("40,775:49. Item 49"));
        for (const RecordingCanvas::Drawn& text : canvas.texts()) QVERIFY(text.box.bottom() <= 792);
    }

    // A print size taller than the step spaces the rows by its own line height, so rows never
    // run into each other, and the page-full test uses that height too.
    void rowsFollowThePrintFontsLineHeight() {
        RecordingCanvas canvas(QSizeF(612, 300));
        InventoryListLayout::print(canvas, listRows(12),
                                   Columns{true, false, false, false, false, false}, "Geneva", 20);
        QList<RecordingCanvas::Drawn> texts = canvas.texts(1);
        QCOMPARE(texts[1].box.y(), 35 + 5 + 24.0);
        QCOMPARE(texts[2].box.y() - texts[1].box.y(), 24.0);
        for (const RecordingCanvas::Drawn& text : canvas.texts()) QVERIFY(text.box.bottom() <= 300);
        QCOMPARE(canvas.pages, 2);
    }

    void emptyListPrintsTheHeadingAlone() {
        RecordingCanvas canvas;
        InventoryListLayout::print(canvas, {}, Columns{true, true, true, true, true, true},
                                   "Geneva", 10);
        QCOMPARE(canvas.pages, 1);
        QCOMPARE(canvas.texts().size(), 6);
    }
};

QTEST_MAIN(InventoryListLayoutTest)
#include "InventoryListLayoutTest.moc"
