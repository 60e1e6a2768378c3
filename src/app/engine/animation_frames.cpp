#include "app/engine/animation_frames.h"

#include "app/engine/settings.h"

namespace ondulix {

// The controls are copied as a settings file would carry them; the spin
// edits' order goes over as the engine holds it.
AnimationFrames::AnimationFrames(const ControlPanel& controls, const Engine& engine) : engine_(panel_) {
    ApplySettings(panel_, CollectSettings(controls));
    engine_.order = engine.order;
    engine_.dibView.CopyFrom(engine.dibView);
    engine_.dibSource.CopyFrom(engine.dibSource);
    engine_.dibBuffer.CopyFrom(engine.dibBuffer);
}

std::unique_ptr<AnimationFrames> AnimationFrames::PreviewAsPressedNow(const ControlPanel& controls,
                                                                      const Engine& engine) {
    std::unique_ptr<AnimationFrames> frames(new AnimationFrames(controls, engine));
    frames->engine_.Preview([&frames](std::int32_t interval) { frames->interval_ = interval; });
    frames->start_ = frames->engine_.sweep;
    return frames;
}

std::unique_ptr<AnimationFrames> AnimationFrames::RunningPreview(const ControlPanel& controls, const Engine& engine,
                                                                 const SweepState& setUp, std::int32_t interval) {
    std::unique_ptr<AnimationFrames> frames(new AnimationFrames(controls, engine));
    frames->engine_.dibView.CopyFrom(engine.dibSource);
    frames->start_ = setUp;
    frames->engine_.sweep = setUp;
    frames->interval_ = interval;
    return frames;
}

std::optional<std::int64_t> AnimationFrames::Period(std::int64_t limit) {
    Rewind();
    return engine_.SweepPeriod(limit);
}

void AnimationFrames::Rewind() { engine_.sweep = start_; }

const FastDIB& AnimationFrames::NextFrame() {
    engine_.Frame();
    return engine_.dibView;
}

void AnimationFrames::SkipFrames(std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) engine_.AdvanceSweeps();
}

}  // namespace ondulix
