// The benchmark program's start, set up as the window and the renderer set
// themselves up, so that the routines pay what they pay there.
#include <benchmark/benchmark.h>

#include "app/engine/allocator.h"
#ifdef ONDULIX_BENCH_QT_APP
#include "qt_app.h"
#endif

int main(int argc, char** argv) {
    ondulix::KeepFrameSizedBlocksInTheHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef ONDULIX_BENCH_QT_APP
    ondulix::bench::EndApp();
#endif
    return 0;
}
