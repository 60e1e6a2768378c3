// A preview as the user runs it, without a window: the effect controls (as
// A preview as the user runs it, without a window: the effect controls (as
// the user left them, each field's text with its value), the engine with
// its pictures and mask, whether the preview runs, its step interval, the
// sweeps as it set them up and the frames it has drawn. The session is the one
// owner of that state: the engine is its own, and everything the window, the
// renderer and the export do to it goes through the verbs below, each of
// which tells the observer what changed, whoever asked for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/engine/engine.h"
#include "app/engine/mask_brush.h"
#include "app/engine/mask_history.h"
#include "app/engine/memory_panel.h"
#include "app/engine/settings.h"
#include "app/files/project_file.h"
#include "app/files/settings_file.h"

namespace ondulix {

class AnimationFrames;
namespace testing {
struct SessionAccess;
}

// The two pictures a user brings in.
enum class PictureId { Viewer, Buffer };

// What loading settings told, beyond the controls it set: the named lines
// whose values their controls could not take (those controls stay as they
// were), and why the mask the file names could not be read (the mask then
// stays as it was). The caller decides whether these end its work.
struct SettingsLoad {
    std::vector<NamedSettingProblem> problems;
    std::optional<std::string> maskProblem;
};

class PreviewSession {
public:
    explicit PreviewSession(int threads = DefaultThreadCount());
    // A copy to run apart from this one (an export, the preview's worker):
    // the controls and the whole frame state (pictures a frame reads, mask,
    // sweeps, order) and the preview's state, with an engine and worker pool
    // of its own, no observers and no undo history.
    PreviewSession(const PreviewSession& other, int threads);
    PreviewSession(const PreviewSession&) = delete;
    PreviewSession& operator=(const PreviewSession&) = delete;

    // What a view of the session is told after a change, whoever made it (the
    // user, the engine's clamping and order swaps, loaded settings, the
    // renderer). Each runs after the change is made.
    struct Observer {
        std::function<void(FieldId)> fieldChanged;
        std::function<void(BoxId)> boxChanged;
        std::function<void(ParamId)> labelChanged;    // a value shown in a parameter's value label
        std::function<void(int effect)> spinChanged;  // text or value
        // The mask, or what Undo and Redo can do with it.
        std::function<void()> maskChanged;
        // A picture arrived, was reset or swapped: the Viewer's (bmpView and
        // the frames) or the Buffer's.
        std::function<void(PictureId)> pictureChanged;
        std::function<void(bool running)> runningChanged;
        // Whether something changed since the settings and mask were last
        // saved or loaded (Unsaved).
        std::function<void(bool unsaved)> unsavedChanged;
    };
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    // The controls. Changing them through Controls() tells the engine (order
    // spin edits) and the observer, as a user's edit would.
    MemoryPanel& Controls() { return panel_; }
    const MemoryPanel& Controls() const { return panel_; }
    int Threads() const { return engine_.Threads(); }

    // --- What a view shows.
    // The working frame: the last frame drawn, or the picture as it arrived.
    const FastDIB& WorkingFrame() const { return engine_.dibView; }
    // The base frame every frame of the preview starts from.
    const FastDIB& BaseFrame() const { return engine_.dibSource; }
    // The Buffer picture the frames read.
    const FastDIB& BufferFrame() const { return engine_.dibBuffer; }
    // The pictures as they last arrived (the Viewer's: or as last reset).
    const FastDIB& ViewerPicture() const { return engine_.bmpView; }
    const FastDIB& BufferPicture() const { return engine_.bmpBuffer; }
    const GreyPicture& Mask() const { return engine_.mask; }
    const std::array<std::int32_t, kEffectCount + 1>& Order() const { return engine_.order; }
    const SweepState& Sweep() const { return engine_.sweep; }
    // The whole frame state, read-only (a worker's copy compares against it).
    const FrameState& State() const { return engine_.State(); }

    // --- Pictures.
    // Both pictures at start-up.
    void SetPictures(FastDIB viewPicture, FastDIB bufferPicture);
    // A picture arrives in the Viewer (the preview goes on with it) or the Buffer.
    void ViewerPictureArrived(FastDIB picture);
    void BufferPictureArrived(FastDIB picture);
    // "Reset Image": stops the preview, the Viewer returns to the base frame.
    void ResetImage();
    // "< Swap Picture >": Viewer and Buffer change places (Engine::SwapPictures).
    void SwapPictures();
    // A frame that failed was never shown: the working frame goes back to the
    // one that is (so that it does not become the base of the next preview).
    void WorkingFrameShown(FastDIB shown);

    // --- The mask. Every change is one step that UndoMask takes back.
    // The mask becomes this one (empty: none); the same mask changes nothing.
    void SetMask(GreyPicture mask);
    bool UndoMask();
    bool RedoMask();
    bool CanUndoMask() const { return history_.CanUndo(); }
    bool CanRedoMask() const { return history_.CanRedo(); }
    // Clear Mask: everything still, at the frame's size. Fill Moving:
    // everything moves (no mask). Invert: still and moving change places.
    void ClearMask();
    void FillMoving();
    void InvertMask();
    // A brush stroke, in picture pixels, one step from its start to its end.
    // It paints on the mask at the frame's size: no mask starts as one that
    // moves everywhere, a mask of another size is first resampled as the
    // frames would resample it, so that what was not painted stays as it was.
    // Each segment reaches the mask at once: the next frame uses it.
    void BeginMaskStroke(double x, double y, bool moving, MaskBrush brush);
    void ContinueMaskStroke(double x, double y);
    void EndMaskStroke();
    bool Stroking() const { return stroke_.has_value(); }

    // --- Settings.
    // Loads the lines read from the settings file at path into the controls
    // and, unless maskLine says otherwise, the mask it names (none named: no
    // mask). The mask file is read before anything changes; a file that cannot
    // be read throws and changes nothing. The load can be undone
    // (UndoLoadSettings), its mask also with UndoMask.
    enum class MaskLine { Read, Ignore };
    SettingsLoad LoadSettings(const std::string& path, const SettingsLines& lines, MaskLine maskLine = MaskLine::Read);
    bool CanUndoLoadSettings() const { return beforeLoad_.has_value(); }
    // The controls and the mask as they were before the last load.
    void UndoLoadSettings();
    // "Save Settings" with the mask beside it (SaveSettingsWithMask).
    void SaveSettings(const std::string& path);

    // --- Projects: the settings, both pictures and the mask in one file.
    // What a project file of this session holds: the controls' settings
    // lines, the Viewer and Buffer pictures as they last arrived, the mask.
    Project MakeProject() const;
    // Writes the project file (SaveProjectFile); afterwards nothing is unsaved.
    void SaveProject(const std::string& path);
    // Takes in a project read whole (LoadProjectFile), so that a file that
    // cannot be read changed nothing: its settings as LoadSettings loads them
    // (the named lines the controls cannot take come back, those controls
    // left as they were), both pictures as if they had arrived, and its mask
    // as one step Undo Mask Change takes back. Afterwards nothing is unsaved;
    // Undo Load Settings has nothing to undo.
    SettingsLoad OpenProject(Project project);
    // Whether the settings, the mask or a picture changed since they were
    // last saved or loaded (a settings file holds no picture, so a changed
    // picture stays unsaved until a project is saved or opened).
    bool Unsaved() const { return changedSettings_ || changedMask_ || changedPictures_; }

    // --- The preview.
    bool Running() const { return preview_.running; }
    // The step interval as the last "Preview" read it, in milliseconds.
    std::int32_t Interval() const { return preview_.interval; }
    // The sweeps as the running (or last) preview set them up: its frame 1.
    const SweepState& SetUp() const { return preview_.setUp; }
    // Frames drawn since the preview started.
    std::int64_t FramesDrawn() const { return preview_.framesDrawn; }

    // "Preview": the working frame becomes the base frame, the interval is
    // read (and handed to intervalRead at once, as the timer takes it), every
    // ticked effect's sweep is set up, and the session runs. A bad field throws
    // FieldConversionError and leaves the session running or not as it was,
    // with what was read before it read.
    void Start(const std::function<void(std::int32_t)>& intervalRead = {});
    void Stop();
    // One frame of the preview (Engine::Frame). Its errors are thrown as they
    // are, the value labels back as they were before it; the session keeps
    // running until stopped.
    void Tick();

    // --- A running preview's worker (PreviewWorker).
    // What changed in a running session that its worker's copy must take in
    // before its next frame, each kind as a whole so that a newer edit
    // replaces an older one of its kind: the controls (texts, boxes, spin
    // edits) with the effect order, the mask, and the Viewer and Buffer
    // pictures that arrived.
    struct Edits {
        struct Controls {
            std::shared_ptr<const MemoryPanel> values;
            std::array<std::int32_t, kEffectCount + 1> order{};
        };
        std::optional<Controls> controls;
        std::optional<GreyPicture> mask;
        std::optional<FastDIB> viewer, buffer;
        // How many Viewer pictures arrived since the worker's copy was made.
        std::uint64_t viewerPictures = 0;

        bool Empty() const { return !controls && !mask && !viewer && !buffer; }
        // Takes the kinds newer holds in place of these.
        void Merge(Edits&& newer);
    };
    // While the preview runs, every change is also handed to sink as an edit
    // (an empty sink: none are made).
    void SetEditSink(std::function<void(Edits)> sink) { editSink_ = std::move(sink); }
    // The worker's side: takes the edits in (the value labels stay its own).
    void TakeEdits(Edits edits);

    // What a frame left besides its picture: the sweeps, the value labels
    // and the count of frames drawn after it, and how many Viewer pictures
    // had arrived (Edits::viewerPictures) when it was made.
    struct FrameMade {
        SweepState sweep;
        std::array<std::optional<std::int32_t>, kParamCount> labels;
        std::int64_t framesDrawn = 0;
        std::uint64_t viewerPictures = 0;
    };
    // The worker's side: one frame (Tick), drawn into spare when it has the
    // frame's size; the frame leaves the session. Throws as Tick does.
    FastDIB MakeFrame(FastDIB spare, FrameMade& made);
    // The window's side: a frame the worker made becomes the working frame,
    // with the sweeps and labels it left, and picture is given the working
    // frame it replaced (to draw the next frame into). A frame made from a
    // Viewer picture that has since been replaced is not shown: it leaves
    // only its sweeps and labels, and false.
    bool FrameArrived(FastDIB& picture, const FrameMade& made);

private:
    friend class AnimationFrames;
    friend struct testing::SessionAccess;

    // The preview's own state, one struct so that a copy takes it whole.
    struct PreviewState {
        bool running = false;
        std::int32_t interval = 0;
        SweepState setUp;
        std::int64_t framesDrawn = 0;
    };

    void Wire();
    void MaskReplaced(GreyPicture before);
    void MaskShown();
    void Changed(bool& part);
    void Saved();
    void NotifyUnsaved(bool was);
    void PictureChanged(PictureId picture);
    void SendControls();
    void Send(Edits edits);

    MemoryPanel panel_;
    Engine engine_;
    Observer observer_;
    std::function<void(Edits)> editSink_;
    std::uint64_t viewerPictures_ = 0;
    PreviewState preview_;
    MaskHistory history_;
    std::optional<MaskStroke> stroke_;
    GreyPicture strokeStart_;
    double strokeX_ = 0, strokeY_ = 0;
    struct BeforeLoad {
        SettingsLines settings;
        GreyPicture mask;
    };
    std::optional<BeforeLoad> beforeLoad_;
    bool changedSettings_ = false, changedMask_ = false, changedPictures_ = false;
};

}  // namespace ondulix
