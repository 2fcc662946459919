#pragma once

// What the benchmark programs print besides Google Benchmark's table: the real time of every run is
// kept by name, and each benchmark is set beside its "_Raw" counterpart (the plain statements or
// engine path doing the same work) at the end.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tavu::bench {

// Keeps the real time of every run that finished, by benchmark name; of a benchmark run several
// times (repetitions) the fastest run, as other work on the machine only ever slows a run down.
// Prints the runs as its base reporter does (the console table, or JSON).
template <class Base> class BasicTimeCollector : public Base {
public:
    using Run = typename Base::Run;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0 || r.run_type != Run::RT_Iteration) continue;
            const double t = r.GetAdjustedRealTime();
            benchmark::BenchmarkName name = r.run_name; // kept under its own name, without "/repeats:N"
            name.repetitions.clear();
            const auto [at, fresh] = times.try_emplace(name.str(), t);
            if (!fresh && t < at->second) at->second = t;
        }
        Base::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
using TimeCollector = BasicTimeCollector<benchmark::ConsoleReporter>;

// Whether the program was asked for JSON on its standard output (--benchmark_format=json): its own
// lines then go to the standard error, so that what it writes parses as JSON.
inline bool jsonAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--benchmark_format=json") return true;
    return false;
}

// Prints "name  time  plain  time  ratio" for every benchmark that has a "_Raw" counterpart, and for
// the pairs named with compare() (a benchmark beside a counterpart of another name).
class RatioReporter : public TimeCollector {
public:
    void compare(std::string name, std::string counterpart) {
        m_pairs.emplace_back(std::move(name), std::move(counterpart));
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, t] : times) {
            const auto raw = times.find(name + "_Raw");
            if (raw == times.end() || raw->second <= 0) continue;
            std::printf("%-28s %10.2f ms  plain %10.2f ms  ratio %.2f\n", name.c_str(), t, raw->second,
                        t / raw->second);
        }
        for (const auto& [name, counterpart] : m_pairs) {
            const auto t = times.find(name), other = times.find(counterpart);
            if (t == times.end() || other == times.end() || other->second <= 0) continue;
            std::printf("%-28s %10.2f ms  beside %s %10.2f ms  ratio %.2f\n", name.c_str(), t->second,
                        counterpart.c_str(), other->second, t->second / other->second);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
};

} // namespace tavu::bench
