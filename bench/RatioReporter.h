#pragma once
// A console reporter that keeps the time per iteration of each run, so that
// a benchmark's main can print the ratio of a run to its floor. With
// repetitions, every repetition is kept: seconds holds their median and
// fastest their minimum.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0) continue;
            std::vector<double>& all = repetitions[run.benchmark_name()];
            all.push_back(run.real_accumulated_time / double(run.iterations));
            std::vector<double> sorted = all;
            std::sort(sorted.begin(), sorted.end());
            const size_t n = sorted.size();
            seconds[run.benchmark_name()] =
                n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
            fastest[run.benchmark_name()] = sorted.front();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> repetitions;
    std::map<std::string, double> seconds;
    std::map<std::string, double> fastest;
};
