#include <QCryptographicHash>
#include <QtTest>

#include "platform/AppFolder.h"
#include "store/SaleJournal.h"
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
    // The stored form, written independently of the encoder, reads back as it was written: its
    // first line counts the lines after it and gives their SHA-256. Empty, the list is that
    // line alone.
    void readsBackAsWritten() {
        UncountedSales list;
        list.set(kTen, Period::Day, Where{Why::Moved, "01-16-2027"});
        list.set(kTen, Period::Month, Where{Why::Moved, "01-2027"});
        list.set(kEleven, Period::Day, Where{Why::Deleted, "12-15-2026"});
        list.set(kFourteenth, Period::Month, Where{Why::NotMoved, {}});
        list.set(kFourteenth, Period::Day, Where{Why::Moved, "12-15-2026"});
        list.removeRecord(kFourteenth);
        // The removed sale's share of the month lay nowhere.
        const QByteArray body = kTen.toLatin1() + " day moved 01-16-2027\r" + kTen.toLatin1() +
                                " month moved 01-2027\r" + kEleven.toLatin1() +
                                " day deleted 12-15-2026\r" + "removed 12-15-2026 -\r";
        const QByteArray stored =
            "Quorvel uncounted 2 4 " +
            QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\r' + body;

        QCOMPARE(list.bytes(), stored);
        QCOMPARE(list.size(), stored.size());
        QCOMPARE(UncountedSales().size(), UncountedSales().bytes().size());
        QCOMPARE(UncountedSales::parse(stored), std::optional(list));
        QVERIFY(UncountedSales::parse(stored)->present());
        // Asked for some records only, it holds their lines alone.
        UncountedSales ten;
        ten.set(kTen, Period::Day, Where{Why::Moved, "01-16-2027"});
        ten.set(kTen, Period::Month, Where{Why::Moved, "01-2027"});
        QCOMPARE(UncountedSales::parse(stored, nullptr, {kTen, kFourteenth}), std::optional(ten));
        QCOMPARE(UncountedSales().bytes(),
                 "Quorvel uncounted 2 0 " +
                     QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex() + '\r');
        QCOMPARE(UncountedSales::parse(UncountedSales().bytes()), std::optional(UncountedSales()));
    }

    // A list of the earlier form reads as it stands, CR LF line ends too, and a change writes
    // it in the present form.
    void readsTheEarlierForm() {
        const QByteArray stored = "Quorvel uncounted 1\r" + kTen.toLatin1() +
                                  " day moved 01-16-2027\r" + kEleven.toLatin1() +
                                  " month deleted\r";
        UncountedSales list;
        list.set(kTen, Period::Day, Where{Why::Moved, "01-16-2027"});
        list.set(kEleven, Period::Month, Where{Why::Deleted, {}});
        QCOMPARE(UncountedSales::parse(stored), std::optional(list));
        QVERIFY(!UncountedSales::parse(stored)->present());
        QCOMPARE(UncountedSales::parse(QByteArray(stored).replace("\r", "\r\n")),
                 std::optional(list));
        QCOMPARE(UncountedSales::parse("Quorvel uncounted 1\r"), std::optional(UncountedSales()));

        const TempAppFolder folder;
        QDir().mkpath(folder.file("Revenue"));
        writeFile(UncountedSales::path(), stored);
        SaleJournal journal;
        journal.uncountedChange = list.changeTo(UncountedSales());
        QVERIFY(journal.writeUncounted());
        QCOMPARE(readFile(UncountedSales::path()), UncountedSales().bytes());
    }

    // A change carries only the lines it sets and drops, and applied again leaves the list as
    // it was after the first time.
    void aChangeCarriesItsLinesOnly() {
        UncountedSales before;
        for (int i = 0; i < 50; ++i)
            before.set(SaleRecord::name(QDateTime(QDate(2026, 11, 2), QTime(9, i))), Period::Day,
                       Where{Why::Deleted, "11-02-2026"});
        before.set(kTen, Period::Day, Where{Why::Moved, "12-20-2026"});
        UncountedSales after = before;
        after.drop(kTen);
        after.countIn(kEleven, Period::Month, "01-2027");
        const UncountedSales::Change change = before.changeTo(after);
        QCOMPARE(change.set, QStringList{kEleven + " month moved 01-2027"});
        QCOMPARE(change.drop, QStringList{kTen + " day"});
        QVERIFY(UncountedSales::reads(change));
        for (int times = 0; times < 2; ++times) {
            QVERIFY(before.apply(change));
            QCOMPARE(before, after);
        }
        QVERIFY(!before.apply({{"garbled"}, {}}));
        QVERIFY(!UncountedSales::reads({{}, {"../x day"}}));
        QCOMPARE(before, after);
    }

    // A list cut at any byte, emptied, or with any byte changed does not read, and says why;
    // so does one of the earlier form cut inside a line. A missing list is an empty one.
    void refusesAListNotWhole() {
        UncountedSales list;
        list.set(kTen, Period::Day, Where{Why::Moved, "01-16-2027"});
        list.set(kEleven, Period::Month, Where{Why::Deleted, "12-2026"});
        const QByteArray stored = list.bytes();
        for (qsizetype size = 0; size < stored.size(); ++size) {
            QString why;
            QVERIFY2(!UncountedSales::parse(stored.left(size), &why),
                     qPrintable(QString::number(size)));
            QVERIFY(!why.isEmpty());
        }
        for (qsizetype at = 0; at < stored.size(); ++at)
            for (const char by : {'\x01', '\x20'}) {
                QByteArray changed = stored;
                changed[at] = char(changed[at] ^ by);
                QVERIFY2(!UncountedSales::parse(changed), qPrintable(QString::number(at)));
                QVERIFY(!UncountedSales::parse(changed, nullptr, {kTen}));
            }
        QVERIFY(!UncountedSales::parse(stored + stored.mid(stored.indexOf('\r') + 1)));

        const TempAppFolder folder;
        QDir().mkpath(folder.file("Revenue"));
        QCOMPARE(UncountedSales::load(), std::optional(UncountedSales()));
        writeFile(UncountedSales::path(), {});
        QString why;
        QCOMPARE(UncountedSales::load(&why), std::nullopt);
        QCOMPARE(why, QString("it is empty: it was cut"));
        writeFile(UncountedSales::path(), stored.chopped(1));
        QCOMPARE(UncountedSales::load(&why), std::nullopt);
        QCOMPARE(why, QString("it is not whole: it was cut or lines were lost"));
    }

    // A text that does not read whole as such a list is none: nothing of it is guessed.
    void refusesWhatDoesNotRead_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("no record's name") << QByteArray("123 day deleted");
        QTest::newRow("unknown period") << kTen.toLatin1() + " week deleted";
        QTest::newRow("moved nowhere") << kTen.toLatin1() + " day moved";
        QTest::newRow("a day moved to a month's name") << kTen.toLatin1() + " day moved 01-2027";
        QTest::newRow("unknown reason") << kTen.toLatin1() + " day lost";
        QTest::newRow("a field too many") << kTen.toLatin1() + " day deleted 12-15-2026 now";
        QTest::newRow("removed from a month") << QByteArray("removed 12-2026 12-2026");
    }
    void refusesWhatDoesNotRead() {
        QFETCH(QByteArray, line);
        const QByteArray body = line + '\r';
        const QByteArray present =
            "Quorvel uncounted 2 1 " +
            QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\r' + body;
        QCOMPARE(UncountedSales::parse(present), std::nullopt);
        QCOMPARE(UncountedSales::parse("Quorvel uncounted 1\r" + body), std::nullopt);
        QCOMPARE(UncountedSales::parse("Quorvel uncounted 3\r"), std::nullopt);
        QCOMPARE(UncountedSales::parse("Quorvel uncounted 1\r" + kTen.toLatin1() + " day deleted"),
                 std::nullopt);

        const TempAppFolder folder;
        QDir().mkpath(folder.file("Revenue"));
        writeFile(UncountedSales::path(), present);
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
