// Completing a sale of 50 lines (the record, the stock and unit sales in one transaction with
// its commit and stamp, the month's and the day's totals) against the same SQLite transaction
// and the same file writes done bare in the same iteration: prepared statements stepped through
// SQLite, the record and totals texts made with snprintf and written with write, fsync and
// rename as the safe writes do. Target: at most twice the bare time ("vs_bare_median"). The
// same sale completed without its journal is timed against the bare sale as well, for the
// journal's cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Paired.h"
#include "WholeFileWrite.h"
#include "maintenance/ItemRecord.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "pos/SaleCompletion.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"

namespace {

constexpr int kItems = 2000;
constexpr int kLines = 50;
const QString kTable = QStringLiteral("Tools");

QString itemName(int i) { return QStringLiteral("Item %1").arg(i); }

bool buildDatabase() {
    Globals::thedatabase = ItemDatabase::createNew(ItemSchema::livePath());
    platform::Database* db = Globals::thedatabase.get();
    if (!db) return false;
    db->InsertRecord(ItemSchema::kCategoryList, {{QStringLiteral("Name"), kTable}});
    db->SQLExecute(ItemSchema::createTableOrderB(kTable));
    for (int i = 0; i < kItems; ++i) {
        ItemRecord item;
        item.name = itemName(i);
        item.id = QStringLiteral("ID%1").arg(i);
        item.category = kTable;
        item.price = 2.5;
        item.quantity = 1000000;
        item.description =
            ItemRecord::composeDetails(QStringLiteral("Information"), QStringLiteral("2"),
                                       QStringLiteral("1.25"), QStringLiteral("0"));
        if (!ItemStore::insertItem(*db, kTable, item)) return false;
    }
    return db->Commit();
}

// Every 40th item, one unit each.
QList<CartRow> saleRows() {
    QList<CartRow> rows;
    for (int line = 0; line < kLines; ++line) {
        const int i = line * (kItems / kLines);
        CartRow row;
        row.cells = QStringList{itemName(i), "1",       "$2.50", "2.5",
                                kTable,      "1000000", "1.25",  "ID" + QString::number(i),
                                kTable};
        row.table = kTable;
        row.rowid = i + 1;
        rows << row;
    }
    return rows;
}

// The bare sale.

struct Bare {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* update = nullptr;
    std::string folder;
};

// The bare records' names: one second apart, across every run of the benchmark.
long long bareSecond = 3792319629;

bool step(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool addTotals(const std::string& path, long units, double net, double tax) {
    char text[256] = {};
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        if (::read(fd, text, sizeof text - 1) < 0) text[0] = 0;
        ::close(fd);
    }
    char* at = text;
    units += std::strtol(at, &at, 10);
    net += std::strtod(at + (*at ? 1 : 0), &at);
    tax += std::strtod(at + (*at ? 1 : 0), &at);
    std::snprintf(text, sizeof text, "%ld\r%.15g\r%.15g\r", units, net, tax);
    return bench::writeWhole(path, text, true);
}

bool bareSale(Bare& bare, const QList<CartRow>& rows) {
    std::string record = "Receipt: DFCACECAHAK\r\r3/5/2024 @ 2:07:09 PM: \r--------------------\r";
    if (!step(bare.db, "BEGIN IMMEDIATE")) return false;
    for (const CartRow& row : rows) {
        const QByteArray name = row.cell(CartRow::Name).toUtf8();
        const QByteArray quantity = row.cell(CartRow::Quantity).toUtf8();
        record += name.toStdString() + "(Tools:" + quantity.toStdString() + ":" +
                  row.cell(CartRow::ProductId).toStdString() + ")::2.5\r";
        sqlite3_bind_int64(bare.select, 1, row.rowid);
        sqlite3_bind_text(bare.select, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(bare.select) != SQLITE_ROW) return false;
        const long long units = std::atoll(quantity.constData());
        const long long stock = sqlite3_column_int64(bare.select, 0) - units;
        std::string details = reinterpret_cast<const char*>(sqlite3_column_text(bare.select, 1));
        const size_t last = details.rfind("::;::") + 5;
        details =
            details.substr(0, last) + std::to_string(std::atoll(details.c_str() + last) + units);
        sqlite3_reset(bare.select);
        sqlite3_bind_int64(bare.update, 1, stock);
        sqlite3_bind_text(bare.update, 2, details.c_str(), int(details.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(bare.update, 3, row.rowid);
        if (sqlite3_step(bare.update) != SQLITE_DONE) return false;
        sqlite3_reset(bare.update);
    }
    if (!step(bare.db, "COMMIT")) return false;
    // The stamp, written in place.
    const int stamp = ::open((bare.folder + "/stamp").c_str(), O_RDWR | O_CREAT, 0644);
    const double now = 0;
    if (stamp < 0 || ::pwrite(stamp, &now, sizeof now, 0) != sizeof now) return false;
    ::close(stamp);

    record +=
        "--------------------\rPayment Type:: Cash\rSub Total:: 125\r+ Tax/Fees:: 9.07\r"
        "Total:: 134.07\r\rCash Tender:: 140\rChange Due:: 5.93\r\rNet Profit:: 62.5\r";
    char name[32];
    std::snprintf(name, sizeof name, "/%020lld", bareSecond++);
    return bench::writeWhole(bare.folder + "/Transactions" + name, record, false) &&
           addTotals(bare.folder + "/03-2024", kLines, 62.5, 9.07) &&
           addTotals(bare.folder + "/03-05-2024", kLines, 62.5, 9.07);
}

// The bare side's database and folder, opened once for a benchmark.
class BareSide {
public:
    BareSide() {
        bare_.folder = platform::AppFolder::filePath(QStringLiteral("bare")).toStdString();
        QDir().mkpath(QString::fromStdString(bare_.folder + "/Transactions"));
        ready_ =
            sqlite3_open(ItemSchema::livePath().toUtf8().constData(), &bare_.db) == SQLITE_OK &&
            sqlite3_prepare_v2(bare_.db,
                               "SELECT Quantity, Description FROM \"Tools\" WHERE rowid = ? AND "
                               "Name = ?",
                               -1, &bare_.select, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(bare_.db,
                               "UPDATE \"Tools\" SET Quantity = ?, Description = ? WHERE rowid = ?",
                               -1, &bare_.update, nullptr) == SQLITE_OK;
    }
    ~BareSide() {
        sqlite3_finalize(bare_.select);
        sqlite3_finalize(bare_.update);
        sqlite3_close(bare_.db);
    }
    bool ready() const { return ready_; }
    bool sell(const QList<CartRow>& rows) { return bareSale(bare_, rows); }

private:
    Bare bare_;
    bool ready_ = false;
};

// The sales' dates: one second apart, across every run of the benchmark, so that no sale finds
// its record's name taken.
QDateTime saleDate(QDate(2024, 3, 5), QTime(14, 7, 9));

void BM_SaleCompletion(benchmark::State& state) {
    BareSide bare;
    if (!bare.ready()) return state.SkipWithError("the database could not be opened");
    const QList<CartRow> rows = saleRows();
    SaleCompletion::Sale sale{saleDate, rows,   "$125.00", "$9.07", "$134.07",
                              -1,       "Cash", "$140.00", "$5.93"};
    bench::Paired pair;
    for (auto _ : state) {
        bool completed = false;
        bool bareDone = false;
        pair.run(
            [&] {
                const SaleCompletion::Outcome outcome = SaleCompletion::complete(
                    Globals::thedatabase.get(), sale, [] { return ItemStore::CommitWithStamp(); });
                completed = outcome.problems().isEmpty() && outcome.committed;
            },
            [&] { bareDone = bare.sell(rows); });
        if (!completed) return state.SkipWithError("the sale did not complete");
        if (!bareDone) return state.SkipWithError("the bare sale failed");
        saleDate = saleDate.addSecs(1);
        sale.date = saleDate;
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    pair.report(state, "sale", "bare");
}

// The same sale as it was completed before the journal: the record, the stock changes and
// their commit, the month's and the day's totals, each step safe on its own but a crash between
// two of them leaving half a sale. The journal's cost is the difference to BM_SaleCompletion.
void BM_SaleWithoutJournal(benchmark::State& state) {
    const QList<CartRow> rows = saleRows();
    const SalesTotals totals = SalesTotals::of(kLines, 62.5, 9.07);
    BareSide bare;
    if (!bare.ready()) return state.SkipWithError("the database could not be opened");
    bench::Paired pair;
    for (auto _ : state) {
        bool whole = false;
        bool bareDone = false;
        pair.run(
            [&] {
                SaleRecord record = SaleCompletion::record(
                    {saleDate, rows, "$125.00", "$9.07", "$134.07", -1, "Cash", "$140.00", "$5.93"},
                    62.5);
                whole = record.fileNew().has_value();
                for (const CartRow& row : rows)
                    whole = whole &&
                            ItemStore::changeStockAndSales(*Globals::thedatabase, kTable, row.rowid,
                                                           row.cell(CartRow::Name),
                                                           1) == ItemStore::StockChange::Changed;
                whole = whole && ItemStore::CommitWithStamp() &&
                        SalesTotals::add(SalesTotals::Period::Month, record.date.date(), totals) &&
                        SalesTotals::add(SalesTotals::Period::Day, record.date.date(), totals);
            },
            [&] { bareDone = bare.sell(rows); });
        if (!whole) return state.SkipWithError("the sale did not complete");
        if (!bareDone) return state.SkipWithError("the bare sale failed");
        saleDate = saleDate.addSecs(1);
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    pair.report(state, "sale_without_journal", "bare");
}

BENCHMARK(BM_SaleCompletion)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SaleWithoutJournal)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    platform::AppFolder::setPath(folder.path());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Globals::Currency = QStringLiteral("$");
    if (!buildDatabase()) return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Globals::thedatabase->Close();
    return 0;
}
