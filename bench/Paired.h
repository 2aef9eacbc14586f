// Two sides of a comparison timed in the same iteration, one after the other and each going
// first in every other iteration, so that both meet the same load of a shared machine; the
// figures are the minimum and the median over the iterations of each side, and their ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The figure at `at` (0 the least, 1 the most) of `figures`, the lower one where it falls
// between two: a figure that was measured. 0 for none.
inline double quantile(std::vector<double> figures, double at) {
    if (figures.empty()) return 0;
    const auto n = static_cast<size_t>(at * double(figures.size() - 1));
    std::nth_element(figures.begin(), figures.begin() + static_cast<std::ptrdiff_t>(n),
                     figures.end());
    return figures[n];
}

inline double median(std::vector<double> figures) { return quantile(std::move(figures), 0.5); }

class Paired {
public:
    // Times both sides of one iteration, the first going first in every other call; `between`
    // runs untimed after each side (the event loop's turn, say).
    template <typename Measured, typename Baseline, typename Between>
    void run(Measured&& measured, Baseline&& baseline, Between&& between) {
        if (turn_++ % 2 == 0) {
            timeMeasured(measured);
            between();
            timeBaseline(baseline);
            between();
        } else {
            timeBaseline(baseline);
            between();
            timeMeasured(measured);
            between();
        }
    }
    template <typename Measured, typename Baseline>
    void run(Measured&& measured, Baseline&& baseline) {
        run(measured, baseline, [] {});
    }
    // The same with each side's own preparation run untimed just before it.
    template <typename PrepareMeasured, typename Measured, typename PrepareBaseline,
              typename Baseline>
    void runPrepared(PrepareMeasured&& prepareMeasured, Measured&& measured,
                     PrepareBaseline&& prepareBaseline, Baseline&& baseline) {
        const auto measuredSide = [&] {
            prepareMeasured();
            timeMeasured(measured);
        };
        const auto baselineSide = [&] {
            prepareBaseline();
            timeBaseline(baseline);
        };
        if (turn_++ % 2 == 0) {
            measuredSide();
            baselineSide();
        } else {
            baselineSide();
            measuredSide();
        }
    }

    // The last time of the measured side, in seconds, for a manually timed benchmark.
    double lastMeasuredSeconds() const { return measured_.empty() ? 0 : measured_.back() / 1e3; }

    // Times `work` as the measured side of this iteration.
    template <typename Work>
    auto timeMeasured(Work&& work) {
        return time(measured_, std::forward<Work>(work));
    }
    // Times `work` as the side it is compared with.
    template <typename Work>
    auto timeBaseline(Work&& work) {
        return time(baseline_, std::forward<Work>(work));
    }

    // Runs both sides of one iteration in the same turns as run(), where each side measures
    // itself (the longest of many waits, say) and returns its figure in ms.
    template <typename Measured, typename Baseline>
    void runFigured(Measured&& measured, Baseline&& baseline) {
        if (turn_++ % 2 == 0) {
            measured_.push_back(measured());
            baseline_.push_back(baseline());
        } else {
            baseline_.push_back(baseline());
            measured_.push_back(measured());
        }
    }

    // Sets "<name>_ms_min", "<name>_ms_median" for both sides, and "vs_<baseline>_min" and
    // "vs_<baseline>_median": the measured side's figure over the baseline's.
    void report(benchmark::State& state, const std::string& measured,
                const std::string& baseline) const {
        const double measuredMin = quantile(measured_, 0);
        const double measuredMedian = quantile(measured_, 0.5);
        const double baselineMin = quantile(baseline_, 0);
        const double baselineMedian = quantile(baseline_, 0.5);
        state.counters[measured + "_ms_min"] = measuredMin;
        state.counters[measured + "_ms_median"] = measuredMedian;
        state.counters[baseline + "_ms_min"] = baselineMin;
        state.counters[baseline + "_ms_median"] = baselineMedian;
        state.counters["vs_" + baseline + "_min"] = baselineMin > 0 ? measuredMin / baselineMin : 0;
        state.counters["vs_" + baseline + "_median"] =
            baselineMedian > 0 ? measuredMedian / baselineMedian : 0;
    }

private:
    template <typename Work>
    static auto time(std::vector<double>& into, Work&& work) {
        const Clock::time_point start = Clock::now();
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        } else {
            auto result = work();
            into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            return result;
        }
    }

    unsigned turn_ = 0;
    std::vector<double> measured_;
    std::vector<double> baseline_;
};

}  // namespace bench
