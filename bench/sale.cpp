// Completing a sale of 1, 10 and 50 lines on a shop's store (ShopStore.h, 100,000 items unless
// "--items=N" says otherwise) against a minimal crash-safe sale done bare in the same iteration,
// each side going first in every other iteration (Paired.h).
//
// The bare sale is plain C++ over the SQLite C API and POSIX, on its own copy of the same store
// (so that neither connection finds its cache spoilt by the other's writes), at the same
// synchronous setting as the program's connection, and does what a sale needs to last whole
// through a crash at any point, no less:
// 1. the stock and unit sales of every line changed in one transaction (each row read by rowid
//    and name, as the program finds it), which also sets the database's mark (user_version) so
//    that a finish can tell whether the commit happened;
// 2. a journal naming every step (the rows, the mark, the record's name and bytes, the month's
//    and the day's totals before and after) written to a new file, synced, its folder synced;
// 3. the record written to a temporary file, synced, renamed to its name only if that is free
//    (renameat2 RENAME_NOREPLACE), its folder synced;
// 4. the commit;
// 5. the stamp written in place (unsynced, as the program writes it);
// 6. the month's and then the day's totals each written to a temporary file, synced, renamed
//    over the old file, the folder synced;
// 7. the journal removed and its folder synced.
// That is 13 syncs with SQLite's own (its journal, its journal's folder, the database). The
// program's sale does one more: the journal's id noted as ended once it is removed, so that a
// copy of it put back is never run (the list written to a temporary file, synced and renamed
// into the journal's folder, whose sync makes the journal's removal last too).
//
// Each side also prints what it asks of the system per sale: "_syncs" (fsync and fdatasync),
// "_renames" (renames and links), "_removals" (unlinks) counted by the bench's own definitions
// of those functions (SystemCalls.h), and "_calls", every system call, counted by the kernel's
// raw_syscalls:sys_enter tracepoint (-1 where the kernel does not give it).
//
// Target: at most 1.5 times the bare time by the median ("vs_bare_median").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "Paired.h"
#include "ShopStore.h"
#include "SystemCalls.h"
#include "WholeFileWrite.h"
#include "maintenance/ItemRecord.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "pos/SaleCompletion.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"

namespace {

int items = 100000;

QString barePath() { return platform::AppFolder::filePath(QStringLiteral("bare")); }

// A sale of `lines` items spread over the shop's categories and rows, one unit each, with its
// cart's totals as money texts.
SaleCompletion::Sale shopSale(int lines, const QDateTime& date) {
    SaleCompletion::Sale sale{date, {}, {}, {}, {}, -1, QStringLiteral("Cash"), {}, {}};
    const int rowsPerCategory = std::max(items / shop::kCategories, 1);
    double subTotal = 0;
    for (int line = 0; line < lines; ++line) {
        const QString table = shop::categoryName((line * 7) % shop::kCategories);
        const qint64 rowid = 1 + (line * 7919) % rowsPerCategory;
        const std::optional<platform::RecordSet> found =
            Globals::thedatabase->SelectRows(table, QStringLiteral("rowid = ?"), {rowid});
        if (!found || found->eof()) return {};
        const double price = found->doubleValue(QStringLiteral("Price"));
        sale.rows << shop::cartRowOf(*found, table, rowid);
        subTotal += price;
    }
    const double tax = Globals::roundUpCents(subTotal * 0.07);
    const double total = subTotal + tax;
    const double tender = std::ceil(total);
    sale.subTotal = Globals::getDollar(subTotal);
    sale.taxFees = Globals::getDollar(tax);
    sale.total = Globals::getDollar(total);
    sale.cashTender = Globals::getDollar(tender);
    sale.changeDue = Globals::getDollar(tender - total);
    return sale;
}

// The bare sale.

// One line of the sale as the bare side takes it: plain bytes.
struct BareLine {
    std::string table;
    long long rowid = 0;
    std::string name;
    std::string id;
    std::string lineTotal;
    long long units = 1;
};

struct BareTotals {
    long long units = 0;
    double net = 0;
    double tax = 0;
};

bool syncFolder(int folder) { return ::fsync(folder) == 0; }

bool writeAll(int fd, const std::string& bytes) {
    return ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

BareTotals readTotals(const std::string& path) {
    BareTotals totals;
    char text[256] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return totals;
    if (::read(fd, text, sizeof text - 1) < 0) text[0] = 0;
    ::close(fd);
    char* at = text;
    totals.units = std::strtoll(at, &at, 10);
    totals.net = std::strtod(at + (*at ? 1 : 0), &at);
    totals.tax = std::strtod(at + (*at ? 1 : 0), &at);
    return totals;
}

std::string totalsText(const BareTotals& totals) {
    char text[128];
    return std::string(text, size_t(std::snprintf(text, sizeof text, "%lld\r%.2f\r%.2f\r",
                                                  totals.units, totals.net, totals.tax)));
}

class BareSide {
public:
    // The bare side's store, a copy of `store`, with the same synchronous setting as `like`.
    BareSide(const QString& store, sqlite3* like) {
        folder_ = barePath().toStdString();
        for (const char* sub : {"/Transactions", "/Revenue/Monthly", "/Revenue/Daily", "/.journal"})
            QDir().mkpath(QString::fromStdString(folder_ + sub));
        const std::string path = folder_ + "/ItemsDatabase.rsd";
        QFile::remove(QString::fromStdString(path));
        if (!QFile::copy(store, QString::fromStdString(path))) return;
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK)
            return;
        const std::string synchronous = "PRAGMA synchronous = " + std::to_string(pragma(like));
        if (!exec(synchronous.c_str()) || pragma(db_) != pragma(like)) return;
        journalFolder_ =
            ::open((folder_ + "/.journal").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ready_ = journalFolder_ >= 0;
    }
    ~BareSide() {
        for (auto& [table, statements] : statements_) {
            sqlite3_finalize(statements.select);
            sqlite3_finalize(statements.update);
        }
        if (journalFolder_ >= 0) ::close(journalFolder_);
        sqlite3_close(db_);
    }
    BareSide(const BareSide&) = delete;
    BareSide& operator=(const BareSide&) = delete;

    bool ready() const { return ready_; }

    // The sale of `lines`; with `journal` false, steps 2 and 7 and the mark are left out.
    bool sell(const std::vector<BareLine>& lines, bool journal = true) {
        const std::string name = nameOf(nextSecond_++);
        std::string record = "Receipt: DFCACECAHAK\r\r3/5/2024 @ 2:07:09 PM: \r";
        record += "--------------------\r";
        std::string journalText = "sale " + name + "\r";
        long long units = 0;
        if (!exec("BEGIN IMMEDIATE")) return false;
        for (const BareLine& line : lines) {
            record += line.name + "(" + line.table + ":" + std::to_string(line.units) + ":" +
                      line.id + ")::" + line.lineTotal + "\r";
            if (!changeStock(line)) return rollback();
            journalText += line.table + "\t" + std::to_string(line.rowid) + "\t" + line.name +
                           "\t" + std::to_string(line.units) + "\r";
            units += line.units;
        }
        if (journal) {
            const std::string mark = "PRAGMA user_version = " + std::to_string(++mark_);
            if (!exec(mark.c_str())) return rollback();
            journalText += "mark " + std::to_string(mark_) + "\r";
        }
        record +=
            "--------------------\rPayment Type:: Cash\rSub Total:: 125\r+ Tax/Fees:: 9.07\r"
            "Total:: 134.07\r\rCash Tender:: 140\rChange Due:: 5.93\r\rNet Profit:: 62.5\r";

        const std::string monthPath = folder_ + "/Revenue/Monthly/03-2024";
        const std::string dayPath = folder_ + "/Revenue/Daily/03-05-2024";
        const BareTotals sale{units, 62.5, 9.07};
        const auto after = [&sale](BareTotals totals) {
            totals.units += sale.units;
            totals.net += sale.net;
            totals.tax += sale.tax;
            return totals;
        };
        const BareTotals month = readTotals(monthPath);
        const BareTotals day = readTotals(dayPath);
        const std::string monthAfter = totalsText(after(month));
        const std::string dayAfter = totalsText(after(day));

        const std::string journalPath = folder_ + "/.journal/" + name;
        if (journal) {
            journalText += "month " + totalsText(month) + monthAfter + "day " + totalsText(day) +
                           dayAfter + "record " + name + " " + std::to_string(record.size()) +
                           "\r" + record + "end\r";
            const int fd =
                ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) return rollback();
            const bool written = writeAll(fd, journalText) && ::fsync(fd) == 0;
            if (::close(fd) != 0 || !written || !syncFolder(journalFolder_)) return rollback();
        }
        if (!bench::writeWhole(folder_ + "/Transactions/" + name, record, false)) return rollback();
        if (!exec("COMMIT")) return rollback();
        const int stamp =
            ::open((folder_ + "/dbupdatetime.bin").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        const double now = double(nextSecond_);
        if (stamp < 0 || ::pwrite(stamp, &now, sizeof now, 0) != sizeof now) return false;
        ::close(stamp);
        if (!bench::writeWhole(monthPath, monthAfter, true) ||
            !bench::writeWhole(dayPath, dayAfter, true))
            return false;
        return !journal || (::unlink(journalPath.c_str()) == 0 && syncFolder(journalFolder_));
    }

private:
    struct Statements {
        sqlite3_stmt* select = nullptr;
        sqlite3_stmt* update = nullptr;
    };

    static int pragma(sqlite3* db) {
        sqlite3_stmt* statement = nullptr;
        int value = -1;
        if (sqlite3_prepare_v2(db, "PRAGMA synchronous", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }

    static std::string nameOf(long long second) {
        char name[32];
        std::snprintf(name, sizeof name, "%020lld", second);
        return name;
    }

    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == 0; }
    bool rollback() {
        exec("ROLLBACK");
        return false;
    }

    // The table's statements, prepared once for the connection's life.
    Statements* statementsFor(const std::string& table) {
        Statements& made = statements_[table];
        if (made.select) return &made;
        const std::string quoted = "\"" + table + "\"";
        const std::string select =
            "SELECT Quantity, Description FROM " + quoted + " WHERE rowid = ? AND Name = ?";
        const std::string update =
            "UPDATE " + quoted + " SET Quantity = ?, Description = ? WHERE rowid = ?";
        if (sqlite3_prepare_v2(db_, select.c_str(), -1, &made.select, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, update.c_str(), -1, &made.update, nullptr) != SQLITE_OK)
            return nullptr;
        return &made;
    }

    // The row's stock lowered and its unit sales (the last part of its details) raised.
    bool changeStock(const BareLine& line) {
        Statements* statements = statementsFor(line.table);
        if (!statements) return false;
        sqlite3_stmt* select = statements->select;
        sqlite3_bind_int64(select, 1, line.rowid);
        sqlite3_bind_text(select, 2, line.name.data(), int(line.name.size()), SQLITE_STATIC);
        if (sqlite3_step(select) != SQLITE_ROW) {
            sqlite3_reset(select);
            return false;
        }
        const long long stock = sqlite3_column_int64(select, 0) - line.units;
        std::string details(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                            size_t(sqlite3_column_bytes(select, 1)));
        sqlite3_reset(select);
        const size_t last = details.rfind("::;::");
        const size_t sales = last == std::string::npos ? details.size() : last + 5;
        const double sold = std::strtod(details.c_str() + sales, nullptr) + double(line.units);
        char text[32];
        details.resize(sales);
        details.append(text, size_t(std::snprintf(text, sizeof text, "%.15g", sold)));
        sqlite3_stmt* update = statements->update;
        sqlite3_bind_int64(update, 1, stock);
        sqlite3_bind_text(update, 2, details.data(), int(details.size()), SQLITE_STATIC);
        sqlite3_bind_int64(update, 3, line.rowid);
        const bool done = sqlite3_step(update) == SQLITE_DONE;
        sqlite3_reset(update);
        return done;
    }

    sqlite3* db_ = nullptr;
    std::string folder_;
    std::map<std::string, Statements> statements_;
    int journalFolder_ = -1;
    long long nextSecond_ = 3792319629;
    long long mark_ = 1;
    bool ready_ = false;
};

std::vector<BareLine> bareLines(const QList<CartRow>& rows) {
    std::vector<BareLine> lines;
    for (const CartRow& row : rows)
        lines.push_back({row.table.toStdString(), row.rowid, row.cell(CartRow::Name).toStdString(),
                         row.cell(CartRow::ProductId).toStdString(),
                         row.cell(CartRow::LineTotal).toStdString(), 1});
    return lines;
}

// The sales' dates: one second apart, across every run of the benchmark, so that no sale finds
// its record's name taken.
QDateTime saleDate(QDate(2024, 3, 5), QTime(14, 7, 9));

void reportCalls(benchmark::State& state, const std::string& side, const bench::CallTally& tally) {
    state.counters[side + "_syncs"] = tally.per(&bench::CallCounts::syncs);
    state.counters[side + "_renames"] = tally.per(&bench::CallCounts::renames);
    state.counters[side + "_removals"] = tally.per(&bench::CallCounts::removals);
    state.counters[side + "_calls"] = tally.per(&bench::CallCounts::calls);
}

// Each side's work, timed by the pair and tallied by its counts.
template <typename Work>
auto counted(const bench::SystemCalls& calls, bench::CallTally& tally, Work&& work) {
    return [&calls, &tally, &work] {
        const bench::CallCounts before = calls.now();
        work();
        tally.add(before, calls.now());
    };
}

BareSide* bareSide = nullptr;

void BM_SaleCompletion(benchmark::State& state) {
    const int lines = int(state.range(0));
    SaleCompletion::Sale sale = shopSale(lines, saleDate);
    if (sale.rows.size() != lines) return state.SkipWithError("the shop's items were not found");
    const std::vector<BareLine> bare = bareLines(sale.rows);
    const bench::SystemCalls calls;
    bench::CallTally saleCalls;
    bench::CallTally bareCalls;
    bench::Paired pair;
    for (auto _ : state) {
        bool completed = false;
        bool bareDone = false;
        pair.run(counted(calls, saleCalls,
                         [&] {
                             const SaleCompletion::Outcome outcome = SaleCompletion::complete(
                                 Globals::thedatabase.get(), sale,
                                 [] { return ItemStore::CommitWithStamp(); });
                             completed = outcome.problems().isEmpty() && outcome.committed;
                         }),
                 counted(calls, bareCalls, [&] { bareDone = bareSide->sell(bare); }));
        if (!completed) return state.SkipWithError("the sale did not complete");
        if (!bareDone) return state.SkipWithError("the bare sale failed");
        saleDate = saleDate.addSecs(1);
        sale.date = saleDate;
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    pair.report(state, "sale", "bare");
    reportCalls(state, "sale", saleCalls);
    reportCalls(state, "bare", bareCalls);
}

// The same sale as it was completed before the journal (the record, the stock changes and their
// commit, the month's and the day's totals, each step safe on its own but a crash between two
// of them leaving half a sale) against the bare sale without its journal: the journal's cost is
// the difference to BM_SaleCompletion.
void BM_SaleWithoutJournal(benchmark::State& state) {
    const int lines = int(state.range(0));
    const SaleCompletion::Sale sale = shopSale(lines, saleDate);
    if (sale.rows.size() != lines) return state.SkipWithError("the shop's items were not found");
    const std::vector<BareLine> bare = bareLines(sale.rows);
    const SalesTotals totals = SalesTotals::of(lines, 62.5, 9.07);
    const bench::SystemCalls calls;
    bench::CallTally saleCalls;
    bench::CallTally bareCalls;
    bench::Paired pair;
    for (auto _ : state) {
        bool whole = false;
        bool bareDone = false;
        pair.run(counted(calls, saleCalls,
                         [&] {
                             SaleCompletion::Sale dated = sale;
                             dated.date = saleDate;
                             SaleRecord record = SaleCompletion::record(dated, 62.5);
                             whole = record.fileNew().has_value();
                             for (const CartRow& row : sale.rows)
                                 whole = whole && ItemStore::changeStockAndSales(
                                                      *Globals::thedatabase, row.table, row.rowid,
                                                      row.cell(CartRow::Name),
                                                      1) == ItemStore::StockChange::Changed;
                             whole = whole && ItemStore::CommitWithStamp() &&
                                     SalesTotals::add(SalesTotals::Period::Month,
                                                      record.date.date(), totals) &&
                                     SalesTotals::add(SalesTotals::Period::Day, record.date.date(),
                                                      totals);
                         }),
                 counted(calls, bareCalls, [&] { bareDone = bareSide->sell(bare, false); }));
        if (!whole) return state.SkipWithError("the sale did not complete");
        if (!bareDone) return state.SkipWithError("the bare sale failed");
        saleDate = saleDate.addSecs(1);
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    pair.report(state, "sale_without_journal", "bare");
    reportCalls(state, "sale", saleCalls);
    reportCalls(state, "bare", bareCalls);
}

// Enough pairs for a steady median and a minimum that was met more than once.
constexpr int kPairs = 100;

BENCHMARK(BM_SaleCompletion)
    ->ArgName("lines")
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Iterations(kPairs)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_SaleWithoutJournal)
    ->ArgName("lines")
    ->Arg(50)
    ->Iterations(kPairs)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    items = shop::takeItemsOption(argc, argv, items);
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    platform::AppFolder::setPath(folder.path());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Globals::Currency = QStringLiteral("$");
    if (!shop::build(ItemSchema::livePath(), items)) return 1;
    Globals::thedatabase = std::make_shared<platform::Database>();
    if (!Globals::thedatabase->Connect(ItemSchema::livePath())) return 1;
    BareSide bare(ItemSchema::livePath(), Globals::thedatabase->handle());
    if (!bare.ready()) return 1;
    bareSide = &bare;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bareSide = nullptr;
    Globals::thedatabase->Close();
    return 0;
}
