// The engine's whole frame as the preview runs it: the base frame copied over
// the working frame, every ticked effect in order, the sweeps moved on.
#include <algorithm>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "app/engine/engine.h"
#include "app/engine/memory_panel.h"
#include "bench_picture.h"

namespace ondulix::bench {
namespace {

enum class Config { Defaults, AllSeven, AllSevenMasked, AllSevenSmooth };

// Defaults: the start-up ticks. AllSeven: every effect ticked, Reflective off.
// AllSevenMasked: the same under a half-size motion mask, still at the top,
// moving at the bottom, with a soft seam between (the mask is resampled once,
// before the figure). All with the start-up values and a 640 x 480 Buffer
// picture. AllSevenSmooth: every effect ticked with Smooth Motion on.
void BM_Frame(benchmark::State& state, Config config) {
    MemoryPanel panel;
    Engine engine(panel);
    panel.onSpinChanged = [&engine](int k) { engine.SpinChanged(k); };
    engine.Start(BenchPicture(Width(state), Height(state)), BenchPicture(640, 480));
    if (config != Config::Defaults) {
        for (const EffectSpec& e : kEffects) panel.SetBoxChecked(e.box, true);
        panel.SetBoxChecked(BoxId::cbReflect, false);
    }
    if (config == Config::AllSevenSmooth) panel.SetBoxChecked(BoxId::cbSmooth, true);
    if (config == Config::AllSevenMasked) {
        const int w = Width(state) / 2;
        const int h = Height(state) / 2;
        engine.mask = GreyPicture(w, h);
        for (int y = 0; y < h; ++y) {
            const int level = std::clamp((y - h / 3) * 255 / std::max(h / 3, 1), 0, 255);
            for (int x = 0; x < w; ++x) engine.mask.Set(y, x, static_cast<std::uint8_t>(level));
        }
    }
    engine.Preview([](std::int32_t) {});
    // The first frame of a preview resamples the Buffer map once; the figure
    // is that of every frame after it.
    engine.Frame();
    for (auto _ : state) {
        engine.Frame();
        benchmark::DoNotOptimize(engine.dibView.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(engine.dibView.SizeBytes()));
}

BENCHMARK_CAPTURE(BM_Frame, Defaults, Config::Defaults)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, AllSeven, Config::AllSeven)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, AllSevenSmooth, Config::AllSevenSmooth)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, AllSevenMasked, Config::AllSevenMasked)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ondulix::bench
