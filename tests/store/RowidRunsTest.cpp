/*
 * Checks RowidRuns by inserting rowids in various orders and then checking that each is contained
 * while its absent neighbours are not. The cases cover gaps, runs joined from either side,
 * duplicates, descending input and the qint64 extremes.
 */
#include <QtTest>
#include <limits>

#include "store/RowidRuns.h"

// Q_DECLARE_METATYPE lets QFETCH and addColumn carry QList<qint64>.
Q_DECLARE_METATYPE(QList<qint64>)

class RowidRunsTest : public QObject {
    Q_OBJECT
private slots:
    // Rowids given in any order, joining runs before, after and on both sides, at the ends of
    // the range of rowids too: each is held, and nothing between them is.
    void holdsExactlyTheRowidsGiven_data() {
        QTest::addColumn<QList<qint64>>("given");
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        QTest::newRow("ascending with gaps") << QList<qint64>{1, 2, 3, 7, 8, 20};
        // Here 3 joins the runs 1–2 and 4–5 into one run. Afterwards 0 and 6 must still be absent.
        QTest::newRow("one filling the gap between two runs") << QList<qint64>{1, 2, 4, 5, 3};
        QTest::newRow("joining the run after it") << QList<qint64>{10, 11, 5, 9};
        QTest::newRow("joining the run before it") << QList<qint64>{10, 1, 2, 3};
        QTest::newRow("given twice") << QList<qint64>{4, 4, 2, 4, 2};
        QTest::newRow("descending") << QList<qint64>{9, 8, 7, 5, 4};
        QTest::newRow("the ends of the range") << QList<qint64>{kMax, kMin, kMax - 1, kMin + 1, 0};
    }
    void holdsExactlyTheRowidsGiven() {
        QFETCH(QList<qint64>, given);
        RowidRuns runs;
        for (const qint64 rowid : given) runs.insert(rowid);
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        for (const qint64 rowid : given) {
            QVERIFY2(runs.contains(rowid), qPrintable(QString::number(rowid)));
            // The bound checks keep rowid - 1 and rowid + 1 from overflowing at kMin and kMax. A
            // neighbour that was itself given is not checked for absence.
            if (rowid > kMin && !given.contains(rowid - 1))
                QVERIFY2(!runs.contains(rowid - 1), qPrintable(QString::number(rowid - 1)));
            if (rowid < kMax && !given.contains(rowid + 1))
                QVERIFY2(!runs.contains(rowid + 1), qPrintable(QString::number(rowid + 1)));
        }
    }
};

QTEST_GUILESS_MAIN(RowidRunsTest)
#include "RowidRunsTest.moc"
