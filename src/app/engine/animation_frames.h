// The frames of a preview, made again by an engine of their own: a copy of
// the controls, the pictures and the effect order, so that exporting an
// animation never touches the engine and controls it was copied from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/engine/engine.h"
#include "app/engine/memory_panel.h"
#include "app/files/animation_writer.h"

namespace ondulix {

class AnimationFrames : public FrameSource {
public:
    // The preview that pressing "Preview" now would start: the copy's working
    // frame becomes its base frame, its interval is read and its sweeps are set
    // up, with the clamping and the errors of "Preview" (ConversionError at
    // the first bad field). The original is not changed.
    static std::unique_ptr<AnimationFrames> PreviewAsPressedNow(const ControlPanel& controls, const Engine& engine);
    // The preview that runs in engine, from its first frame: its base frame,
    // and its sweeps as they were set up when it started (setUp).
    static std::unique_ptr<AnimationFrames> RunningPreview(const ControlPanel& controls, const Engine& engine,
                                                           const SweepState& setUp, std::int32_t interval);

    // The step interval of the preview, in milliseconds.
    std::int32_t Interval() const { return interval_; }
    int Width() const { return engine_.dibSource.Width(); }
    int Height() const { return engine_.dibSource.Height(); }
    // Frames after which the animation repeats; nothing beyond limit.
    std::optional<std::int64_t> Period(std::int64_t limit);

    void Rewind() override;
    const FastDIB& NextFrame() override;
    // Moves on count frames without drawing them: the sweeps advance as the
    // frames would have advanced them.
    void SkipFrames(std::int64_t count);

    // The copy's controls, for their value labels.
    const MemoryPanel& Controls() const { return panel_; }

private:
    AnimationFrames(const ControlPanel& controls, const Engine& engine);

    MemoryPanel panel_;
    Engine engine_;
    SweepState start_;
    std::int32_t interval_ = 0;
};

}  // namespace ondulix
