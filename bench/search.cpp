// The main window's refresh (UpdateResults, with the window shown) over 100,000 items (or
// --items=N) in 50 categories, one in ten of every category with a picture, against the same
// selects stepped bare through SQLite, each column read in its own type, in the same iteration:
// the empty field, a common word, a rare word and a word that finds nothing, in "Begins with"
// and "Contains", at the default limit of 100 rows and without a limit. At the limit both sides
// run until the rows are painted, as the user waits for them: the window's list drawn into an
// image, against the bare rows shown in a plain table view of the list's size and columns drawn
// the same way; without a limit the window draws untimed after each side.
// Targets: listing all rows within 1.5x the bare select and a typed refresh at limit 100 until
// painted within 1.5x the bare select and paint ("vs_bare_median"); sorting the listed rows by
// any column within 1.5x sorting them by Description, the name in column 0
// ("vs_by_description_median"); at most 250 resident bytes per listed row after listing all
// ("resident_bytes_per_row").
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// The rows the bare search shows: the texts of the list's visible columns, a string per cell.
class BareRows : public QAbstractTableModel {
public:
    static constexpr int kColumns = 6;
    using Row = std::array<QString, kColumns>;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const kHeadings[kColumns] = {"Description", "Category", "Inventory",
                                                        "Sales",       "Price",    "ID"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return QString::fromLatin1(kHeadings[section]);
    }
    void refill(std::vector<Row>&& rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }

private:
    std::vector<Row> rows_;
};

// The selects of one search, stepped bare through SQLite with every listed column read in the
// type it holds: the least any search must do. With `shown`, each row's visible texts are made
// (the name, category, stock, the unit sales at the end of the details, the price to the cent,
// the product ID) for a plain table view to paint.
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
    int run(std::vector<BareRows::Row>* shown = nullptr) {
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
                if (shown)
                    shown->push_back(shownRow(statement));
                else
                    readRow(statement, columns);
                ++rows;
            }
            sqlite3_finalize(statement);
        }
        return rows;
    }

private:
    static void readRow(sqlite3_stmt* statement, int columns) {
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
    }

    // Columns of the select: rowid, Name, Category, Quantity, Description, Price, ID.
    static BareRows::Row shownRow(sqlite3_stmt* statement) {
        const auto text = [statement](int column) {
            return QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                sqlite3_column_bytes(statement, column));
        };
        const QString details = text(4);
        return {text(1),
                text(2),
                QString::number(sqlite3_column_int64(statement, 3)),
                details.sliced(details.lastIndexOf(u':') + 1),
                QString::number(sqlite3_column_double(statement, 5), 'f', 2),
                text(6)};
    }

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

// The bare rows in a plain table view of the list's size, columns and row height, shown
// beside the window.
class BareView {
public:
    explicit BareView(const cListbox& list) {
        view_.setModel(&rows_);
        view_.verticalHeader()->hide();
        view_.verticalHeader()->setDefaultSectionSize(list.defaultRowHeight());
        view_.resize(list.size());
        view_.show();
        int shown = 0;
        for (int column = 0; column < list.columnCount(); ++column)
            if (!list.isColumnHidden(column))
                view_.setColumnWidth(shown++, list.columnWidth(column));
    }

    void show(std::vector<BareRows::Row>&& rows) { rows_.refill(std::move(rows)); }
    QWidget& widget() { return view_; }

private:
    BareRows rows_;
    QTableView view_;
};

// Draws the widget as the screen would, into an image of its size.
void paint(QWidget& widget, QImage& into) {
    if (into.size() != widget.size())
        into = QImage(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&into);
}

// The refresh and the bare search in the same iteration. At the limit each side paints its
// rows, timed; without one the window draws its rows untimed after each side.
void BM_UpdateResults(benchmark::State& state, Case c) {
    Main& main = prepareWindow(c);
    BareSearch bare(c);
    BareView view(*main.ListBox1);
    const bool painted = c.limit > 0;
    QImage mainImage;
    QImage bareImage;
    int rows = refresh(main);
    QCoreApplication::processEvents();
    bench::Paired pair;
    for (auto _ : state) {
        int bareRows = 0;
        pair.run(
            [&] {
                rows = refresh(main);
                if (painted) paint(*main.ListBox1, mainImage);
            },
            [&] {
                if (!painted) {
                    bareRows = bare.run();
                    return;
                }
                std::vector<BareRows::Row> shown;
                bareRows = bare.run(&shown);
                view.show(std::move(shown));
                paint(view.widget(), bareImage);
            },
            [] { QCoreApplication::processEvents(); });
        if (bareRows != rows) state.SkipWithError("the row counts differ");
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    state.counters["rows"] = rows;
    state.counters["painted"] = painted;
    pair.report(state, "search", "bare");
}

// Every item listed, then sorted by one column against sorting the same rows by Description
// (the name, column 0) in the same iteration, each sort starting from the order the other left.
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
        pair.run([&] { sortBy(column); }, [&] { sortBy(ResultRow::Name); });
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
