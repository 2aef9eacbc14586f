// The transaction history's listing against a bare readdir of the same folder, in the same
// iteration: "Show Last 100" and "Today" (thirty sales of the last day) over 50,000 record files,
// and "Show Last 0" (every record, each labelled) over 200,000. The sales fall at random seconds
// of their hours (nearly every time of day has its own text), in a time zone with daylight
// saving time (America/New_York unless TZ is set).
// Targets: Show Last 100 within 2x the readdir, Show Last 0 within 3x ("vs_readdir_median").
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Paired.h"
#include "records/TransactionList.h"
#include "store/SaleRecord.h"

namespace {

constexpr int kRecords = 50000;
constexpr int kAllRecords = 200000;
constexpr int kToday = 30;
// About one sale an hour before the last day, so 50,000 records span about six years.
constexpr int kSpacing = 60 * 60;

QDateTime lastDay() { return QDateTime(QDate(2026, 3, 15), QTime(8, 0)); }
QDateTime now() { return lastDay().addSecs(12 * 60 * 60); }

// A folder of `records` sale records, the newest `kToday` of them on the last day.
bool buildFolder(const QString& path, int records) {
    const QDir folder(path);
    const QByteArray body("Receipt: A\r\r3/15/2026 @ 8:00:00 AM: \r--------------------\r");
    // Each sale at a random second of its hour, as a shop's sales fall: over the years nearly
    // every second of the day has its sales, each time of day its own text.
    QRandomGenerator random(2026);
    for (int i = 0; i < records; ++i) {
        const qint64 scatter = random.bounded(kSpacing);
        const QDateTime at = i < kToday
                                 ? lastDay().addSecs(i * 60)
                                 : lastDay().addSecs(-qint64(i - kToday + 1) * kSpacing + scatter);
        const QByteArray file = QFile::encodeName(folder.filePath(SaleRecord::name(at)));
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        const bool written = ::write(fd, body.constData(), body.size()) == body.size();
        ::close(fd);
        if (!written) return false;
    }
    return true;
}

// The folder's entry names as readdir gives them: the least any listing does.
std::vector<std::string> readFolder(const QString& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

QString& folderOf(int records) {
    static QString paths[2];
    return paths[records == kAllRecords ? 1 : 0];
}

void listAgainst(benchmark::State& state, int records, const char* showLast, bool todayOnly) {
    const QString folder = folderOf(records);
    bench::Paired pair;
    qsizetype listed = 0;
    for (auto _ : state) {
        pair.run(
            [&] {
                listed =
                    TransactionList::list(folder, QLatin1String(showLast), todayOnly, now()).size();
            },
            [&] { benchmark::DoNotOptimize(readFolder(folder)); });
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    state.counters["rows"] = static_cast<double>(listed);
    pair.report(state, "history", "readdir");
}

void BM_HistoryShowLast100(benchmark::State& state) { listAgainst(state, kRecords, "100", false); }

void BM_HistoryToday(benchmark::State& state) { listAgainst(state, kRecords, "100", true); }

void BM_HistoryShowLast0(benchmark::State& state) { listAgainst(state, kAllRecords, "0", false); }

BENCHMARK(BM_HistoryShowLast100)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_HistoryToday)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_HistoryShowLast0)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // A shop's clock keeps daylight saving time, which every label passes through.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "America/New_York");
    ::tzset();
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir some;
    QTemporaryDir all;
    folderOf(kRecords) = some.path();
    folderOf(kAllRecords) = all.path();
    if (!buildFolder(some.path(), kRecords) || !buildFolder(all.path(), kAllRecords)) return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
