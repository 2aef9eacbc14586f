// An undo, a re-dating, a Sales-window day move into another month and a day's deletion, each
// with a large list of the sales the totals count elsewhere ("Revenue/.uncounted") against the
// same change in a shop with no list, in the same iteration, each side going first in every
// other iteration (Paired.h). The two shops lie in folders of their own, each with a small item
// store and the day of 200 sales the changes work on; the list is built in the bench: every
// line of a sale whose day and month were deleted in the Sales window, as many as the list may
// hold (its bound, some two hundred thousand lines), or "--lines=N".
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

namespace {

constexpr int kItems = 1000;
constexpr int kSalesADay = 200;
constexpr int kPairs = 15;
int lines = 0;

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

// The shop's day of sales on `day`, at a sale a minute from 8:00.
bool sellDay(QDate day) {
    for (int i = 0; i < kSalesADay; ++i)
        if (sell(QDateTime(day, QTime(8, 0)).addSecs(60 * i), i).isEmpty()) return false;
    return true;
}

// The list of `count` lines: sales of past days whose day and month files were deleted.
bool buildList(int count) {
    UncountedSales list;
    const QDateTime first(QDate(2006, 1, 2), QTime(8, 0));
    for (int i = 0; i < count / 2; ++i) {
        const QDateTime at = first.addSecs(qint64(i / kSalesADay) * 86400 + 60 * (i % kSalesADay));
        const QString record = SaleRecord::name(at);
        list.set(
            record, UncountedSales::Period::Day,
            UncountedSales::Where{UncountedSales::Why::Deleted,
                                  UncountedSales::ownFile(record, UncountedSales::Period::Day)});
        list.set(
            record, UncountedSales::Period::Month,
            UncountedSales::Where{UncountedSales::Why::Deleted,
                                  UncountedSales::ownFile(record, UncountedSales::Period::Month)});
    }
    QDir().mkpath(platform::AppFolder::filePath(QStringLiteral("Revenue")));
    return platform::SafeFile::write(UncountedSales::path(), list.bytes());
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

// Each iteration's sale, on a day of its own in 2030.
QString sold;
QDate saleDay(int turn) { return QDate(2030, 1, 1).addDays(turn * 3); }
void sellOwnDay(int turn) { sold = sell(QDateTime(saleDay(turn), QTime(9, 0)), turn); }

void BM_Undo(benchmark::State& state) {
    pair(
        state,
        // A sale of the day of 200 sales, undone.
        [](int turn) { sold = sell(QDateTime(QDate(2029, 6, 5), QTime(20, 0)).addSecs(turn), 7); },
        [](int) {
            QStringList gone;
            PurchaseUndo::undo(Globals::thedatabase.get(), sold, commit, gone);
        });
}

void BM_Redate(benchmark::State& state) {
    pair(state, sellOwnDay, [](int turn) {
        PurchaseUndo::redate(Globals::thedatabase.get(), sold,
                             SaleRecord::name(QDateTime(saleDay(turn).addDays(1), QTime(9, 0))),
                             commit);
    });
}

void BM_DayMoveIntoAnotherMonth(benchmark::State& state) {
    pair(state, sellOwnDay, [](int turn) {
        SalesTotalsList::redate(SalesTotals::Period::Day,
                                SalesTotals::name(SalesTotals::Period::Day, saleDay(turn)),
                                saleDay(turn).addYears(5), Globals::thedatabase.get(), commit);
    });
}

void BM_DayDelete(benchmark::State& state) {
    pair(state, sellOwnDay, [](int turn) {
        SalesTotalsList::remove(SalesTotals::Period::Day,
                                SalesTotals::name(SalesTotals::Period::Day, saleDay(turn)),
                                Globals::thedatabase.get(), commit);
    });
}

BENCHMARK(BM_Undo)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Redate)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DayMoveIntoAnotherMonth)
    ->Iterations(kPairs)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_DayDelete)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // As many lines as the list may hold unless "--lines=N" says otherwise.
    lines = shop::takeNumberOption(argc, argv, "--lines=", int(UncountedSales::kMostWritten / 48));
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Globals::Currency = QStringLiteral("$");
    Shop withList;
    Shop without;
    for (Shop* shop : {&withList, &without}) {
        shop->enter();
        if (!shop::build(ItemSchema::livePath(), kItems, false)) return 1;
        if (!shop->db->Connect(ItemSchema::livePath())) return 1;
        if (!sellDay(QDate(2029, 6, 5))) return 1;
    }
    withList.enter();
    if (!buildList(lines)) return 1;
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
