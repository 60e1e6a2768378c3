// The picture every benchmark works on, and the frame sizes it is measured at.
#pragma once

#include <cstdint>

#include <benchmark/benchmark.h>

#include "effects/row_workers.h"
#include "image/fast_dib.h"

namespace ondulix::bench {

// A deterministic photo-like picture: smooth gradients under a little noise,
// so that no routine meets long runs of equal bytes.
inline FastDIB BenchPicture(int w, int h) {
    FastDIB p(w, h);
    std::uint32_t noise = 0x2545F491u;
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

// 256 x 256, full HD and 4K, as BM_<Routine>/<width>/<height>.
inline void FrameSizes(benchmark::internal::Benchmark* b) {
    for (const auto& [w, h] : {std::pair{256, 256}, {1920, 1080}, {3840, 2160}}) b->Args({w, h});
}

// The threads the routines split their rows over: ONDULIX_THREADS, or every
// core (ONDULIX_THREADS=1 gives the one-thread figures).
inline RowWorkers* Workers() {
    static RowWorkers workers(DefaultThreadCount());
    return &workers;
}

inline int Width(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
inline int Height(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

}  // namespace ondulix::bench
