// Exporting an animation: the engine's frames with every effect ticked,
// through the writer of each format, as File > Export Animation and
// ondulix-render --out run them. Frames per second over 60 frames, and the
// peak resident memory the export added, in megabytes; the video formats
// also at their Fast and Small encoding speeds (Balanced is the default).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/engine/engine.h"
#include "app/engine/memory_panel.h"
#include "app/files/animation_writer.h"
#include "app/pictures/builtin_pictures.h"
#include "bench_picture.h"

namespace ondulix::bench {
namespace {

constexpr std::int64_t kExportFrames = 60;

// The built-in Viewer picture stretched bilinearly to w x h: a photo, as
// encoders meet them, rather than the noise that keeps the routines honest.
FastDIB PhotoPicture(int w, int h) {
    const FastDIB small = BuiltinViewPicture();
    FastDIB p(w, h);
    const int sw = small.Width(), sh = small.Height();
    for (int y = 0; y < h; ++y) {
        const double fy = std::max(0.0, (y + 0.5) * sh / h - 0.5);
        const int y0 = std::min(static_cast<int>(fy), sh - 1), y1 = std::min(y0 + 1, sh - 1);
        const double ty = fy - y0;
        for (int x = 0; x < w; ++x) {
            const double fx = std::max(0.0, (x + 0.5) * sw / w - 0.5);
            const int x0 = std::min(static_cast<int>(fx), sw - 1), x1 = std::min(x0 + 1, sw - 1);
            const double tx = fx - x0;
            for (int c = 0; c < 3; ++c) {
                const double top = small.Row(y0)[3 * x0 + c] * (1 - tx) + small.Row(y0)[3 * x1 + c] * tx;
                const double bottom = small.Row(y1)[3 * x0 + c] * (1 - tx) + small.Row(y1)[3 * x1 + c] * tx;
                p.Row(y)[3 * x + c] = static_cast<std::uint8_t>(top * (1 - ty) + bottom * ty + 0.5);
            }
        }
    }
    return p;
}

// The engine's preview with every effect ticked (Reflective off), as
// BM_Frame/AllSeven runs it, on the built-in pictures. Going back to the
// first frame only matters to the frames' content, not to their cost, so the
// frames run straight on.
class EngineFrames : public FrameSource {
public:
    EngineFrames(int w, int h) : engine_(panel_) {
        panel_.onSpinChanged = [this](int k) { engine_.SpinChanged(k); };
        engine_.Start(PhotoPicture(w, h), BuiltinBufferPicture());
        for (const EffectSpec& e : kEffects) panel_.SetBoxChecked(e.box, true);
        panel_.SetBoxChecked(BoxId::cbReflect, false);
        engine_.Preview([](std::int32_t) {});
        engine_.Frame();
    }
    void Rewind() override {}
    const FastDIB& NextFrame() override {
        engine_.Frame();
        return engine_.dibView;
    }

private:
    MemoryPanel panel_;
    Engine engine_;
};

// Kilobytes of one line of /proc/self/status: "VmHWM:" the process's
// resident peak, "VmRSS:" what is resident now.
std::int64_t StatusKb(const std::string& line) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        std::int64_t value = 0;
        if (key == line && status >> value) return value;
        status.ignore(1 << 16, '\n');
    }
    return 0;
}
std::int64_t PeakResidentKb() { return StatusKb("VmHWM:"); }
std::int64_t ResidentKb() { return StatusKb("VmRSS:"); }
// Starts the resident peak afresh from what is resident now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_Export(benchmark::State& state, AnimationFormat format, EncodingSpeed speed) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    EngineFrames frames(w, h);
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() /
        ("ondulix-bench-" + std::to_string(::getpid()) + "." + FormatInfo(format).extension);
    AnimationOptions options;
    options.format = format;
    options.size.width = w;
    options.size.height = h;
    options.rate = FrameRate{30, 1};
    options.speed = speed;
    std::int64_t peakKb = 0;
    for (auto _ : state) {
        ::malloc_trim(0);  // what earlier runs freed is not counted as in use
        const std::int64_t before = ResidentKb();
        ResetPeak();
        WriteAnimation(out.string(), options, frames, kExportFrames);
        peakKb = std::max(peakKb, PeakResidentKb() - before);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kExportFrames), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    std::filesystem::remove(out);
}

void ExportSizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
}

// The other encoding speeds of the video formats, at 1920 x 1080.
void SpeedSizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
}

constexpr EncodingSpeed kBalanced = EncodingSpeed::Balanced;
BENCHMARK_CAPTURE(BM_Export, gif, AnimationFormat::Gif, kBalanced)->Apply(ExportSizes);
BENCHMARK_CAPTURE(BM_Export, mp4, AnimationFormat::Mp4, kBalanced)->Apply(ExportSizes);
BENCHMARK_CAPTURE(BM_Export, webm, AnimationFormat::WebM, kBalanced)->Apply(ExportSizes);
BENCHMARK_CAPTURE(BM_Export, webp, AnimationFormat::WebP, kBalanced)->Apply(ExportSizes);
BENCHMARK_CAPTURE(BM_Export, apng, AnimationFormat::Apng, kBalanced)->Apply(ExportSizes);
BENCHMARK_CAPTURE(BM_Export, mp4_fast, AnimationFormat::Mp4, EncodingSpeed::Fast)->Apply(SpeedSizes);
BENCHMARK_CAPTURE(BM_Export, mp4_small, AnimationFormat::Mp4, EncodingSpeed::Small)->Apply(SpeedSizes);
BENCHMARK_CAPTURE(BM_Export, webm_fast, AnimationFormat::WebM, EncodingSpeed::Fast)->Apply(SpeedSizes);
BENCHMARK_CAPTURE(BM_Export, webm_small, AnimationFormat::WebM, EncodingSpeed::Small)->Apply(SpeedSizes);
BENCHMARK_CAPTURE(BM_Export, webp_fast, AnimationFormat::WebP, EncodingSpeed::Fast)->Apply(SpeedSizes);
BENCHMARK_CAPTURE(BM_Export, webp_small, AnimationFormat::WebP, EncodingSpeed::Small)->Apply(SpeedSizes);

}  // namespace
}  // namespace ondulix::bench
