// Exporting an animation: the engine's frames with every effect ticked,
// through the writer of each format, as File > Export Animation and
// ondulix-render --out run them. Frames per second, the peak resident memory
// the export added and the file's size, in megabytes.
//
// BM_Export/<format>/<width>/<height>: 60 frames of a photo at Balanced
// (<format>_fast and _small: at Fast and Small).
// BM_ExportLadder/<format>/1920/1080/<picture>/<speed>: 24 frames of each
// kind of picture encoders meet (0 a grainy photo, 1 a smooth picture, 2 four
// flat colours) at each speed (0 Fast, 1 Balanced, 2 Small): the file_MB
// counters show each format's speeds as a ladder, Small the smallest.
#include <algorithm>
#include <cstdint>
#include <cstring>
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

constexpr std::int64_t kExportFrames = 60, kLadderFrames = 24;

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

// A value of smooth noise at (x, y): bilinear between the corners of a grid
// of cells `cell` pixels wide, each corner a value from 0 to 255 drawn from
// the seed.
double SmoothNoise(int x, int y, int cell, std::uint32_t seed) {
    const auto corner = [&](int cx, int cy) {
        std::uint32_t v = seed ^ (static_cast<std::uint32_t>(cx) * 73856093u) ^ (static_cast<std::uint32_t>(cy) * 19349663u);
        v = (v ^ (v >> 13)) * 0x5bd1e995u;
        return static_cast<double>((v ^ (v >> 15)) & 0xFF);
    };
    const int cx = x / cell, cy = y / cell;
    const double tx = static_cast<double>(x % cell) / cell, ty = static_cast<double>(y % cell) / cell;
    const double top = corner(cx, cy) * (1 - tx) + corner(cx + 1, cy) * tx;
    const double bottom = corner(cx, cy + 1) * (1 - tx) + corner(cx + 1, cy + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

// The three kinds of picture of the ladder: a grainy photo (smooth tones of
// several sizes under grain of about 8 levels), a smooth picture (large soft
// gradients) and four flat colours in patches.
enum class LadderPicture { Grain, Smooth, Flat };

FastDIB MakeLadderPicture(LadderPicture kind, int w, int h) {
    FastDIB p(w, h);
    std::uint32_t noise = 0x9E3779B9u;
    constexpr std::uint8_t kFlat[4][3] = {{160, 64, 32}, {40, 200, 240}, {250, 250, 250}, {50, 30, 200}};
    const int large = std::max(8, h / 3), small = std::max(4, h / 30);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = p.Row(y);
        for (int x = 0; x < w; ++x) {
            if (kind == LadderPicture::Flat) {
                const int level = static_cast<int>(SmoothNoise(x, y, large / 2, 7)) / 64;
                std::memcpy(row + 3 * x, kFlat[level], 3);
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                double v = 0.7 * SmoothNoise(x, y, large, 1 + static_cast<std::uint32_t>(c)) +
                           0.3 * SmoothNoise(x, y, large, 11);
                if (kind == LadderPicture::Grain) {
                    v = 0.6 * v + 0.4 * SmoothNoise(x, y, small, 21 + static_cast<std::uint32_t>(c));
                    noise = noise * 1664525u + 1013904223u;
                    v += static_cast<double>(noise >> 28) * 2 - 15;  // -15 .. 15
                }
                row[3 * x + c] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        }
    }
    return p;
}

// The engine's preview with every effect ticked (Reflective off), as
// BM_Frame/AllSeven runs it, on the built-in pictures or on a picture in
// both places (so that the Buffer adds no colours of its own). Going back to
// the first frame only matters to the frames' content, not to their cost, so
// the frames run straight on.
class EngineFrames : public FrameSource {
public:
    EngineFrames(int w, int h) : EngineFrames(PhotoPicture(w, h), BuiltinBufferPicture()) {}
    EngineFrames(const FastDIB& view, const FastDIB& buffer) : engine_(panel_) {
        panel_.onSpinChanged = [this](int k) { engine_.SpinChanged(k); };
        FastDIB viewCopy, bufferCopy;
        viewCopy.CopyFrom(view);
        bufferCopy.CopyFrom(buffer);
        engine_.Start(std::move(viewCopy), std::move(bufferCopy));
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

// Exports count frames of source as format at speed (quality 0: the
// format's default) into a file of its own, once an iteration, and sets the
// counters.
void RunExport(benchmark::State& state, FrameSource& frames, std::int64_t count, AnimationFormat format,
               EncodingSpeed speed, int quality) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() /
        ("ondulix-bench-" + std::to_string(::getpid()) + "." + FormatInfo(format).extension);
    AnimationOptions options;
    options.format = format;
    options.size.width = w;
    options.size.height = h;
    options.rate = FrameRate{30, 1};
    options.speed = speed;
    options.quality = quality;
    std::int64_t peakKb = 0;
    for (auto _ : state) {
        ::malloc_trim(0);  // what earlier runs freed is not counted as in use
        const std::int64_t before = ResidentKb();
        ResetPeak();
        WriteAnimation(out.string(), options, frames, count);
        peakKb = std::max(peakKb, PeakResidentKb() - before);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    std::filesystem::remove(out);
}

void BM_Export(benchmark::State& state, AnimationFormat format, EncodingSpeed speed) {
    EngineFrames frames(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    RunExport(state, frames, kExportFrames, format, speed, 0);
}

// Args: width, height, picture (LadderPicture), speed (EncodingSpeed).
void BM_ExportLadder(benchmark::State& state, AnimationFormat format, int quality) {
    const FastDIB picture = MakeLadderPicture(static_cast<LadderPicture>(state.range(2)),
                                              static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    EngineFrames frames(picture, picture);
    RunExport(state, frames, kLadderFrames, format, static_cast<EncodingSpeed>(state.range(3)), quality);
}

void ExportSizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
}

// The other encoding speeds on the photo, at 1920 x 1080.
void SpeedSizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
}

// Each kind of picture at each speed, at 1920 x 1080.
void LadderArgs(benchmark::internal::Benchmark* b) {
    for (int picture = 0; picture < 3; ++picture)
        for (int speed = 0; speed < 3; ++speed) b->Args({1920, 1080, picture, speed});
    b->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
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
BENCHMARK_CAPTURE(BM_ExportLadder, gif, AnimationFormat::Gif, 0)->Apply(LadderArgs);
BENCHMARK_CAPTURE(BM_ExportLadder, mp4, AnimationFormat::Mp4, 0)->Apply(LadderArgs);
BENCHMARK_CAPTURE(BM_ExportLadder, webm, AnimationFormat::WebM, 0)->Apply(LadderArgs);
BENCHMARK_CAPTURE(BM_ExportLadder, webp, AnimationFormat::WebP, 0)->Apply(LadderArgs);
BENCHMARK_CAPTURE(BM_ExportLadder, webp_lossless, AnimationFormat::WebP, 100)->Apply(LadderArgs);
BENCHMARK_CAPTURE(BM_ExportLadder, apng, AnimationFormat::Apng, 0)->Apply(LadderArgs);

}  // namespace
}  // namespace ondulix::bench
