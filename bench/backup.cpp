// A backup run (check, copy, sync, rename) of 100,000 items in 50 categories, one in ten with
// a 20 kB picture, against a plain file copy of the same file timed in the same iteration
// ("vs_plain"); and the longest a commit of another connection waits while runs go on
// ("longest_commit_ms"). Targets: within 1.3x the plain copy; no commit held back 0.3 s.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "ShopStore.h"
#include "platform/AppFolder.h"
#include "store/Backupthread.h"
#include "store/Globals.h"

namespace {

constexpr int kItems = 100000;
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

// A connection commits one small change after another while backups run on their thread; the
// longest any commit took.
void BM_CommitsDuringBackups(benchmark::State& state) {
    platform::Database writer;
    if (!writer.Connect(ItemSchema::livePath())) {
        state.SkipWithError("no connection");
        return;
    }
    Clock::duration longest{};
    int commits = 0;
    for (auto _ : state) {
        Globals::databasechanged_bak = true;
        if (!Backupthread::start()) {
            state.SkipWithError("no run started");
            return;
        }
        while (Globals::copying) {
            const Clock::time_point start = Clock::now();
            if (!writer.SQLExecute(QStringLiteral("UPDATE \"Category 0\" SET Quantity = "
                                                  "Quantity + 1 WHERE rowid = 1")) ||
                !writer.Commit()) {
                state.SkipWithError("a commit failed");
                break;
            }
            longest = std::max(longest, Clock::now() - start);
            ++commits;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Backupthread::wait();
    }
    state.counters["commits"] = commits;
    state.counters["longest_commit_ms"] =
        std::chrono::duration<double, std::milli>(longest).count();
}

BENCHMARK(BM_BackupAgainstPlainCopy)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CommitsDuringBackups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    platform::AppFolder::setPath(folder.path());
    if (!shop::build(ItemSchema::livePath(), kItems)) return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
