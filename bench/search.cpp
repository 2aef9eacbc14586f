// The main window's refresh (UpdateResults, with the window shown and drawn between runs) over
// 100,000 items in 50 categories, one in ten with a picture, against the same selects stepped
// bare through SQLite in the same run: the empty field, a common word, a rare word and a word
// that finds nothing, in "Begins with" and "Contains", at the default limit of 100 rows and
// without a limit. Targets: listing all rows within 1.5x the bare select, a typed refresh at
// limit 100 within 1.5x, and at most 250 bytes held per listed row ("bytes_per_row").
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>

#include "ShopStore.h"
#include "inventory/Main.h"
#include "inventory/SearchQuery.h"
#include "platform/AppFolder.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Globals.h"

namespace {

constexpr int kItems = 100000;
constexpr int kDefaultLimit = 100;

struct Case {
    const char* word;
    int mode;
    int limit;
};

// The selects of one search, stepped bare through SQLite with every listed column read: all
// that any search must do.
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
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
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

// Each refresh is followed, untimed, by the bare search, so "vs_bare" compares the two under
// the same load of the machine.
void BM_UpdateResults(benchmark::State& state, Case c) {
    using Clock = std::chrono::steady_clock;
    Main& main = prepareWindow(c);
    BareSearch bare(c);
    int rows = refresh(main);
    QCoreApplication::processEvents();
    Clock::duration searchTime{};
    Clock::duration bareTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        rows = refresh(main);
        searchTime += Clock::now() - start;
        state.PauseTiming();
        QCoreApplication::processEvents();
        const Clock::time_point bareStart = Clock::now();
        if (bare.run() != rows) state.SkipWithError("the row counts differ");
        bareTime += Clock::now() - bareStart;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["vs_bare"] =
        std::chrono::duration<double>(searchTime) / std::chrono::duration<double>(bareTime);
}

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The memory the listed rows hold: the heap with every item listed against the heap with the
// list empty.
void BM_ListedMemory(benchmark::State& state) {
    Main& main = prepareWindow({shop::kMissingWord, SearchQuery::Contains, 0});
    refresh(main);
    malloc_trim(0);
    const size_t empty = heapInUse();
    prepareWindow({"", SearchQuery::Contains, 0});
    int rows = 0;
    for (auto _ : state) rows = refresh(main);
    malloc_trim(0);
    const double held = double(heapInUse()) - double(empty);
    state.counters["rows"] = rows;
    state.counters["MB_held"] = held / 1e6;
    state.counters["bytes_per_row"] = rows > 0 ? held / rows : 0;
}

#define SEARCH_CASE(name, word, mode)                                                  \
    BENCHMARK_CAPTURE(BM_UpdateResults, name##_limit, Case{word, mode, kDefaultLimit}) \
        ->Unit(benchmark::kMillisecond);                                               \
    BENCHMARK_CAPTURE(BM_UpdateResults, name##_nolimit, Case{word, mode, 0})           \
        ->Unit(benchmark::kMillisecond);

SEARCH_CASE(empty_field, "", SearchQuery::Contains)
SEARCH_CASE(common_contains, shop::kCommonWord, SearchQuery::Contains)
SEARCH_CASE(common_begins, shop::kCommonWord, SearchQuery::BeginsWith)
SEARCH_CASE(rare_contains, shop::kRareWord, SearchQuery::Contains)
SEARCH_CASE(rare_begins, shop::kRareWord, SearchQuery::BeginsWith)
SEARCH_CASE(none_contains, shop::kMissingWord, SearchQuery::Contains)
SEARCH_CASE(none_begins, shop::kMissingWord, SearchQuery::BeginsWith)
BENCHMARK(BM_ListedMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    platform::AppFolder::setPath(folder.path());
    if (!shop::build(ItemSchema::livePath(), kItems)) return 1;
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
