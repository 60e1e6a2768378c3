// The baseline every routine is measured against: one plain copy of a 24-bit
// frame of the same size, as the preview loop makes before it runs the effects.
#include <cstring>

#include <benchmark/benchmark.h>

#include "bench_picture.h"

namespace ondulix::bench {
namespace {

void BM_FrameCopy(benchmark::State& state) {
    const FastDIB source = BenchPicture(Width(state), Height(state));
    FastDIB frame(Width(state), Height(state));
    for (auto _ : state) {
        std::memcpy(frame.Bits(), source.Bits(), source.SizeBytes());
        benchmark::DoNotOptimize(frame.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.SizeBytes()));
}
BENCHMARK(BM_FrameCopy)->Apply(FrameSizes);

}  // namespace
}  // namespace ondulix::bench
