// A backup run (copy, check, sync, rename) of 100,000 items (or --items=N) in 50 categories,
// one in ten with a 20 kB picture, against a plain file copy of the same file timed in the same
// iteration ("vs_plain"); the longest commit of the program's connection while one backup run
// goes on, against the longest over as long a time with no backup running, both in the same
// iteration, each side going first in turn ("longest_commit_ms" against
// "no_backup_longest_commit_ms", min and median over the iterations); and the peak resident
// memory of a process that opens the store as the start-up does, checks it and backs it up
// once, against the same over an empty store ("vs_empty"). Targets: the longest commit during
// backups within 2x the longest without ("vs_..._median"); within 2x the empty store's memory.
// The run's time against the plain copy is shown, not aimed at: the copy goes a few pages at a
// time with a pause between, so that commits get in, and takes longer than a copy in one go.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "Paired.h"
#include "PeakMemory.h"
#include "ShopStore.h"
#include "platform/AppFolder.h"
#include "store/Backupthread.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"

namespace {

int items = 100000;
using Clock = std::chrono::steady_clock;

bool plainCopy(const QString& target) {
    QFile::remove(target);
    return QFile::copy(ItemSchema::livePath(), target);
}

void BM_BackupAgainstPlainCopy(benchmark::State& state) {
    const QString target = platform::AppFolder::filePath(QStringLiteral("plain copy.rsd"));
    Clock::duration backupTime{};
    Clock::duration plainTime{};
    for (auto _ : state) {
        Globals::databasechanged_bak = true;
        const Clock::time_point start = Clock::now();
        const bool copied = Backupthread::runOnce() == Backupthread::Outcome::Copied;
        const Clock::time_point middle = Clock::now();
        const bool plain = plainCopy(target);
        plainTime += Clock::now() - middle;
        backupTime += middle - start;
        // Only the backup's share is the benchmark's time.
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
        if (!copied || !plain) {
            state.SkipWithError("a copy failed");
            return;
        }
    }
    state.counters["backup_ms"] =
        std::chrono::duration<double, std::milli>(backupTime).count() / state.iterations();
    state.counters["plain_ms"] =
        std::chrono::duration<double, std::milli>(plainTime).count() / state.iterations();
    state.counters["vs_plain"] =
        std::chrono::duration<double>(backupTime) / std::chrono::duration<double>(plainTime);
    state.SetBytesProcessed(state.iterations() * QFile(ItemSchema::livePath()).size());
}

// One small change committed; how long it took, none when it failed.
std::optional<Clock::duration> timedCommit(platform::Database& writer) {
    const Clock::time_point start = Clock::now();
    if (!writer.SQLExecute(QStringLiteral("UPDATE \"Category 0\" SET Quantity = "
                                          "Quantity + 1 WHERE rowid = 1")) ||
        !writer.Commit())
        return std::nullopt;
    return Clock::now() - start;
}

// The program's own connection commits one small change after another, a few milliseconds
// apart, while one backup run goes on on its thread; and as long again with no backup running,
// so that a commit's own wait for the disk is told apart from the backup's. Each side's figure
// is the longest commit it saw.
void BM_CommitsDuringBackups(benchmark::State& state) {
    platform::Database& writer = *Globals::thedatabase;
    bench::Paired paired;
    Clock::duration lastRun{};
    int commits = 0;
    bool good = true;
    // Commits until `done`; the longest commit in ms.
    auto commitUntil = [&](const auto& done) {
        Clock::duration longest{};
        while (good && !done()) {
            const std::optional<Clock::duration> took = timedCommit(writer);
            good = took.has_value();
            if (good) longest = std::max(longest, *took);
            ++commits;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::chrono::duration<double, std::milli>(longest).count();
    };
    auto duringBackup = [&] {
        Globals::databasechanged_bak = true;
        const Clock::time_point start = Clock::now();
        if (!Backupthread::start()) {
            good = false;
            return 0.0;
        }
        const double longest = commitUntil([] { return !Globals::copying; });
        good = good && Backupthread::wait() == Backupthread::Outcome::Copied;
        lastRun = Clock::now() - start;
        return longest;
    };
    auto withoutBackup = [&] {
        const Clock::time_point end = Clock::now() + lastRun;
        return commitUntil([&] { return Clock::now() >= end; });
    };
    for (auto _ : state) {
        // The side without a backup lasts as long as the last run, which the first turn runs
        // first.
        paired.runFigured(duringBackup, withoutBackup);
        if (!good) {
            state.SkipWithError("a commit or a backup run failed");
            return;
        }
    }
    state.counters["commits"] = commits;
    paired.report(state, "longest_commit", "no_backup_longest_commit");
}

// Run as a process of its own, so that the peak is the store's alone: the opening of the
// start-up, the whole-file check after it and one backup run; prints the peak in kB.
int measurePeakMemory(const QString& folder) {
    platform::AppFolder::setPath(folder);
    ItemDatabase::open();
    if (!Globals::thedatabase || !Globals::thedatabase->isConnected()) return 1;
    if (Backupthread::checkOnce() != Backupthread::Outcome::Checked) return 2;
    Globals::databasechanged_bak = true;
    if (Backupthread::runOnce() != Backupthread::Outcome::Copied) return 3;
    std::printf("%lld\n", static_cast<long long>(bench::peakResidentKb()));
    return 0;
}

qint64 peakOfProcessOver(const QString& folder) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--peak-memory"), folder});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) return 0;
    return process.readAllStandardOutput().trimmed().toLongLong();
}

void BM_PeakMemoryAgainstEmptyStore(benchmark::State& state) {
    QTemporaryDir empty;
    if (!ItemDatabase::createNew(empty.filePath(QStringLiteral("ItemsDatabase.rsd")))) {
        state.SkipWithError("no empty store");
        return;
    }
    qint64 shopKb = 0;
    qint64 emptyKb = 0;
    for (auto _ : state) {
        shopKb = peakOfProcessOver(platform::AppFolder::path());
        emptyKb = peakOfProcessOver(empty.path());
        if (shopKb <= 0 || emptyKb <= 0) {
            state.SkipWithError("a measuring process failed");
            return;
        }
    }
    state.counters["peak_rss_mb"] = shopKb / 1024.0;
    state.counters["empty_peak_rss_mb"] = emptyKb / 1024.0;
    state.counters["vs_empty"] = double(shopKb) / double(emptyKb);
}

BENCHMARK(BM_BackupAgainstPlainCopy)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CommitsDuringBackups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_PeakMemoryAgainstEmptyStore)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    items = shop::takeItemsOption(argc, argv, items);
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--peak-memory") == 0)
        return measurePeakMemory(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir folder;
    platform::AppFolder::setPath(folder.path());
    if (!shop::build(ItemSchema::livePath(), items)) return 1;
    // The connection the program commits through, as the opening leaves it.
    Globals::thedatabase = std::make_shared<platform::Database>();
    if (!Globals::thedatabase->Connect(ItemSchema::livePath())) return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Globals::thedatabase.reset();
    return 0;
}
