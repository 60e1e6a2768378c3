// The frames of a preview, made again by a preview session of their own: a
// copy of the controls, the pictures and the effect order, so that exporting
// an animation never touches the session it was copied from.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <memory>
#include <optional>

#include "app/engine/engine.h"
#include "app/engine/memory_panel.h"
#include "app/engine/preview_session.h"
#include "app/files/animation_writer.h"

namespace ondulix {

class AnimationFrames : public FrameSource {
public:
    // The preview that pressing "Preview" now would start: the copy's working
    // frame becomes its base frame, its interval is read and its sweeps are set
    // up, with the clamping and the errors of "Preview" (ConversionError at
    // the first bad field). The original is not changed.
    static std::unique_ptr<AnimationFrames> PreviewAsPressedNow(const PreviewSession& session);
    // The same, run by session itself, which the frames take over instead of
    // copying: for a caller with no other use for it (ondulix-render), so that
    // its pictures are in memory once. The pictures as they arrived go, as
    // in a copy: frames never read them.
    static std::unique_ptr<AnimationFrames> PreviewAsPressedNow(std::unique_ptr<PreviewSession> session);
    // The preview that runs in session, from its first frame: its base frame,
    // its sweeps as they were set up when it started, and its interval.
    static std::unique_ptr<AnimationFrames> RunningPreview(const PreviewSession& session);
    // The one of the two the session stands for now.
    static std::unique_ptr<AnimationFrames> Of(const PreviewSession& session) {
        return session.Running() ? RunningPreview(session) : PreviewAsPressedNow(session);
    }

    // The step interval of the preview, in milliseconds.
    std::int32_t Interval() const { return interval_; }
    int Width() const { return session_->BaseFrame().Width(); }
    int Height() const { return session_->BaseFrame().Height(); }
    // Frames after which the animation repeats; nothing beyond limit.
    std::optional<std::int64_t> Period(std::int64_t limit);

    void Rewind() override;
    const FastDIB& NextFrame() override;
    // Moves on count frames without drawing them: the sweeps advance as the
    // frames would have advanced them.
    void SkipFrames(std::int64_t count);

    // The mask the frames are held by (empty: none).
    const GreyPicture& Mask() const { return session_->Mask(); }
    // The copy's controls, for their value labels.
    const MemoryPanel& Controls() const { return session_->Controls(); }

    // The values the value labels show after a frame. Frames are made ahead
    // of the encoder on a thread of their own, so a reader that reports
    // finished frames (the renderer's log) cannot read the labels as they
    // stand: after KeepLabels, each frame's values are kept as it is made,
    // until LabelsOf has passed them.
    using Labels = std::array<std::optional<std::int32_t>, kParamCount>;
    void KeepLabels() { keepLabels_ = true; }
    // The values frame n left (counted from 1 since the last Rewind), from
    // any thread; frames before n are forgotten. Frame n must have been made.
    Labels LabelsOf(std::int64_t frame);

private:
    explicit AnimationFrames(std::unique_ptr<PreviewSession> session) : session_(std::move(session)) {}
    void PressPreview();

    std::unique_ptr<PreviewSession> session_;
    SweepState start_;
    std::int32_t interval_ = 0;
    bool keepLabels_ = false;
    std::mutex labelsMutex_;
    std::deque<Labels> labels_;  // of frames firstKept_, firstKept_ + 1, ...
    std::int64_t firstKept_ = 1;
};

}  // namespace ondulix
