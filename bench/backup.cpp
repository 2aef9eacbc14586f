// A backup run (copy, check, sync, rename) of 100,000 items in 50 categories, one in ten with
// a 20 kB picture, against a plain file copy of the same file timed in the same iteration
// ("vs_plain"); the longest a commit of another connection waits while runs go on
// ("longest_commit_ms"), beside the longest with no backup running; and the peak resident memory
// of a process that opens the store as the start-up does, checks it and backs it up once,
// against the same over an empty store ("vs_empty"). Targets: within 1.3x the plain copy; no
// commit held back 0.3 s; within 2x the empty store's memory.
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

#include "ShopStore.h"
#include "platform/AppFolder.h"
#include "store/Backupthread.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"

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

// One small change committed; how long it took, none when it failed.
std::optional<Clock::duration> timedCommit(platform::Database& writer) {
    const Clock::time_point start = Clock::now();
    if (!writer.SQLExecute(QStringLiteral("UPDATE \"Category 0\" SET Quantity = "
                                          "Quantity + 1 WHERE rowid = 1")) ||
        !writer.Commit())
        return std::nullopt;
    return Clock::now() - start;
}

// A connection commits one small change after another while backups run on their thread, and
// as long again with no backup running, so that a commit's own wait for the disk is told apart
// from the backup's: the longest commit of each.
void BM_CommitsDuringBackups(benchmark::State& state) {
    platform::Database writer;
    if (!writer.Connect(ItemSchema::livePath())) {
        state.SkipWithError("no connection");
        return;
    }
    Clock::duration longest{};
    Clock::duration longestWithout{};
    int commits = 0;
    auto commitOnce = [&](Clock::duration& longestSoFar) {
        const std::optional<Clock::duration> took = timedCommit(writer);
        if (!took) return false;
        longestSoFar = std::max(longestSoFar, *took);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    };
    for (auto _ : state) {
        Globals::databasechanged_bak = true;
        const Clock::time_point start = Clock::now();
        if (!Backupthread::start()) {
            state.SkipWithError("no run started");
            return;
        }
        bool good = true;
        for (; good && Globals::copying; ++commits) good = commitOnce(longest);
        Backupthread::wait();
        const Clock::time_point end = Clock::now() + (Clock::now() - start);
        while (good && Clock::now() < end) good = commitOnce(longestWithout);
        if (!good) {
            state.SkipWithError("a commit failed");
            return;
        }
    }
    state.counters["commits"] = commits;
    state.counters["longest_commit_ms"] =
        std::chrono::duration<double, std::milli>(longest).count();
    state.counters["longest_commit_without_backup_ms"] =
        std::chrono::duration<double, std::milli>(longestWithout).count();
}

// The process's peak resident set (VmHWM) in kB, 0 when it cannot be read.
qint64 peakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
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
    std::printf("%lld\n", static_cast<long long>(peakResidentKb()));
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
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--peak-memory") == 0)
        return measurePeakMemory(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir folder;
    platform::AppFolder::setPath(folder.path());
    if (!shop::build(ItemSchema::livePath(), kItems)) return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
