/*
 * Runs the engine on the session's own control panel and turns edits into up to three effects: an
 * unsaved flag, a copy of the edit for the preview's worker, and a call to the observer. Callbacks
 * wired at construction do this for the controls; pictures and masks have methods of their own.
 * The worker's side is a second session, copied from this one: TakeEdits brings it up to date,
 * MakeFrame draws, and FrameArrived takes the result in here. Edits are sent only between Start
 * and Stop.
 */
#include "app/engine/preview_session.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/engine/mask_settings.h"
#include "effects/resampled_copy.h"

namespace ondulix {

// panel_ is declared ahead of engine_, so it is already constructed when the engine receives it.
PreviewSession::PreviewSession(int threads) : engine_(panel_, threads) { Wire(); }

// Copying preview_ means that the copy of a running session is itself running. The unsaved flags,
// an open stroke and viewerPictures_ are not copied and begin at their defaults.
PreviewSession::PreviewSession(const PreviewSession& other, int threads)
    : engine_(panel_, threads), preview_(other.preview_) {
    panel_.CopyValuesFrom(other.panel_);
    engine_.State() = other.engine_.State();
    Wire();
}

void PreviewSession::Wire() {
    panel_.onSpinChanged = [this](int effect) {
        // The engine goes first, so that SendControls copies engine_.order as it stands after the
        // engine's answer to the new value.
        engine_.SpinChanged(effect);
        Changed(changedSettings_);
        SendControls();
        if (observer_.spinChanged) observer_.spinChanged(effect);
    };
    panel_.onSpinTextChanged = [this](int effect) {
        Changed(changedSettings_);
        SendControls();
        if (observer_.spinChanged) observer_.spinChanged(effect);
    };
    panel_.onBoxChanged = [this](BoxId box) {
        Changed(changedSettings_);
        SendControls();
        if (observer_.boxChanged) observer_.boxChanged(box);
    };
    panel_.onFieldChanged = [this](FieldId field) {
        Changed(changedSettings_);
        SendControls();
        if (observer_.fieldChanged) observer_.fieldChanged(field);
    };
    // A label is a frame's output, not a setting, so it neither marks the session unsaved nor goes
    // to the worker.
    panel_.onLabelChanged = [this](ParamId param) {
        if (observer_.labelChanged) observer_.labelChanged(param);
    };
}

// --- Unsaved changes ----------------------------------------------------------

void PreviewSession::NotifyUnsaved(bool was) {
    // Callers read Unsaved() before they touch the flags and pass it in, so the observer hears
    // only of a flip: the first edit after a save is told, the second is not.
    if (Unsaved() != was && observer_.unsavedChanged) observer_.unsavedChanged(Unsaved());
}

void PreviewSession::Changed(bool& part) {
    const bool was = Unsaved();
    part = true;
    NotifyUnsaved(was);
}

void PreviewSession::Saved() {
    const bool was = Unsaved();
    // changedPictures_ is left alone, so the session can still be unsaved after this.
    changedSettings_ = changedMask_ = false;
    NotifyUnsaved(was);
}

// --- Pictures -----------------------------------------------------------------

void PreviewSession::PictureChanged(PictureId picture) {
    Changed(changedPictures_);
    if (observer_.pictureChanged) observer_.pictureChanged(picture);
}

void PreviewSession::SetPictures(FastDIB viewPicture, FastDIB bufferPicture) {
    engine_.Start(std::move(viewPicture), std::move(bufferPicture));
    // The built-in pictures, or those a command line names: nothing to save.
    if (observer_.pictureChanged) {
        observer_.pictureChanged(PictureId::Viewer);
        observer_.pictureChanged(PictureId::Buffer);
    }
}

void PreviewSession::ViewerPictureArrived(FastDIB picture) {
    engine_.ViewerPictureArrived(std::move(picture));
    if (editSink_ && preview_.running) {
        Edits edits;
        edits.viewer.emplace();
        edits.viewer->CopyFrom(engine_.bmpView);
        // Frames made before the worker takes this edit carry a lower count, and FrameArrived
        // turns them away: after the first arrival the count here is 1, while a frame from the
        // starting picture still says 0.
        edits.viewerPictures = ++viewerPictures_;
        Send(std::move(edits));
    }
    PictureChanged(PictureId::Viewer);
}

void PreviewSession::BufferPictureArrived(FastDIB picture) {
    engine_.BufferPictureArrived(std::move(picture));
    if (editSink_ && preview_.running) {
        // Unlike a Viewer picture, this raises no count, so a frame drawn with the earlier Buffer
        // picture is still shown.
        Edits edits;
        edits.buffer.emplace();
        edits.buffer->CopyFrom(engine_.bmpBuffer);
        Send(std::move(edits));
    }
    PictureChanged(PictureId::Buffer);
}

void PreviewSession::ResetImage() {
    // Stopped before the picture changes, as the reset itself sends the worker no edit.
    Stop();
    engine_.ResetImage();
    PictureChanged(PictureId::Viewer);
}

void PreviewSession::SwapPictures() {
    engine_.SwapPictures();
    PictureChanged(PictureId::Viewer);
    PictureChanged(PictureId::Buffer);
}

void PreviewSession::WorkingFrameShown(FastDIB shown) { engine_.dibView = std::move(shown); }

// --- The mask -----------------------------------------------------------------

// Every change of the mask, told to the view and, while the preview runs, sent to its worker.
void PreviewSession::MaskShown() {
    if (editSink_ && preview_.running) {
        Edits edits;
        edits.mask = engine_.mask;
        Send(std::move(edits));
    }
    if (observer_.maskChanged) observer_.maskChanged();
}

void PreviewSession::MaskReplaced(GreyPicture before) {
    history_.Changed(std::move(before));
    Changed(changedMask_);
    MaskShown();
}

void PreviewSession::SetMask(GreyPicture mask) {
    // An open stroke must become its own step first. Ended later, it would be recorded after this
    // change and the undo steps would be out of order.
    EndMaskStroke();
    if (mask == engine_.mask) return;  // nothing to undo
    GreyPicture before = std::exchange(engine_.mask, std::move(mask));
    MaskReplaced(std::move(before));
}

bool PreviewSession::UndoMask() {
    EndMaskStroke();
    if (!history_.Undo(engine_.mask)) return false;
    // MaskReplaced is not used here: its history_.Changed would empty the redo steps that Undo has
    // just added to.
    Changed(changedMask_);
    MaskShown();
    return true;
}

bool PreviewSession::RedoMask() {
    EndMaskStroke();
    if (!history_.Redo(engine_.mask)) return false;
    Changed(changedMask_);
    MaskShown();
    return true;
}

void PreviewSession::ClearMask() {
    const FastDIB& frame = engine_.dibView;
    // Without a frame the mask is still 1 by 1, since an empty mask would mean that everything
    // moves.
    SetMask(GreyPicture(std::max(frame.Width(), 1), std::max(frame.Height(), 1), 0));
}

void PreviewSession::FillMoving() { SetMask(GreyPicture()); }

void PreviewSession::InvertMask() {
    GreyPicture mask = engine_.mask;
    if (mask.Empty()) {
        ClearMask();  // everything moved: now everything stays
        return;
    }
    // Levels are mirrored, so 0 gives 255 and 100 gives 155. Inverting a cleared mask therefore
    // leaves a full mask of 255, not an empty one.
    for (std::uint8_t& level : mask.Levels()) level = static_cast<std::uint8_t>(255 - level);
    SetMask(std::move(mask));
}

void PreviewSession::BeginMaskStroke(double x, double y, bool moving, MaskBrush brush) {
    EndMaskStroke();
    const FastDIB& frame = engine_.dibView;
    if (frame.Width() == 0 || frame.Height() == 0) return;
    GreyPicture& mask = engine_.mask;
    // Kept as it was before any resizing, so that undoing the stroke brings back the old size too,
    // or no mask at all.
    strokeStart_ = mask;
    GreyPicture sized = mask.Empty() ? GreyPicture(frame.Width(), frame.Height(), 255)
                                     : fx::ResampledGrey(mask, frame.Width(), frame.Height());
    mask = std::move(sized);
    stroke_.emplace(mask, moving ? 255 : 0, brush);
    strokeX_ = x;
    strokeY_ = y;
    // A segment of no length, so that a press without movement reaches the stroke as well.
    stroke_->AddSegment(x, y, x, y, mask);
    // The session is unsaved from the first dab, while the undo step is recorded only by
    // EndMaskStroke.
    Changed(changedMask_);
    MaskShown();
}

void PreviewSession::ContinueMaskStroke(double x, double y) {
    if (!stroke_) return;
    // Each segment starts where the last one ended: begun at (10, 10) and continued to (20, 10)
    // and (20, 30), the stroke's last segment runs from (20, 10).
    stroke_->AddSegment(strokeX_, strokeY_, x, y, engine_.mask);
    strokeX_ = x;
    strokeY_ = y;
    MaskShown();
}

void PreviewSession::EndMaskStroke() {
    if (!stroke_) return;
    // Cleared first, so that Stroking() is already false when MaskReplaced tells the observer.
    stroke_.reset();
    MaskReplaced(std::exchange(strokeStart_, GreyPicture()));
}

// --- Settings -----------------------------------------------------------------

SettingsLoad PreviewSession::LoadSettings(const std::string& path, const SettingsLines& lines, MaskLine maskLine) {
    SettingsLoad load;
    // Read before anything changes: the mask file is the one part that can
    // fail on its own.
    SettingsMask mask = maskLine == MaskLine::Read ? ReadSettingsMask(path, lines) : SettingsMask(NoMaskNamed{});
    // Held in a local until ApplySettings has returned: if that throws, beforeLoad_ still holds
    // the state of the earlier load.
    BeforeLoad before{CollectSettings(panel_), engine_.mask};
    load.problems = ApplySettings(panel_, lines);
    beforeLoad_ = std::move(before);
    const bool maskRead = !std::holds_alternative<MaskNotLoaded>(mask);
    if (!maskRead) {
        load.maskProblem = std::get<MaskNotLoaded>(mask).message;
    } else if (maskLine == MaskLine::Read) {
        auto* loaded = std::get_if<MaskLoaded>(&mask);
        SetMask(loaded != nullptr ? std::move(loaded->mask) : GreyPicture());
    }
    // The setters above raised the flags on the way, so they are lowered last. changedMask_ is
    // lowered only if the mask line was read without a problem; otherwise the mask in use did not
    // come from this file.
    const bool was = Unsaved();
    changedSettings_ = false;
    if (maskLine == MaskLine::Read && maskRead) changedMask_ = false;
    NotifyUnsaved(was);
    return load;
}

void PreviewSession::UndoLoadSettings() {
    if (!beforeLoad_) return;
    // Moved out and reset before anything is applied, so CanUndoLoadSettings() is already false
    // when the observer hears of the restored controls.
    BeforeLoad before = std::move(*beforeLoad_);
    beforeLoad_.reset();
    ApplySettings(panel_, before.settings);
    SetMask(std::move(before.mask));
}

void PreviewSession::SaveSettings(const std::string& path) {
    // If writing throws, Saved() is not reached and the changes still count as unsaved.
    SaveSettingsWithMask(path, panel_, engine_.mask);
    Saved();
}

// --- Projects -----------------------------------------------------------------

Project PreviewSession::MakeProject() const {
    Project project;
    project.settings = CollectSettings(panel_);
    project.viewer.CopyFrom(engine_.bmpView);
    project.buffer.CopyFrom(engine_.bmpBuffer);
    project.mask = engine_.mask;
    return project;
}

void PreviewSession::SaveProject(const std::string& path) {
    SaveProjectFile(path, MakeProject());
    const bool was = Unsaved();
    changedSettings_ = changedMask_ = changedPictures_ = false;
    NotifyUnsaved(was);
}

SettingsLoad PreviewSession::OpenProject(Project project) {
    SettingsLoad load;
    load.problems = ApplySettings(panel_, project.settings);
    // The state kept by an earlier load would bring back controls and a mask from before this
    // project, so it is dropped.
    beforeLoad_.reset();
    ViewerPictureArrived(std::move(project.viewer));
    BufferPictureArrived(std::move(project.buffer));
    SetMask(std::move(project.mask));
    // Applying the settings, pictures and mask raised these flags, so lowering them has to come
    // last.
    const bool was = Unsaved();
    changedSettings_ = changedMask_ = changedPictures_ = false;
    NotifyUnsaved(was);
    return load;
}

// --- The preview --------------------------------------------------------------

void PreviewSession::Start(const std::function<void(std::int32_t)>& intervalRead) {
    viewerPictures_ = 0;
    engine_.Preview([this, &intervalRead](std::int32_t interval) {
        preview_.interval = interval;
        if (intervalRead) intervalRead(interval);
    });
    // Reached only when Preview did not throw, so a bad field leaves setUp, the frame count and
    // the running state alone. A restart while running resets the count but does not call
    // runningChanged.
    preview_.setUp = engine_.sweep;
    preview_.framesDrawn = 0;
    const bool was = preview_.running;
    preview_.running = true;
    if (!was && observer_.runningChanged) observer_.runningChanged(true);
}

void PreviewSession::Stop() {
    if (!preview_.running) return;
    preview_.running = false;
    if (observer_.runningChanged) observer_.runningChanged(false);
}

void PreviewSession::Tick() {
    // A frame that fails shows nothing, so its value labels (Waves writes its
    // own before drawing) go back to what the last frame showed.
    std::array<std::optional<std::int32_t>, kParamCount> shown;
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = panel_.ValueLabel(static_cast<ParamId>(i));
    try {
        engine_.Frame();
    } catch (...) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto param = static_cast<ParamId>(i);
            // SetValueLabel reports every write, so only labels that differ are put back.
            if (panel_.ValueLabel(param) != shown[i]) panel_.SetValueLabel(param, shown[i]);
        }
        throw;
    }
    ++preview_.framesDrawn;
}

// --- The preview's worker --------------------------------------------------------

void PreviewSession::Edits::Merge(Edits&& newer) {
    // A kind that newer lacks is kept: controls merged with a mask leave both, while two masks
    // leave the later one.
    if (newer.controls) controls = std::move(newer.controls);
    if (newer.mask) mask = std::move(newer.mask);
    if (newer.viewer) viewer = std::move(newer.viewer);
    if (newer.buffer) buffer = std::move(newer.buffer);
    // An edit without a Viewer picture carries 0, so plain assignment would lose the count; the
    // larger of 2 and 0 keeps 2.
    viewerPictures = std::max(viewerPictures, newer.viewerPictures);
}

void PreviewSession::Send(Edits edits) {
    if (editSink_ && preview_.running) editSink_(std::move(edits));
}

void PreviewSession::SendControls() {
    // Tested here as well as in Send, so that no panel is copied when no one will take it.
    if (!editSink_ || !preview_.running) return;
    auto values = std::make_shared<MemoryPanel>();
    values->CopyValuesFrom(panel_);
    Edits edits;
    edits.controls = Edits::Controls{std::move(values), engine_.order};
    Send(std::move(edits));
}

void PreviewSession::TakeEdits(Edits edits) {
    if (edits.controls) {
        // The value labels are the frames' output, and this session's are
        // ahead of the ones the edit was copied with.
        std::array<std::optional<std::int32_t>, kParamCount> labels;
        for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = panel_.ValueLabel(static_cast<ParamId>(i));
        panel_.CopyValuesFrom(*edits.controls->values);
        for (std::size_t i = 0; i < labels.size(); ++i) panel_.SetValueLabel(static_cast<ParamId>(i), labels[i]);
        // CopyValuesFrom runs no callback, so this engine gets no SpinChanged for the new values
        // and the order must be taken over with them.
        engine_.order = edits.controls->order;
    }
    if (edits.mask) engine_.mask = std::move(*edits.mask);
    // These calls go straight to the engine, so taking an edit in marks nothing unsaved and tells
    // no observer.
    if (edits.viewer) engine_.ViewerPictureArrived(std::move(*edits.viewer));
    if (edits.buffer) engine_.BufferPictureArrived(std::move(*edits.buffer));
    viewerPictures_ = std::max(viewerPictures_, edits.viewerPictures);
}

FastDIB PreviewSession::MakeFrame(FastDIB spare, FrameMade& made) {
    const FastDIB& base = engine_.dibSource;
    // The last successful call moved its frame out, so dibView is usually empty here. It is reused
    // when it still fits, as after a Tick that threw, and allocated only when neither picture has
    // the base frame's size.
    if (spare.Width() == base.Width() && spare.Height() == base.Height()) {
        engine_.dibView = std::move(spare);
    } else if (engine_.dibView.Width() != base.Width() || engine_.dibView.Height() != base.Height()) {
        engine_.dibView = FastDIB(base.Width(), base.Height());
    }
    Tick();
    made.sweep = engine_.sweep;
    for (std::size_t i = 0; i < made.labels.size(); ++i) made.labels[i] = panel_.ValueLabel(static_cast<ParamId>(i));
    made.framesDrawn = preview_.framesDrawn;
    made.viewerPictures = viewerPictures_;
    return std::exchange(static_cast<FastDIB&>(engine_.dibView), FastDIB());
}

bool PreviewSession::FrameArrived(FastDIB& picture, const FrameMade& made) {
    // Taken before the picture is checked, so a frame that is then turned away still moves the
    // sweeps, count and labels on to where the worker stands.
    engine_.sweep = made.sweep;
    preview_.framesDrawn = made.framesDrawn;
    for (std::size_t i = 0; i < made.labels.size(); ++i) {
        const auto label = static_cast<ParamId>(i);
        if (panel_.ValueLabel(label) != made.labels[i]) panel_.SetValueLabel(label, made.labels[i]);
    }
    const FastDIB& base = engine_.dibSource;
    if (made.viewerPictures != viewerPictures_ || picture.Width() != base.Width() ||
        picture.Height() != base.Height())
        return false;
    // Swapped, not copied: the caller gets the replaced frame's memory back. When false is
    // returned above, picture is still the frame that was passed in.
    std::swap(static_cast<FastDIB&>(engine_.dibView), picture);
    return true;
}

}  // namespace ondulix
