// An undo, a re-dating, Sales-window moves and deletions of a day and of a month, each with
// the list of the sales the totals count elsewhere ("Revenue/.uncounted" and its parts) of a
// shop that sold 200 sales a day for 20 years and moved or deleted every old day and month,
// against the same change in a shop with no list, in the same iteration, each side going first
// in every other iteration (Paired.h). The shops lie in folders of their own, each with a small
// item store and the day of 200 sales the undo works on; the list is built in the bench, through
// the list's own writer: in every other year each day was moved to the same day forty years on,
// in the others deleted, and every month deleted but one of the last year, into which the month
// shares of the first years' sales were moved, so that its part lies near the bound of a part
// (UncountedSales::kMostWritten). "--years=N" (5 or more) for N years. Every change works in the
// list's own years.
// Both shops' "Transactions" hold 200,000 records (the list's sales of the 1000 days before the
// days changed), as a shop of 200 sales a day holds after less than three years; a day move into
// the month near its bound meets that part. Then each move and deletion of a period in such a
// shop without the list, against the same in a shop of only 200 records ("vs_fewrecords"); the
// names of "Transactions" are listed once by the first such change after the program starts and
// kept current from then on, so that first change is timed on its own too.
// Targets: each change within 1.5 times its time with no list ("vs_nolist_median"), and a
// period's move or deletion within 2 times its time with 200 records ("vs_fewrecords_median").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "Paired.h"
#include "ShopStore.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "pos/SaleCompletion.h"
#include "records/PurchaseUndo.h"
#include "records/SalesTotalsList.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/RecordNames.h"
#include "store/SaleRecord.h"
#include "store/UncountedSales.h"
#include "store/UncountedStore.h"

namespace {

constexpr int kItems = 1000;
constexpr int kSalesADay = 200;
constexpr int kPairs = 15;
// The records a shop-sized "Transactions" holds: 1000 days of 200 sales.
constexpr int kRecordDays = 1000;
int lines = 0;
int years = 20;
// The first and the last year of the list's sales.
constexpr int kFirstYear = 2006;
int lastYear() { return kFirstYear + years - 1; }
// The month of the last year into which the first years' month shares were moved.
QDate fullMonth() { return QDate(lastYear(), 10, 1); }
// The "in" lines that month's part holds: 32 bytes each, so that the part lies 64 KiB within
// its bound.
constexpr int kInFullMonth = int((UncountedSales::kMostWritten - (64 << 10)) / 32);

// One shop: its folder and its item store.
struct Shop {
    QTemporaryDir folder;
    std::shared_ptr<platform::Database> db = std::make_shared<platform::Database>();

    void enter() const {
        platform::AppFolder::setPath(folder.path());
        Globals::thedatabase = db;
    }
};
// The list against no list, both with a shop-sized "Transactions"; 200,000 records against
// 200, both without the list.
struct Sides {
    Shop* measured;
    Shop* baseline;
    const char* measuredName;
    const char* baselineName;
};
Sides listSides;
Sides recordSides;

bool commit() { return Globals::thedatabase->Commit(); }

// A sale of one unit of an item at `date`.
SaleCompletion::Sale oneSale(const QDateTime& date, int item) {
    SaleCompletion::Sale sale{date, {}, {}, {}, {}, -1, QStringLiteral("Cash"), {}, {}};
    const QString table = shop::categoryName(item % shop::kCategories);
    const qint64 rowid = 1 + item / shop::kCategories;
    const std::optional<platform::RecordSet> found =
        Globals::thedatabase->SelectRows(table, QStringLiteral("rowid = ?"), {rowid});
    if (!found || found->eof()) return sale;
    const double price = found->doubleValue(QStringLiteral("Price"));
    sale.rows << shop::cartRowOf(*found, table, rowid);
    sale.subTotal = sale.total = sale.cashTender = Globals::getDollar(price);
    sale.taxFees = sale.changeDue = Globals::getDollar(0);
    return sale;
}

QString sell(const QDateTime& date, int item) {
    const SaleCompletion::Outcome outcome =
        SaleCompletion::complete(Globals::thedatabase.get(), oneSale(date, item), commit);
    return outcome.recorded ? SaleRecord::name(outcome.date) : QString();
}

// The shop's day of sales on `day`, at a sale a minute from 14:00.
bool sellDay(QDate day) {
    for (int i = 0; i < kSalesADay; ++i)
        if (sell(QDateTime(day, QTime(14, 0)).addSecs(60 * i), i).isEmpty()) return false;
    return true;
}

// The name of the list's sale `i` of `day`.
QString listSale(QDate day, int i) {
    return SaleRecord::name(QDateTime(day, QTime(8, 0)).addSecs(60 * i));
}

// The list of `years` years of 200 sales a day from 2 January 2006, each day moved or deleted,
// each month deleted but the first sales' month shares, moved into fullMonth(); how many lines
// it holds goes to `lines`.
bool buildList(int years) {
    using Period = UncountedSales::Period;
    using Where = UncountedSales::Where;
    using Why = UncountedSales::Why;
    QDir().mkpath(platform::AppFolder::filePath(QStringLiteral("Revenue")));
    const QString full = SalesTotals::name(Period::Month, fullMonth());
    int intoFull = kInFullMonth;
    for (int year = 0; year < years; ++year) {
        UncountedSales list;
        const QDate first(kFirstYear + year, 1, year == 0 ? 2 : 1);
        for (QDate day = first; day.year() == first.year(); day = day.addDays(1)) {
            const QString dayFile = SalesTotals::name(Period::Day, day);
            const QString movedTo = SalesTotals::name(Period::Day, day.addYears(40));
            for (int i = 0; i < kSalesADay; ++i) {
                const QString record = listSale(day, i);
                list.set(record, Period::Day,
                         year % 2 == 0 ? Where{Why::Moved, movedTo} : Where{Why::Deleted, dayFile});
                list.set(record, Period::Month,
                         intoFull-- > 0
                             ? Where{Why::Moved, full}
                             : Where{Why::Deleted, SalesTotals::name(Period::Month, day)});
            }
        }
        const UncountedSales::Change change = UncountedSales().changeTo(list);
        lines += int(change.set.size());
        if (!UncountedStore::write(change)) return false;
    }
    return true;
}

// The first day of the days whose sales "Transactions" holds: they end before the first day or
// month a change works on.
QDate firstRecordDay() { return QDate(lastYear() - 2, 1, 1).addDays(-kRecordDays); }

// The list's sales of kRecordDays days as records in this shop's "Transactions", written
// straight, each a sale of one unit.
bool writeRecords() {
    const QDir folder(SaleRecord::folder());
    for (QDate day = firstRecordDay(); day < QDate(lastYear() - 2, 1, 1); day = day.addDays(1))
        for (int i = 0; i < kSalesADay; ++i) {
            const QDateTime date = QDateTime(day, QTime(8, 0)).addSecs(60 * i);
            SaleRecord record = SaleRecord::dated(date);
            record.lines = {{QStringLiteral("Item %1").arg(i), shop::categoryName(i % 10),
                             QStringLiteral("1"), QStringLiteral("None"), 1.25 + i}};
            record.paymentType = QStringLiteral("Cash");
            record.subTotal = record.total = record.cashTender = 1.25 + i;
            QFile file(folder.filePath(SaleRecord::name(date)));
            if (!file.open(QIODevice::WriteOnly) || file.write(record.bytes()) < 0) return false;
        }
    return true;
}

// The records of the shop `from` in this shop's "Transactions" too, as links to the same files.
bool linkRecords(const Shop& from) {
    const QDir source(QDir(from.folder.path()).filePath(QStringLiteral("Transactions")));
    const QDir target(SaleRecord::folder());
    for (QDate day = firstRecordDay(); day < QDate(lastYear() - 2, 1, 1); day = day.addDays(1))
        for (int i = 0; i < kSalesADay; ++i) {
            const QString name = listSale(day, i);
            if (::link(QFile::encodeName(source.filePath(name)).constData(),
                       QFile::encodeName(target.filePath(name)).constData()) != 0)
                return false;
        }
    return true;
}

// The same change on both sides, `prepare` run untimed in each first.
template <typename Prepare, typename Change>
void pair(benchmark::State& state, const Sides& sides, Prepare prepare, Change change) {
    bench::Paired paired;
    int turn = 0;
    for (auto _ : state) {
        paired.runPrepared([&] { sides.measured->enter(), prepare(turn); }, [&] { change(turn); },
                           [&] { sides.baseline->enter(), prepare(turn); }, [&] { change(turn); });
        state.SetIterationTime(paired.lastMeasuredSeconds());
        ++turn;
    }
    state.counters["lines"] = lines;
    paired.report(state, sides.measuredName, sides.baselineName);
}

// The changes work in the list's years, whose days and months were all moved or deleted (the
// list's sales lie from 8:00 on): each iteration's sale is at 20:00 of a day of the last year,
// or of a month of the two years before, of its own; a day moves a year back, a month two.
QString sold;
QDate saleDay(int turn) { return QDate(lastYear(), 1, 1).addDays(turn * 3); }
QDate saleMonth(int turn) { return QDate(lastYear() - 2, 1, 20).addMonths(turn); }
void sellOwnDay(int turn) { sold = sell(QDateTime(saleDay(turn), QTime(20, 0)), turn); }
void sellOwnMonth(int turn) { sold = sell(QDateTime(saleMonth(turn), QTime(20, 0)), turn); }

void BM_Undo(benchmark::State& state) {
    pair(
        state, listSides,
        // A sale of the day of 200 sales, undone.
        [](int turn) {
            sold = sell(QDateTime(QDate(lastYear(), 6, 5), QTime(20, 0)).addSecs(turn), 7);
        },
        [](int) {
            QStringList gone;
            PurchaseUndo::undo(Globals::thedatabase.get(), sold, commit, gone);
        });
}

void BM_Redate(benchmark::State& state) {
    pair(state, listSides, sellOwnDay, [](int turn) {
        PurchaseUndo::redate(Globals::thedatabase.get(), sold,
                             SaleRecord::name(QDateTime(saleDay(turn).addDays(1), QTime(20, 0))),
                             commit);
    });
}

// The Sales window gives the period's file of each iteration's sale another date, `yearsOn`
// later (earlier when below 0), or deletes it (no `yearsOn`).
void changePeriod(benchmark::State& state, const Sides& sides, SalesTotals::Period period,
                  std::optional<int> yearsOn) {
    const bool day = period == SalesTotals::Period::Day;
    pair(state, sides, day ? sellOwnDay : sellOwnMonth, [=](int turn) {
        const QDate date = day ? saleDay(turn) : saleMonth(turn);
        const QString name = SalesTotals::name(period, date);
        if (yearsOn)
            SalesTotalsList::redate(period, name, date.addYears(*yearsOn),
                                    Globals::thedatabase.get(), commit);
        else
            SalesTotalsList::remove(period, name, Globals::thedatabase.get(), commit);
    });
}

// Each change of a period, against no list and against 200 records.
void dayMove(benchmark::State& state, const Sides& sides) {
    changePeriod(state, sides, SalesTotals::Period::Day, -1);
}
void dayDelete(benchmark::State& state, const Sides& sides) {
    changePeriod(state, sides, SalesTotals::Period::Day, std::nullopt);
}
void monthMove(benchmark::State& state, const Sides& sides) {
    changePeriod(state, sides, SalesTotals::Period::Month, -2);
}
void monthDelete(benchmark::State& state, const Sides& sides) {
    changePeriod(state, sides, SalesTotals::Period::Month, std::nullopt);
}
// A day moved into the month whose part lies near its bound: the change writes a line there.
void BM_DayMoveIntoTheFullMonth(benchmark::State& state) {
    pair(state, listSides, sellOwnDay, [](int turn) {
        SalesTotalsList::redate(SalesTotals::Period::Day,
                                SalesTotals::name(SalesTotals::Period::Day, saleDay(turn)),
                                fullMonth().addDays(turn), Globals::thedatabase.get(), commit);
    });
}

// The first day move after the program starts, which lists "Transactions" whole: into days half
// a year after those the day moves above went to.
void BM_DayMoveFirstAfterStartWithRecords(benchmark::State& state) {
    pair(
        state, recordSides,
        [](int turn) {
            RecordNames::forget();
            sellOwnDay(turn);
        },
        [](int turn) {
            SalesTotalsList::redate(SalesTotals::Period::Day,
                                    SalesTotals::name(SalesTotals::Period::Day, saleDay(turn)),
                                    saleDay(turn).addYears(-1).addMonths(6),
                                    Globals::thedatabase.get(), commit);
        });
}

// Every change in the order they run, each over kPairs pairs timed by hand.
void registerChanges() {
    const std::pair<const char*, std::function<void(benchmark::State&)>> changes[] = {
        {"BM_Undo", BM_Undo},
        {"BM_Redate", BM_Redate},
        {"BM_DayMoveIntoAnotherMonth", [](benchmark::State& s) { dayMove(s, listSides); }},
        {"BM_DayDelete", [](benchmark::State& s) { dayDelete(s, listSides); }},
        {"BM_MonthMove", [](benchmark::State& s) { monthMove(s, listSides); }},
        {"BM_MonthDelete", [](benchmark::State& s) { monthDelete(s, listSides); }},
        {"BM_DayMoveIntoTheFullMonth", BM_DayMoveIntoTheFullMonth},
        {"BM_DayMoveIntoAnotherMonthWithRecords",
         [](benchmark::State& s) { dayMove(s, recordSides); }},
        {"BM_DayDeleteWithRecords", [](benchmark::State& s) { dayDelete(s, recordSides); }},
        {"BM_MonthMoveWithRecords", [](benchmark::State& s) { monthMove(s, recordSides); }},
        {"BM_MonthDeleteWithRecords", [](benchmark::State& s) { monthDelete(s, recordSides); }},
        {"BM_DayMoveFirstAfterStartWithRecords", BM_DayMoveFirstAfterStartWithRecords}};
    for (const auto& [name, run] : changes)
        benchmark::RegisterBenchmark(name, run)
            ->Iterations(kPairs)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
}

}  // namespace

int main(int argc, char** argv) {
    // The months changed lie in the two years before the last, moved two years back.
    years = std::max(5, shop::takeNumberOption(argc, argv, "--years=", years));
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Globals::Currency = QStringLiteral("$");
    Shop withList;
    Shop withoutList;
    Shop withRecords;
    Shop withFewRecords;
    for (Shop* shop : {&withList, &withoutList, &withRecords, &withFewRecords}) {
        shop->enter();
        if (!shop::build(ItemSchema::livePath(), kItems)) return 1;
        if (!shop->db->Connect(ItemSchema::livePath())) return 1;
        if (!sellDay(QDate(lastYear(), 6, 5))) return 1;
    }
    withList.enter();
    if (!buildList(years) || !writeRecords()) return 1;
    for (Shop* shop : {&withoutList, &withRecords}) {
        shop->enter();
        if (!linkRecords(withList)) return 1;
    }
    listSides = {&withList, &withoutList, "list", "nolist"};
    recordSides = {&withRecords, &withFewRecords, "records", "fewrecords"};

    registerChanges();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Globals::thedatabase.reset();
    for (Shop* shop : {&withList, &withoutList, &withRecords, &withFewRecords}) shop->db->Close();
    return 0;
}
