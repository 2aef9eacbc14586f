// The transaction history's listing against a bare readdir of the same folder, in the same
// iteration: "Show Last 100" and "Today" (thirty sales of the last day) over 50,000 record files,
// and "Show Last 0" (every record) over 200,000 against the readdir plus the rows made from its
// names. Targets: Show Last 100 within 2x the readdir ("vs_readdir_median"), Show Last 0 within
// 2x the readdir and the rows ("vs_readdir_rows_median").
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include "Paired.h"
#include "platform/Clock.h"
#include "platform/Num.h"
#include "records/TransactionList.h"
#include "store/SaleRecord.h"

namespace {

constexpr int kRecords = 50000;
constexpr int kAllRecords = 200000;
constexpr int kToday = 30;
// One sale every hour before the last day, so 50,000 records span about six years.
constexpr int kSpacing = 60 * 60;

QDateTime lastDay() { return QDateTime(QDate(2026, 3, 15), QTime(8, 0)); }
QDateTime now() { return lastDay().addSecs(12 * 60 * 60); }

// A folder of `records` sale records, the newest `kToday` of them on the last day.
bool buildFolder(const QString& path, int records) {
    const QDir folder(path);
    const QByteArray body("Receipt: A\r\r3/15/2026 @ 8:00:00 AM: \r--------------------\r");
    for (int i = 0; i < records; ++i) {
        const QDateTime at = i < kToday ? lastDay().addSecs(i * 60)
                                        : lastDay().addSecs(-qint64(i - kToday + 1) * kSpacing);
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

// The readdir, and a row for every name, labelled as the history labels it.
QList<HistoryRow> readFolderRows(const QString& path) {
    const std::vector<std::string> names = readFolder(path);
    const QDateTime at = now();
    QList<HistoryRow> rows;
    rows.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) {
        const QString text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        rows.append(
            {TransactionList::label(platform::Clock::fromTotalSeconds(platform::Val(text)), at),
             text});
    }
    return rows;
}

QString& folderOf(int records) {
    static QString paths[2];
    return paths[records == kAllRecords ? 1 : 0];
}

void listAgainst(benchmark::State& state, int records, const char* showLast, bool todayOnly,
                 bool withRows) {
    const QString folder = folderOf(records);
    bench::Paired pair;
    qsizetype listed = 0;
    for (auto _ : state) {
        pair.run(
            [&] {
                listed =
                    TransactionList::list(folder, QLatin1String(showLast), todayOnly, now()).size();
            },
            [&] {
                if (withRows)
                    benchmark::DoNotOptimize(readFolderRows(folder));
                else
                    benchmark::DoNotOptimize(readFolder(folder));
            });
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    state.counters["rows"] = static_cast<double>(listed);
    pair.report(state, "history", withRows ? "readdir_rows" : "readdir");
}

void BM_HistoryShowLast100(benchmark::State& state) {
    listAgainst(state, kRecords, "100", false, false);
}

void BM_HistoryToday(benchmark::State& state) { listAgainst(state, kRecords, "100", true, false); }

void BM_HistoryShowLast0(benchmark::State& state) {
    listAgainst(state, kAllRecords, "0", false, true);
}

BENCHMARK(BM_HistoryShowLast100)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_HistoryToday)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_HistoryShowLast0)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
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
