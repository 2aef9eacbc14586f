// The start-up until the main window answers (the opening of the store, the categories read,
// the windows shown and their first events handled) over a store of 100,000 and 400,000 items
// (one in ten with a picture), against the start-up over an empty store and a bare Qt window
// shown, each timed in the same iteration; the empty store is both the one a first start makes
// and the same 50 categories without items. Target: within 1.2x the empty store ("vs_empty",
// "vs_empty_shop").
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

#include "ShopStore.h"
#include "inventory/Main.h"
#include "platform/AppFolder.h"
#include "shell/Appl.h"
#include "store/Globals.h"
#include "support/windows/ProgramWindows.h"

namespace {

using Clock = std::chrono::steady_clock;

// A folder holding a store of `items` items in the bench shop's 50 categories (0: the store a
// first start makes, -1: the 50 categories without items), made on first use.
QString storeFolder(int items) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    std::unique_ptr<QTemporaryDir>& folder = folders[items];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        platform::AppFolder::setPath(folder->path());
        const bool made = items != 0 ? shop::build(ItemSchema::livePath(), std::max(items, 0))
                                     : ItemDatabase::createNew(ItemSchema::livePath()) != nullptr;
        if (!made) qFatal("the store could not be made");
    }
    return folder->path();
}

// One start of the program over the folder, as the process runs it; the time until the main
// window has answered its first events. The program then quits, untimed.
Clock::duration startOnce(const QString& folder) {
    Globals::ResetAll();
    platform::AppFolder::setPath(folder);
    Appl::MakeDefaultView();
    const Clock::time_point start = Clock::now();
    Appl::App()->Event_Open();
    QCoreApplication::processEvents();
    const Clock::duration taken = Clock::now() - start;
    if (!Main::instance().isVisible()) qFatal("the main window did not show");
    Appl::App()->Event_CancelClose();
    closeProgramWindows();
    return taken;
}

Clock::duration bareWindow() {
    const Clock::time_point start = Clock::now();
    QWidget window;
    window.resize(729, 420);
    window.show();
    QCoreApplication::processEvents();
    return Clock::now() - start;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_StartUp(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const QString empty = storeFolder(0);
    const QString emptyShop = storeFolder(-1);
    const QString full = storeFolder(items);
    Clock::duration emptyTime{};
    Clock::duration emptyShopTime{};
    Clock::duration fullTime{};
    Clock::duration bareTime{};
    for (auto _ : state) {
        bareTime += bareWindow();
        emptyTime += startOnce(empty);
        emptyShopTime += startOnce(emptyShop);
        const Clock::duration taken = startOnce(full);
        fullTime += taken;
        state.SetIterationTime(std::chrono::duration<double>(taken).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_window_ms"] = ms(bareTime) / n;
    state.counters["empty_store_ms"] = ms(emptyTime) / n;
    state.counters["empty_shop_ms"] = ms(emptyShopTime) / n;
    state.counters["vs_empty"] =
        std::chrono::duration<double>(fullTime) / std::chrono::duration<double>(emptyTime);
    state.counters["vs_empty_shop"] =
        std::chrono::duration<double>(fullTime) / std::chrono::duration<double>(emptyShopTime);
}

BENCHMARK(BM_StartUp)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Appl app(argc, argv);
    app.ApplicationAddMenuHandlers();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
