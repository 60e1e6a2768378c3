// The frames of a preview, made again by a preview session of their own: a
// copy of the controls, the pictures and the effect order, so that exporting
// an animation never touches the session it was copied from.
#pragma once

#include <cstdint>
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

    // The copy's controls, for their value labels.
    const MemoryPanel& Controls() const { return session_->Controls(); }

private:
    explicit AnimationFrames(std::unique_ptr<PreviewSession> session) : session_(std::move(session)) {}
    void PressPreview();

    std::unique_ptr<PreviewSession> session_;
    SweepState start_;
    std::int32_t interval_ = 0;
};

}  // namespace ondulix
