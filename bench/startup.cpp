// The start-up until the main window answers (the opening of the store, the categories read,
// the windows shown and their first events handled) over a store of 100,000 and 400,000 items
// (one in ten with a picture), against the start-up over an empty store and a bare Qt window
// shown, each timed in the same iteration; the empty store is both the one a first start makes
// and the same 50 categories without items. Target: within 1.2x the empty store ("vs_empty",
// "vs_empty_shop").
//
// The cost of history (BM_StartUpWithRecords, BM_ProcessStartUpWithRecords): the same start-up
// over the bench shop's 50 categories with 200,000 sale records (twenty-odd years at a sale an
// hour) and their day and month totals files, against the same shop with none, side by side in
// the same iteration. A shop without items, so that nothing hides what the records cost.
// Target: within 1.5x the shop without records ("vs_none_median"), and the same peak memory
// for the whole process ("peak_kb_median" against "none_peak_kb_median"). The sweep of what a
// kill left among the records runs on a thread of its own beside the start; its own time over
// the 200,000 records is "records_sweep_ms_median".
//
// Beside it, the start-up as a whole process (BM_ProcessStartUp): a fresh process of this
// program started as the program starts (its event loop, the opening, the search delay, the
// first search and its list drawn, the whole-file check under way in the background) until the
// main window shows its first list, against the same over the empty store in the same
// iteration ("vs_empty_median"); "cpu_ms_median" is the process's CPU time, the background
// check's included.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Paired.h"
#include "PeakMemory.h"
#include "ShopStore.h"
#include "inventory/Main.h"
#include "platform/AppFolder.h"
#include "shell/Appl.h"
#include "shell/cListbox.h"
#include "store/Globals.h"
#include "store/SaleJournal.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"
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

// A folder holding the bench shop's 50 categories without items and `records` sale records, one
// an hour back from the end of 2025, each day's and month's totals file beside them; made on
// first use.
QString historyFolder(int records) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    std::unique_ptr<QTemporaryDir>& folder = folders[records];
    if (folder) return folder->path();
    folder = std::make_unique<QTemporaryDir>();
    platform::AppFolder::setPath(folder->path());
    if (!shop::build(ItemSchema::livePath(), 0)) qFatal("the store could not be made");
    QDir().mkpath(SaleRecord::folder());
    const QDateTime end(QDate(2025, 12, 31), QTime(23, 0), Qt::UTC);
    std::map<QString, SalesTotals> totals;
    for (int i = 0; i < records; ++i) {
        const QDateTime date = end.addSecs(-3600LL * i);
        SaleRecord record = SaleRecord::dated(date);
        record.lines = {{"Widget", "Tools", "2", "W-100", 1200},
                        {"Rope (hemp)", "Tools", "1", "R-7", 2.99}};
        record.paymentType = "Cash";
        record.subTotal = 1202.99;
        record.taxFees = 90.15;
        record.total = 1293.14;
        record.cashTender = 1300;
        record.changeDue = 6.86;
        record.netProfit = 301.79;
        QFile file(SaleRecord::path(date));
        if (!file.open(QIODevice::WriteOnly) || file.write(record.bytes()) < 0)
            qFatal("a record could not be written");
        for (const SalesTotals::Period period :
             {SalesTotals::Period::Day, SalesTotals::Period::Month})
            totals[SalesTotals::path(period, date.date())] += SalesTotals::of(3, 301.79, 90.15);
    }
    for (const auto& [path, sum] : totals) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(sum.bytes()) < 0)
            qFatal("a totals file could not be written");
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

void BM_StartUpWithRecords(benchmark::State& state) {
    const QString none = historyFolder(0);
    const QString years = historyFolder(static_cast<int>(state.range(0)));
    bench::Paired pair;
    std::vector<double> sweep;
    for (auto _ : state) {
        pair.runFigured([&] { return ms(startOnce(years)); }, [&] { return ms(startOnce(none)); });
        state.SetIterationTime(pair.lastMeasuredSeconds());
        // The sweep the start leaves to a thread of its own, timed apart: work the process
        // still does, though the window does not wait for it.
        platform::AppFolder::setPath(years);
        const Clock::time_point start = Clock::now();
        SaleJournal::sweepRecords(SaleJournal::folder(), SaleRecord::folder());
        sweep.push_back(ms(Clock::now() - start));
    }
    state.counters["records_sweep_ms_median"] = bench::median(sweep);
    pair.report(state, "records", "none");
}

BENCHMARK(BM_StartUpWithRecords)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

const char* const kChildFlag = "--start-in=";

// One fresh process of this program started over the folder, as below; its CPU time in
// milliseconds, or a negative value when it did not show its list. `peakKb` takes the most
// memory it held, as the child tells it: the system's own count for a child started by
// posix_spawn begins with this process's memory, which it shares until it starts anew.
double startProcess(const QString& folder, long* peakKb = nullptr) {
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string flag = kChildFlag + folder.toStdString();
    char* const args[] = {const_cast<char*>(self.c_str()), const_cast<char*>(flag.c_str()),
                          nullptr};
    int told[2];
    if (::pipe(told) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, told[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, told[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(told[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n = 0; spawned == 0 && (n = ::read(told[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, std::size_t(n));
    ::close(told[0]);
    if (spawned != 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    if (peakKb) *peakKb = std::atol(said.c_str());
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void BM_ProcessStartUp(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const QString empty = storeFolder(0);
    const QString full = storeFolder(items);
    bench::Paired pair;
    std::vector<double> cpu;
    for (auto _ : state) {
        double fullCpu = -1;
        double emptyCpu = -1;
        pair.run([&] { fullCpu = startProcess(full); }, [&] { emptyCpu = startProcess(empty); });
        if (fullCpu < 0 || emptyCpu < 0) return state.SkipWithError("a start did not show a list");
        cpu.push_back(fullCpu);
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    state.counters["cpu_ms_median"] = bench::median(cpu);
    pair.report(state, "start", "empty");
}

BENCHMARK(BM_ProcessStartUp)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

void BM_ProcessStartUpWithRecords(benchmark::State& state) {
    const QString none = historyFolder(0);
    const QString years = historyFolder(static_cast<int>(state.range(0)));
    bench::Paired pair;
    std::vector<double> peak;
    std::vector<double> nonePeak;
    for (auto _ : state) {
        long yearsKb = 0;
        long noneKb = 0;
        bool shown = true;
        pair.run([&] { shown = startProcess(years, &yearsKb) >= 0 && shown; },
                 [&] { shown = startProcess(none, &noneKb) >= 0 && shown; });
        if (!shown) return state.SkipWithError("a start did not show a list");
        peak.push_back(double(yearsKb));
        nonePeak.push_back(double(noneKb));
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    state.counters["peak_kb_median"] = bench::median(peak);
    state.counters["none_peak_kb_median"] = bench::median(nonePeak);
    pair.report(state, "records", "none");
}

BENCHMARK(BM_ProcessStartUpWithRecords)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

// The child: the program's own start over `folder`, ended at once when the main window shows
// the first list of its first search.
int startChild(int argc, char** argv, const QString& folder) {
    int appArgc = argc > 0 ? 1 : 0;
    Appl app(appArgc, argv);
    app.ApplicationAddMenuHandlers();
    platform::AppFolder::setPath(folder);
    Appl::MakeDefaultView();
    QTimer::singleShot(0, &app, [&app] { app.Event_Open(); });
    // The first search writes its count; the list is drawn in the event pass after it.
    QTimer watch;
    bool listed = false;
    QObject::connect(&watch, &QTimer::timeout, &app, [&listed] {
        Main& main = Main::instance();
        if (listed) {
            std::printf("%lld\n", static_cast<long long>(bench::peakResidentKb()));
            std::fflush(stdout);
            std::_Exit(0);
        }
        listed = main.isVisible() && main.StaticText3->text().startsWith(QLatin1String("Found "));
        if (listed) main.ListBox1->viewport()->repaint();
    });
    watch.start(1);
    return Appl::exec() == 0 ? 1 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) == 0)
        return startChild(argc, argv, QString::fromLocal8Bit(argv[1] + std::strlen(kChildFlag)));
    Appl app(argc, argv);
    app.ApplicationAddMenuHandlers();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
