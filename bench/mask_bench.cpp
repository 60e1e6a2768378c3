// The motion mask's blend over a whole frame, every row of the mask mixed, so
// that no row is copied or skipped whole: the most it costs a frame. And
// painting it: what one brush stroke segment costs, with the frame mask the
// next frame rebuilds for the changed mask.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "app/engine/mask_brush.h"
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

// One segment of a stroke with the default brush, as far as the pointer moves
// between two of its events on a quick stroke, then the frame mask at the
// mask's own size, as the engine makes it for the frame after. The segments
// go on across the picture and down, so that each paints pixels of its own.
void BM_MaskStroke(benchmark::State& state) {
    const int w = Width(state);
    const int h = Height(state);
    GreyPicture mask = MixedMask(w, h);
    MaskStroke stroke(mask, 0, MaskBrush{});
    const double step = 16;
    double x = 0;
    double y = h / 4.0;
    for (auto _ : state) {
        if (x + step > w) {
            x = 0;
            y = y + 40 > h ? 0 : y + 40;
        }
        stroke.AddSegment(x, y, x + step, y + 3, mask);
        x += step;
        const fx::FrameMask sized(mask, w, h);
        benchmark::DoNotOptimize(sized.Row(0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MaskStroke)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ondulix::bench
