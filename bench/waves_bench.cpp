// Radial waves and water displacement with settings a user sweeps through (the
// middle of the default ranges). Every iteration starts from the same base frame,
// as every preview frame does, so Water/Self always meets the same brightness.
#include <cstdint>
#include <cstring>
#include <utility>

#include <benchmark/benchmark.h>

#include "effects/effects.h"
#include "image/fast_dib.h"

namespace ondulix::bench {
namespace {

// A photo-like picture: smooth gradients under a little noise, so that the
// brightness of Water/Self varies gently, as in a photograph.
FastDIB WavesPicture(int w, int h) {
    FastDIB p(w, h);
    std::uint32_t noise = 0x9E3779B9u;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = p.Row(y);
        for (int x = 0; x < w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const std::uint32_t n = noise >> 28;
            row[3 * x] = static_cast<std::uint8_t>(x * 255 / w + n);
            row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / h + n);
            row[3 * x + 2] = static_cast<std::uint8_t>((x + y) * 127 / (w + h) + n);
        }
    }
    return p;
}

// BM_<Routine>/<width>/<height> at 256 x 256, full HD and 4K.
void WaveSizes(benchmark::internal::Benchmark* b) {
    for (const auto& [w, h] : {std::pair{256, 256}, {1920, 1080}, {3840, 2160}}) b->Args({w, h});
}

int Width(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int Height(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

template <typename Routine>
void RunFromBase(benchmark::State& state, Routine routine) {
    const FastDIB base = WavesPicture(Width(state), Height(state));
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
    RunFromBase(state, [](FastDIB& f) { RadialWaves(f, -50, 64, 30.0f, false); });
}
void BM_RadialWavesReflective(benchmark::State& state) {
    RunFromBase(state, [](FastDIB& f) { RadialWaves(f, -50, 64, 30.0f, true); });
}

// Water/Self: the frame is its own map.
void BM_WaterDisplace(benchmark::State& state) {
    RunFromBase(state, [](FastDIB& f) { WaterDisplace(-90, 20, f, f); });
}

// Water/Buffer with a map of another size, resampled on every call.
void BM_WaterDisplaceBuffer(benchmark::State& state) {
    const FastDIB map = WavesPicture(640, 480);
    RunFromBase(state, [&map](FastDIB& f) { WaterDisplace(-30, -20, map, f); });
}

BENCHMARK(BM_RadialWaves)->Apply(WaveSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadialWavesReflective)->Apply(WaveSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterDisplace)->Apply(WaveSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterDisplaceBuffer)->Apply(WaveSizes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ondulix::bench
