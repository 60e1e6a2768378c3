// The command line of ondulix-render.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/engine/control_panel.h"
#include "app/files/animation_writer.h"
#include "app/files/frame_names.h"
#include "app/files/frame_scaler.h"

namespace ondulix {

// Wrong usage: a short usage text and exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RenderOptions {
    std::string project;   // a project file: the settings, both pictures and the mask
    std::string settings;  // empty: the window's start-up settings
    std::string view;      // empty: the built-in Viewer picture
    std::string buffer;    // empty: the built-in Buffer picture
    std::string mask;      // empty: the mask the settings name, or none
    bool smooth = false;   // --smooth: Smooth Motion on, whatever the settings say
    std::optional<std::int64_t> frames;
    bool loop = false;
    std::string out;  // file name pattern with one %d field, or an animation file
    bool raw = false;
    std::string log;
    std::optional<int> quality;  // default: 100 for JPEG, the format's own for animations
    // Animation files (--out with the extension of one).
    std::optional<AnimationFormat> animation;
    std::optional<FrameRate> fps;  // default: 1000 / the settings' interval
    int loopCount = 0;
    // Animation files only; nothing: Balanced.
    std::optional<EncodingSpeed> encoding;
    // --size or --scale; nothing: the picture's own size, frames unscaled.
    std::optional<OutputSize> size;
    // The first frame rendered: the sweeps move on first - 1 frames before it.
    std::int64_t first = 1;
    // empty: DefaultThreadCount() for the frames, ONDULIX_THREADS or every
    // core for an animation's encoder.
    std::optional<int> threads;
    // Options given that the animation's format ignores, one line each for
    // standard error: a loop count for a video, an encoding speed for GIF
    // (the window's dialog disables both).
    std::vector<std::string> ignored;
    bool help = false;
    bool version = false;
};

RenderOptions ParseRenderOptions(const std::vector<std::string>& args);

// Puts what the command line sets into the controls, over what the settings
// file put there: --smooth ticks Smooth Motion.
void PutCommandLineControls(const RenderOptions& options, ControlPanel& panel);

// Throws UsageError unless the pattern has exactly one integer field (see
// FrameFileName).
void CheckFramePattern(const std::string& pattern);

std::string RenderUsage();

}  // namespace ondulix
