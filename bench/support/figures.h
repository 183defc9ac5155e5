// Figures from repeated benchmark runs: each benchmark's median time and its
// range over the repetitions, and the ratios of chosen benchmarks to a floor
// measured in the same run. The time is the thread's processor time, which
// a machine shared with other work inflates far less than wall time; every
// benchmark here runs on one thread and never sleeps, so on a quiet machine
// the two agree. Every benchmark registered through `add`
// runs REPETITIONS times and reports only its median, minimum and maximum.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace figures {

constexpr int REPETITIONS = 12;

// benchmark::Initialize with the repetitions interleaved at random unless
// the command line asks otherwise (a later flag wins).
inline void initializeInterleaved(int argc, char** argv) {
    static std::string interleaved = "--benchmark_enable_random_interleaving=true";
    static std::vector<char*> arguments;
    arguments.assign(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, interleaved.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
}

template <class Function>
benchmark::internal::Benchmark* add(const char* name, Function function) {
    return benchmark::RegisterBenchmark(name, function)
        ->Repetitions(REPETITIONS)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics(
            "min",
            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) {
            return *std::max_element(v.begin(), v.end());
        });
}

struct Figure {
    double medianNs = 0;
    double minNs = 0;
    double maxNs = 0;
};

// Collects the aggregates while the console shows them.
class Reporter : public benchmark::ConsoleReporter {
  public:
    Reporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate) {
                continue;
            }
            const double ns =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            Figure& figure = figures_[run.run_name.function_name + run.run_name.args];
            if (run.aggregate_name == "median") {
                figure.medianNs = ns;
            } else if (run.aggregate_name == "min") {
                figure.minNs = ns;
            } else if (run.aggregate_name == "max") {
                figure.maxNs = ns;
            }
        }
    }

    // "name: median 1.23 us (1.20-1.31)"; false when the benchmark did not run.
    bool print(const std::string& name, const char* what) const {
        auto it = figures_.find(name);
        if (it == figures_.end()) {
            return false;
        }
        const Figure& f = it->second;
        std::printf("%-44s median %9.3f us (%.3f-%.3f)\n", what, f.medianNs / 1e3, f.minNs / 1e3,
                    f.maxNs / 1e3);
        return true;
    }

    // The ratio of two medians, with the range of the ratio over the extremes;
    // a goal of 0 states none.
    void printRatio(const std::string& name, const std::string& floor, const char* what,
                    double goal = 0) const {
        auto a = figures_.find(name);
        auto b = figures_.find(floor);
        if (a == figures_.end() || b == figures_.end() || b->second.medianNs <= 0) {
            return;
        }
        std::printf("%-44s %.2f x (%.2f-%.2f)", what, a->second.medianNs / b->second.medianNs,
                    a->second.minNs / b->second.maxNs, a->second.maxNs / b->second.minNs);
        if (goal > 0) {
            std::printf(", goal at most %.1f x", goal);
        }
        std::printf("\n");
    }

  private:
    std::map<std::string, Figure> figures_;
};

}  // namespace figures
