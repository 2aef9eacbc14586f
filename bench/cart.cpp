// One Return in the main window with 100, 1,000 and 10,000 result rows selected (CartWin's
// AddToCart, the cart shown, offscreen) against a Return with one row selected, in the same
// iteration, over a shop of 100,000 items (or --items=N) in 50 categories with pictures. The
// rows are those a search for the shop's common word lists without a limit. Each side starts
// from an empty cart. Target: the cost grows at most linearly with the rows selected
// ("vs_one_median" no more than about the count over one).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTimer>

#include "Paired.h"
#include "ShopStore.h"
#include "inventory/Main.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "pos/CartWin.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"

namespace {

int items = 100000;

// The cart emptied and the first `count` result rows selected as one range, as Shift-click or
// Ctrl+A selects them.
void prepare(int count) {
    CartWin::instance().PushButton2_Action();
    QCoreApplication::processEvents();
    cListbox& results = *Main::instance().ListBox1;
    results.clearSelection();
    const QItemSelection rows(results.model()->index(0, 0), results.model()->index(count - 1, 0));
    results.selectionModel()->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void BM_ReturnWithSelectedRows(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    if (Main::instance().ListBox1->rowCount() < count)
        return state.SkipWithError("the search listed too few rows");
    CartWin& cart = CartWin::instance();
    bench::Paired pair;
    for (auto _ : state) {
        int added = 0;
        int one = 0;
        pair.runPrepared([count] { prepare(count); },
                         [&] {
                             cart.AddToCart();
                             added = cart.ListBox1->rowCount();
                         },
                         [] { prepare(1); },
                         [&] {
                             cart.AddToCart();
                             one = cart.ListBox1->rowCount();
                         });
        if (added != count || one != 1) return state.SkipWithError("the cart missed rows");
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    cart.PushButton2_Action();
    pair.report(state, "return", "one");
}

BENCHMARK(BM_ReturnWithSelectedRows)
    ->ArgName("selected")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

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
    Globals::limitResults = 0;
    Main& main = Main::instance();
    main.buildCategory();
    main.updateCategory();
    main.show();
    main.EditField1->setText(QString::fromLatin1(shop::kCommonWord));
    main.Timer1->stop();
    main.UpdateResults();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (CartWin::exists()) CartWin::instance().close();
    Main::instance().close();
    Globals::thedatabase.reset();
    return 0;
}
