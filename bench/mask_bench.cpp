// The motion mask's blend over a whole frame, every row of the mask mixed, so
// that no row is copied or skipped whole: the most it costs a frame.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench_picture.h"
#include "effects/mask_blend.h"

namespace ondulix::bench {
namespace {

// Every level on every row, as a soft seam runs through the picture.
GreyPicture MixedMask(int w, int h) {
    GreyPicture mask(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) mask.Set(y, x, static_cast<std::uint8_t>((x + 3 * y) & 0xFF));
    }
    return mask;
}

void BM_MaskBlend(benchmark::State& state) {
    const int w = Width(state);
    const int h = Height(state);
    const FastDIB base = BenchPicture(w, h);
    FastDIB frame(w, h);
    frame.CopyFrom(base);
    frame.MirrorHorizontal();
    const fx::FrameMask mask(MixedMask(w, h), w, h);
    for (auto _ : state) {
        fx::BlendMasked(base, frame, mask, Workers());
        benchmark::DoNotOptimize(frame.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.SizeBytes()));
}
BENCHMARK(BM_MaskBlend)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ondulix::bench
