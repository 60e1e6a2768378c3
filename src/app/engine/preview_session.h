// A preview as the user runs it, without a window: the effect controls (as
// the user left them, each field's text with its value), the engine with
// its pictures, whether the preview runs, its step interval, the sweeps as it
// set them up and the frames it has drawn. The main window forwards edits,
// clicks and timer ticks into it and shows what it reports back; the
// command-line renderer and the export drive the same class.
#pragma once

#include <cstdint>
#include <functional>

#include "app/engine/engine.h"
#include "app/engine/memory_panel.h"

namespace ondulix {

class PreviewSession {
public:
    explicit PreviewSession(int threads = DefaultThreadCount());
    // A copy to run apart from this one (an export): the controls, the effect
    // order, the sweeps, the preview's state, the three pictures a frame
    // reads and the mask, with an engine and worker pool of its own and no observers.
    PreviewSession(const PreviewSession& other, int threads);
    PreviewSession(const PreviewSession&) = delete;
    PreviewSession& operator=(const PreviewSession&) = delete;

    // What a view of the session is told after the controls changed, whoever
    // changed them (the user, the engine's clamping and order swaps, loaded
    // settings). Each runs after the change is made.
    struct Observer {
        std::function<void(FieldId)> fieldChanged;
        std::function<void(BoxId)> boxChanged;
        std::function<void(ParamId)> labelChanged;    // a value shown in a parameter's value label
        std::function<void(int effect)> spinChanged;  // text or value
    };
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    // The controls. Changing them through Controls() tells the engine (order
    // spin edits) and the observer, as a user's edit would.
    MemoryPanel& Controls() { return panel_; }
    const MemoryPanel& Controls() const { return panel_; }
    Engine& engine() { return engine_; }
    const Engine& engine() const { return engine_; }

    bool Running() const { return running_; }
    // The step interval as the last "Preview" read it, in milliseconds.
    std::int32_t Interval() const { return interval_; }
    // The sweeps as the running (or last) preview set them up: its frame 1.
    const SweepState& SetUp() const { return setUp_; }
    // Frames drawn since the preview started.
    std::int64_t FramesDrawn() const { return framesDrawn_; }

    // "Preview": the working frame becomes the base frame, the interval is
    // read (and handed to intervalRead at once, as the timer takes it), every
    // ticked effect's sweep is set up, and the session runs. A bad field throws
    // FieldConversionError and leaves the session running or not as it was,
    // with what was read before it read.
    void Start(const std::function<void(std::int32_t)>& intervalRead = {});
    void Stop() { running_ = false; }
    // One frame of the preview (Engine::Frame). Its errors are thrown as they
    // are, the value labels back as they were before it; the session keeps
    // running until stopped.
    void Tick();

private:
    void Wire();

    MemoryPanel panel_;
    Engine engine_;
    Observer observer_;
    bool running_ = false;
    std::int32_t interval_ = 0;
    SweepState setUp_;
    std::int64_t framesDrawn_ = 0;
};

}  // namespace ondulix
