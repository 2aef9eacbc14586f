// The main window's refresh (UpdateResults, with the window shown and drawn between runs) over
// 100,000 items (or --items=N) in 50 categories, one in ten of every category with a picture,
// against the same selects stepped bare through SQLite, each column read in its own type, in
// the same iteration: the empty field, a common word, a rare word and a word that finds nothing,
// in "Begins with" and "Contains", at the default limit of 100 rows and without a limit.
// Targets: listing all rows within 1.5x the bare select and a typed refresh at limit 100 within
// 1.5x ("vs_bare_median"); sorting the listed rows by any column within 1.5x sorting them by
// Description ("vs_by_description_median"); at most 250 resident bytes per listed row after
// listing all ("resident_bytes_per_row").
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "Paired.h"
#include "ShopStore.h"
#include "inventory/Main.h"
#include "inventory/ResultRow.h"
#include "inventory/SearchQuery.h"
#include "platform/AppFolder.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Globals.h"

namespace {

int items = 100000;
constexpr int kDefaultLimit = 100;

struct Case {
    const char* word;
    int mode;
    int limit;
};

// The selects of one search, stepped bare through SQLite with every listed column read in the
// type it holds: the least any search must do.
class BareSearch {
public:
    explicit BareSearch(const Case& c) : limit_(c.limit) {
        sqlite3_open_v2(ItemSchema::livePath().toUtf8().constData(), &db_, SQLITE_OPEN_READONLY,
                        nullptr);
        const SearchQuery query(QString::fromLatin1(c.word), c.mode, false, false);
        for (int t = 0; t < shop::kCategories; ++t)
            selects_.append(query.select(shop::categoryName(t)).toUtf8());
        for (const QVariant& value : query.values()) patterns_.append(value.toString().toUtf8());
    }
    ~BareSearch() { sqlite3_close(db_); }

    // The rows read.
    int run() {
        int rows = 0;
        for (const QByteArray& sql : selects_) {
            if (limit_ > 0 && rows >= limit_) break;
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &statement, nullptr) !=
                SQLITE_OK)
                return -1;
            int n = 1;
            for (const QByteArray& pattern : patterns_)
                sqlite3_bind_text(statement, n++, pattern.constData(), int(pattern.size()),
                                  SQLITE_STATIC);
            sqlite3_bind_int(statement, n, limit_ > 0 ? limit_ - rows : -1);
            const int columns = sqlite3_column_count(statement);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int column = 0; column < columns; ++column) {
                    switch (sqlite3_column_type(statement, column)) {
                        case SQLITE_INTEGER:
                            benchmark::DoNotOptimize(sqlite3_column_int64(statement, column));
                            break;
                        case SQLITE_FLOAT:
                            benchmark::DoNotOptimize(sqlite3_column_double(statement, column));
                            break;
                        case SQLITE_NULL:
                            break;
                        default:
                            benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
                            benchmark::DoNotOptimize(sqlite3_column_bytes(statement, column));
                    }
                }
                ++rows;
            }
            sqlite3_finalize(statement);
        }
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
    int limit_;
    QList<QByteArray> selects_;
    QList<QByteArray> patterns_;
};

// The shown window with "AND" and "All Categories" chosen and the word typed in the field, the
// search delay stopped so that only the timed refresh runs.
Main& prepareWindow(const Case& c) {
    Globals::limitResults = c.limit;
    Main& main = Main::instance();
    main.PopupMenu3->setCurrentIndex(0);
    main.PopupMenu1->setCurrentIndex(c.mode);
    main.PopupMenu2->setCurrentIndex(0);
    main.EditField1->setText(QString::fromLatin1(c.word));
    main.Timer1->stop();
    QCoreApplication::processEvents();
    return main;
}

// The refresh as typing runs it in the shown window: the rows found, listed and sorted, the
// pane filled. The window draws them afterwards, untimed, as the event loop would.
int refresh(Main& main) {
    main.UpdateResults();
    return main.ListBox1->rowCount();
}

// The refresh and the bare search in the same iteration, the window drawing its rows untimed
// after each.
void BM_UpdateResults(benchmark::State& state, Case c) {
    Main& main = prepareWindow(c);
    BareSearch bare(c);
    int rows = refresh(main);
    QCoreApplication::processEvents();
    bench::Paired pair;
    for (auto _ : state) {
        int bareRows = 0;
        pair.run([&] { rows = refresh(main); }, [&] { bareRows = bare.run(); },
                 [] { QCoreApplication::processEvents(); });
        if (bareRows != rows) state.SkipWithError("the row counts differ");
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    state.counters["rows"] = rows;
    pair.report(state, "search", "bare");
}

// Every item listed, then sorted by one column against sorting the same rows by Description in
// the same iteration, each sort starting from the order the other left.
void BM_Sort(benchmark::State& state) {
    const int column = static_cast<int>(state.range(0));
    Main& main = prepareWindow({"", SearchQuery::Contains, 0});
    refresh(main);
    cListbox* list = main.ListBox1;
    const auto sortBy = [list](int by) {
        list->setSortedColumn(by);
        list->sort();
    };
    bench::Paired pair;
    for (auto _ : state) {
        pair.run([&] { sortBy(column); }, [&] { sortBy(ResultRow::Details); });
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    state.counters["rows"] = list->rowCount();
    pair.report(state, "sort", "by_description");
    list->setSortedColumn(0);
}

// The process's resident memory, as the system counts it.
double residentBytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(file, "%ld %ld", &size, &resident);
    std::fclose(file);
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) : 0;
}

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The memory the listed rows hold: the process's resident memory with every item listed, as the
// refresh leaves it, against the resident memory with the list empty after a listing of every
// item has warmed SQLite's cache and its freed memory has been given back to the system. The
// heap in use is shown beside it.
void BM_ListedMemory(benchmark::State& state) {
    Main& main = prepareWindow({"", SearchQuery::Contains, 0});
    refresh(main);
    prepareWindow({shop::kMissingWord, SearchQuery::Contains, 0});
    refresh(main);
    QCoreApplication::processEvents();
    malloc_trim(0);
    const double emptyResident = residentBytes();
    const double emptyHeap = double(heapInUse());
    prepareWindow({"", SearchQuery::Contains, 0});
    int rows = 0;
    for (auto _ : state) {
        rows = refresh(main);
        QCoreApplication::processEvents();
    }
    const double resident = residentBytes() - emptyResident;
    const double heap = double(heapInUse()) - emptyHeap;
    state.counters["rows"] = rows;
    state.counters["resident_MB"] = resident / 1e6;
    state.counters["resident_bytes_per_row"] = rows > 0 ? resident / rows : 0;
    state.counters["heap_bytes_per_row"] = rows > 0 ? heap / rows : 0;
}

#define SEARCH_CASE(name, word, mode)                                                  \
    BENCHMARK_CAPTURE(BM_UpdateResults, name##_limit, Case{word, mode, kDefaultLimit}) \
        ->Unit(benchmark::kMillisecond)                                                \
        ->UseManualTime();                                                             \
    BENCHMARK_CAPTURE(BM_UpdateResults, name##_nolimit, Case{word, mode, 0})           \
        ->Unit(benchmark::kMillisecond)                                                \
        ->UseManualTime();

SEARCH_CASE(empty_field, "", SearchQuery::Contains)
SEARCH_CASE(common_contains, shop::kCommonWord, SearchQuery::Contains)
SEARCH_CASE(common_begins, shop::kCommonWord, SearchQuery::BeginsWith)
SEARCH_CASE(rare_contains, shop::kRareWord, SearchQuery::Contains)
SEARCH_CASE(rare_begins, shop::kRareWord, SearchQuery::BeginsWith)
SEARCH_CASE(none_contains, shop::kMissingWord, SearchQuery::Contains)
SEARCH_CASE(none_begins, shop::kMissingWord, SearchQuery::BeginsWith)
BENCHMARK(BM_Sort)
    ->ArgName("column")
    ->DenseRange(ResultRow::Name, ResultRow::ProductId)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_ListedMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    items = shop::takeItemsOption(argc, argv, items);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    platform::AppFolder::setPath(folder.path());
    if (!shop::build(ItemSchema::livePath(), items)) return 1;
    Globals::thedatabase = std::make_shared<platform::Database>();
    if (!Globals::thedatabase->Connect(ItemSchema::livePath())) return 1;
    Main& main = Main::instance();
    main.buildCategory();
    main.updateCategory();
    main.show();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Main::instance().close();
    Globals::thedatabase.reset();
    return 0;
}
