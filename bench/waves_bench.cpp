// Radial waves and water displacement with settings a user sweeps through (the
// middle of the default ranges). Every iteration starts from the same base frame,
// as every preview frame does, so Water/Self always meets the same brightness.
#include <cstdint>
#include <cstring>
#include <utility>

#include <benchmark/benchmark.h>

#include "effects/effects.h"
#include "effects/resampled_copy.h"
#include "bench_picture.h"
#include "image/fast_dib.h"

namespace ondulix::bench {
namespace {

template <typename Routine>
void RunFromBase(benchmark::State& state, Routine routine) {
    const FastDIB base = BenchPicture(Width(state), Height(state));
    FastDIB frame(Width(state), Height(state));
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(frame.Bits(), base.Bits(), base.SizeBytes());
        state.ResumeTiming();
        routine(frame);
        benchmark::DoNotOptimize(frame.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.SizeBytes()));
}

void BM_RadialWaves(benchmark::State& state) {
    RunFromBase(state, [](FastDIB& f) { RadialWaves(f, -50, 64, 30.0f, false, Workers()); });
}
void BM_RadialWavesReflective(benchmark::State& state) {
    RunFromBase(state, [](FastDIB& f) { RadialWaves(f, -50, 64, 30.0f, true, Workers()); });
}

// Water/Self: the frame is its own map.
void BM_WaterDisplace(benchmark::State& state) {
    RunFromBase(state, [](FastDIB& f) { WaterDisplace(-90, 20, f, f, Workers()); });
}

// Water/Buffer with a map of another size, resampled on every call.
void BM_WaterDisplaceBuffer(benchmark::State& state) {
    const FastDIB map = BenchPicture(640, 480);
    RunFromBase(state, [&map](FastDIB& f) { WaterDisplace(-30, -20, map, f, Workers()); });
}

// Water/Buffer per preview frame: the engine hands the routine the map once
// resampled to the frame's size.
void BM_WaterDisplaceBufferFrame(benchmark::State& state) {
    const FastDIB map = fx::ResampledCopy(BenchPicture(640, 480), Width(state), Height(state));
    RunFromBase(state, [&map](FastDIB& f) { WaterDisplace(-30, -20, map, f, Workers()); });
}

BENCHMARK(BM_RadialWaves)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadialWavesReflective)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterDisplace)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterDisplaceBuffer)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterDisplaceBufferFrame)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ondulix::bench
