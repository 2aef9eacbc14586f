#include <QtTest>

#include "platform/RecordingCanvas.h"
#include "records/SalesReport.h"

using platform::RecordingCanvas;

namespace {

// `count` monthly rows, each of 1,000.10 net profit, as the window shows them.
QList<QStringList> rows(int count) {
    QList<QStringList> out;
    for (int i = 0; i < count; ++i)
        out << QStringList{QString("%1/2024").arg(i % 12 + 1, 2, 10, QChar('0')),
                           QString::number(i), "$1,000.10", "$.50"};
    return out;
}

// The y of every text drawn at `x` on `page`, in drawing order.
QList<double> ysAt(const RecordingCanvas& canvas, double x, int page) {
    QList<double> ys;
    for (const RecordingCanvas::Drawn& drawn : canvas.texts(page))
        if (drawn.box.x() == x) ys << drawn.box.y();
    return ys;
}

}  // namespace

class SalesReportTest : public QObject {
    Q_OBJECT

private slots:
    // Twelve rows: the heading at 35 in bold, the rows 15 apart from 55 to 220, the total 40
    // below the last row; the columns where the one-page report has them.
    void twelveRowsOnOnePage() {
        RecordingCanvas canvas;
        SalesReport::print(canvas, rows(12), "$12,001.20");
        QCOMPARE(canvas.pages, 1);
        for (const char* title : {"Month", "# of Sales", "Revenue", "Sales Tax"}) {
            const std::optional<RecordingCanvas::Drawn> heading = canvas.find(title);
            QVERIFY(heading);
            QVERIFY(heading->bold);
            QCOMPARE(heading->size, 10);
            QCOMPARE(heading->box.y(), 35.0);
        }
        QCOMPARE(canvas.find("# of Sales")->box.x(), 160.0);
        QCOMPARE(canvas.family, QString("Geneva"));
        QList<double> expected;
        for (int k = 1; k <= 12; ++k) expected << 40 + 15 * k;
        QCOMPARE(ysAt(canvas, 170, 1), expected);
        const std::optional<RecordingCanvas::Drawn> first = canvas.find("01/2024");
        QCOMPARE(first->box.topLeft(), QPointF(40, 55));
        QVERIFY(!first->bold);
        QCOMPARE(ysAt(canvas, 290, 1).last(), 220.0);
        QCOMPARE(ysAt(canvas, 420, 1).size(), 13);
        const std::optional<RecordingCanvas::Drawn> total =
            canvas.find("Total Revenue: $12,001.20");
        QVERIFY(total);
        QCOMPARE(total->box.topLeft(), QPointF(300, 260));
    }

    void emptyListPrintsHeadingAndTotal() {
        RecordingCanvas canvas;
        SalesReport::print(canvas, {}, "$.00");
        QCOMPARE(canvas.texts().size(), 5);
        QCOMPARE(canvas.find("Total Revenue: $.00")->box.topLeft(), QPointF(300, 80));
    }

    // More rows than a page holds: page 1 as before, the rest on further pages under the
    // heading again, none lost; the total follows the last row.
    void longListGoesOnFurtherPages() {
        RecordingCanvas canvas(QSizeF(612, 300));
        SalesReport::print(canvas, rows(40), "$40,004.00");
        const double lineHeight = 12;
        QList<double> page1;
        for (double y = 55; y + lineHeight <= 300; y += 15) page1 << y;
        QCOMPARE(ysAt(canvas, 170, 1), page1);
        int printed = 0;
        for (int page = 1; page <= canvas.pages; ++page) {
            QCOMPARE(ysAt(canvas, 40, page).first(), 35.0);
            for (const RecordingCanvas::Drawn& drawn : canvas.texts(page)) {
                QVERIFY2(drawn.box.bottom() <= 300, qPrintable(drawn.text));
                if (drawn.box.x() == 170 && !drawn.bold) ++printed;
            }
        }
        QCOMPARE(printed, 40);
        QCOMPARE(canvas.pages, 3);
        QCOMPARE(ysAt(canvas, 170, 2).first(), 55.0);
        const std::optional<RecordingCanvas::Drawn> total =
            canvas.find("Total Revenue: $40,004.00");
        QVERIFY(total);
        QCOMPARE(total->page, canvas.pages);
    }

    // A last row at the foot of a page: the total goes on a page of its own, under the heading.
    void totalThatDoesNotFitStartsAPage() {
        RecordingCanvas canvas(QSizeF(612, 240));
        SalesReport::print(canvas, rows(12), "$12,001.20");
        QCOMPARE(canvas.pages, 2);
        QCOMPARE(ysAt(canvas, 170, 1).last(), 220.0);
        const std::optional<RecordingCanvas::Drawn> total =
            canvas.find("Total Revenue: $12,001.20");
        QCOMPARE(total->page, 2);
        QCOMPARE(total->box.topLeft(), QPointF(300, 80));
        QCOMPARE(canvas.find("Month")->page, 1);
        QCOMPARE(ysAt(canvas, 160, 2), QList<double>{35});
    }
};

QTEST_MAIN(SalesReportTest)
#include "SalesReportTest.moc"
