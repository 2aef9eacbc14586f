// A record holding one long item line, read as the history shows it (details and reprint) and as
// the undo reads it: a 1 MiB line against a 64 KiB line of the same shape, in the same
// iteration, with a shop's forty categories in the store. Two shapes: a line of "(" alone, and
// one where every "(" opens a group that reads ("((((...(Tools:1:x)::5").
// Target: reading takes time linear in the line's length, "vs_line64k" near 16 (the line is 16
// times longer); a read that tries every "(" against the rest of the line gives about 256.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLocale>

#include "Paired.h"
#include "store/Globals.h"
#include "store/SaleRecord.h"

namespace {

constexpr qsizetype kShortLine = qsizetype(64) << 10;
constexpr qsizetype kLongLine = qsizetype(1) << 20;

QString recordWith(qsizetype lineBytes, bool groups) {
    const QString tail = groups ? QStringLiteral("(Tools:1:x)::5") : QString();
    return QStringLiteral("Receipt: A\r\r3/5/2024 @ 2:07:09 PM: \r--------------------\r") +
           QString(lineBytes - tail.size(), u'(') + tail +
           QStringLiteral(
               "\rWidget(Tools:2:AB1)::12.5\r--------------------\rPayment Type:: Cash\r"
               "Sub Total:: 7.5\r+ Tax/Fees:: 0\rTotal:: 7.5\r\rCash Tender:: 10\r"
               "Change Due:: 2.5\r\rNet Profit:: 1\r");
}

void readAgainst(benchmark::State& state, bool groups, bool history) {
    const QString longRecord = recordWith(kLongLine, groups);
    const QString shortRecord = recordWith(kShortLine, groups);
    const auto read = [history](const QString& text) {
        if (history) {
            benchmark::DoNotOptimize(SaleRecord::details(text));
            benchmark::DoNotOptimize(SaleRecord::reprintText(text, QString()));
        } else {
            benchmark::DoNotOptimize(SaleRecord::parse(text));
        }
    };
    bench::Paired pair;
    for (auto _ : state) {
        pair.run([&] { read(longRecord); }, [&] { read(shortRecord); });
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    pair.report(state, "line1m", "line64k");
}

void BM_HistoryLineOfParentheses(benchmark::State& state) { readAgainst(state, false, true); }
void BM_HistoryLineOfGroups(benchmark::State& state) { readAgainst(state, true, true); }
void BM_UndoLineOfParentheses(benchmark::State& state) { readAgainst(state, false, false); }
void BM_UndoLineOfGroups(benchmark::State& state) { readAgainst(state, true, false); }

BENCHMARK(BM_HistoryLineOfParentheses)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_HistoryLineOfGroups)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_UndoLineOfParentheses)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_UndoLineOfGroups)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Globals::categories =
        QStringList{QString(), QStringLiteral("Tools"), QStringLiteral("Garden (Tools:2:")};
    for (int i = 0; i < 38; ++i) Globals::categories << QStringLiteral("Category %1").arg(i);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
