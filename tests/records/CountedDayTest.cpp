#include <QtTest>
#include <ctime>
#include <memory>

#include "platform/Database.h"
#include "pos/CartRow.h"
#include "pos/SaleCompletion.h"
#include "records/PurchaseUndo.h"
#include "records/SalesTotalsList.h"
#include "store/Globals.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"

using Period = SalesTotals::Period;

namespace {

// The computer's time zone, as the system reads it from TZ.
void setZone(const QByteArray& zone) {
    qputenv("TZ", zone);
    ::tzset();
}

enum class Change { Undo, Redate, DayMove, MonthMove };

// What the checker knows of a sale: its amount in whole dollars (one unit, no tax) and the day's
// and month's files holding its share.
struct Share {
    int dollars = 0;
    QString day;
    QString month;
};

}  // namespace

Q_DECLARE_METATYPE(Change)

// A sale is taken off, re-dated from and moved with the day and month files that counted it,
// whatever the computer's time zone is when that is done: the zone it was sold in is what its
// record tells.
class CountedDayTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempStore> store_;
    QByteArray oldZone_;
    QMap<QString, Share> shares_;

    PurchaseUndo::Commit commit() {
        return [this] { return store_->db().Commit(); };
    }

    // Sells a special cost of `dollars` at `date` (local time of the zone now); its record.
    QString sell(const QDateTime& date, int dollars) {
        SaleCompletion::Sale sale;
        sale.date = date;
        const QString price = Globals::getDollar(dollars);
        sale.rows << CartRow::special("Repair", QString::number(dollars));
        sale.subTotal = sale.total = sale.cashTender = price;
        sale.taxFees = sale.changeDue = Globals::getDollar(0);
        const SaleCompletion::Outcome outcome =
            SaleCompletion::complete(&store_->db(), sale, commit());
        if (!outcome.recorded || !outcome.problems().isEmpty()) return {};
        const QString name = SaleRecord::name(outcome.date);
        shares_[name] = {dollars, SalesTotals::name(Period::Day, date.date()),
                         SalesTotals::name(Period::Month, date.date())};
        return name;
    }

    // Every day's and month's totals file against the checker's shares: a file that holds no
    // share holds exactly 0. Empty when they agree.
    QString disagreement(const QSet<QString>& files) const {
        QMap<QString, QPair<int, int>> expected;
        for (const QString& file : files) expected[file] = {0, 0};
        for (const Share& share : shares_)
            for (const QString& file : {"Daily/" + share.day, "Monthly/" + share.month}) {
                expected[file].first += 1;
                expected[file].second += share.dollars;
            }
        QMap<QString, QByteArray> held;
        for (const QString folder : {"Daily", "Monthly"})
            for (const QString& name : filesIn(store_->file("Revenue/" + folder)))
                held[folder + '/' + name] =
                    readFile(store_->file("Revenue/" + folder + '/' + name));
        QMap<QString, QByteArray> want;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            want[it.key()] = QString("%1\r%2\r0\r").arg(it->first).arg(it->second).toUtf8();
        if (held == want) return {};
        QStringList told;
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            told << it.key() + '=' + QString::fromUtf8(*it).replace('\r', '/');
        return "held " + told.join(", ");
    }

private slots:
    void init() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        oldZone_ = qgetenv("TZ");
        store_ = std::make_unique<TempStore>();
        Globals::Currency = "$";
        shares_.clear();
    }
    void cleanup() {
        store_.reset();
        if (oldZone_.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldZone_);
        ::tzset();
    }

    // Sold half an hour before midnight with a sale half an hour after it beside it, in one zone;
    // then, in another, one of the four changes, and both sales undone after it: every totals
    // file exact after each step, and back at exactly 0 in the end.
    void changesFollowTheDayTheSaleWasCountedUnder_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QByteArray>("soldIn");
        QTest::addColumn<QByteArray>("changedIn");
        QTest::addColumn<QDate>("day");
        const QList<QPair<QByteArray, QByteArray>> zones{
            {"America/Los_Angeles", "Asia/Tokyo"},
            {"Asia/Tokyo", "America/Los_Angeles"},
            {"Pacific/Kiritimati", "Pacific/Pago_Pago"}};
        const QList<QPair<const char*, Change>> changes{{"undo", Change::Undo},
                                                        {"re-dating", Change::Redate},
                                                        {"day move", Change::DayMove},
                                                        {"month move", Change::MonthMove}};
        for (const auto& [what, change] : changes)
            for (const auto& [soldIn, changedIn] : zones)
                for (const QDate day : {QDate(2026, 12, 5), QDate(2026, 11, 30)})
                    QTest::addRow("%s, %s to %s, %s", what, soldIn.constData(),
                                  changedIn.constData(), qPrintable(day.toString(Qt::ISODate)))
                        << change << soldIn << changedIn << day;
    }
    void changesFollowTheDayTheSaleWasCountedUnder() {
        QFETCH(Change, change);
        QFETCH(QByteArray, soldIn);
        QFETCH(QByteArray, changedIn);
        QFETCH(QDate, day);
        setZone(soldIn);
        const QString late = sell(QDateTime(day, QTime(23, 30)), 10);
        const QString beside = sell(QDateTime(day.addDays(1), QTime(0, 30)), 25);
        QVERIFY(!late.isEmpty() && !beside.isEmpty());
        // The files every step is checked over, the gone ones holding nothing.
        QSet<QString> files;
        for (const Share& share : shares_)
            files << "Daily/" + share.day << "Monthly/" + share.month;
        QVERIFY2(disagreement(files).isEmpty(), qPrintable(disagreement(files)));

        setZone(changedIn);
        QString undone = late;
        switch (change) {
            case Change::Undo:
                break;
            case Change::Redate: {
                // Typed as the day three days on at noon, in the zone of now.
                const QDate to = day.addDays(3);
                const QString name = SaleRecord::name(QDateTime(to, QTime(12, 0)));
                const PurchaseUndo::Redate redated =
                    PurchaseUndo::redate(&store_->db(), late, name, commit());
                QCOMPARE(redated.outcome, SaleRecord::Rename::Renamed);
                QVERIFY(redated.totalsLeft.isEmpty() && !redated.journalKept);
                Share share = shares_.take(late);
                share.day = SalesTotals::name(Period::Day, to);
                share.month = SalesTotals::name(Period::Month, to);
                shares_[name] = share;
                files << "Daily/" + share.day << "Monthly/" + share.month;
                undone = name;
                break;
            }
            case Change::DayMove: {
                // Ten days on: from the last of a month into the next one.
                const QString from = SalesTotals::name(Period::Day, day);
                const QDate to = day.addDays(10);
                QCOMPARE(SalesTotalsList::redate(Period::Day, from, to, &store_->db(), commit()),
                         SalesTotalsList::Redate::Renamed);
                for (Share& share : shares_)
                    if (share.day == from) {
                        share.day = SalesTotals::name(Period::Day, to);
                        share.month = SalesTotals::name(Period::Month, to);
                    }
                files.remove("Daily/" + from);
                files << "Daily/" + SalesTotals::name(Period::Day, to)
                      << "Monthly/" + SalesTotals::name(Period::Month, to);
                break;
            }
            case Change::MonthMove: {
                const QString from = SalesTotals::name(Period::Month, day);
                const QDate to = day.addMonths(2);
                QCOMPARE(SalesTotalsList::redate(Period::Month, from, to, &store_->db(), commit()),
                         SalesTotalsList::Redate::Renamed);
                for (Share& share : shares_)
                    if (share.month == from) share.month = SalesTotals::name(Period::Month, to);
                files.remove("Monthly/" + from);
                files << "Monthly/" + SalesTotals::name(Period::Month, to);
                break;
            }
        }
        QVERIFY2(disagreement(files).isEmpty(), qPrintable(disagreement(files)));

        for (const QString& name : {undone, beside}) {
            QStringList gone;
            QList<PurchaseUndo::TotalsLeft> left;
            QCOMPARE(PurchaseUndo::undo(&store_->db(), name, commit(), gone, &left),
                     PurchaseUndo::Result::Undone);
            QVERIFY(left.isEmpty());
            shares_.remove(name);
            QVERIFY2(disagreement(files).isEmpty(), qPrintable(name + ": " + disagreement(files)));
        }
    }
};

QTEST_GUILESS_MAIN(CountedDayTest)
#include "CountedDayTest.moc"
