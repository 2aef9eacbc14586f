#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/SafeFile.h"
#include "pos/SaleCompletion.h"
#include "store/Globals.h"
#include "store/SaleJournal.h"
#include "store/SalesTotals.h"
#include "support/FailingJournal.h"
#include "support/FolderHash.h"
#include "support/PermissionsEnforced.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "support/UnwritablePlace.h"

using platform::Clock;

namespace {

// 5 March 2024, 2:07:09 PM, local time.
const QDateTime kSaleDate(QDate(2024, 3, 5), QTime(14, 7, 9));

// Written by hand from the record's format: the sale of fixtureSale() on 3/5/2024 at 2:07:09 PM.
// The receipt id is the digits of "3/5/2024" and "2:07:09 PM" as letters (0 = A ... 9 = K,
// without I). Net profit: 1234.49 - 3 % of 1324.64 = 1194.7508, up to 1194.76; less the item
// cost 2 x 450 + 1.5 x 1.2 = 901.8 gives 292.96.
const QByteArray kFixtureRecord =
    "Receipt: DFCACECAHAK\r"
    "\r"
    "3/5/2024 @ 2:07:09 PM: \r"
    "--------------------\r"
    "Widget(Tools:2:AB1)::1200\r"
    "Rope(Tools:1.5:None)::4.49\r"
    "Repair(:1:None)::30\r"
    "--------------------\r"
    "Payment Type:: Card\r"
    "Sub Total:: 1234.49\r"
    "+ Tax/Fees:: 90.15\r"
    "Total:: 1324.64\r"
    "\r"
    "Cash Tender:: 1400\r"
    "Change Due:: 75.36\r"
    "\r"
    "Net Profit:: 292.96\r"
    // The zone the sale was made in, the computer's, by its offset from UTC.
    "UTC Offset:: " +
    QByteArray::number(kSaleDate.offsetFromUtc()) + '\r';
// Units 2 + 1 (1.5 cut toward zero) + 1, the net profit and the tax/fees label.
const QByteArray kFixtureTotals = "4\r292.96\r90.15\r";

CartRow itemRow(const QString& name, const QString& table, qint64 rowid, const QString& quantity,
                const QString& lineTotal, const QString& unitCost, const QString& id = "None") {
    CartRow row;
    row.cells = QStringList{name, quantity, lineTotal, "", table, "100", unitCost, id, table};
    row.table = table;
    row.rowid = rowid;
    return row;
}

SaleCompletion::Sale saleOf(const QList<CartRow>& rows, const QDateTime& date = kSaleDate) {
    return {date, rows, "$1,234.49", "$90.15", "$1,324.64", 1, "Card", "$1,400.00", "$75.36"};
}

struct Item {
    int quantity = 0;
    QString details;
};

}  // namespace

class SaleCompletionTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempStore> store_;
    qint64 widget_ = 0;
    qint64 rope_ = 0;
    int commits_ = 0;
    bool commitFails_ = false;

    Item item(const QString& table, qint64 rowid) {
        const std::optional<platform::RecordSet> row =
            store_->db().SelectRows(table, "rowid = ?", {rowid});
        if (!row || row->eof()) return {-1, "gone"};
        return {row->intValue("Quantity"), row->stringValue("Description")};
    }
    QList<CartRow> fixtureRows() const {
        return {itemRow("Widget", "Tools", widget_, "2", "$1,200.00", "450", "AB1"),
                itemRow("Rope", "Tools", rope_, "1.5", "$4.49", "1.2"),
                CartRow::special("Repair", "30")};
    }
    SaleCompletion::Outcome complete(const SaleCompletion::Sale& sale) {
        return SaleCompletion::complete(&store_->db(), sale, [this] { return commit(); });
    }
    bool commit() {
        ++commits_;
        if (!commitFails_) return store_->db().Commit();
        store_->db().Rollback();
        return false;
    }
    QStringList journals() const {
        return QDir(SaleJournal::folder()).entryList({"*.journal"}, QDir::Files);
    }
    QString file(const QString& name) const { return store_->file(name); }

private slots:
    void init() {
        store_ = std::make_unique<TempStore>();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Globals::Currency = "$";
        Globals::paymenttypes = {QString(), QString("Cash") + QChar(0) + "0",
                                 QString("Card") + QChar(0) + "3"};
        store_->addCategory("Tools");
        widget_ =
            store_->addItem("Tools", "Widget", "AB1", 600, 10, "strong::;::500::;::450::;::5");
        rope_ = store_->addItem("Tools", "Rope", "", 2.99, 20, "hemp::;::2::;::1.2");
        QVERIFY(store_->db().Commit());
        commits_ = 0;
        Clock::setNowForTesting(kSaleDate.addSecs(30));
    }
    void cleanup() {
        Clock::setNowForTesting(std::nullopt);
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        platform::SafeFile::setCallHookForTesting({});
        store_.reset();
    }

    void recordsTheSaleWhole() {
        const SaleCompletion::Outcome outcome = complete(saleOf(fixtureRows()));

        const QString record = file("Transactions/" + SaleRecord::name(kSaleDate));
        QCOMPARE(outcome.recordPath, record);
        QCOMPARE(readFile(record), kFixtureRecord);
        QCOMPARE(filesIn(file("Transactions")), QStringList{SaleRecord::name(kSaleDate)});
        QCOMPARE(item("Tools", widget_).quantity, 8);
        QCOMPARE(item("Tools", widget_).details, QString("strong::;::500::;::450::;::7"));
        QCOMPARE(item("Tools", rope_).quantity, 19);
        QCOMPARE(item("Tools", rope_).details, QString("hemp::;::2::;::1.2::;::1.5"));
        QCOMPARE(commits_, 1);
        QVERIFY(!store_->db().inTransaction());
        QCOMPARE(readFile(file("Revenue/Monthly/03-2024")), kFixtureTotals);
        QCOMPARE(readFile(file("Revenue/Daily/03-05-2024")), kFixtureTotals);
        QCOMPARE(outcome.date, kSaleDate);
        QCOMPARE(outcome.units, 4);
        QCOMPARE(outcome.problems(), QString());
    }

    void netProfit_data() {
        QTest::addColumn<double>("subTotal");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("feePercent");
        QTest::addColumn<double>("itemCost");
        QTest::addColumn<double>("netProfit");
        QTest::newRow("3 % fee on 11.05") << 10.0 << 11.05 << 3.0 << 4.0 << 5.67;
        QTest::newRow("no fee") << 10.0 << 10.73 << 0.0 << 4.0 << 6.0;
        QTest::newRow("below cost goes toward zero") << 5.0 << 5.0 << 0.0 << 6.234 << -1.23;
        QTest::newRow("cents stay as they are") << 1.1 << 1.1 << 0.0 << 0.0 << 1.1;
    }
    void netProfit() {
        QFETCH(double, subTotal);
        QFETCH(double, total);
        QFETCH(double, feePercent);
        QFETCH(double, itemCost);
        QTEST(SaleCompletion::netProfit(subTotal, total, feePercent, itemCost), "netProfit");
    }

    void saleDateDropsTheMilliseconds() {
        Clock::setNowForTesting(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 999)));
        QCOMPARE(SaleCompletion::saleDate(), kSaleDate);
    }

    // Two items of one name in one table: the one the cart row came from is sold.
    void sellsTheRowTheCartLineCameFrom() {
        const qint64 first = store_->addItem("Tools", "Anvil", "", 10, 5);
        const qint64 second = store_->addItem("Tools", "Anvil", "", 12, 5);
        QVERIFY(store_->db().Commit());
        complete(saleOf({itemRow("Anvil", "Tools", second, "3", "$36.00", "6")}));
        QCOMPARE(item("Tools", first).quantity, 5);
        QCOMPARE(item("Tools", second).quantity, 2);
    }

    // Items removed while they sat in the cart: their lines, units and cost still count, and
    // each is told once by name; the other items are sold as usual.
    void itemsGoneStillCountAndAreToldOnce() {
        QVERIFY(store_->db().SQLExecute("DELETE FROM Tools WHERE rowid = ?", {widget_}));
        QVERIFY(store_->db().Commit());
        CartRow again = itemRow("Widget", "Tools", widget_, "1", "$600.00", "450", "AB1");
        CartRow otherTable = itemRow("Hammer", "Hardware", 1, "1", "$5.00", "2");

        const SaleCompletion::Outcome outcome =
            complete(saleOf(fixtureRows() + QList<CartRow>{again, otherTable}));

        QCOMPARE(outcome.goneItems, QStringList({"Widget", "Hammer"}));
        QCOMPARE(outcome.units, 6);
        QCOMPARE(outcome.itemCost, 901.8 + 450 + 2);
        QCOMPARE(item("Tools", rope_).quantity, 19);
        QCOMPARE(commits_, 1);
        const std::optional<SaleRecord> record = SaleRecord::read(*outcome.recordPath);
        QVERIFY(record);
        QCOMPARE(record->lines.size(), 5);
        QCOMPARE(readFile(file("Revenue/Daily/03-05-2024")).left(2), QByteArray("6\r"));
        QCOMPARE(outcome.problems(),
                 QString("The sale is complete, but:\nThese items are no longer in the inventory, "
                         "so their stock and unit sales were not changed: Widget, Hammer."));
    }

    void twoSalesInOneSecondKeepTwoRecords() {
        const SaleCompletion::Outcome first = complete(saleOf(fixtureRows()));
        const SaleCompletion::Outcome second = complete(saleOf(fixtureRows()));

        QCOMPARE(readFile(*first.recordPath), kFixtureRecord);
        QCOMPARE(second.date, kSaleDate.addSecs(1));
        QCOMPARE(second.recordPath, file("Transactions/" + SaleRecord::name(kSaleDate.addSecs(1))));
        QVERIFY(readFile(*second.recordPath)
                    .startsWith("Receipt: DFCACECAHBA\r\r3/5/2024 @ 2:07:10 PM: \r"));
        QCOMPARE(filesIn(file("Transactions")).size(), 2);
        QCOMPARE(item("Tools", widget_).quantity, 6);
        QCOMPARE(readFile(file("Revenue/Daily/03-05-2024")), QByteArray("8\r585.92\r180.3\r"));
    }

    // A sale refused after its journal was written (its record or its commit failing) stays
    // refused: the journal is removed, or marked cancelled when it cannot be removed, so the same
    // cart checked out again is recorded once, and no totals file is made for the new day. A
    // journal that can be neither removed nor written again records the whole sale at the next
    // finish: the user is told that, not that nothing changed.
    void refusedSaleStaysRefused_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("journal");
        for (const QString failing : {"record", "commit"})
            for (const QString journal : {"removed", "cancelled", "kept"})
                QTest::addRow("%s, journal %s", qPrintable(failing), qPrintable(journal))
                    << failing << journal;
    }
    void refusedSaleStaysRefused() {
        QFETCH(QString, failing);
        QFETCH(QString, journal);
        const QString records = QDir(SaleRecord::folder()).absolutePath();
        const QString journalFolder = QDir(SaleJournal::folder()).absolutePath();
        if (failing == "record")
            platform::SafeFile::setBeforeReplaceHookForTesting(
                [&](const QString& temp) { return QFileInfo(temp).absolutePath() != records; });
        commitFails_ = failing == "commit";
        platform::SafeFile::setCallHookForTesting(
            [&](platform::SafeFile::Call call, const QString& path) {
                return QFileInfo(path).absolutePath() != journalFolder ||
                       journalCallGoesThrough(journal, call, path);
            });

        const SaleCompletion::Outcome refused = complete(saleOf(fixtureRows()));
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        platform::SafeFile::setCallHookForTesting({});
        commitFails_ = false;

        QCOMPARE(item("Tools", widget_).quantity, 10);
        QCOMPARE(filesIn(records), QStringList());
        QCOMPARE(filesIn(file("Revenue/Daily")) + filesIn(file("Revenue/Monthly")), QStringList());
        if (journal == "kept") {
            QVERIFY(refused.recorded);
            QVERIFY(refused.problems().startsWith("The sale could not be recorded now: "));
            QVERIFY(refused.problems().contains(
                "so the whole sale will be recorded when Quorvel next starts"));
            QCOMPARE(
                SaleJournal::recover(&store_->db(), [this] { return commit(); }).completed.size(),
                1);
        } else {
            QVERIFY(!refused.recorded);
            QVERIFY(refused.notRecorded.startsWith(
                "The sale could not be recorded, so nothing of it was changed: "));
            QVERIFY(SaleJournal::recover(&store_->db(), [this] { return commit(); })
                        .message()
                        .isEmpty());
            const SaleCompletion::Outcome again = complete(saleOf(fixtureRows()));
            QVERIFY(again.recorded);
            QCOMPARE(again.problems(), QString());
        }

        QCOMPARE(filesIn(records), QStringList{SaleRecord::name(kSaleDate)});
        QCOMPARE(item("Tools", widget_).quantity, 8);
        QCOMPARE(item("Tools", rope_).quantity, 19);
        QCOMPARE(readFile(file("Revenue/Monthly/03-2024")), kFixtureTotals);
        QCOMPARE(readFile(file("Revenue/Daily/03-05-2024")), kFixtureTotals);
        QCOMPARE(journals(), QStringList());
    }

    // The item's category was renamed while it sat in the cart: the sale finds it in the
    // category's new table, lowers its stock and names the new category in the record.
    void cartRowFollowsItsItemThroughACategoryRename() {
        QVERIFY(store_->db().SQLExecute("ALTER TABLE \"Tools\" RENAME TO \"Hand tools\""));
        QVERIFY(store_->db().SQLExecute("UPDATE \"Hand tools\" SET Category = 'Hand tools'"));
        QVERIFY(store_->db().SQLExecute(
            "UPDATE categorylist3750 SET Name = 'Hand tools' WHERE Name = 'Tools'"));
        QVERIFY(store_->db().Commit());

        const SaleCompletion::Outcome outcome = complete(saleOf(fixtureRows()));

        QCOMPARE(outcome.problems(), QString());
        QCOMPARE(item("Hand tools", widget_).quantity, 8);
        QCOMPARE(item("Hand tools", widget_).details, QString("strong::;::500::;::450::;::7"));
        QCOMPARE(item("Hand tools", rope_).quantity, 19);
        const QByteArray bytes = readFile(*outcome.recordPath);
        QVERIFY2(bytes.contains("Widget(Hand tools:2:AB1)::1200\r"), bytes.constData());
        QCOMPARE(readFile(file("Revenue/Daily/03-05-2024")), kFixtureTotals);
    }

    // The check-out began at 23:59:59 on the month's last day and was confirmed after midnight:
    // the sale keeps its own date for the record and both totals files, unless its record's
    // name had to move on into the next day, which the totals then follow.
    void saleAcrossMidnight_data() {
        QTest::addColumn<bool>("secondTaken");
        QTest::addColumn<QString>("recordDate");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("month");
        QTest::newRow("its own second") << false << "1/31/2024 @ 11:59:59 PM: "
                                        << "01-31-2024"
                                        << "01-2024";
        QTest::newRow("second taken") << true << "2/1/2024 @ 12:00:00 AM: "
                                      << "02-01-2024"
                                      << "02-2024";
    }
    void saleAcrossMidnight() {
        QFETCH(bool, secondTaken);
        QFETCH(QString, recordDate);
        Clock::setNowForTesting(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59, 600)));
        const QDateTime began = SaleCompletion::saleDate();
        if (secondTaken) {
            QVERIFY(QDir().mkpath(file("Transactions")));
            writeFile(file("Transactions/" + SaleRecord::name(began)), "an earlier sale");
        }
        Clock::setNowForTesting(QDateTime(QDate(2024, 2, 1), QTime(0, 0, 5)));

        const SaleCompletion::Outcome outcome = complete(saleOf(fixtureRows(), began));

        QCOMPARE(outcome.date, began.addSecs(secondTaken ? 1 : 0));
        QVERIFY(readFile(*outcome.recordPath).contains("\r" + recordDate.toUtf8() + "\r"));
        QFETCH(QString, day);
        QFETCH(QString, month);
        QCOMPARE(filesIn(file("Revenue/Daily")), QStringList{day});
        QCOMPARE(filesIn(file("Revenue/Monthly")), QStringList{month});
        QCOMPARE(readFile(file("Revenue/Daily/" + day)), kFixtureTotals);
        QCOMPARE(readFile(file("Revenue/Monthly/" + month)), kFixtureTotals);
    }

    // A totals file that cannot be written costs only that file: the stock, the commit and the
    // other files follow as usual, the failure is told once the sale has ended, and the journal
    // keeps the file's step for the next start. A record that cannot be written changes nothing.
    void writeFailureAtEachFileStep_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("told");
        QTest::newRow("record") << "record"
                                << "The sale could not be recorded, so nothing of it was changed: "
                                   "its record could not be written to the folder "
                                   "\"Transactions\" (";
        QTest::newRow("month") << "month"
                               << "It could not be added to the sales totals of the month 03-2024.";
        QTest::newRow("day rewritten")
            << "day rewritten"
            << "It could not be added to the sales totals of the day 03-05-2024.";
    }
    void writeFailureAtEachFileStep() {
        QFETCH(QString, step);
        QFETCH(QString, told);
        if (step == "record") writeFile(file("Transactions"), "in the way");
        if (step == "month")
            platform::SafeFile::setBeforeReplaceHookForTesting([](const QString& temp) {
                return !QFileInfo(temp).fileName().startsWith(".03-2024.");
            });
        if (step == "day rewritten") {
            QVERIFY(QDir().mkpath(file("Revenue/Daily")));
            writeFile(file("Revenue/Daily/03-05-2024"), "1\r2\r3\r");
            platform::SafeFile::setBeforeReplaceHookForTesting([](const QString& temp) {
                return !QFileInfo(temp).fileName().startsWith(".03-05-2024.");
            });
        }

        const SaleCompletion::Outcome outcome = complete(saleOf(fixtureRows()));

        if (step == "record") {
            QVERIFY(!outcome.recorded);
            QVERIFY2(outcome.notRecorded.startsWith(told), qPrintable(outcome.notRecorded));
            QCOMPARE(item("Tools", widget_).quantity, 10);
            QCOMPARE(commits_, 0);
            QVERIFY(!QFileInfo::exists(file("Revenue/Monthly/03-2024")));
            QCOMPARE(QDir(file(".journal")).entryList({"*.journal"}, QDir::Files), QStringList());
            return;
        }
        QVERIFY(outcome.journalKept);
        QCOMPARE(outcome.problems(), "The sale is complete, but:\n" + told +
                                         "\nWhat failed will be tried again when Quorvel next "
                                         "starts.");
        QCOMPARE(readFile(*outcome.recordPath), kFixtureRecord);
        QCOMPARE(item("Tools", widget_).quantity, 8);
        QCOMPARE(commits_, 1);
        if (step != "month") QCOMPARE(readFile(file("Revenue/Monthly/03-2024")), kFixtureTotals);
        if (step != "day rewritten")
            QCOMPARE(readFile(file("Revenue/Daily/03-05-2024")), kFixtureTotals);
        if (step == "day rewritten")
            QCOMPARE(readFile(file("Revenue/Daily/03-05-2024")), QByteArray("1\r2\r3\r"));
    }

    // A totals place that holds no readable file (a pipe waits for a writer; a folder holds no
    // totals; a link that loops or leads nowhere, also one or a file in place of the folder)
    // cannot be read: the sale is refused at once, the file named, before anything of it lasts.
    void totalsThatAreNoFileRefuseTheSale_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("totals");
        for (const QString place : {"Revenue/Daily/03-05-2024", "Revenue/Monthly/03-2024"})
            for (const QString kind : {"pipe", "folder", "link loop", "dangling link"})
                QTest::addRow("%s for %s", qPrintable(kind), qPrintable(place))
                    << kind << place << place;
        QTest::newRow("link loop for the days' folder") << "link loop"
                                                        << "Revenue/Daily"
                                                        << "Revenue/Daily/03-05-2024";
        QTest::newRow("file for the months' folder") << "file"
                                                     << "Revenue/Monthly"
                                                     << "Revenue/Monthly/03-2024";
        QTest::newRow("dangling link for the months' folder") << "dangling link"
                                                              << "Revenue/Monthly"
                                                              << "Revenue/Monthly/03-2024";
    }
    void totalsThatAreNoFileRefuseTheSale() {
        QFETCH(QString, kind);
        QFETCH(QString, place);
        QFETCH(QString, totals);
        const QString at = file(place);
        QVERIFY(QDir().mkpath(QFileInfo(at).absolutePath()));
        // Where a dangling link leads, a write would make a file.
        QVERIFY(QDir().mkpath(file("elsewhere")));
        if (kind == "pipe") makePipe(at);
        if (kind == "folder") QVERIFY(QDir().mkpath(at));
        if (kind == "link loop") {
            QVERIFY(QFile::link(at + ".other", at));
            QVERIFY(QFile::link(at, at + ".other"));
        }
        if (kind == "dangling link") QVERIFY(QFile::link(file("elsewhere/gone"), at));
        if (kind == "file") writeFile(at, "in the way");
        // The folders every sale finds made, whatever becomes of it.
        { const SaleJournal::Lock lock; }
        SaleRecord::folder();
        const QStringList before = folderHash(store_->path());

        const SaleCompletion::Outcome outcome = complete(saleOf(fixtureRows()));

        QVERIFY(!outcome.recorded);
        QVERIFY2(outcome.notRecorded.startsWith(
                     "The sale could not be recorded, so nothing of it was changed: its sales "
                     "totals file \"") &&
                     outcome.notRecorded.endsWith(totals + "\" cannot be read."),
                 qPrintable(outcome.notRecorded));
        QCOMPARE(item("Tools", widget_).quantity, 10);
        QCOMPARE(commits_, 0);
        QVERIFY(!store_->db().inTransaction());
        QCOMPARE(folderHash(store_->path()), before);
    }

    // A totals folder or file this user may not write (read-only, or another user's, as after
    // a run under another account) refuses the sale before anything of it lasts, naming the
    // place and why: no record, stock or totals change, and no journal stays to fail the same
    // way at the next start. "Revenue" counts where the sale would make a folder in it. Once
    // the place may be written, the sale goes through.
    void totalsPlaceThisUserMayNotWriteRefusesTheSale_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("refused");
        for (const QString how : {"read-only", "another user's"}) {
            const auto row = [&](const char* name, const char* place, const char* made,
                                 const char* refused) {
                QTest::addRow("%s %s", qPrintable(how), name) << place << how << made << refused;
            };
            row("Revenue, before its first sale", "Revenue", "Revenue", "Revenue");
            row("Revenue, with its folders", "Revenue", "Revenue/Daily Revenue/Monthly",
                "Revenue/Monthly");
            row("Daily", "Revenue/Daily", "Revenue/Daily Revenue/Monthly", "Revenue/Daily");
            row("Monthly", "Revenue/Monthly", "Revenue/Daily Revenue/Monthly", "Revenue/Monthly");
            row("day's file", "Revenue/Daily/03-05-2024",
                "Revenue/Daily/03-05-2024 Revenue/Monthly/03-2024", "Revenue/Daily/03-05-2024");
            row("month's file", "Revenue/Monthly/03-2024",
                "Revenue/Daily/03-05-2024 Revenue/Monthly/03-2024", "Revenue/Monthly/03-2024");
        }
    }
    void totalsPlaceThisUserMayNotWriteRefusesTheSale() {
        QFETCH(QString, place);
        QFETCH(QString, how);
        QFETCH(QString, made);
        QFETCH(QString, refused);
        for (const QString& at : made.split(' ')) {
            QVERIFY(QDir().mkpath(at.contains('-') ? QFileInfo(file(at)).path() : file(at)));
            if (at.contains('-')) writeFile(file(at), SalesTotals::kMadeEmpty);
        }
        { const SaleJournal::Lock lock; }
        SaleRecord::folder();
        // With its folders, the whole tree is another's, as another account leaves it; before
        // the first sale, no folder is made in it.
        auto locked = std::make_unique<UnwritablePlace>(
            file(place),
            how == "read-only" ? UnwritablePlace::How::ReadOnly : UnwritablePlace::How::OtherUser,
            place == "Revenue" && made != "Revenue");
        if (!locked->made()) QSKIP("this user cannot give a file to another user");
        const QStringList before = folderHash(store_->path());

        SaleCompletion::Outcome outcome;
        {
            const PermissionsEnforced enforced;
            if (!locked->refused())
                QSKIP("this user may write where it may not (root): the system never refuses");
            outcome = complete(saleOf(fixtureRows()));
        }

        QVERIFY(!outcome.recorded);
        QCOMPARE(outcome.notRecorded,
                 QString("The sale could not be recorded, so nothing of it was changed: %1 \"%2\" "
                         "cannot be written by this user (%3).")
                     .arg(refused.contains('-') ? "the sales totals file" : "the folder",
                          file(refused), QString::fromLocal8Bit(std::strerror(EACCES))));
        QCOMPARE(folderHash(store_->path()), before);
        QCOMPARE(item("Tools", widget_).quantity, 10);
        QCOMPARE(commits_, 0);
        QVERIFY(!store_->db().inTransaction());
        QCOMPARE(journals(), QStringList());

        locked.reset();
        QVERIFY(complete(saleOf(fixtureRows())).recorded);
        QCOMPARE(readFile(file("Revenue/Monthly/03-2024")), kFixtureTotals);
        QCOMPARE(readFile(file("Revenue/Daily/03-05-2024")), kFixtureTotals);
        QCOMPARE(item("Tools", widget_).quantity, 8);
    }
};

QTEST_MAIN(SaleCompletionTest)
#include "SaleCompletionTest.moc"
