/*
 * Runs a preview session of its own to make a preview's frames again from the first. The factories
 * leave the first frame's sweeps in start_, which Rewind puts back; NextFrame then ticks the
 * session. Label values pass through a queue under labelsMutex_, so another thread can read them
 * by frame number.
 */
#include "app/engine/animation_frames.h"

namespace ondulix {

namespace {

std::unique_ptr<PreviewSession> Copy(const PreviewSession& session) {
    return std::make_unique<PreviewSession>(session, session.Threads());
}

}  // namespace

std::unique_ptr<AnimationFrames> AnimationFrames::PreviewAsPressedNow(const PreviewSession& session) {
    std::unique_ptr<AnimationFrames> frames(new AnimationFrames(Copy(session)));
    frames->PressPreview();
    return frames;
}

std::unique_ptr<AnimationFrames> AnimationFrames::PreviewAsPressedNow(std::unique_ptr<PreviewSession> session) {
    session->engine_.bmpView = FastDIB();
    session->engine_.bmpBuffer = FastDIB();
    std::unique_ptr<AnimationFrames> frames(new AnimationFrames(std::move(session)));
    frames->PressPreview();
    return frames;
}

void AnimationFrames::PressPreview() {
    session_->Start();
    start_ = session_->SetUp();
    interval_ = session_->Interval();
}

std::unique_ptr<AnimationFrames> AnimationFrames::RunningPreview(const PreviewSession& session) {
    std::unique_ptr<AnimationFrames> frames(new AnimationFrames(Copy(session)));
    Engine& engine = frames->session_->engine_;
    // Engine::Frame takes its size from dibView, so the copy's working frame must match the base.
    engine.dibView.CopyFrom(engine.dibSource);
    frames->start_ = session.SetUp();
    engine.sweep = session.SetUp();
    frames->interval_ = session.Interval();
    return frames;
}

std::optional<std::int64_t> AnimationFrames::Period(std::int64_t limit) {
    // The count starts at the first frame's sweeps, and SweepPeriod puts them back afterwards.
    Rewind();
    return session_->engine_.SweepPeriod(limit);
}

void AnimationFrames::Rewind() {
    session_->engine_.sweep = start_;
    if (keepLabels_) {
        const std::lock_guard<std::mutex> lock(labelsMutex_);
        labels_.clear();
        firstKept_ = 1;
    }
}

const FastDIB& AnimationFrames::NextFrame() {
    session_->Tick();
    if (keepLabels_) {
        Labels shown;
        for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = session_->Controls().ValueLabel(static_cast<ParamId>(i));
        const std::lock_guard<std::mutex> lock(labelsMutex_);
        labels_.push_back(shown);
    }
    // A reference to the session's working frame, which the next call draws over.
    return session_->engine_.dibView;
}

AnimationFrames::Labels AnimationFrames::LabelsOf(std::int64_t frame) {
    const std::lock_guard<std::mutex> lock(labelsMutex_);
    // With frames 1 to 3 kept, asking for 3 drops 1 and 2 and leaves 3 queued; asking for 2
    // afterwards gives empty labels.
    while (firstKept_ < frame && !labels_.empty()) {
        labels_.pop_front();
        ++firstKept_;
    }
    return labels_.empty() || firstKept_ != frame ? Labels{} : labels_.front();
}

// Engine::Frame redraws from the base picture, so later frames need no pixels of skipped ones.
void AnimationFrames::SkipFrames(std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) session_->engine_.AdvanceSweeps();
}

}  // namespace ondulix
