// The window's own cost of showing one frame: the frame drawn into the Viewer's
// picture and the Viewer repainted at once, as the preview loop does on every
// tick, on Qt's offscreen platform.
#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include "app/window/image_control.h"
#include "app/window/main_window.h"
#include "app/window/window_timer.h"
#include "app/window/qt_pictures.h"
#include "bench_picture.h"
#include "qt_app.h"

namespace ondulix::bench {
namespace {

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

// The preview as a user runs it: a 1920 x 1080 picture in the Viewer, every
// effect ticked, an interval of 1 ms, the window's own timer driving the
// frames for two seconds. Reports the frames shown per second (each tick
// computes a frame and repaints the Viewer before the next can start).
void BM_Preview(benchmark::State& state) {
    App();
    TfMain window;
    window.show();
    window.ViewerPictureArrived(ToImage(BenchPicture(Width(state), Height(state))));
    window.BufferPictureArrived(ToImage(BenchPicture(640, 480)));
    for (const EffectSpec& e : kEffects) window.session().Controls().SetBoxChecked(e.box, true);
    window.session().Controls().SetBoxChecked(BoxId::cbReflect, false);
    window.session().Controls().SetFieldText(FieldId::fxInterval, "1");
    std::int64_t frames = 0;
    QObject::connect(window.Timer1, &WindowTimer::timeout, [&frames] { ++frames; });
    for (auto _ : state) {
        frames = 0;
        window.bAnimateClick();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 50);
        window.bStopAnimateClick();
        state.counters["frames_per_second"] =
            static_cast<double>(frames) * 1000.0 / static_cast<double>(clock.elapsed());
    }
}
BENCHMARK(BM_Preview)->Args({1920, 1080})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ondulix::bench
