#include "app/engine/animation_frames.h"

namespace ondulix {

AnimationFrames::AnimationFrames(const PreviewSession& session)
    : session_(session, session.engine().Threads()) {}

std::unique_ptr<AnimationFrames> AnimationFrames::PreviewAsPressedNow(const PreviewSession& session) {
    std::unique_ptr<AnimationFrames> frames(new AnimationFrames(session));
    frames->session_.Start();
    frames->start_ = frames->session_.SetUp();
    frames->interval_ = frames->session_.Interval();
    return frames;
}

std::unique_ptr<AnimationFrames> AnimationFrames::RunningPreview(const PreviewSession& session) {
    std::unique_ptr<AnimationFrames> frames(new AnimationFrames(session));
    Engine& engine = frames->session_.engine();
    engine.dibView.CopyFrom(engine.dibSource);
    frames->start_ = session.SetUp();
    engine.sweep = session.SetUp();
    frames->interval_ = session.Interval();
    return frames;
}

std::optional<std::int64_t> AnimationFrames::Period(std::int64_t limit) {
    Rewind();
    return session_.engine().SweepPeriod(limit);
}

void AnimationFrames::Rewind() { session_.engine().sweep = start_; }

const FastDIB& AnimationFrames::NextFrame() {
    session_.Tick();
    return session_.engine().dibView;
}

void AnimationFrames::SkipFrames(std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) session_.engine().AdvanceSweeps();
}

}  // namespace ondulix
