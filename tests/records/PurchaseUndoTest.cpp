#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Database.h"
#include "platform/SafeFile.h"
#include "records/PurchaseUndo.h"
#include "records/SaleRemoval.h"
#include "records/SalesTotalsList.h"
#include "store/SaleJournal.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"
#include "store/UncountedSales.h"
#include "store/UncountedStore.h"
#include "support/FailingJournal.h"
#include "support/FailingReads.h"
#include "support/FolderHash.h"
#include "support/PermissionsEnforced.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "support/UnwritablePlace.h"

namespace {

// 5 March 2024, 2:07:09 PM, local time.
const QDateTime kSaleDate(QDate(2024, 3, 5), QTime(14, 7, 9));

// A sale of 2 Widgets, 1.5 Rope (1 unit) and a special cost of 1: 4 units. Amounts are exact in
// binary so the totals compare as text.
QByteArray record(const QByteArray& items, const QByteArray& netProfit = "292.25",
                  const QByteArray& taxFees = "90.5") {
    return "Receipt: DFCACECAHAK\r\r3/5/2024 @ 2:07:09 PM: \r--------------------\r" + items +
           "--------------------\rPayment Type:: Card\rSub Total:: 1234.5\r+ Tax/Fees:: " +
           taxFees +
           "\rTotal:: 1325\r\rCash Tender:: 1400\rChange Due:: 75\r\rNet Profit:: " + netProfit +
           "\r";
}
const QByteArray kItems =
    "Widget(Tools:2:AB1)::1200\rRope(Tools:1.5:None)::4.5\rRepair(:1:None)::30\r";
const QByteArray kMonthTotals = "10\r500.5\r100.75\r";
const QByteArray kDayTotals = "4\r292.25\r90.5\r";

const QByteArray kWidget = "strong::;::500::;::450::;::7";
const QByteArray kRope = "hemp::;::2::;::1.2";

}  // namespace

class PurchaseUndoTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempStore> store_;
    bool commitFails_ = false;
    int commits_ = 0;

    QString file(const QString& name) const { return store_->file(name); }
    QString monthFile() const { return file("Revenue/Monthly/03-2024"); }
    QString dayFile() const { return file("Revenue/Daily/03-05-2024"); }
    QString recordPath(const QString& name) const { return file("Transactions/" + name); }

    QString addRecord(const QDateTime& date, const QByteArray& bytes) {
        const QString name = SaleRecord::name(date);
        SaleRecord::folder();
        writeFile(recordPath(name), bytes);
        return name;
    }
    // "<quantity> <description>" of the item of that name, or "gone".
    QString item(const QString& name, const QString& table = "Tools") {
        const std::optional<platform::RecordSet> row =
            store_->db().SelectRows(table, "Name = ?", {name});
        if (!row || row->eof()) return "gone";
        return QString::number(row->intValue("Quantity")) + ' ' + row->stringValue("Description");
    }
    PurchaseUndo::Commit commit() {
        return [this] {
            ++commits_;
            if (commitFails_) return false;
            return store_->db().Commit();
        };
    }
    PurchaseUndo::Result undo(const QString& name, QStringList* gone = nullptr) {
        QStringList ignored;
        return PurchaseUndo::undo(&store_->db(), name, commit(), gone ? *gone : ignored);
    }

    // The Sales window moves the period's file `from` to the date `to`, or deletes it (no
    // `to`); false when it did not.
    bool salesWindow(SalesTotals::Period period, const QString& from, QDate to = {}) {
        const auto commitItems = [this] { return store_->db().Commit(); };
        if (!to.isValid())
            return SalesTotalsList::remove(period, from, &store_->db(), commitItems) ==
                   SalesTotalsList::Removal::Removed;
        return SalesTotalsList::redate(period, from, to, &store_->db(), commitItems) ==
               SalesTotalsList::Redate::Renamed;
    }

private slots:
    void init() {
        // The sale is named in messages by its date as the locale writes it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        store_ = std::make_unique<TempStore>();
        store_->addCategory("Tools");
        store_->addItem("Tools", "Widget", "AB1", 600, 10, kWidget);
        store_->addItem("Tools", "Rope", "", 2.5, 20, kRope);
        QVERIFY(store_->db().Commit());
        SalesTotals::file(SalesTotals::Period::Month, kSaleDate.date());
        SalesTotals::file(SalesTotals::Period::Day, kSaleDate.date());
        writeFile(monthFile(), kMonthTotals);
        writeFile(dayFile(), kDayTotals);
        commitFails_ = false;
        commits_ = 0;
    }
    void cleanup() {
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        platform::SafeFile::setCallHookForTesting({});
        platform::SafeFile::setReadHookForTesting({});
        store_.reset();
    }

    void undoRestocksSubtractsAndRemovesTheRecord() {
        const QString name = addRecord(kSaleDate, record(kItems));

        QCOMPARE(undo(name), PurchaseUndo::Result::Undone);

        QCOMPARE(item("Widget"), QString("12 strong::;::500::;::450::;::5"));
        QCOMPARE(item("Rope"), QString("21 hemp::;::2::;::1.2::;::-1.5"));
        QCOMPARE(readFile(monthFile()), QByteArray("6\r208.25\r10.25\r"));
        QCOMPARE(readFile(dayFile()), QByteArray("0\r0\r0\r"));
        QCOMPARE(filesIn(file("Transactions")), QStringList());
        QCOMPARE(commits_, 1);
        QVERIFY(!store_->db().inTransaction());
        // Taken back once only: the second undo finds no record and changes nothing.
        QCOMPARE(undo(name), PurchaseUndo::Result::Missing);
        QCOMPARE(item("Widget"), QString("12 strong::;::500::;::450::;::5"));
        QCOMPARE(readFile(dayFile()), QByteArray("0\r0\r0\r"));
    }

    // Without the list of uncounted sales, what a period counts cannot be told: an undo or a
    // re-dating is refused, naming the list and why, and nothing of it changes.
    void undoAndRedatingRefusedWhileTheUncountedListDoesNotRead() {
        const QString name = addRecord(kSaleDate, record(kItems));
        writeFile(UncountedSales::path(), "Quorvel uncounted 1\rgarbled\r");
        const QString why = QString(
                                "the list of the sales the totals count elsewhere, \"%1\", "
                                "cannot be read (it does not read as such a list)")
                                .arg(QDir::toNativeSeparators(UncountedSales::path()));

        QStringList gone;
        QString reason;
        QCOMPARE(PurchaseUndo::undo(&store_->db(), name, commit(), gone, nullptr, nullptr, &reason),
                 PurchaseUndo::Result::Failed);
        QCOMPARE(reason, why);
        const PurchaseUndo::Redate redated = PurchaseUndo::redate(
            &store_->db(), name, SaleRecord::name(kSaleDate.addDays(1)), commit());
        QCOMPARE(redated.outcome, SaleRecord::Rename::Failed);
        QCOMPARE(redated.refused, why);

        QCOMPARE(filesIn(file("Transactions")), QStringList{name});
        QCOMPARE(item("Widget"), QString("10 ") + kWidget);
        QCOMPARE(readFile(dayFile()), kDayTotals);
        QCOMPARE(readFile(monthFile()), kMonthTotals);
        QCOMPARE(QDir(SaleJournal::folder()).entryList({"*.journal"}, QDir::Files), QStringList());
    }

    // One read of the item database failing as a failing drive fails it (SQLite then calls the
    // file malformed): the undo changes nothing and tells the system's reason for the read, not
    // that a sound store is damaged. Each read of the undo is failed in turn until one fails it.
    void undoAfterAFailedReadTellsTheSystemsReason() {
        const QString name = addRecord(kSaleDate, record(kItems));
        const QString path = store_->db().path();
        QString reason;
        for (int failAt = 1; failAt < 100 && reason.isEmpty(); ++failAt) {
            QVERIFY(store_->db().Close());
            const FailingReads reads(QFileInfo(path).fileName(), failAt,
                                     FailingReads::As::CorruptFileSystem);
            // A read of the opening itself is no part of the undo.
            if (!store_->db().Connect(path) || reads.failed()) continue;
            QStringList gone;
            const PurchaseUndo::Result result =
                PurchaseUndo::undo(&store_->db(), name, commit(), gone, nullptr, nullptr, &reason);
            QVERIFY2(result == PurchaseUndo::Result::Failed || !reads.failed(), qPrintable(reason));
            QVERIFY(result != PurchaseUndo::Result::Undone);
        }
        QVERIFY2(reason.contains(QString::fromLocal8Bit(std::strerror(EIO))) &&
                     !reason.contains("malformed"),
                 qPrintable(reason));
        QVERIFY(store_->db().Close() && store_->db().Connect(path));
        QCOMPARE(filesIn(file("Transactions")), QStringList{name});
        QCOMPARE(item("Widget"), QString("10 ") + kWidget);
        QCOMPARE(readFile(dayFile()), kDayTotals);
    }

    // An undo or a re-dating of a sale whose share the Sales window moved into another day or
    // month writes that period's part of the list of uncounted sales. When that part does not
    // read whole (gone, cut, a byte of its lines or of its first line changed, another part
    // copied over it, a read the system fails once), or the list's first file is gone while its
    // parts remain, the change is refused before anything of it lasts, naming the file and the
    // true cause: the folder stays byte for byte as it was and no journal is left to fail at
    // every start. Once the file reads, the same change goes through.
    void changeWritingAListFileThatDoesNotReadIsRefused_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("why");
        const QString readError = QString::fromLocal8Bit(std::strerror(EIO));
        const QList<std::pair<const char*, QString>> damages{
            {"gone", "is gone"},
            {"cut", "is not whole: it was cut or lines were lost"},
            {"a byte of its lines changed", "is not as it was written: a byte of it changed"},
            {"a byte of its first line changed",
             "is not as it was written: a byte of its first line changed"},
            // Another part's name, though its lines are its own: no copy.
            {"a byte of the name in its first line changed",
             "is not as it was written: a byte of its first line changed"},
            // %1: the part of the sale's own day, copied over it.
            {"another part's copy", "is a copy of the part \"%1\", not its own"},
            {"one failed read", "cannot be read (" + readError + ")"},
            {"first file gone", "it is gone, while its parts remain in \"%1\""},
        };
        for (const char* change : {"undo", "redate"})
            for (const char* moved : {"day", "month"})
                for (const auto& [damage, why] : damages)
                    QTest::addRow("%s, %s moved, %s", change, moved, damage)
                        << change << moved << damage << why;
    }
    void changeWritingAListFileThatDoesNotReadIsRefused() {
        QFETCH(QString, change);
        QFETCH(QString, moved);
        QFETCH(QString, damage);
        QFETCH(QString, why);
        using Period = SalesTotals::Period;
        const QString name = addRecord(kSaleDate, record(kItems));
        const bool day = moved == "day";
        QVERIFY(day ? salesWindow(Period::Day, "03-05-2024", QDate(2024, 3, 7))
                    : salesWindow(Period::Month, "03-2024", QDate(2024, 5, 1)));
        const QDir parts(UncountedStore::folder());
        const QString part = parts.filePath(day ? "03-07-2024" : "05-2024");
        const QString ownPart = UncountedSales::shardOf(name);
        const bool first = damage == "first file gone";
        const QString damaged = first ? UncountedSales::path() : part;
        const QByteArray sound = readFile(damaged);
        QVERIFY(!sound.isEmpty());
        QByteArray bytes = sound;
        if (damage == "cut") bytes.chop(5);
        if (damage == "a byte of its lines changed") bytes[bytes.size() - 2] ^= 1;
        // The count of its one line.
        if (damage == "a byte of its first line changed") bytes[bytes.indexOf(" 1 ") + 1] = '3';
        // 03-07-2024 or 05-2024 made 02-07-2024 or 04-2024.
        if (damage == "a byte of the name in its first line changed")
            bytes[bytes.indexOf("part ") + 6] ^= 1;
        if (damage == "another part's copy") bytes = readFile(parts.filePath(ownPart));
        if (damage.endsWith("gone"))
            QVERIFY(QFile::remove(damaged));
        else if (bytes != sound)
            writeFile(damaged, bytes);
        bool failed = false;
        if (damage == "one failed read")
            platform::SafeFile::setReadHookForTesting([&](const QString& path) {
                if (path != part || failed) return true;
                failed = true;
                errno = EIO;
                return false;
            });
        const QStringList before = folderHash(store_->path());
        const QDateTime to(QDate(2024, 4, 10), QTime(10, 0));

        QString reason;
        if (change == "undo") {
            QStringList gone;
            QCOMPARE(
                PurchaseUndo::undo(&store_->db(), name, commit(), gone, nullptr, nullptr, &reason),
                PurchaseUndo::Result::Failed);
        } else {
            const PurchaseUndo::Redate redated =
                PurchaseUndo::redate(&store_->db(), name, SaleRecord::name(to), commit());
            QCOMPARE(redated.outcome, SaleRecord::Rename::Failed);
            reason = redated.refused;
        }
        const QString cause = first ? why.arg(QDir::toNativeSeparators(UncountedStore::folder()))
                                    : QString("its part \"%1\" %2")
                                          .arg(QDir::toNativeSeparators(part),
                                               why.contains("%1") ? why.arg(ownPart) : why);
        QCOMPARE(reason, QString("the list of the sales the totals count elsewhere, \"%1\", "
                                 "cannot be read (%2)")
                             .arg(QDir::toNativeSeparators(UncountedSales::path()), cause));
        QCOMPARE(folderHash(store_->path()), before);
        QCOMPARE(QDir(SaleJournal::folder()).entryList({"*.journal"}, QDir::Files), QStringList());

        platform::SafeFile::setReadHookForTesting({});
        QCOMPARE(failed, damage == "one failed read");
        if (!failed) writeFile(damaged, sound);
        if (change == "undo") {
            QCOMPARE(undo(name), PurchaseUndo::Result::Undone);
            QCOMPARE(item("Widget"), QString("12 strong::;::500::;::450::;::5"));
        } else {
            QCOMPARE(
                PurchaseUndo::redate(&store_->db(), name, SaleRecord::name(to), commit()).outcome,
                SaleRecord::Rename::Renamed);
        }
        // Taken off, or moved from, the period its share was moved into.
        SalesTotals left = SalesTotals::parse(day ? kDayTotals : kMonthTotals);
        left -= SalesTotals::of(4, 292.25, 90.5);
        QCOMPARE(readFile(day ? file("Revenue/Daily/03-07-2024") : file("Revenue/Monthly/05-2024")),
                 left.bytes());
        const std::optional<UncountedSales> list = UncountedSales::load();
        QVERIFY(list);
        QVERIFY(!list->of(name, day ? Period::Day : Period::Month));
        QCOMPARE(QDir(SaleJournal::folder()).entryList({"*.journal"}, QDir::Files), QStringList());
    }

    // A change reads each file of the list of uncounted sales at most once: what it read to
    // find the sale's or the period's lines is what it checks and writes, not read again (a
    // part may hold megabytes). The sale's share of its day was moved into another day of its
    // month first, whose part every change but the month's move reads with the sale's own.
    void changeReadsEachFileOfTheListOnce_data() {
        QTest::addColumn<QString>("change");
        for (const char* change :
             {"undo", "redate", "day moved into another month", "month moved", "day deleted"})
            QTest::addRow("%s", change) << change;
    }
    void changeReadsEachFileOfTheListOnce() {
        QFETCH(QString, change);
        using Period = SalesTotals::Period;
        const QString name = addRecord(kSaleDate, record(kItems));
        QVERIFY(salesWindow(Period::Day, "03-05-2024", QDate(2024, 3, 7)));
        const QString listed = file("Revenue/.uncounted");
        QMap<QString, int> reads;
        platform::SafeFile::setReadHookForTesting([&](const QString& path) {
            if (path.startsWith(listed)) ++reads[path];
            return true;
        });
        if (change == "undo") QCOMPARE(undo(name), PurchaseUndo::Result::Undone);
        if (change == "redate")
            QCOMPARE(PurchaseUndo::redate(
                         &store_->db(), name,
                         SaleRecord::name(QDateTime(QDate(2024, 4, 10), QTime(10, 0))), commit())
                         .outcome,
                     SaleRecord::Rename::Renamed);
        if (change == "day moved into another month")
            QVERIFY(salesWindow(Period::Day, "03-07-2024", QDate(2024, 4, 7)));
        if (change == "month moved")
            QVERIFY(salesWindow(Period::Month, "03-2024", QDate(2024, 5, 1)));
        if (change == "day deleted") QVERIFY(salesWindow(Period::Day, "03-07-2024"));
        platform::SafeFile::setReadHookForTesting({});
        const QString own = QDir(UncountedStore::folder()).filePath(UncountedSales::shardOf(name));
        QCOMPARE(reads.value(own), 1);
        for (auto it = reads.cbegin(); it != reads.cend(); ++it)
            QVERIFY2(*it == 1, qPrintable(QString("%1 read %2 times").arg(it.key()).arg(*it)));
    }

    // Every totals file under "Revenue", by its path there, with its bytes.
    QMap<QString, QByteArray> revenue() const {
        QMap<QString, QByteArray> files;
        for (const QString folder : {"Daily", "Monthly"})
            for (const QString& name : filesIn(file("Revenue/" + folder)))
                files.insert(folder + '/' + name, readFile(file("Revenue/" + folder + '/' + name)));
        return files;
    }

    // A period whose file the Sales window moved still counts the sale under its new name: an
    // undo takes the sale off that file, a re-dating moves it from there to the new date's
    // file (nothing, when that is the file already). One the Sales window deleted counts it
    // nowhere: that period is left as it is, no file is made for it, the new date's period is
    // given nothing of it (no sale counts in two periods), and the user is told why, naming the
    // period as the Sales window shows it. A file made again by later sales is still not the
    // one that counted it. `day` and `month` name the files that count the sale after the
    // Sales window's change, empty for none; `why` is what the user is told.
    void periodMovedInTheSalesWindowIsLeftAndTold_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QStringList>("why");
        const QString dayDeleted = "the day 03/05/2024 was deleted in the Sales window";
        const QString monthDeleted = "the month 03/2024 was deleted in the Sales window";
        const QString ownDay = "Daily/03-05-2024";
        const QString ownMonth = "Monthly/03-2024";
        for (const QString change : {"undo", "redate"}) {
            const auto row = [&](const char* window, const QString& day, const QString& month,
                                 const QStringList& why) {
                QTest::addRow("%s after %s", qPrintable(change), window)
                    << change << window << day << month << why;
            };
            row("day re-dated in its month", "Daily/03-07-2024", ownMonth, {});
            // The day took its share of March to April.
            row("day re-dated into another month", "Daily/04-03-2024", "Monthly/04-2024", {});
            row("day deleted", {}, ownMonth, {dayDeleted});
            row("month re-dated", ownDay, "Monthly/05-2024", {});
            row("month deleted", ownDay, {}, {monthDeleted});
            row("day deleted and sold again", {}, ownMonth, {dayDeleted});
            row("day deleted and sold again at a larger profit", {}, ownMonth, {dayDeleted});
            row("month deleted and sold again", ownDay, {}, {monthDeleted});
        }
    }
    void periodMovedInTheSalesWindowIsLeftAndTold() {
        QFETCH(QString, change);
        QFETCH(QString, window);
        QFETCH(QString, day);
        QFETCH(QString, month);
        QFETCH(QStringList, why);
        using Period = SalesTotals::Period;
        const QString name = addRecord(kSaleDate, record(kItems));
        if (window == "day re-dated in its month")
            QVERIFY(salesWindow(Period::Day, "03-05-2024", QDate(2024, 3, 7)));
        if (window == "day re-dated into another month")
            QVERIFY(salesWindow(Period::Day, "03-05-2024", QDate(2024, 4, 3)));
        if (window == "month re-dated")
            QVERIFY(salesWindow(Period::Month, "03-2024", QDate(2024, 5, 1)));
        if (window.startsWith("day deleted")) QVERIFY(salesWindow(Period::Day, "03-05-2024"));
        if (window.startsWith("month deleted")) QVERIFY(salesWindow(Period::Month, "03-2024"));
        // Another sale of that day after the deletion: more units than the sale, but less net
        // profit, or more profit but less taxes and fees.
        const SalesTotals again = window.endsWith("at a larger profit")
                                      ? SalesTotals::of(5, 300, 10.25)
                                      : SalesTotals::of(5, 6, 0.5);
        if (window.startsWith("day deleted and sold again") ||
            window == "month deleted and sold again") {
            QVERIFY(SalesTotals::add(Period::Day, kSaleDate.date(), again));
            QVERIFY(SalesTotals::add(Period::Month, kSaleDate.date(), again));
        }
        const QMap<QString, QByteArray> before = revenue();
        const QDateTime moved(QDate(2024, 4, 10), QTime(10, 0));
        const SalesTotals sale = SalesTotals::of(4, 292.25, 90.5);
        QMap<QString, QByteArray> expected = before;
        for (const auto& [was, now] :
             {std::pair<QString, QString>{day, "Daily/04-10-2024"}, {month, "Monthly/04-2024"}}) {
            // Counted nowhere, its sale is moved nowhere.
            if (was.isEmpty() || (change == "redate" && was == now)) continue;
            SalesTotals taken = SalesTotals::parse(before.value(was));
            taken -= sale;
            expected[was] = taken.bytes();
            if (change == "undo") continue;
            SalesTotals given = SalesTotals::parse(before.value(now, SalesTotals::kMadeEmpty));
            given += sale;
            expected[now] = given.bytes();
        }

        QString told;
        if (change == "undo") {
            const PurchaseUndo::Run run = PurchaseUndo::undoAll(&store_->db(), {name}, commit());
            QCOMPARE(run.handled, QStringList{name});
            told = PurchaseUndo::told(run.totalsLeft);
            QCOMPARE(item("Widget"), QString("12 strong::;::500::;::450::;::5"));
            QCOMPARE(filesIn(file("Transactions")), QStringList());
        } else {
            const PurchaseUndo::Redate redated =
                PurchaseUndo::redate(&store_->db(), name, SaleRecord::name(moved), commit());
            QCOMPARE(redated.outcome, SaleRecord::Rename::Renamed);
            QVERIFY(!redated.journalKept);
            told = PurchaseUndo::told(redated.totalsLeft);
            QCOMPARE(item("Widget"), QString("10 ") + kWidget);
            QCOMPARE(filesIn(file("Transactions")), QStringList{SaleRecord::name(moved)});
        }

        QCOMPARE(revenue(), expected);
        // One line per period left, each naming it and why.
        QCOMPARE(told.isEmpty() ? 0 : told.count('\n') + 1, why.size());
        for (const QString& reason : why)
            QVERIFY2(told.contains(reason) && told.contains("3/5/2024 @ 2:07:09 PM"),
                     qPrintable(told));
        QCOMPARE(QDir(SaleJournal::folder()).entryList({"*.journal"}, QDir::Files), QStringList());
    }

    // A period that counts the sale gives it back in whole cents, its amounts read to the
    // nearest cent, whatever the signs: one that holds exactly the sale, whatever an older
    // version's sums left in the last places, comes to exactly 0; one holding less than the
    // sale (losses, discounts and returns make sums of any sign) goes below zero by exactly what
    // it lacked. The record's amounts count to the cent as well.
    void periodHoldingTheSaleToTheCentGivesItBack_data() {
        QTest::addColumn<QByteArray>("netProfit");
        QTest::addColumn<QByteArray>("day");
        QTest::addColumn<QByteArray>("after");
        const QByteArray zero = "0\r0\r0\r";
        QTest::newRow("exactly the sale") << QByteArray("292.25") << kDayTotals << zero;
        QTest::newRow("the sale with binary noise")
            << QByteArray("292.25") << QByteArray("4\r292.25000000000006\r90.49999999999999\r")
            << zero;
        QTest::newRow("more places rounding to the sale")
            << QByteArray("292.25") << QByteArray("4\r292.245\r90.504\r") << zero;
        QTest::newRow("a record with more places")
            << QByteArray("292.2500001") << kDayTotals << zero;
        QTest::newRow("more than the sale, with noise")
            << QByteArray("292.25") << QByteArray("5\r300.0000000001\r100.1\r")
            << QByteArray("1\r7.75\r9.6\r");
        const auto below = [](const char* row, const QByteArray& day, const QByteArray& after) {
            QTest::newRow(row) << QByteArray("292.25") << day << after;
        };
        below("a cent less net profit", "4\r292.24\r90.5\r", "0\r-0.01\r0\r");
        below("more places rounding to a cent less", "4\r292.2449\r90.5\r", "0\r-0.01\r0\r");
        below("a cent less in taxes", "4\r292.25\r90.49\r", "0\r0\r-0.01\r");
        below("a unit less", "3\r292.25\r90.5\r", "-1\r0\r0\r");
        below("below zero already", "-2\r-10.5\r-0.75\r", "-6\r-302.75\r-91.25\r");
    }
    void periodHoldingTheSaleToTheCentGivesItBack() {
        QFETCH(QByteArray, netProfit);
        QFETCH(QByteArray, day);
        QFETCH(QByteArray, after);
        writeFile(dayFile(), day);
        const QString name = addRecord(kSaleDate, record(kItems, netProfit));

        const PurchaseUndo::Run run = PurchaseUndo::undoAll(&store_->db(), {name}, commit());

        QCOMPARE(run.handled, QStringList{name});
        QCOMPARE(readFile(dayFile()), after);
        QCOMPARE(readFile(monthFile()), QByteArray("6\r208.25\r10.25\r"));
        QCOMPARE(item("Widget"), QString("12 strong::;::500::;::450::;::5"));
        QCOMPARE(run.totalsLeft, QList<PurchaseUndo::TotalsLeft>());
    }

    // An undo or a re-dating stopped once its journal was written is finished later over the
    // files as they are then: a day's totals file deleted meanwhile is not made again, and the
    // new date's day is given nothing; one that holds less than the sale still counts it and
    // gives it back exactly, below zero too. The month, the stock and the record are done, and
    // the journal ends.
    void changeFinishedLaterLeavesADayThatNoLongerHoldsTheSale_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("day");
        QTest::addColumn<QByteArray>("dayAfter");
        for (const QString change : {"undo", "redate"}) {
            QTest::addRow("%s, day deleted", qPrintable(change))
                << change << QByteArray() << QByteArray();
            QTest::addRow("%s, day holding fewer units", qPrintable(change))
                << change << QByteArray("3\r300\r100\r") << QByteArray("-1\r7.75\r9.5\r");
            QTest::addRow("%s, day holding less", qPrintable(change))
                << change << QByteArray("5\r6\r0.5\r") << QByteArray("1\r-286.25\r-90\r");
        }
    }
    void changeFinishedLaterLeavesADayThatNoLongerHoldsTheSale() {
        QFETCH(QString, change);
        QFETCH(QByteArray, day);
        QFETCH(QByteArray, dayAfter);
        const QString name = addRecord(kSaleDate, record(kItems));
        const QString moved = SaleRecord::name(QDateTime(QDate(2024, 4, 1), QTime(10, 0)));
        struct Stopped {};
        SaleJournal::setStepHookForTesting([](const char* step) {
            if (QByteArray(step) == "journal") throw Stopped{};
        });
        if (change == "undo")
            QVERIFY_THROWS_EXCEPTION(Stopped, undo(name));
        else
            QVERIFY_THROWS_EXCEPTION(Stopped,
                                     PurchaseUndo::redate(&store_->db(), name, moved, commit()));
        SaleJournal::setStepHookForTesting({});
        // As after a stop: what was not committed is gone.
        store_->db().Rollback();
        QCOMPARE(item("Widget"), QString("10 ") + kWidget);
        if (day.isEmpty())
            QVERIFY(QFile::remove(dayFile()));
        else
            writeFile(dayFile(), day);

        const SaleJournal::Recovery recovery = SaleJournal::recover(&store_->db(), commit());

        QCOMPARE(recovery.completed.size(), 1);
        QCOMPARE(QFileInfo::exists(dayFile()), !day.isEmpty());
        if (!day.isEmpty()) QCOMPARE(readFile(dayFile()), dayAfter);
        QCOMPARE(readFile(monthFile()), QByteArray("6\r208.25\r10.25\r"));
        if (change == "undo") {
            QCOMPARE(item("Widget"), QString("12 strong::;::500::;::450::;::5"));
            QCOMPARE(filesIn(file("Transactions")), QStringList());
        } else {
            QCOMPARE(filesIn(file("Transactions")), QStringList{moved});
            QCOMPARE(readFile(file("Revenue/Monthly/04-2024")), kDayTotals);
            QCOMPARE(QFileInfo::exists(file("Revenue/Daily/04-01-2024")), !day.isEmpty());
            if (!day.isEmpty()) QCOMPARE(readFile(file("Revenue/Daily/04-01-2024")), kDayTotals);
        }
        QCOMPARE(QDir(SaleJournal::folder()).entryList({"*.journal"}, QDir::Files), QStringList());
    }

    // Re-dated to another month, the sale's totals leave the old day and month for the new
    // ones; undone afterwards, it leaves no day or month below what its other sales made.
    // A totals file that cannot be written at the re-dating is moved at the next start.
    void redatingMovesTheTotalsAndTheUndoBalances_data() {
        QTest::addColumn<bool>("failing");
        QTest::newRow("all written") << false;
        QTest::newRow("new month's file failing") << true;
    }
    void redatingMovesTheTotalsAndTheUndoBalances() {
        QFETCH(bool, failing);
        const QString name = addRecord(kSaleDate, record(kItems));
        const QDateTime moved(QDate(2024, 4, 1), QTime(10, 0));
        const QString newMonth = file("Revenue/Monthly/04-2024");
        const QString newDay = file("Revenue/Daily/04-01-2024");
        if (failing)
            platform::SafeFile::setBeforeReplaceHookForTesting([](const QString& temp) {
                return !QFileInfo(temp).fileName().startsWith(".04-2024.");
            });

        const PurchaseUndo::Redate redated =
            PurchaseUndo::redate(&store_->db(), name, SaleRecord::name(moved), commit());
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        QCOMPARE(redated.outcome, SaleRecord::Rename::Renamed);
        QCOMPARE(redated.journalKept, failing);
        if (failing) {
            QVERIFY(readFile(newMonth) != kDayTotals);
            QCOMPARE(SaleJournal::recoverAtStart().completed.size(), 1);
        }

        QCOMPARE(filesIn(file("Transactions")), QStringList{SaleRecord::name(moved)});
        QCOMPARE(readFile(dayFile()), QByteArray("0\r0\r0\r"));
        QCOMPARE(readFile(monthFile()), QByteArray("6\r208.25\r10.25\r"));
        QCOMPARE(readFile(newDay), kDayTotals);
        QCOMPARE(readFile(newMonth), kDayTotals);

        QCOMPARE(undo(SaleRecord::name(moved)), PurchaseUndo::Result::Undone);
        QCOMPARE(readFile(newDay), QByteArray("0\r0\r0\r"));
        QCOMPARE(readFile(newMonth), QByteArray("0\r0\r0\r"));
        QCOMPARE(readFile(dayFile()), QByteArray("0\r0\r0\r"));
        QCOMPARE(readFile(monthFile()), QByteArray("6\r208.25\r10.25\r"));
    }

    // An undo or a re-dating refused after its journal was written (the record cannot be
    // hidden or moved) stays refused: the journal is removed, or marked cancelled when it cannot
    // be removed, so asking again does it once and no totals file is made. A journal that can
    // be neither removed nor written again does the whole change at the next start, and the
    // outcome says so.
    void refusedUndoOrRedatingStaysRefused_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("journal");
        for (const QString change : {"undo", "redate"})
            for (const QString journal : {"removed", "cancelled", "kept"})
                QTest::addRow("%s, journal %s", qPrintable(change), qPrintable(journal))
                    << change << journal;
    }
    void refusedUndoOrRedatingStaysRefused() {
        QFETCH(QString, change);
        QFETCH(QString, journal);
        const QString name = addRecord(kSaleDate, record(kItems));
        const QString moved = SaleRecord::name(QDateTime(QDate(2024, 4, 1), QTime(10, 0)));
        const QString records = QDir(SaleRecord::folder()).absolutePath();
        const QString journals = QDir(SaleJournal::folder()).absolutePath();
        platform::SafeFile::setCallHookForTesting(
            [&](platform::SafeFile::Call call, const QString& path) {
                const QString folder = QFileInfo(path).absolutePath();
                if (folder == records) return call != platform::SafeFile::Call::Rename;
                return folder != journals || journalCallGoesThrough(journal, call, path);
            });
        const auto run = [&] {
            if (change == "undo") return undo(name) == PurchaseUndo::Result::Undone;
            return PurchaseUndo::redate(&store_->db(), name, moved, commit()).outcome ==
                   SaleRecord::Rename::Renamed;
        };
        bool later = false;
        if (change == "undo") {
            const PurchaseUndo::Run refused =
                PurchaseUndo::undoAll(&store_->db(), {name}, commit());
            QCOMPARE(!refused.failed.isEmpty(), journal != "kept");
            later = !refused.later.isEmpty();
        } else {
            const PurchaseUndo::Redate refused =
                PurchaseUndo::redate(&store_->db(), name, moved, commit());
            QCOMPARE(refused.outcome, SaleRecord::Rename::Failed);
            later = refused.later;
        }
        platform::SafeFile::setCallHookForTesting({});
        QCOMPARE(later, journal == "kept");
        QCOMPARE(item("Widget"), QString("10 ") + kWidget);
        QCOMPARE(readFile(dayFile()), kDayTotals);
        QCOMPARE(filesIn(file("Revenue/Daily")), QStringList{"03-05-2024"});
        QCOMPARE(filesIn(file("Revenue/Monthly")), QStringList{"03-2024"});
        if (later)
            QCOMPARE(SaleJournal::recoverAtStart().completed.size(), 1);
        else
            QVERIFY(run());
        QVERIFY(SaleJournal::recoverAtStart().message().isEmpty());

        QCOMPARE(readFile(dayFile()), QByteArray("0\r0\r0\r"));
        QCOMPARE(readFile(monthFile()), QByteArray("6\r208.25\r10.25\r"));
        if (change == "undo") {
            QCOMPARE(item("Widget"), QString("12 strong::;::500::;::450::;::5"));
            QCOMPARE(filesIn(file("Transactions")), QStringList());
        } else {
            QCOMPARE(item("Widget"), QString("10 ") + kWidget);
            QCOMPARE(filesIn(file("Transactions")), QStringList{moved});
            QCOMPARE(readFile(file("Revenue/Daily/04-01-2024")), kDayTotals);
            QCOMPARE(readFile(file("Revenue/Monthly/04-2024")), kDayTotals);
        }
        QCOMPARE(QDir(SaleJournal::folder()).entryList({"*.journal"}, QDir::Files), QStringList());
    }

    void undoRestocksOneRowPerLineAndReportsGoneItems() {
        // Columns bear these names: a name compared as an identifier would match every row.
        store_->addItem("Tools", "Name", "", 1, 5, "");
        store_->addItem("Tools", "Price", "", 1, 5, "");
        store_->addItem("Tools", "Item (large)", "", 1, 5, "");
        QVERIFY(store_->db().Commit());
        writeFile(dayFile(), "12\r292.25\r90.5\r");
        QStringList gone;
        const QString name =
            addRecord(kSaleDate, record("Name(Tools:1:None)::1\rPrice(Tools:2:None)::2\r"
                                        "Item (large)(Tools:3:None)::3\rGhost(Tools:1:None)::1\r"
                                        "Old(Gone:1:None)::1\rFee(:4:None)::4\r"));

        QCOMPARE(undo(name, &gone), PurchaseUndo::Result::Undone);

        QCOMPARE(item("Name"), QString("6 ::;::::;::::;::-1"));
        QCOMPARE(item("Price"), QString("7 ::;::::;::::;::-2"));
        QCOMPARE(item("Item (large)"), QString("8 ::;::::;::::;::-3"));
        QCOMPARE(item("Widget"), QString("10 ") + kWidget);
        QCOMPARE(gone, (QStringList{"Ghost", "Old"}));
        // Every line counts in the units, the special cost and the gone items too.
        QCOMPARE(readFile(dayFile()), QByteArray("0\r0\r0\r"));
    }

    // Items not found are named as the reason they were not found: an item renamed or deleted
    // by its name, items of a category renamed or deleted by that category, which the record
    // names. Their stock is left as it is either way, and their units still count.
    void undoNamesTheCategoryThatIsGone_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("told");
        const QString items =
            "These items are no longer in the inventory, so their stock and "
            "unit sales were not changed: ";
        const QString category =
            "The category \"Tools\" is no longer in the inventory, so the "
            "stock and unit sales of its items were not changed: ";
        QTest::newRow("item renamed") << "rename item" << items + "Widget.";
        QTest::newRow("category renamed") << "rename category" << category + "Widget, Rope.";
        QTest::newRow("category deleted") << "drop category" << category + "Widget, Rope.";
        QTest::newRow("category renamed, an item of another gone")
            << "rename category, gone item" << items + "Ghost.\n" + category + "Widget, Rope.";
    }
    void undoNamesTheCategoryThatIsGone() {
        QFETCH(QString, change);
        QFETCH(QString, told);
        store_->addCategory("Garden");
        store_->addItem("Garden", "Rake", "", 9, 4, "");
        platform::Database& db = store_->db();
        if (change == "rename item")
            QVERIFY(
                db.SQLExecute("UPDATE Tools SET Name = ? WHERE Name = ?", {"Gadget", "Widget"}));
        if (change.startsWith("rename category"))
            QVERIFY(db.SQLExecute("ALTER TABLE \"Tools\" RENAME TO \"Hardware\""));
        if (change == "drop category") QVERIFY(db.SQLExecute("DROP TABLE \"Tools\""));
        QVERIFY(db.Commit());
        writeFile(dayFile(), "12\r292.25\r90.5\r");
        const QString name =
            addRecord(kSaleDate, record("Widget(Tools:2:AB1)::1200\rRope(Tools:1.5:None)::4.5\r"
                                        "Rake(Garden:1:None)::9\rGhost(Garden:1:None)::1\r"
                                        "Widget(Tools:1:AB1)::600\r"));
        if (!change.endsWith("gone item"))
            writeFile(recordPath(name), record("Widget(Tools:2:AB1)::1200\rRope(Tools:1.5:None)::4."
                                               "5\rWidget(Tools:1:AB1)::600\r"));

        const PurchaseUndo::Run run = PurchaseUndo::undoAll(&db, {name}, commit());

        QCOMPARE(run.handled, QStringList{name});
        QCOMPARE(PurchaseUndo::toldGone(run), told);
        if (change.startsWith("rename category")) {
            QCOMPARE(item("Widget", "Hardware"), QString("10 ") + kWidget);
            QCOMPARE(item("Rope", "Hardware"), QString("20 ") + kRope);
        }
        if (change == "rename item") QCOMPARE(item("Gadget"), QString("10 ") + kWidget);
        if (change.endsWith("gone item"))
            QCOMPARE(item("Rake", "Garden"), QString("5 ::;::::;::::;::-1"));
    }

    void undoFindsTheItemInACategoryHoldingAnother() {
        // "Garden (Tools" ends in the name of "Tools": the line's category is the longer one.
        store_->addCategory("Garden (Tools");
        store_->addItem("Garden (Tools", "Rake", "SKU:12", 9, 4, "");
        QVERIFY(store_->db().Commit());
        QStringList gone;
        const QString name = addRecord(kSaleDate, record("Rake(Garden (Tools:2:SKU:12)::18\r"));

        QCOMPARE(undo(name, &gone), PurchaseUndo::Result::Undone);

        QCOMPARE(item("Rake", "Garden (Tools"), QString("6 ::;::::;::::;::-2"));
        QCOMPARE(gone, QStringList());
    }

    void failedStepLeavesTheSaleWhole_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("stock statement") << "stock";
        QTest::newRow("month totals write") << "month";
        QTest::newRow("day totals write") << "day";
        QTest::newRow("commit") << "commit";
        // The file the undo had to make goes again.
        QTest::newRow("commit, no day file yet") << "commit, no day file";
    }
    void failedStepLeavesTheSaleWhole() {
        QFETCH(QString, step);
        const QByteArray bytes = record(kItems);
        const QString name = addRecord(kSaleDate, bytes);
        if (step == "stock") {
            // Rope is the second line: Widget's change is already pending when it fails.
            QVERIFY(store_->db().SQLExecute(
                "CREATE TRIGGER refuse BEFORE UPDATE ON \"Tools\" WHEN OLD.Name = 'Rope' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
            QVERIFY(store_->db().Commit());
        }
        const QString failing = step == "month" ? ".03-2024." : step == "day" ? ".03-05-2024." : "";
        platform::SafeFile::setBeforeReplaceHookForTesting([&](const QString& temp) {
            return failing.isEmpty() || !QFileInfo(temp).fileName().startsWith(failing);
        });
        commitFails_ = step.startsWith("commit");
        const bool hadDayFile = !step.endsWith("no day file");
        if (!hadDayFile) QVERIFY(QFile::remove(dayFile()));

        QCOMPARE(undo(name), PurchaseUndo::Result::Failed);

        QCOMPARE(item("Widget"), QString("10 ") + kWidget);
        QCOMPARE(item("Rope"), QString("20 ") + kRope);
        QVERIFY(!store_->db().inTransaction());
        QCOMPARE(readFile(monthFile()), kMonthTotals);
        QCOMPARE(QFile::exists(dayFile()), hadDayFile);
        if (hadDayFile) QCOMPARE(readFile(dayFile()), kDayTotals);
        QCOMPARE(filesIn(file("Transactions")), QStringList{name});
        QCOMPARE(readFile(recordPath(name)), bytes);
        // Everything was put back, so nothing is left for the next start.
        QCOMPARE(QDir(SaleJournal::folder()).entryList({"*.journal"}, QDir::Files), QStringList());
    }

    void damagedRecordIsKept_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray noSecond = record(kItems);
        noSecond.replace("--------------------\rPayment", "Payment");
        QTest::newRow("no second separator") << noSecond;
        QTest::newRow("no separator") << QByteArray("Receipt: X\rWidget(Tools:2:AB1)::1200\r");
        QTest::newRow("empty") << QByteArray();
    }
    void damagedRecordIsKept() {
        QFETCH(QByteArray, bytes);
        const QString name = addRecord(kSaleDate, bytes);

        const PurchaseUndo::Run run = PurchaseUndo::undoAll(&store_->db(), {name}, commit());

        QCOMPARE(run.unreadable, QStringList{name});
        QCOMPARE(run.handled, QStringList());
        QVERIFY(run.failed.isEmpty());
        QCOMPARE(readFile(recordPath(name)), bytes);
        QCOMPARE(item("Widget"), QString("10 ") + kWidget);
        QCOMPARE(readFile(dayFile()), kDayTotals);
        QCOMPARE(commits_, 0);
    }

    // What bears a record's name but is no record a sale wrote (a pipe, or a file larger than
    // any sale writes) is kept: undo and re-date refuse it at once and change nothing.
    void recordThatNoSaleWroteIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("size");
        QTest::newRow("named pipe") << "pipe" << qint64(0);
        QTest::newRow("200 MB") << "file" << qint64(200) * 1000 * 1000;
        QTest::newRow("one byte over the bound") << "file" << SaleRecord::kMaxBytes + 1;
    }
    void recordThatNoSaleWroteIsRefused() {
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        const QString name = SaleRecord::name(kSaleDate);
        const QString later = SaleRecord::name(kSaleDate.addDays(1));
        SaleRecord::folder();
        if (kind == "pipe")
            makePipe(recordPath(name));
        else
            makeSparseFile(recordPath(name), size, record(kItems));

        const PurchaseUndo::Run run = PurchaseUndo::undoAll(&store_->db(), {name}, commit());
        QCOMPARE(run.unreadable, QStringList{name});
        QVERIFY(run.failed.isEmpty());
        QCOMPARE(PurchaseUndo::redate(&store_->db(), name, later, commit()).outcome,
                 SaleRecord::Rename::Failed);

        QCOMPARE(QFileInfo(recordPath(name)).size(), size);
        QVERIFY(!QFileInfo::exists(recordPath(later)));
        QCOMPARE(item("Widget"), QString("10 ") + kWidget);
        QCOMPARE(readFile(dayFile()), kDayTotals);
        QCOMPARE(readFile(monthFile()), kMonthTotals);
        QVERIFY(!QFileInfo::exists(file("Revenue/Daily/03-06-2024")));
        QCOMPARE(commits_, 0);
        QCOMPARE(QDir(SaleJournal::folder()).entryList({"*.journal"}, QDir::Files), QStringList());
    }

    // An undo or a re-dating checks every totals file it touches before anything lasts: a
    // place of the sale's day or month (or of the new date's) that holds a folder, a pipe, a
    // file far larger than any totals file, or a link that loops or leads nowhere cannot be
    // read, and refuses the change with the record, the stock and every file as they were.
    void totalsThatCannotBeReadRefuseTheChange_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("blocker");
        for (const QString change : {"undo", "redate"})
            for (const QString place :
                 {"Daily/03-05-2024", "Monthly/03-2024", "Daily/04-05-2024", "Monthly/04-2024"}) {
                // An undo touches no other date's files.
                if (change == "undo" && place.contains("04-")) continue;
                for (const QString blocker :
                     {"folder", "pipe", "too large", "link loop", "dangling link"})
                    QTest::addRow("%s, %s, %s", qPrintable(change), qPrintable(place),
                                  qPrintable(blocker))
                        << change << place << blocker;
            }
    }
    void totalsThatCannotBeReadRefuseTheChange() {
        QFETCH(QString, change);
        QFETCH(QString, place);
        QFETCH(QString, blocker);
        const QByteArray bytes = record(kItems);
        const QString name = addRecord(kSaleDate, bytes);
        const QString target = file("Revenue/" + place);
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        // Where a dangling link leads, a write would make a file.
        QVERIFY(QDir().mkpath(file("elsewhere")));
        QFile::remove(target);
        if (blocker == "folder") QVERIFY(QDir().mkpath(target));
        if (blocker == "pipe") makePipe(target);
        if (blocker == "too large") makeSparseFile(target, SalesTotals::kMaxBytes + 1, "1\r");
        if (blocker == "link loop") {
            QVERIFY(QFile::link(target + ".other", target));
            QVERIFY(QFile::link(target, target + ".other"));
        }
        if (blocker == "dangling link") QVERIFY(QFile::link(file("elsewhere/gone"), target));
        { const SaleJournal::Lock lock; }
        const QStringList before = folderHash(store_->path());
        const QString moved = SaleRecord::name(QDateTime(QDate(2024, 4, 5), QTime(10, 0)));

        if (change == "undo") {
            QCOMPARE(undo(name), PurchaseUndo::Result::Failed);
        } else {
            const PurchaseUndo::Redate redated =
                PurchaseUndo::redate(&store_->db(), name, moved, commit());
            QCOMPARE(redated.outcome, SaleRecord::Rename::Failed);
            // Told with the file and why, as the undo tells it.
            QVERIFY2(redated.refused.startsWith(QString("its sales totals file \"%1\" cannot be "
                                                        "read (")
                                                    .arg(QDir::toNativeSeparators(target))),
                     qPrintable(redated.refused));
        }

        QCOMPARE(folderHash(store_->path()), before);
        QCOMPARE(readFile(recordPath(name)), bytes);
        QCOMPARE(item("Widget"), QString("10 ") + kWidget);
        QCOMPARE(commits_, 0);
        QVERIFY(!store_->db().inTransaction());
    }

    // A totals folder or file this user may not write (read-only, or another user's, as after
    // a run under another account) refuses an undo or a re-dating before anything of it lasts,
    // naming the place and why: no stock, record or totals file changes, and no journal stays
    // to fail the same way at the next start. Once the place may be written, it goes through.
    void totalsPlaceThisUserMayNotWriteRefusesTheChange_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("refused");
        for (const QString change : {"undo", "redate"})
            for (const QString how : {"read-only", "another user's"}) {
                const auto row = [&](const char* place, const char* refused) {
                    QTest::addRow("%s, %s %s", qPrintable(change), qPrintable(how), place)
                        << change << place << how << refused;
                };
                // The whole tree, as another account leaves it; its month file is met first.
                row("Revenue", "Revenue/Monthly/03-2024");
                row("Revenue/Daily", "Revenue/Daily");
                row("Revenue/Monthly", "Revenue/Monthly");
                row("Revenue/Daily/03-05-2024", "Revenue/Daily/03-05-2024");
                row("Revenue/Monthly/03-2024", "Revenue/Monthly/03-2024");
            }
    }
    void totalsPlaceThisUserMayNotWriteRefusesTheChange() {
        QFETCH(QString, change);
        QFETCH(QString, place);
        QFETCH(QString, how);
        QFETCH(QString, refused);
        const QString name = addRecord(kSaleDate, record(kItems));
        const QString moved = SaleRecord::name(QDateTime(QDate(2024, 4, 1), QTime(10, 0)));
        { const SaleJournal::Lock lock; }
        auto locked = std::make_unique<UnwritablePlace>(
            file(place),
            how == "read-only" ? UnwritablePlace::How::ReadOnly : UnwritablePlace::How::OtherUser,
            place == "Revenue");
        if (!locked->made()) QSKIP("this user cannot give a file to another user");
        const QStringList before = folderHash(store_->path());

        QString why;
        {
            const PermissionsEnforced enforced;
            if (!locked->refused())
                QSKIP("this user may write where it may not (root): the system never refuses");
            if (change == "undo") {
                const PurchaseUndo::Run run =
                    PurchaseUndo::undoAll(&store_->db(), {name}, commit());
                QCOMPARE(run.handled, QStringList());
                QCOMPARE(run.refused, name);
                why = run.refusedWhy;
            } else {
                const PurchaseUndo::Redate redated =
                    PurchaseUndo::redate(&store_->db(), name, moved, commit());
                QCOMPARE(redated.outcome, SaleRecord::Rename::Failed);
                QVERIFY(!redated.later);
                why = redated.refused;
            }
        }

        QVERIFY2(why.contains('"' + file(refused) + "\" cannot be written by this user (") &&
                     why.contains(QString::fromLocal8Bit(std::strerror(EACCES))),
                 qPrintable(why));
        QCOMPARE(folderHash(store_->path()), before);
        QCOMPARE(item("Widget"), QString("10 ") + kWidget);
        QVERIFY(!store_->db().inTransaction());
        QCOMPARE(commits_, 0);

        locked.reset();
        if (change == "undo") {
            QCOMPARE(undo(name), PurchaseUndo::Result::Undone);
            QCOMPARE(readFile(dayFile()), QByteArray("0\r0\r0\r"));
        } else {
            QCOMPARE(PurchaseUndo::redate(&store_->db(), name, moved, commit()).outcome,
                     SaleRecord::Rename::Renamed);
            QCOMPARE(readFile(file("Revenue/Daily/04-01-2024")), kDayTotals);
        }
        QCOMPARE(readFile(monthFile()), QByteArray("6\r208.25\r10.25\r"));
    }

    void runStopsAtTheSaleThatFails() {
        store_->addCategory("Locked");
        store_->addItem("Locked", "Safe", "", 1, 5, "");
        QVERIFY(
            store_->db().SQLExecute("CREATE TRIGGER refuse BEFORE UPDATE ON \"Locked\" "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY(store_->db().Commit());
        const QByteArray widget = record("Widget(Tools:1:AB1)::600\r", "100", "10");
        const QByteArray locked = record("Rope(Tools:1:None)::2.5\rSafe(Locked:1:None)::1\r");
        // Listed newest first, so the run walks up from the oldest.
        QStringList names;
        for (int i = 0; i < 5; ++i)
            names << addRecord(kSaleDate.addSecs(i), i == 2 ? locked : widget);
        QFile::remove(recordPath(names[1]));

        const PurchaseUndo::Run run = PurchaseUndo::undoAll(&store_->db(), names, commit());

        QVERIFY(!run.failed.isEmpty());
        QCOMPARE(run.handled, (QStringList{names[0], names[1]}));
        QCOMPARE(filesIn(file("Transactions")), (QStringList{names[2], names[3], names[4]}));
        QCOMPARE(readFile(recordPath(names[2])), locked);
        QCOMPARE(item("Widget"), QString("11 strong::;::500::;::450::;::6"));
        QCOMPARE(item("Rope"), QString("20 ") + kRope);
        QCOMPARE(readFile(dayFile()), QByteArray("3\r192.25\r80.5\r"));
    }

    void removeDeletesOnlyTheRecord() {
        const QString name = addRecord(kSaleDate, record(kItems));

        for (int twice = 0; twice < 2; ++twice)
            QCOMPARE(SaleRemoval::remove(&store_->db(), name, commit()).result,
                     SaleRemoval::Result::Removed);

        QCOMPARE(filesIn(file("Transactions")), QStringList());
        QCOMPARE(item("Widget"), QString("10 ") + kWidget);
        QCOMPARE(readFile(dayFile()), kDayTotals);
    }
};

QTEST_MAIN(PurchaseUndoTest)
#include "PurchaseUndoTest.moc"
