// The compression tool on a 200 MB file, beside raw zlib calls on the same buffer.
#include "bench/fixtures.h"
#include "tools/zip/yzip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

// 200 MiB, that is 209,715,200 bytes. With TAVU_BENCH_SHRINK=100 it becomes 2,097,152 bytes, and
// never less than 1.
const qsizetype kSize = tavu::bench::fixtureSize<qsizetype>(200 * 1024 * 1024);

// Text-like content with some noise, so that zlib has real work to do.
const QByteArray& content() {
    // A function-local static, built once on first use and shared by Files and both benchmarks.
    // The fixed seed gives the same bytes on every run.
    static const QByteArray data = [] {
        QByteArray b;
        b.reserve(kSize);
        QRandomGenerator g(42);
        // Whole lines are appended until the size reaches kSize; the truncate below then cuts the
        // last line so the buffer is exactly kSize bytes.
        while (b.size() < kSize) {
            b += "2026";
            b += QByteArray::number(g.bounded(100000));
            b += ",学生,";
            b += QByteArray::number(g.generate64(), 36);
            b += '\n';
        }
        b.truncate(kSize);
        return b;
    }();
    return data;
}

// Each benchmark makes its own Files, so writing the plain file happens before the timed loop. dir
// is declared first, so it exists when the path members call filePath.
struct Files {
    QTemporaryDir dir;
    QString plain = dir.filePath(QStringLiteral("data.bin"));
    QString packed = dir.filePath(QStringLiteral("data.bin.YZip"));
    QString back = dir.filePath(QStringLiteral("back.bin"));
    Files() {
        QFile f(plain);
        if (!f.open(QIODevice::WriteOnly) || f.write(content()) != content().size()) std::abort();
    }
};

double seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

void BM_CompressFileVsRawZlib(benchmark::State& state) {
    Files files;
    const QByteArray& src = content();
    double rawTotal = 0, toolTotal = 0, packTotal = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The raw call gets its output buffer as the tool does: allocated for this call.
        QByteArray out(static_cast<qsizetype>(compressBound(kSize)), Qt::Uninitialized);
        uLongf len = static_cast<uLongf>(out.size());
        if (compress2(reinterpret_cast<Bytef*>(out.data()), &len,
                      reinterpret_cast<const Bytef*>(src.constData()), kSize, Z_DEFAULT_COMPRESSION) != Z_OK)
            state.SkipWithError("compress2 failed");
        const double raw = seconds(t);
        t.restart();
        // Three timings per iteration: raw compress2, pack in memory, then compressFile from file
        // to file.
        if (!tavu::yzip::pack(src)) state.SkipWithError("pack failed");
        packTotal += seconds(t);
        t.restart();
        if (!tavu::yzip::compressFile(files.plain, files.packed)) state.SkipWithError("compressFile failed");
        const double tool = seconds(t);
        rawTotal += raw;
        toolTotal += tool;
        // With UseManualTime, only compressFile's time becomes the reported iteration time; the
        // other two go into counters.
        state.SetIterationTime(tool);
        // Taken from the raw zlib output length and overwritten each iteration. All iterations
        // compress the same buffer, so the value is the same each time.
        state.counters["compressed_ratio"] = double(len) / kSize;
    }
    // Averages over the iterations; there are 2 here.
    const double n = double(state.iterations());
    state.counters["raw_ms"] = rawTotal / n * 1000;
    state.counters["tool_ms"] = toolTotal / n * 1000;
    state.counters["pack_ms"] = packTotal / n * 1000;
    // speed of the format in memory, and of the tool file to file (reading, writing and syncing the
    // files included), relative to compress2 on the buffer in memory (1 = as fast)
    state.counters["memory_ratio"] = rawTotal / packTotal;
    // Above 1 means the tool is faster. E.g. raw 2 s and tool 4 s give 0.5.
    state.counters["speed_ratio"] = rawTotal / toolTotal;
}
BENCHMARK(BM_CompressFileVsRawZlib)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DecompressFileVsRawZlib(benchmark::State& state) {
    Files files;
    // The packed file is made once before the timed loop and read whole into memory for the raw
    // and in-memory runs.
    if (!tavu::yzip::compressFile(files.plain, files.packed)) std::abort();
    QFile f(files.packed);
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray packed = f.readAll();
    double rawTotal = 0, toolTotal = 0, unpackTotal = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The output buffer is exactly the original size. zlib's uncompress returns Z_BUF_ERROR if
        // the data would not fit, which reports an error here.
        QByteArray out(kSize, Qt::Uninitialized);
        uLongf len = kSize;
        // The raw call is given the file's bytes after the first 4, and the length it is passed is
        // reduced by 4 to match.
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                       reinterpret_cast<const Bytef*>(packed.constData() + 4), packed.size() - 4) != Z_OK)
            state.SkipWithError("uncompress failed");
        const double raw = seconds(t);
        t.restart();
        if (!tavu::yzip::unpack(packed)) state.SkipWithError("unpack failed");
        unpackTotal += seconds(t);
        t.restart();
        if (!tavu::yzip::decompressFile(files.packed, files.back))
            state.SkipWithError("decompressFile failed");
        const double tool = seconds(t);
        rawTotal += raw;
        toolTotal += tool;
        state.SetIterationTime(tool);
    }
    const double n = double(state.iterations());
    state.counters["raw_ms"] = rawTotal / n * 1000;
    state.counters["tool_ms"] = toolTotal / n * 1000;
    state.counters["unpack_ms"] = unpackTotal / n * 1000;
    state.counters["memory_ratio"] = rawTotal / unpackTotal;
    state.counters["speed_ratio"] = rawTotal / toolTotal;
}
// Decompression runs three iterations.
BENCHMARK(BM_DecompressFileVsRawZlib)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Exits with status 1 before running anything if an argument is not recognised.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
