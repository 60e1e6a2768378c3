// ondulix-render: the frames of an animation, rendered without a window by the
// same engine the window runs, from a settings file and two pictures.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/engine/allocator.h"
#include "app/engine/animation_frames.h"
#include "app/engine/export_job.h"
#include "app/engine/mask_settings.h"
#include "app/engine/memory_panel.h"
#include "app/engine/preview_session.h"
#include "app/engine/settings.h"
#include "app/files/picture_files.h"
#include "app/files/project_file.h"
#include "app/files/settings_file.h"
#include "app/pictures/builtin_pictures.h"
#include "app/render/frame_log.h"
#include "app/render/render_options.h"
#include "ondulix_version.h"

namespace ondulix {
namespace {

// A failure the render reports as it is, ending with exit status 1.
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void WriteRaw(const FastDIB& frame) {
    for (int y = 0; y < frame.Height(); ++y) {
        const std::size_t bytes = static_cast<std::size_t>(frame.Width()) * 3;
        if (std::fwrite(frame.Row(y), 1, bytes, stdout) != bytes) throw RenderError("Cannot write to standard output");
    }
    if (std::fflush(stdout) != 0) throw RenderError("Cannot write to standard output");
}

class Progress {
public:
    Progress() : shown_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}
    void Frame(std::int64_t done, std::int64_t total) {
        if (!shown_) return;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        std::fprintf(stderr, "\rframe %lld/%lld  %.1f frames/s ", static_cast<long long>(done),
                     static_cast<long long>(total), seconds > 0 ? done / seconds : 0.0);
        if (done == total) std::fputc('\n', stderr);
    }

private:
    bool shown_;
    std::chrono::steady_clock::time_point start_;
};

volatile std::sig_atomic_t g_interrupted = 0;

// The job of the options, with the remedy the command line offers when it
// cannot start.
ExportJob SetUpJob(AnimationFrames& frames, const RenderOptions& options) {
    ExportSettings settings;
    settings.out = options.out;
    if (options.raw) settings.sink = WriteRaw;
    if (!options.loop) settings.frames = options.frames;
    settings.first = options.first;
    settings.rate = options.fps;
    settings.loopCount = options.loopCount;
    settings.quality = options.quality.value_or(0);
    settings.speed = options.encoding.value_or(EncodingSpeed::Balanced);
    settings.size = options.size;
    // --threads, or ONDULIX_THREADS, bounds the encoder as it does the frames.
    settings.threads = options.threads.value_or(EnvironmentThreadCount());
    try {
        return ExportJob(frames, settings);
    } catch (const ExportSetupError& e) {
        switch (e.fault()) {
            case ExportSetupError::Fault::NoSeamlessLoop:
                throw RenderError(std::string(e.what()) + "; render a part of it with --frames N");
            case ExportSetupError::Fault::NoFrameRate:
                throw RenderError(std::string(e.what()) + "; give one with --fps R");
            case ExportSetupError::Fault::OutputTooLarge:
                throw RenderError(std::string(e.what()) + "; choose a smaller --size or --scale");
        }
        throw;
    }
}

// A picture file given on the command line. The readers' messages for a name
// without a picture extension name no file, and a folder has none; the
// renderer reads up to three pictures, so it says which one it means.
template <typename Load>
auto LoadGiven(const char* option, const std::string& path, const Load& load) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw RenderError("\"" + path + "\" (" + option + ") is a folder, not a picture file");
    try {
        return load(path);
    } catch (const PictureError& e) {
        if (std::string_view(e.what()) != kNoPictureExtension) throw;
        throw RenderError("\"" + path + "\" (" + option + "): " + e.what());
    }
}

FastDIB ReadPicture(const std::string& path) { return LoadPictureFile(path); }
GreyPicture ReadMask(const std::string& path) { return LoadMaskFile(path); }

int Render(const RenderOptions& options) {
    auto session = std::make_unique<PreviewSession>(options.threads.value_or(DefaultThreadCount()));

    FastDIB view = options.view.empty() ? BuiltinViewPicture() : LoadGiven("--view", options.view, ReadPicture);
    FastDIB buffer =
        options.buffer.empty() ? BuiltinBufferPicture() : LoadGiven("--buffer", options.buffer, ReadPicture);
    session->SetPictures(std::move(view), std::move(buffer));
    // The settings' named lines that the controls cannot take end the render,
    // as a mask that cannot be read does, unless the command line sets that
    // control.
    const auto checkProblems = [&](const std::vector<NamedSettingProblem>& problems, const std::string& file) {
        for (const NamedSettingProblem& problem : problems) {
            if (!(options.smooth && problem.control == ControlOf(Info(OptionId::Smooth).box)))
                throw RenderError(problem.Message(file));
        }
    };
    if (!options.project.empty()) checkProblems(session->OpenProject(LoadProjectFile(options.project)).problems, options.project);
    if (!options.settings.empty()) {
        const SettingsLines lines = ReadSettingsLines(options.settings);
        // The settings load as the window loads them; a mask given on the
        // command line takes the place of the one they name, which is not read.
        const SettingsLoad load = session->LoadSettings(
            options.settings, lines,
            options.mask.empty() ? PreviewSession::MaskLine::Read : PreviewSession::MaskLine::Ignore);
        checkProblems(load.problems, options.settings);
        // Frames without the mask would not be the ones asked for.
        if (load.maskProblem) throw RenderError(*load.maskProblem);
    }
    if (!options.mask.empty()) session->SetMask(LoadGiven("--mask", options.mask, ReadMask));
    PutCommandLineControls(options, session->Controls());

    // Nothing else needs the session: the frames run in it rather than in a copy.
    const std::unique_ptr<AnimationFrames> frames = AnimationFrames::PreviewAsPressedNow(std::move(session));
    // Ctrl+C, and the SIGTERM or SIGHUP that batch schedulers and a closing
    // terminal send, stop an animation file as Cancel does: no file is left
    // behind and an earlier one of that name stays. Numbered frames and raw
    // output stop where they are.
    if (options.animation) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, [](int caught) { g_interrupted = caught; });
    }
    ExportJob job = SetUpJob(*frames, options);
    FrameLog log(options.log);
    if (!options.log.empty()) frames->KeepLabels();
    Progress progress;
    const bool written = job.Run([&](std::int64_t frame, int pass, int passes) {
        // The last pass is the one the file keeps.
        if (pass == passes) log.Write(options.first + frame - 1, frames->Controls(), frames->LabelsOf(frame));
        progress.Frame((pass - 1) * job.Frames() + frame, passes * job.Frames());
        return g_interrupted == 0;
    });
    if (!written) {
        std::cerr << "ondulix-render: interrupted; " << options.out << " was not written\n";
        return 128 + (g_interrupted != 0 ? static_cast<int>(g_interrupted) : SIGINT);  // as the shells report a signal
    }
    return 0;
}

}  // namespace
}  // namespace ondulix

int main(int argc, char** argv) {
    using namespace ondulix;
    KeepFrameSizedBlocksInTheHeap();
    RenderOptions options;
    try {
        options = ParseRenderOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "ondulix-render: " << e.what() << "\n"
                  << "Usage: ondulix-render [--project FILE | [--settings FILE] [--view FILE] [--buffer FILE]]\n"
                  << "                      [--mask FILE] [--smooth] (--frames N | --loop)\n"
                  << "                      (--out PATTERN | --out ANIMATION | --raw) [--first K] [--fps R]\n"
                  << "                      [--loop-count N] [--quality Q] [--encoding E]\n"
                  << "                      [--size WxH | --scale F] [--log FILE] [--threads N]\n"
                  << "Run ondulix-render --help for more.\n";
        return 2;
    }
    for (const std::string& line : options.ignored) std::cerr << "ondulix-render: " << line << "\n";
    if (options.help) {
        std::cout << RenderUsage();
        return 0;
    }
    if (options.version) {
        std::cout << "ondulix-render " << kVersion << "\n";
        return 0;
    }
    if (options.raw && isatty(STDOUT_FILENO) == 1) {
        std::cerr
            << "ondulix-render: --raw writes binary frames; pipe them into a program or redirect them to a file\n";
        return 2;
    }
    try {
        return Render(options);
    } catch (const std::exception& e) {
        std::cerr << "ondulix-render: " << e.what() << "\n";
        return 1;
    }
}
