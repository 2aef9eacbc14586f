// An undo, a re-dating, Sales-window moves and deletions of a day and of a month, each with
// the list of the sales the totals count elsewhere ("Revenue/.uncounted" and its parts) of a
// shop that sold 200 sales a day for 20 years and moved or deleted every old day and month,
// against the same change in a shop with no list, in the same iteration, each side going first
// in every other iteration (Paired.h). The two shops lie in folders of their own, each with a
// small item store and the day of 200 sales the changes work on; the list is built in the
// bench, through the list's own writer: in every other year each day was moved to the same day
// forty years on, in the others deleted, and every month deleted; "--years=N" for N years.
// Target: each change within 1.5 times its time with no list ("vs_nolist_median").
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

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
#include "store/SaleRecord.h"
#include "store/UncountedSales.h"
#include "store/UncountedStore.h"

namespace {

constexpr int kItems = 1000;
constexpr int kSalesADay = 200;
constexpr int kPairs = 15;
int lines = 0;
int years = 20;
// The last year of the list's sales.
int lastYear() { return 2006 + years - 1; }

// One shop: its folder and its item store.
struct Shop {
    QTemporaryDir folder;
    std::shared_ptr<platform::Database> db = std::make_shared<platform::Database>();

    void enter() const {
        platform::AppFolder::setPath(folder.path());
        Globals::thedatabase = db;
    }
};
Shop* listed = nullptr;
Shop* bare = nullptr;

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

// The list of `years` years of 200 sales a day from 2 January 2006, each day moved or deleted,
// each month deleted; how many lines it holds goes to `lines`.
bool buildList(int years) {
    using Period = UncountedSales::Period;
    using Where = UncountedSales::Where;
    using Why = UncountedSales::Why;
    QDir().mkpath(platform::AppFolder::filePath(QStringLiteral("Revenue")));
    for (int year = 0; year < years; ++year) {
        UncountedSales list;
        const QDate first(2006 + year, 1, year == 0 ? 2 : 1);
        for (QDate day = first; day.year() == first.year(); day = day.addDays(1)) {
            const QString dayFile = SalesTotals::name(Period::Day, day);
            const QString movedTo = SalesTotals::name(Period::Day, day.addYears(40));
            for (int i = 0; i < kSalesADay; ++i) {
                const QString record = SaleRecord::name(QDateTime(day, QTime(8, 0)).addSecs(60 * i));
                list.set(record, Period::Day,
                         year % 2 == 0 ? Where{Why::Moved, movedTo} : Where{Why::Deleted, dayFile});
                list.set(record, Period::Month,
                         Where{Why::Deleted, SalesTotals::name(Period::Month, day)});
            }
        }
        const UncountedSales::Change change = UncountedSales().changeTo(list);
        lines += int(change.set.size());
        if (!UncountedStore::write(change)) return false;
    }
    return true;
}

// The same change on both shops, `prepare` run untimed in each first.
template <typename Prepare, typename Change>
void pair(benchmark::State& state, Prepare prepare, Change change) {
    bench::Paired paired;
    int turn = 0;
    for (auto _ : state) {
        paired.runPrepared([&] { listed->enter(), prepare(turn); }, [&] { change(turn); },
                           [&] { bare->enter(), prepare(turn); }, [&] { change(turn); });
        state.SetIterationTime(paired.lastMeasuredSeconds());
        ++turn;
    }
    state.counters["lines"] = lines;
    paired.report(state, "list", "nolist");
}

// The changes work in the list's last year, whose days and months were all moved or deleted
// (the list's sales lie from 8:00 on): each iteration's sale is at 20:00 of a day, or of a
// month, of its own.
QString sold;
QDate saleDay(int turn) { return QDate(lastYear(), 1, 1).addDays(turn * 3); }
QDate saleMonth(int turn) { return QDate(lastYear(), 1, 10).addMonths(turn); }
void sellOwnDay(int turn) { sold = sell(QDateTime(saleDay(turn), QTime(20, 0)), turn); }
void sellOwnMonth(int turn) { sold = sell(QDateTime(saleMonth(turn), QTime(20, 0)), turn); }

void BM_Undo(benchmark::State& state) {
    pair(
        state,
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
    pair(state, sellOwnDay, [](int turn) {
        PurchaseUndo::redate(Globals::thedatabase.get(), sold,
                             SaleRecord::name(QDateTime(saleDay(turn).addDays(1), QTime(20, 0))),
                             commit);
    });
}

// The Sales window gives the period's file of each iteration's sale another date, `yearsOn`
// later, or deletes it (no `yearsOn`).
void changePeriod(benchmark::State& state, SalesTotals::Period period,
                  std::optional<int> yearsOn) {
    const bool day = period == SalesTotals::Period::Day;
    pair(state, day ? sellOwnDay : sellOwnMonth, [=](int turn) {
        const QDate date = day ? saleDay(turn) : saleMonth(turn);
        const QString name = SalesTotals::name(period, date);
        if (yearsOn)
            SalesTotalsList::redate(period, name, date.addYears(*yearsOn),
                                    Globals::thedatabase.get(), commit);
        else
            SalesTotalsList::remove(period, name, Globals::thedatabase.get(), commit);
    });
}

void BM_DayMoveIntoAnotherMonth(benchmark::State& state) {
    changePeriod(state, SalesTotals::Period::Day, 5);
}
void BM_DayDelete(benchmark::State& state) {
    changePeriod(state, SalesTotals::Period::Day, std::nullopt);
}
void BM_MonthMove(benchmark::State& state) {
    changePeriod(state, SalesTotals::Period::Month, 10);
}
void BM_MonthDelete(benchmark::State& state) {
    changePeriod(state, SalesTotals::Period::Month, std::nullopt);
}

BENCHMARK(BM_Undo)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Redate)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DayMoveIntoAnotherMonth)
    ->Iterations(kPairs)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_DayDelete)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_MonthMove)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_MonthDelete)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    years = shop::takeNumberOption(argc, argv, "--years=", years);
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Globals::Currency = QStringLiteral("$");
    Shop withList;
    Shop without;
    for (Shop* shop : {&withList, &without}) {
        shop->enter();
        if (!shop::build(ItemSchema::livePath(), kItems)) return 1;
        if (!shop->db->Connect(ItemSchema::livePath())) return 1;
        if (!sellDay(QDate(lastYear(), 6, 5))) return 1;
    }
    withList.enter();
    if (!buildList(years)) return 1;
    listed = &withList;
    bare = &without;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Globals::thedatabase.reset();
    for (Shop* shop : {&withList, &without}) shop->db->Close();
    return 0;
}
