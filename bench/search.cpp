// The search over 100,000 items in 50 categories against the same selects stepped bare through
// SQLite in the same run: the plain search making its rows, and the main window's search with the
// result list filled and sorted as well. Target: at most twice the bare time for each case.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <span>

#include "inventory/ItemSearch.h"
#include "inventory/Main.h"
#include "inventory/SearchQuery.h"
#include "maintenance/ItemRecord.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "shell/cListbox.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"

namespace {

constexpr int kItems = 100000;
constexpr int kCategories = 50;
constexpr int kDefaultLimit = 100;

// Item names: a colour, a thing and the item's number. In every category one name in ten is red
// (the common word); "quince" names about 20 items of the whole shop (the rare word).
const char* const kColours[] = {"red",  "blue",  "green", "black", "white",
                                "grey", "brown", "amber", "olive", "teal"};
const char* const kThings[] = {"shirt", "mug",  "lamp",  "chair",  "table",  "hammer", "kettle",
                               "towel", "vase", "brush", "bucket", "candle", "basket"};
constexpr const char* kCommonWord = "red";
constexpr const char* kRareWord = "quince";

QString categoryName(int c) { return QStringLiteral("Category %1").arg(c); }

// 100,000 items in 50 categories, tables of both column orders.
bool buildDatabase(const QString& path) {
    auto db = ItemDatabase::createNew(path);
    if (!db) return false;
    db->SQLExecute(QStringLiteral("DELETE FROM ") +
                   platform::Database::QuoteIdentifier(ItemSchema::kCategoryList));
    for (int c = 0; c < kCategories; ++c) {
        const QString table = categoryName(c);
        db->InsertRecord(ItemSchema::kCategoryList, {{QStringLiteral("Name"), table + ":0:"}});
        db->SQLExecute(c % 2 ? ItemSchema::createTableOrderB(table)
                             : ItemSchema::createTableOrderA(table));
    }
    for (int i = 0; i < kItems; ++i) {
        ItemRecord item;
        const QLatin1String thing(i % 4999 == 11 ? kRareWord : kThings[i % 13]);
        item.name = QStringLiteral("%1 %2 %3")
                        .arg(QLatin1String(kColours[(i / kCategories) % 10]), thing)
                        .arg(i);
        item.id = QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
        item.category = categoryName(i % kCategories);
        // Prices with cents, about 5,000 of them in use, as in a varied shop.
        item.price = 0.49 + (i * 37 % 4999) * 0.25;
        item.quantity = i % 97;
        item.description = ItemRecord::composeDetails(
            QStringLiteral("Shelf %1").arg(i % 40), QString::number(0.5 + i % 300),
            QStringLiteral("0.25"), QString::number(i % 31));
        if (!ItemStore::insertItem(*db, item.category, item)) return false;
    }
    return db->Close();
}

struct Case {
    const char* word;
    int limit;
};

// The selects of one search, stepped bare through SQLite with every listed column read: all
// that any search must do.
class BareSearch {
public:
    explicit BareSearch(const Case& c) : limit_(c.limit) {
        sqlite3_open_v2(ItemSchema::livePath().toUtf8().constData(), &db_, SQLITE_OPEN_READONLY,
                        nullptr);
        const SearchQuery query(QString::fromLatin1(c.word), SearchQuery::Contains, false, false);
        for (int t = 0; t < kCategories; ++t)
            selects_.append(query.select(categoryName(t)).toUtf8());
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

// The window with the categories loaded and "Contains", "AND", "All Categories" chosen.
Main& prepareWindow(const Case& c) {
    Globals::limitResults = c.limit;
    Main& main = Main::instance();
    main.Timer1->stop();
    main.PopupMenu3->setCurrentIndex(0);
    main.PopupMenu1->setCurrentIndex(SearchQuery::Contains);
    main.PopupMenu2->setCurrentIndex(0);
    return main;
}

// Times `search` (which returns the number of rows it found). Each run is followed, untimed, by
// the bare search, so "vs_bare" compares the two under the same load of the machine.
template <typename Search>
void timeAgainstBare(benchmark::State& state, const Case& c, Search search) {
    using Clock = std::chrono::steady_clock;
    BareSearch bare(c);
    int rows = search();
    Clock::duration searchTime{};
    Clock::duration bareTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        rows = search();
        searchTime += Clock::now() - start;
        state.PauseTiming();
        const Clock::time_point bareStart = Clock::now();
        if (bare.run() != rows) state.SkipWithError("the row counts differ");
        bareTime += Clock::now() - bareStart;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["vs_bare"] =
        std::chrono::duration<double>(searchTime) / std::chrono::duration<double>(bareTime);
}

// The plain search over every category, as the window runs it, making its rows.
void BM_ItemSearch(benchmark::State& state, Case c) {
    const QString word = QString::fromLatin1(c.word);
    timeAgainstBare(state, c, [&] {
        const ItemSearch search(word, SearchQuery::Contains, false,
                                ItemSearch::Scope::AllCategories);
        const std::optional<QList<ResultRow>> rows =
            search.find(Globals::thedatabase.get(),
                        std::span<const QString>(Globals::categories).subspan(1), c.limit, false);
        return rows ? static_cast<int>(rows->size()) : -1;
    });
}

// The main window's search with the list refilled and sorted each time.
void BM_MainLookup(benchmark::State& state, Case c) {
    Main& main = prepareWindow(c);
    const QString word = QString::fromLatin1(c.word);
    timeAgainstBare(state, c, [&] {
        main.Lookup(word, SearchQuery::Contains);
        return main.ListBox1->rowCount();
    });
}

void BM_BareSqlite(benchmark::State& state, Case c) {
    BareSearch bare(c);
    int rows = 0;
    for (auto _ : state) rows = bare.run();
    if (rows < 0) state.SkipWithError("the select failed");
    state.counters["rows"] = rows;
}

#define SEARCH_CASES(name, function)                                                   \
    BENCHMARK_CAPTURE(function, name##_common_limit, Case{kCommonWord, kDefaultLimit}) \
        ->Unit(benchmark::kMillisecond);                                               \
    BENCHMARK_CAPTURE(function, name##_common_nolimit, Case{kCommonWord, 0})           \
        ->Unit(benchmark::kMillisecond);                                               \
    BENCHMARK_CAPTURE(function, name##_rare_limit, Case{kRareWord, kDefaultLimit})     \
        ->Unit(benchmark::kMillisecond);                                               \
    BENCHMARK_CAPTURE(function, name##_rare_nolimit, Case{kRareWord, 0})               \
        ->Unit(benchmark::kMillisecond);

SEARCH_CASES(Item_Search, BM_ItemSearch)
SEARCH_CASES(Main_Lookup, BM_MainLookup)
SEARCH_CASES(Bare_SQLite, BM_BareSqlite)

}  // namespace

int main(int argc, char** argv) {
    // The window is never shown; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    platform::AppFolder::setPath(folder.path());
    if (!buildDatabase(ItemSchema::livePath())) return 1;
    Globals::thedatabase = std::make_shared<platform::Database>();
    if (!Globals::thedatabase->Connect(ItemSchema::livePath())) return 1;
    Main::instance().buildCategory();
    Main::instance().updateCategory();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Main::instance().close();
    Globals::thedatabase.reset();
    return 0;
}
