// What any general displacement with a stored map pays: every output pixel
// fetched from the source pixel a precomputed 32-bit index names. The routines'
// targets are ratios to this gather, which tracks memory latency and bandwidth
// the way the routines do, where a plain copy tracks bandwidth alone.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_picture.h"

namespace ondulix::bench {
namespace {

// A smooth displacement of up to 20 pixels each way, as the waves make: each
// pixel's source lies near it, so the gather reads from a few nearby rows.
std::vector<std::uint32_t> WaveIndex(const FastDIB& frame) {
    const int w = frame.Width();
    const int h = frame.Height();
    std::vector<std::uint32_t> index(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int sy = ((y + static_cast<int>(std::lround(20 * std::sin(x / 50.0)))) % h + h) % h;
            const int sx = ((x + static_cast<int>(std::lround(20 * std::sin(y / 40.0)))) % w + w) % w;
            index[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                static_cast<std::uint32_t>(sy * frame.RowBytes() + 3 * sx);
        }
    }
    return index;
}

// Each pixel moves as one four-byte load and store, its spare byte landing on
// the next pixel, which is written after it; the last of a row moves exactly.
// The source has a spare row, so a four-byte read from any pixel stays inside.
void BM_PrecomputedRemap(benchmark::State& state) {
    const int w = Width(state);
    const int h = Height(state);
    FastDIB source(w, h + 1);
    const FastDIB picture = BenchPicture(w, h);
    std::memcpy(source.Bits(), picture.Bits(), picture.SizeBytes());
    FastDIB frame(w, h);
    const std::vector<std::uint32_t> index = WaveIndex(picture);
    for (auto _ : state) {
        const std::uint8_t* in = source.Bits();
        const std::uint32_t* at = index.data();
        for (int y = 0; y < h; ++y) {
            std::uint8_t* out = frame.Row(y);
            for (int x = 0; x < w - 1; ++x, ++at) {
                std::uint32_t pixel;
                std::memcpy(&pixel, in + *at, 4);
                std::memcpy(out + 3 * x, &pixel, 4);
            }
            std::memcpy(out + 3 * (w - 1), in + *at++, 3);
        }
        benchmark::DoNotOptimize(frame.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.SizeBytes()));
}
BENCHMARK(BM_PrecomputedRemap)->Apply(FrameSizes);

}  // namespace
}  // namespace ondulix::bench
