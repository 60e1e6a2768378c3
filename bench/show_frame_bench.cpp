// The window's own cost of showing one frame: the frame drawn into the Viewer's
// picture and the Viewer repainted at once, as the preview loop does on every
// tick, on Qt's offscreen platform.
#include <cstdlib>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "app/window/image_control.h"
#include "app/window/qt_pictures.h"
#include "bench_picture.h"

namespace ondulix::bench {
namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "ondulix_bench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

void BM_ShowFrame(benchmark::State& state) {
    App();
    const FastDIB frame = BenchPicture(Width(state), Height(state));
    ImageControl view(ImageControl::Mode::AutoSize);
    view.SetPicture(ToImage(frame));
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        frame.DrawTo(SurfaceOf(view.Picture()), 0, 0);
        view.repaint();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.SizeBytes()));
}
// Real time: painting may wait on more than this thread's work.
BENCHMARK(BM_ShowFrame)->Args({1920, 1080})->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ondulix::bench
