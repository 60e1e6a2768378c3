// The three sine waves and the swizzle, with the settings a user typically
// sweeps through: an amount of 100 and 2 peaks.
#include <benchmark/benchmark.h>

#include "bench_picture.h"
#include "effects/effects.h"

namespace ondulix::bench {
namespace {

// Runs one routine over and over on the same frame; its cost does not depend on
// what the frame shows.
template <typename Routine>
void RunOnFrame(benchmark::State& state, Routine routine) {
    FastDIB frame = BenchPicture(Width(state), Height(state));
    for (auto _ : state) {
        routine(frame);
        benchmark::DoNotOptimize(frame.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.SizeBytes()));
}

void BM_SineWaveBoth(benchmark::State& state) {
    RunOnFrame(state, [](FastDIB& f) { SineWaveBoth(f, 100, 100, 2.0f, 2.0f, Workers()); });
}
void BM_SineWaveUpDown(benchmark::State& state) {
    RunOnFrame(state, [](FastDIB& f) { SineWaveUpDown(f, 100, 2.0f, Workers()); });
}
void BM_SineWaveLeftRight(benchmark::State& state) {
    RunOnFrame(state, [](FastDIB& f) { SineWaveLeftRight(f, 100, 2.0f, Workers()); });
}
void BM_QuibSwizzle(benchmark::State& state) {
    RunOnFrame(state, [](FastDIB& f) { QuibSwizzle(f, 100, Workers()); });
}

BENCHMARK(BM_SineWaveBoth)->Apply(FrameSizes);
BENCHMARK(BM_SineWaveUpDown)->Apply(FrameSizes);
BENCHMARK(BM_SineWaveLeftRight)->Apply(FrameSizes);
BENCHMARK(BM_QuibSwizzle)->Apply(FrameSizes);

}  // namespace
}  // namespace ondulix::bench
