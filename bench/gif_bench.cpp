// A GIF export's own work on a frame, beside the frame itself: mapping it onto
// the palette (the nearest entry and its error spread, for every pixel) and
// compressing the indices against the frame before.
#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/files/gif_encoder.h"
#include "app/files/gif_mapper.h"
#include "app/files/gif_palette.h"
#include "bench_picture.h"

namespace ondulix::bench {
namespace {

GifPalette PaletteOf(const FastDIB& picture) {
    ColourCounts counts;
    counts.Add(picture, 1);
    GifPalette palette{};
    const std::vector<std::uint32_t> made = counts.Palette(255);
    for (std::size_t i = 0; i < made.size(); ++i) palette[i] = 0xFF000000 | made[i];
    return palette;
}

void BM_GifMap(benchmark::State& state) {
    const FastDIB picture = BenchPicture(Width(state), Height(state));
    const GifMapper mapper(PaletteOf(picture));
    GifMapper::Rows rows;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(picture.Width()) * picture.Height());
    for (auto _ : state) {
        mapper.Map(picture, indices.data(), rows);
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetBytesProcessed(state.iterations() * picture.Width() * picture.Height() * 3);
}
BENCHMARK(BM_GifMap)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);

// The second of two frames mapped from pictures a column apart, so that
// every pixel is compressed and few are left transparent.
void BM_GifCompress(benchmark::State& state) {
    const int w = Width(state), h = Height(state);
    const FastDIB first = BenchPicture(w + 1, h);
    FastDIB second(w, h), shifted(w, h);
    for (int y = 0; y < h; ++y) {
        std::copy_n(first.Row(y), 3 * w, shifted.Row(y));
        std::copy_n(first.Row(y) + 3, 3 * w, second.Row(y));
    }
    const GifPalette palette = PaletteOf(shifted);
    const GifMapper mapper(palette);
    GifMapper::Rows rows;
    std::vector<std::uint8_t> before(static_cast<std::size_t>(w) * h), now(before.size()), out;
    mapper.Map(shifted, before.data(), rows);
    mapper.Map(second, now.data(), rows);
    for (auto _ : state) {
        out.clear();
        AppendGifFrame(now.data(), before.data(), w, h, w, palette, 4, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * w * h);
    state.counters["bytes_per_pixel"] = static_cast<double>(out.size()) / (static_cast<double>(w) * h);
}
BENCHMARK(BM_GifCompress)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ondulix::bench
