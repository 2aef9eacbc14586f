/*
 * Checks how sales totals are named, where their per-day and per-month files live, and how a sale
 * is added to them. Each test works in a fresh TempAppFolder, so files one test makes never reach
 * another. The data rows give a file's bytes before a sale and the exact bytes expected after
 * kSale is added. One test sets a SafeFile hook that fails a rewrite, and cleanup clears it after
 * every test function.
 */
#include <QtTest>

#include "platform/SafeFile.h"
#include "store/SalesTotals.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"

using Period = SalesTotals::Period;

namespace {

// Both the month and the day are below ten, so a name that dropped a leading zero would show it.
const QDate kSaleDay(2024, 3, 5);
// Units 4, net profit 292.96, taxes and fees 90.15.
const SalesTotals kSale = SalesTotals::of(4, 292.96, 90.15);

}  // namespace

class SalesTotalsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function, so a failing rewrite hook set by the blocked-file test never
    // reaches the tests after it.
    void cleanup() { platform::SafeFile::setBeforeReplaceHookForTesting({}); }

    // A day's name is month-day-year and a month's is month-year, with two digits for month and
    // day and four for the year: the year 987 becomes 0987.
    void namesKeepTheirLeadingZeros_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("month");
        QTest::newRow("5 March 2024") << kSaleDay << "03-05-2024"
                                      << "03-2024";
        QTest::newRow("31 December 2024") << QDate(2024, 12, 31) << "12-31-2024"
                                          << "12-2024";
        QTest::newRow("year 987") << QDate(987, 1, 9) << "01-09-0987"
                                  << "01-0987";
    }
    void namesKeepTheirLeadingZeros() {
        QFETCH(QDate, date);
        QTEST(SalesTotals::name(Period::Day, date), "day");
        QTEST(SalesTotals::name(Period::Month, date), "month");
    }

    // A missing file is made holding two zero lines, each ended by a carriage return; a file that
    // already exists is returned as it is, with its three lines untouched.
    void missingFileIsMadeHoldingTwoZeros() {
        TempAppFolder folder;
        const QString day = SalesTotals::file(Period::Day, kSaleDay);
        const QString month = SalesTotals::file(Period::Month, kSaleDay);
        QCOMPARE(day, folder.file("Revenue/Daily/03-05-2024"));
        QCOMPARE(month, folder.file("Revenue/Monthly/03-2024"));
        QCOMPARE(readFile(day), QByteArray("0\r0\r"));
        QCOMPARE(readFile(month), QByteArray("0\r0\r"));

        writeFile(day, "1\r2\r3\r");
        QCOMPARE(SalesTotals::file(Period::Day, kSaleDay), day);
        QCOMPARE(readFile(day), QByteArray("1\r2\r3\r"));
    }

    // Each row adds kSale's 4 units, 292.96 and 90.15. The existing file's 10, 100.5 and 7.25 give
    // 14, 393.46 and 97.4. A missing third line counts as zero, so 3 and 12.5 give 7, 305.46 and
    // 90.15.
    void saleIsAddedToTheFile_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // A null array means the row writes no file and no folder at all, so add must make both.
        const QByteArray none;
        QTest::newRow("the month's first sale") << none << QByteArray("4\r292.96\r90.15\r");
        QTest::newRow("an existing file")
            << QByteArray("10\r100.5\r7.25\r") << QByteArray("14\r393.46\r97.4\r");
        QTest::newRow("no third line")
            << QByteArray("3\r12.5\r") << QByteArray("7\r305.46\r90.15\r");
        QTest::newRow("made before its first sale")
            << QByteArray("0\r0\r") << QByteArray("4\r292.96\r90.15\r");
        QTest::newRow("CR LF, words after the numbers")
            << QByteArray("3 units\r\n12.5 dollars\r\nnone\r\n")
            << QByteArray("7\r305.46\r90.15\r");
        QTest::newRow("negative totals after an undo")
            << QByteArray("-4\r-292.96\r-90.15\r") << QByteArray("0\r0\r0\r");
        // Units stop at the largest 32-bit value: 2147483646 plus 4 is held at 2147483647.
        QTest::newRow("units held at the 32-bit top")
            << QByteArray("2147483646\r0\r0\r") << QByteArray("2147483647\r292.96\r90.15\r");
        // Amounts are added in whole cents: one written with more places (an older version's
        // sum, another program's) is read to the nearest cent, half a cent away from zero.
        QTest::newRow("amounts with more places")
            << QByteArray("1\r0.0899999999999999\r0.1000000001\r")
            << QByteArray("5\r293.05\r90.25\r");
        // 0.005 rounds away from zero to 0.01 and -0.005 to -0.01, so the sums are 292.97 and
        // 90.14.
        QTest::newRow("half a cent")
            << QByteArray("0\r0.005\r-0.005\r") << QByteArray("4\r292.97\r90.14\r");
        QTest::newRow("every cent of a large amount")
            << QByteArray("0\r99999999999.99\r0\r") << QByteArray("4\r100000000292.95\r90.15\r");
        // The expected values hold each amount to 10000000000000 in size. 1e300 plus the sale
        // still ends at that bound, and -1e300 is held at its negative before 90.15 is added,
        // which gives -9999999999909.85.
        QTest::newRow("amounts beyond any shop's held at the bound")
            << QByteArray("0\r1e300\r-1e300\r")
            << QByteArray("4\r10000000000000\r-9999999999909.85\r");
    }
    void saleIsAddedToTheFile() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // Each period runs the same row in its own folder, so the day's file and the month's file
        // are checked apart.
        for (const Period period : {Period::Day, Period::Month}) {
            TempAppFolder folder;
            const QString path = folder.file(period == Period::Day ? "Revenue/Daily/03-05-2024"
                                                                   : "Revenue/Monthly/03-2024");
            if (!before.isNull()) {
                QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
                writeFile(path, before);
            }
            QVERIFY(SalesTotals::add(period, kSaleDay, kSale));
            QCOMPARE(readFile(path), after);
        }
    }

    // A file that cannot be read or rewritten keeps what it held and gets nothing of the sale.
    void fileThatCannotBeWrittenKeepsItsTotals_data() {
        QTest::addColumn<QString>("blocked");
        // The three rows are a folder at the file's own path, a plain file at the Revenue folder's
        // path, and a readable file whose rewrite the hook makes fail.
        QTest::newRow("a folder where the file goes") << "file";
        QTest::newRow("a file where the folder goes") << "folder";
        QTest::newRow("the rewrite fails") << "rewrite";
    }
    void fileThatCannotBeWrittenKeepsItsTotals() {
        QFETCH(QString, blocked);
        TempAppFolder folder;
        const QString path = folder.file("Revenue/Daily/03-05-2024");
        QVERIFY(QDir().mkpath(folder.file("Revenue/Daily")));
        if (blocked == "file") QVERIFY(QDir().mkpath(path));
        if (blocked == "folder") {
            QVERIFY(QDir(folder.file("Revenue")).removeRecursively());
            writeFile(folder.file("Revenue"), "x");
        }
        if (blocked == "rewrite") {
            writeFile(path, "1\r2\r3\r");
            // The hook returning false makes SafeFile stop before it replaces the file, so the old
            // three lines must stay.
            platform::SafeFile::setBeforeReplaceHookForTesting(
                [](const QString&) { return false; });
        }

        // Every blocked case makes add report failure, and the checks after it confirm that what
        // was there is unchanged.
        QVERIFY(!SalesTotals::add(Period::Day, kSaleDay, kSale));
        if (blocked == "rewrite") QCOMPARE(readFile(path), QByteArray("1\r2\r3\r"));
        if (blocked == "folder") QCOMPARE(readFile(folder.file("Revenue")), QByteArray("x"));
        // The month is another file, still added to.
        if (blocked == "file") QVERIFY(SalesTotals::add(Period::Month, kSaleDay, kSale));
    }
};

QTEST_MAIN(SalesTotalsTest)
#include "SalesTotalsTest.moc"
