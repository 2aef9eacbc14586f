#include <QtTest>

#include "platform/AppFolder.h"
#include "store/SaleRecord.h"
#include "store/UncountedSales.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"

using Period = SalesTotals::Period;
using Where = UncountedSales::Where;
using Why = UncountedSales::Why;

namespace {

// Sales of 15 December 2026 at 10:00 and 11:00, and of 14 December at 9:00.
const QString kTen = SaleRecord::name(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
const QString kEleven = SaleRecord::name(QDateTime(QDate(2026, 12, 15), QTime(11, 0)));
const QString kFourteenth = SaleRecord::name(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));

}  // namespace

class UncountedSalesTest : public QObject {
    Q_OBJECT
private slots:
    // The stored form, written independently of the encoder, reads back as it was written;
    // the same lines ended CR LF read the same.
    void readsBackAsWritten() {
        UncountedSales list;
        list.set(kTen, Period::Day, Where{Why::Moved, "01-16-2027"});
        list.set(kTen, Period::Month, Where{Why::Moved, "01-2027"});
        list.set(kEleven, Period::Day, Where{Why::Deleted, {}});
        list.set(kFourteenth, Period::Month, Where{Why::NotMoved, {}});
        const QByteArray stored = "Quorvel uncounted 1\r" + kTen.toLatin1() +
                                  " day moved 01-16-2027\r" + kEleven.toLatin1() +
                                  " day deleted\r" + kFourteenth.toLatin1() + " month notmoved\r" +
                                  kTen.toLatin1() + " month moved 01-2027\r";

        QCOMPARE(list.bytes(), stored);
        QCOMPARE(UncountedSales::parse(stored), std::optional(list));
        QCOMPARE(UncountedSales::parse(QByteArray(stored).replace("\r", "\r\n")),
                 std::optional(list));
        // Empty, the list is no file at all.
        QCOMPARE(UncountedSales().bytes(), QByteArray());
        QCOMPARE(UncountedSales::parse({}), std::optional(UncountedSales()));
    }

    // A text that does not read whole as such a list is none: nothing of it is guessed.
    void refusesWhatDoesNotRead_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("no record's name") << QByteArray("123 day deleted");
        QTest::newRow("unknown period") << kTen.toLatin1() + " week deleted";
        QTest::newRow("moved nowhere") << kTen.toLatin1() + " day moved";
        QTest::newRow("a day moved to a month's name") << kTen.toLatin1() + " day moved 01-2027";
        QTest::newRow("unknown reason") << kTen.toLatin1() + " day lost";
        QTest::newRow("a field too many") << kTen.toLatin1() + " day deleted now";
    }
    void refusesWhatDoesNotRead() {
        QFETCH(QByteArray, line);
        QCOMPARE(UncountedSales::parse("Quorvel uncounted 1\r" + line + '\r'), std::nullopt);
        QCOMPARE(UncountedSales::parse("Quorvel uncounted 2\r"), std::nullopt);
        QCOMPARE(UncountedSales::parse("Quorvel uncounted 1\r" + kTen.toLatin1() + " day deleted"),
                 std::nullopt);

        const TempAppFolder folder;
        QDir().mkpath(folder.file("Revenue"));
        QCOMPARE(UncountedSales::load(), std::optional(UncountedSales()));
        writeFile(UncountedSales::path(), "Quorvel uncounted 1\r" + line + '\r');
        QString why;
        QCOMPARE(UncountedSales::load(&why), std::nullopt);
        QCOMPARE(why, QString("it does not read as such a list"));
    }

    // A period's file counts the sales of its own date not counted elsewhere and those moved
    // into it; a sale moved back to its own date's file is counted there with nothing noted.
    void countsFollowTheFiles() {
        const TempAppFolder folder;
        QDir().mkpath(folder.file("Transactions"));
        for (const QString& name : {kTen, kEleven, kFourteenth, QString(".x"), QString("note")})
            writeFile(folder.file("Transactions/" + name), "sale");
        QCOMPARE(UncountedSales::recordsOf(Period::Day, "12-15-2026"),
                 QStringList({kTen, kEleven}));
        QCOMPARE(UncountedSales::recordsOf(Period::Month, "12-2026"),
                 QStringList({kFourteenth, kTen, kEleven}));

        UncountedSales list;
        list.set(kEleven, Period::Day, Where{Why::Deleted, {}});
        list.countIn(kFourteenth, Period::Day, "12-15-2026");
        QCOMPARE(list.countedBy(Period::Day, "12-15-2026",
                                UncountedSales::recordsOf(Period::Day, "12-15-2026")),
                 QStringList({kTen, kFourteenth}));
        QCOMPARE(list.countedIn(kEleven, Period::Day), QString());
        QCOMPARE(list.countedIn(kTen, Period::Month), QString("12-2026"));

        list.countIn(kFourteenth, Period::Day, "12-14-2026");
        list.drop(kEleven);
        QCOMPARE(list, UncountedSales());
    }
};

QTEST_MAIN(UncountedSalesTest)
#include "UncountedSalesTest.moc"
