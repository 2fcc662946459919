// A benchmark program that does not run through, for the test of the benchmark runs: with
// TAVU_BENCH_FAILURE=error one benchmark stops with an error (the exit status stays 0), with
// TAVU_BENCH_FAILURE=crash the program aborts in the middle of its runs.
#include <benchmark/benchmark.h>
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
BENCHMARK_MAIN();
