// A benchmark program that does not run through, for the test of the benchmark runs: with
// TAVU_BENCH_FAILURE=error one benchmark stops with an error (the exit status stays 0), with
// TAVU_BENCH_FAILURE=crash the program aborts in the middle of its runs. With exit and signal it
// writes its whole results and then ends with an error status, or by a signal: only the exit
// status tells those.
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

std::string failure() {
    const char* f = std::getenv("TAVU_BENCH_FAILURE");
    return f ? f : "";
}

void BM_Runs(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}

void BM_Fails(benchmark::State& state) {
    if (failure() == "crash") std::abort();
    for (auto _ : state) {
        if (failure() == "error") {
            state.SkipWithError("the fixture could not be made");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_Runs);
BENCHMARK(BM_Fails);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The results file is written whole and closed when the runs return.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (failure() == "exit") return 3;
    if (failure() == "signal") {
        std::signal(SIGTERM, SIG_DFL);
        std::raise(SIGTERM);
    }
    return 0;
}
