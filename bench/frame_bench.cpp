// The engine's whole frame as the preview runs it: the base frame copied over
// the working frame, every ticked effect in order, the sweeps moved on.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "app/engine/engine.h"
#include "app/engine/memory_panel.h"
#include "bench_picture.h"

namespace ondulix::bench {
namespace {

enum class Config { Defaults, AllSeven };

// Defaults: the start-up ticks. AllSeven: every effect ticked, Reflective off.
// Both with the start-up values and a 640 x 480 Buffer picture.
void BM_Frame(benchmark::State& state, Config config) {
    MemoryPanel panel;
    Engine engine(panel);
    panel.onSpinChanged = [&engine](int k) { engine.SpinChanged(k); };
    engine.Start(BenchPicture(Width(state), Height(state)), BenchPicture(640, 480));
    if (config == Config::AllSeven) {
        for (const EffectSpec& e : kEffects) panel.SetBoxChecked(e.box, true);
        panel.SetBoxChecked(BoxId::cbReflect, false);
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

}  // namespace
}  // namespace ondulix::bench
