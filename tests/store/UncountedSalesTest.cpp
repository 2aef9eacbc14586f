#include <QCryptographicHash>
#include <QtTest>

#include "platform/AppFolder.h"
#include "platform/SafeFile.h"
#include "store/SaleJournal.h"
#include "store/SaleRecord.h"
#include "store/UncountedSales.h"
#include "store/UncountedStore.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"

using Period = SalesTotals::Period;
using Where = UncountedSales::Where;
using Why = UncountedSales::Why;

namespace {

const QDateTime kTenAt(QDate(2026, 12, 15), QTime(10, 0));
// Sales of 15 December 2026 at 10:00 and 11:00, and of 14 December at 9:00.
const QString kTen = SaleRecord::name(kTenAt);
const QString kEleven = SaleRecord::name(QDateTime(QDate(2026, 12, 15), QTime(11, 0)));
const QDateTime kFourteenthAt(QDate(2026, 12, 14), QTime(9, 0));
const QString kFourteenth = SaleRecord::name(kFourteenthAt);

// A file of the list as it is written: its head, the count of lines and their SHA-256.
QByteArray sealed(const QByteArray& head, const QList<QByteArray>& lines) {
    QByteArray body;
    for (const QByteArray& line : lines) body += line + '\r';
    return head + QByteArray::number(lines.size()) + ' ' +
           QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\r' + body;
}

// The part of a sale's own lines: the day its time falls on in UTC.
QString partOf(const QDateTime& at) { return at.toUTC().date().toString(Qt::ISODate); }

QString partPath(const QString& name) { return QDir(UncountedStore::folder()).filePath(name); }

// Every file of the list, by path, and what it holds.
QMap<QString, QByteArray> listFiles() {
    QMap<QString, QByteArray> files;
    if (QFileInfo::exists(UncountedSales::path()))
        files.insert(UncountedSales::path(), readFile(UncountedSales::path()));
    for (const QString& name : QDir(UncountedStore::folder())
                                   .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        files.insert(partPath(name), readFile(partPath(name)));
    return files;
}

// A small list: a sale moved to another day and month, one whose day was deleted, and a
// removed sale's share whose month lay nowhere.
UncountedSales smallList() {
    UncountedSales list;
    list.set(kTen, Period::Day, Where{Why::Moved, "01-16-2027"});
    list.set(kTen, Period::Month, Where{Why::Moved, "01-2027"});
    list.set(kEleven, Period::Day, Where{Why::Deleted, "12-15-2026"});
    list.set(kFourteenth, Period::Month, Where{Why::NotMoved, {}});
    list.set(kFourteenth, Period::Day, Where{Why::Moved, "12-15-2026"});
    list.removeRecord(kFourteenth);
    return list;
}

// What a move of the period's file `file` to `to` reads of the list, with no sale of its own.
std::optional<UncountedSales> periodRead(Period period, const QString& file, const QString& to) {
    std::optional<UncountedStore> store = UncountedStore::open();
    if (!store) return std::nullopt;
    return UncountedSales::loadPeriod(*store, period, file, to, {});
}

}  // namespace

class UncountedSalesTest : public QObject {
    Q_OBJECT
private slots:
    // The stored form, built here independently of the writer: a first file naming the years,
    // a file per year naming its parts, and the parts, each showing itself whole. A sale's own
    // lines lie in the part of its UTC day, the line that finds a share moved into a period in
    // that period's part. It reads back as it was written, whole or by records.
    void readsBackAsWritten() {
        const TempAppFolder folder;
        const UncountedSales list = smallList();
        QVERIFY(UncountedStore::write(UncountedSales().changeTo(list)));

        const QByteArray ten = kTen.toLatin1();
        const QByteArray eleven = kEleven.toLatin1();
        QMap<QString, QByteArray> expected;
        expected[UncountedSales::path()] = sealed("Quorvel uncounted 3 ", {"2026", "2027"});
        QMap<QString, QList<QByteArray>> parts;
        parts[partOf(kTenAt)] << ten + " day moved 01-16-2027" << ten + " month moved 01-2027"
                              << eleven + " day deleted 12-15-2026";
        std::sort(parts[partOf(kTenAt)].begin(), parts[partOf(kTenAt)].end());
        parts["01-16-2027"] << "in " + ten + " 01-16-2027";
        parts["01-2027"] << "in " + ten + " 01-2027";
        parts["12-15-2026"] << "removed 12-15-2026 -";
        QMap<QString, QList<QByteArray>> years;
        for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
            const QString year =
                it.key().size() == 10 && it.key()[4] == '-' ? it.key().left(4) : it.key().right(4);
            years[year] << it.key().toLatin1();
            expected[partPath(it.key())] =
                sealed("Quorvel uncounted part " + it.key().toLatin1() + ' ', *it);
        }
        for (auto it = years.begin(); it != years.end(); ++it) {
            std::sort(it->begin(), it->end());
            expected[partPath(it.key())] =
                sealed("Quorvel uncounted parts of " + it.key().toLatin1() + ' ', *it);
        }
        QCOMPARE(listFiles(), expected);

        QCOMPARE(UncountedSales::load(), std::optional(list));
        UncountedSales tenOnly;
        tenOnly.set(kTen, Period::Day, Where{Why::Moved, "01-16-2027"});
        tenOnly.set(kTen, Period::Month, Where{Why::Moved, "01-2027"});
        // Its part holds the other sales of its day too, whose lines are not read.
        QCOMPARE(UncountedSales::load(nullptr, {kTen}), std::optional(tenOnly));
        QCOMPARE(UncountedSales::load(nullptr, {kFourteenth}), std::optional(UncountedSales()));

        // Every line gone, no part is left and the first file names no year.
        QVERIFY(UncountedStore::write(list.changeTo(UncountedSales())));
        QCOMPARE(listFiles(), (QMap<QString, QByteArray>{
                                  {UncountedSales::path(), sealed("Quorvel uncounted 3 ", {})}}));
        QCOMPARE(UncountedSales::load(), std::optional(UncountedSales()));
    }

    // Lists of the earlier forms, one file holding every line, read as they stand (the first
    // with CR LF line ends too); the next change writes the list in parts.
    void readsTheEarlierForms() {
        const QByteArray first = "Quorvel uncounted 1\r" + kTen.toLatin1() +
                                 " day moved 01-16-2027\r" + kEleven.toLatin1() +
                                 " month deleted\r";
        UncountedSales list;
        list.set(kTen, Period::Day, Where{Why::Moved, "01-16-2027"});
        list.set(kEleven, Period::Month, Where{Why::Deleted, {}});
        QCOMPARE(UncountedSales::parse(first), std::optional(list));
        QCOMPARE(UncountedSales::parse(QByteArray(first).replace("\r", "\r\n")),
                 std::optional(list));
        QCOMPARE(UncountedSales::parse("Quorvel uncounted 1\r"), std::optional(UncountedSales()));
        const QByteArray second = sealed(
            "Quorvel uncounted 2 ",
            {kTen.toLatin1() + " day moved 01-16-2027", kEleven.toLatin1() + " month deleted"});
        QCOMPARE(UncountedSales::parse(second), std::optional(list));

        for (const QByteArray& stored : {first, second}) {
            const TempAppFolder folder;
            QDir().mkpath(folder.file("Revenue"));
            writeFile(UncountedSales::path(), stored);
            QCOMPARE(UncountedSales::load(), std::optional(list));
            UncountedSales ten;
            ten.set(kTen, Period::Day, Where{Why::Moved, "01-16-2027"});
            QCOMPARE(UncountedSales::load(nullptr, {kTen}), std::optional(ten));

            UncountedSales after = list;
            after.drop(kEleven);
            bool wrote = false;
            QVERIFY(UncountedStore::write(list.changeTo(after), &wrote));
            QVERIFY(wrote);
            QCOMPARE(readFile(UncountedSales::path()),
                     sealed("Quorvel uncounted 3 ", {"2026", "2027"}));
            QCOMPARE(UncountedSales::load(), std::optional(after));
        }
    }

    // A change carries only the lines it sets and drops, the lines that find moved shares
    // following a sale's own; applied again it leaves the list as it was after the first time
    // and writes nothing. It writes only the parts it touches and the lists that name them.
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
        QCOMPARE(change.set,
                 QStringList({kEleven + " month moved 01-2027", "in " + kEleven + " 01-2027"}));
        QCOMPARE(change.drop, QStringList({kTen + " day", "in " + kTen + " 12-20-2026"}));
        QVERIFY(UncountedSales::reads(change));
        for (int times = 0; times < 2; ++times) {
            QVERIFY(before.apply(change));
            QCOMPARE(before, after);
        }
        QVERIFY(!before.apply({{"garbled"}, {}}));
        QVERIFY(!UncountedSales::reads({{}, {"../x day"}}));
        QVERIFY(!UncountedSales::reads({{}, {kTen + " day moved 12-20-2026"}}));
        QCOMPARE(before, after);

        const TempAppFolder folder;
        QVERIFY(UncountedStore::write(UncountedSales().changeTo(smallList())));
        QStringList written;
        platform::SafeFile::setBeforeReplaceHookForTesting([&written](const QString& temp) {
            written << QFileInfo(temp).fileName().section(u'.', 1, -2);
            return true;
        });
        UncountedSales changed = smallList();
        changed.set(kEleven, Period::Day, std::nullopt);
        bool wrote = false;
        QVERIFY(UncountedStore::write(smallList().changeTo(changed), &wrote));
        QVERIFY(wrote);
        QCOMPARE(written, QStringList{partOf(kTenAt)});
        written.clear();
        QVERIFY(UncountedStore::write(smallList().changeTo(changed), &wrote));
        QVERIFY(!wrote);
        QCOMPARE(written, QStringList());
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        QCOMPARE(UncountedSales::load(), std::optional(changed));
    }

    // Every file of the list cut at any byte, emptied, changed in any byte, or gone: the list
    // does not read and says why, and a change that reads that file is refused with every file
    // left as it was. A missing list is an empty one.
    void refusesAListNotWhole() {
        const TempAppFolder folder;
        QCOMPARE(UncountedSales::load(), std::optional(UncountedSales()));
        const UncountedSales list = smallList();
        QVERIFY(UncountedStore::write(UncountedSales().changeTo(list)));
        const QMap<QString, QByteArray> stored = listFiles();
        // A change that touches every part: each is read before any is written.
        const UncountedSales::Change change = list.changeTo(UncountedSales());
        const auto refused = [&](const QString& what) {
            QString why;
            QVERIFY2(!UncountedSales::load(&why), qPrintable(what));
            QVERIFY2(!why.isEmpty(), qPrintable(what));
            QVERIFY2(!UncountedStore::write(change), qPrintable(what));
        };
        for (auto file = stored.cbegin(); file != stored.cend(); ++file) {
            const QString name = QFileInfo(file.key()).fileName();
            for (qsizetype size = 0; size < file->size(); ++size) {
                writeFile(file.key(), file->left(size));
                refused(name + " cut to " + QString::number(size));
                QCOMPARE(listFiles().value(file.key()), file->left(size));
            }
            for (qsizetype at = 0; at < file->size(); ++at)
                for (const char by : {'\x01', '\x20'}) {
                    QByteArray changed = *file;
                    changed[at] = char(changed[at] ^ by);
                    writeFile(file.key(), changed);
                    refused(name + " changed at " + QString::number(at));
                }
            writeFile(file.key(), *file + file->mid(file->indexOf('\r') + 1));
            refused(name + " with its lines twice");
            // The first file too, while the parts remain: no empty list.
            QVERIFY(QFile::remove(file.key()));
            refused(name + " gone");
            writeFile(file.key(), *file);
            QCOMPARE(listFiles(), stored);
        }
        QString why;
        writeFile(partPath(partOf(kTenAt)), {});
        QCOMPARE(UncountedSales::load(&why), std::nullopt);
        QCOMPARE(why, QString("its part \"%1\" is empty: it was cut")
                          .arg(QDir::toNativeSeparators(partPath(partOf(kTenAt)))));
        QFile::remove(partPath(partOf(kTenAt)));
        QCOMPARE(UncountedSales::load(&why), std::nullopt);
        QCOMPARE(why, QString("its part \"%1\" is gone")
                          .arg(QDir::toNativeSeparators(partPath(partOf(kTenAt)))));
        writeFile(UncountedSales::path(), stored[UncountedSales::path()].chopped(1));
        QCOMPARE(UncountedSales::load(&why), std::nullopt);
        QCOMPARE(why, QString("it is not whole: it was cut or lines were lost"));
        QFile::remove(UncountedSales::path());
        QCOMPARE(UncountedSales::load(&why), std::nullopt);
        QCOMPARE(why, QString("it is gone, while its parts remain in \"%1\"")
                          .arg(QDir::toNativeSeparators(UncountedStore::folder())));

        // A list of an earlier form cut, emptied or cut inside a line does not read either.
        const QByteArray earlier = "Quorvel uncounted 1\r" + kTen.toLatin1() + " day deleted\r";
        for (qsizetype size = 0; size < earlier.size(); ++size)
            if (size != 20) QVERIFY(!UncountedSales::parse(earlier.left(size)));
        writeFile(UncountedSales::path(), {});
        QCOMPARE(UncountedSales::load(&why), std::nullopt);
        QCOMPARE(why, QString("it is empty: it was cut"));
    }

    // A change whose writing stops after any of its files, a full disk or a failed write alike:
    // every file the list names still reads whole, and the change written again ends it with
    // the very files a change never stopped leaves, parts of a new year and of none alike.
    void aChangeStoppedAtAnyFileEndsWholeWhenWrittenAgain() {
        UncountedSales after = smallList();
        after.drop(kTen);
        const QString later = SaleRecord::name(QDateTime(QDate(2028, 2, 27), QTime(9, 0)));
        after.countIn(later, Period::Day, "03-01-2028");
        after.set(later, Period::Month, Where{Why::Deleted, "02-2028"});
        const UncountedSales::Change change = smallList().changeTo(after);
        // What the files hold once the change is written without a stop, by their names.
        const auto byName = [] {
            QMap<QString, QByteArray> files;
            const QMap<QString, QByteArray> all = listFiles();
            for (auto it = all.cbegin(); it != all.cend(); ++it)
                files.insert(QFileInfo(it.key()).fileName(), *it);
            return files;
        };
        QMap<QString, QByteArray> whole;
        {
            const TempAppFolder folder;
            QVERIFY(UncountedStore::write(UncountedSales().changeTo(smallList())));
            QVERIFY(UncountedStore::write(change));
            whole = byName();
            QCOMPARE(UncountedSales::load(), std::optional(after));
        }
        for (int stop = 0;; ++stop) {
            const TempAppFolder folder;
            QVERIFY(UncountedStore::write(UncountedSales().changeTo(smallList())));
            int writes = 0;
            platform::SafeFile::setBeforeReplaceHookForTesting([&writes, stop](const QString&) {
                if (writes++ < stop) return true;
                errno = stop % 2 ? ENOSPC : EIO;
                return false;
            });
            QString why;
            const bool ended = UncountedStore::write(change, nullptr, &why);
            platform::SafeFile::setBeforeReplaceHookForTesting({});
            QVERIFY2(ended || !why.isEmpty(), qPrintable(QString::number(stop)));
            QVERIFY2(UncountedSales::load(), qPrintable(QString::number(stop)));
            QVERIFY(UncountedStore::write(change));
            QCOMPARE(UncountedSales::load(), std::optional(after));
            QCOMPARE(byName(), whole);
            if (ended) break;
        }
    }

    // A change that would grow a part past its bound is refused before anything is written,
    // with the part named; one that shrinks it, or grows another part, goes through.
    void aPartIsNotGrownPastItsBound() {
        const TempAppFolder folder;
        UncountedSales::Change full;
        for (int i = 0; full.set.size() * 32 <= UncountedSales::kMostWritten; ++i)
            full.set << "in " + SaleRecord::name(3'900'000'000.0 + i) + " 01-2027";
        QVERIFY(UncountedStore::write(full));
        const QString more = "in " + SaleRecord::name(3'800'000'000.0) + " 01-2027";
        const auto tooLarge = [](const UncountedSales::Change& change) {
            std::optional<UncountedStore> store = UncountedStore::open();
            const std::optional<UncountedStore::Checked> checked = store->check(change);
            return checked ? checked->tooLarge() : std::optional<QString>("does not read");
        };
        const std::optional<QString> why = tooLarge({{more}, {}});
        QVERIFY(why);
        QCOMPARE(*why, QString("its part \"%1\" would grow past 8 MB: more sales of one day, or "
                               "moved into one period, than it holds")
                           .arg(QDir::toNativeSeparators(partPath("01-2027"))));
        QCOMPARE(tooLarge({{}, {full.set.constFirst()}}), std::nullopt);
        QCOMPARE(tooLarge({{QString(more).replace("01-2027", "02-2027")}, {}}), std::nullopt);
        QCOMPARE(tooLarge({{full.set.constLast()}, {}}), std::nullopt);
    }

    // A part no list names is what a change that stopped left (after the first file, which a
    // list's first change writes before any part): it is read as none and written over by the
    // next change of that part.
    void aPartNoListNamesIsWrittenOver() {
        const TempAppFolder folder;
        QDir().mkpath(UncountedStore::folder());
        writeFile(UncountedSales::path(), sealed("Quorvel uncounted 3 ", {}));
        writeFile(partPath(partOf(kTenAt)), "left by a stop");
        writeFile(partPath("2026"), "left by a stop");
        QCOMPARE(UncountedSales::load(), std::optional(UncountedSales()));
        UncountedSales list;
        list.set(kTen, Period::Day, Where{Why::Deleted, "12-15-2026"});
        QVERIFY(UncountedStore::write(UncountedSales().changeTo(list)));
        QCOMPARE(UncountedSales::load(), std::optional(list));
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
        QTest::newRow("moved into no period") << "in " + kTen.toLatin1() + " today";
        QTest::newRow("removed shares in a day") << QByteArray("removedin 12-15-2026 12-15-2026");
        QTest::newRow("in the wrong part") << kFourteenth.toLatin1() + " day deleted 12-14-2026";
    }
    void refusesWhatDoesNotRead() {
        QFETCH(QByteArray, line);
        const QString part = partOf(kTenAt);
        const QString year = part.left(4);
        // An earlier form's list holds every line in one file.
        if (QTest::currentDataTag() != QByteArray("in the wrong part"))
            QCOMPARE(UncountedSales::parse(sealed("Quorvel uncounted 2 ", {line})), std::nullopt);
        QCOMPARE(UncountedSales::parse("Quorvel uncounted 3\r"), std::nullopt);

        const TempAppFolder folder;
        QDir().mkpath(UncountedStore::folder());
        writeFile(UncountedSales::path(), sealed("Quorvel uncounted 3 ", {year.toLatin1()}));
        writeFile(partPath(year),
                  sealed("Quorvel uncounted parts of " + year.toLatin1() + ' ', {part.toLatin1()}));
        writeFile(partPath(part),
                  sealed("Quorvel uncounted part " + part.toLatin1() + ' ', {line}));
        QString why;
        QCOMPARE(UncountedSales::load(&why), std::nullopt);
        QCOMPARE(why, QString("its part \"%1\" does not read as such a list")
                          .arg(QDir::toNativeSeparators(partPath(part))));
    }

    // A period's file counts the sales of its own date not counted elsewhere and those moved
    // into it; a sale moved back to its own date's file is counted there with nothing noted.
    void countsFollowTheFiles() {
        const TempAppFolder folder;
        QDir().mkpath(folder.file("Transactions"));
        for (const QString& name : {kTen, kFourteenth, QString(".x"), QString("note")})
            writeFile(folder.file("Transactions/" + name), "sale");
        // A link to a record's file is read as the file; a folder under a record's name is none.
        QVERIFY(QFile::link(folder.file("Transactions/" + kTen),
                            folder.file("Transactions/" + kEleven)));
        QVERIFY(QDir().mkpath(folder.file("Transactions/" + kTen.left(18) + "59")));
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

    // What a move of a period's file reads finds the sales moved into it from other days and
    // the removed sales' shares that lie in it, from the parts they lie in alone.
    void aPeriodsMoveFindsWhatWasMovedIntoIt() {
        const TempAppFolder folder;
        const QString other = SaleRecord::name(QDateTime(QDate(2025, 3, 3), QTime(9, 0)));
        UncountedSales list;
        list.countIn(kTen, Period::Day, "01-16-2027");
        list.countIn(other, Period::Month, "01-2027");
        list.set(kEleven, Period::Day, Where{Why::Deleted, "12-15-2026"});
        list.countIn(kFourteenth, Period::Month, "01-2027");
        list.removeRecord(kFourteenth);
        QVERIFY(UncountedStore::write(UncountedSales().changeTo(list)));

        const std::optional<UncountedSales> day =
            periodRead(Period::Day, "01-16-2027", "01-17-2027");
        QVERIFY(day);
        QCOMPARE(day->countedBy(Period::Day, "01-16-2027", {}), QStringList{kTen});
        const std::optional<UncountedSales> month = periodRead(Period::Month, "01-2027", {});
        QVERIFY(month);
        QCOMPARE(month->countedBy(Period::Month, "01-2027", {}), QStringList{other});
        QCOMPARE(month->removedMonthsOf("12-14-2026"), QSet<QString>{"01-2027"});
        UncountedSales moved = *month;
        moved.moveRemoved(Period::Month, "01-2027", "02-2027");
        QVERIFY(UncountedStore::write(month->changeTo(moved)));
        QCOMPARE(UncountedSales::load()->removedMonthsOf("12-14-2026"), QSet<QString>{"02-2027"});
        QCOMPARE(periodRead(Period::Month, "02-2027", {})->removedMonthsOf("12-14-2026"),
                 QSet<QString>{"02-2027"});
    }
};

QTEST_MAIN(UncountedSalesTest)
#include "UncountedSalesTest.moc"
