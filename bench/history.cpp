// The transaction history's listing of 50,000 record files against a bare listing of the names of
// the same folder in the same run: "Show Last 100" and "Today" (thirty sales of the last day),
// each filtered and sorted before any file is looked at. Target: well under a second, at most
// twice the bare listing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "records/TransactionList.h"
#include "store/SaleRecord.h"

namespace {

constexpr int kRecords = 50000;
constexpr int kToday = 30;
// One sale every three hours before the last day, so the records span about seventeen years.
constexpr int kSpacing = 3 * 60 * 60;

QDateTime lastDay() { return QDateTime(QDate(2026, 3, 15), QTime(8, 0)); }

bool buildFolder() {
    const QDir folder(SaleRecord::folder());
    const QByteArray body("Receipt: A\r\r3/15/2026 @ 8:00:00 AM: \r--------------------\r");
    for (int i = 0; i < kRecords; ++i) {
        const QDateTime at = i < kToday ? lastDay().addSecs(i * 60)
                                        : lastDay().addSecs(-qint64(i - kToday + 1) * kSpacing);
        const QByteArray path = QFile::encodeName(folder.filePath(SaleRecord::name(at)));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        const bool written = ::write(fd, body.constData(), body.size()) == body.size();
        ::close(fd);
        if (!written) return false;
    }
    return true;
}

void BM_HistoryShowLast100(benchmark::State& state) {
    const QString folder = SaleRecord::folder();
    const QDateTime now = lastDay().addSecs(12 * 60 * 60);
    for (auto _ : state)
        benchmark::DoNotOptimize(TransactionList::list(folder, QStringLiteral("100"), false, now));
}

void BM_HistoryToday(benchmark::State& state) {
    const QString folder = SaleRecord::folder();
    const QDateTime now = lastDay().addSecs(12 * 60 * 60);
    for (auto _ : state)
        benchmark::DoNotOptimize(TransactionList::list(folder, QStringLiteral("100"), true, now));
}

// The names of the folder's entries, unsorted: the least any listing does.
void BM_BareListing(benchmark::State& state) {
    const QString folder = SaleRecord::folder();
    for (auto _ : state) {
        QStringList names;
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) names << it.nextFileInfo().fileName();
        benchmark::DoNotOptimize(names);
    }
}

BENCHMARK(BM_HistoryShowLast100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HistoryToday)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareListing)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    platform::AppFolder::setPath(folder.path());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (!buildFolder()) return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
