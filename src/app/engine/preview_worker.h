// The frames of a running preview, made on a thread of their own so that the
// window's thread only paints them: the worker owns a copy of the session
// taken when the preview started, makes one frame per tick on it and hands it
// back whole (the picture, the sweeps and value labels after it). It shares
// nothing with the session it was copied from: what changes there while the
// preview runs (a control, the order, the mask, a picture) reaches it as an
// edit, a message with its own copy of the values, taken in before the next
// frame is made.
//
// One frame at a time: a tick while a frame is being made, or while the last
// one waits to be taken, is skipped and not queued, so that a slow frame
// never makes ticks pile up.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/engine/preview_session.h"

namespace ondulix {

class PreviewWorker {
public:
    // What one tick made.
    struct Frame {
        FastDIB picture;  // the frame; empty when it failed
        PreviewSession::FrameMade made;
        // The frame's error (the preview's worker then stops): thrown again
        // where it is reported, with its type, so that it can point at its field.
        std::exception_ptr error;
    };

    // ready runs on the worker's thread whenever a frame waits to be taken.
    explicit PreviewWorker(std::function<void()> ready = {});
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    // From now on, frames come from this running copy of a session; a frame
    // still being made for an earlier run is dropped when it is done.
    void Run(std::unique_ptr<PreviewSession> running);
    // No more frames; the copy goes (on the worker's thread).
    void Halt();
    // Asks for one frame. false, and nothing asked, while a frame is being
    // made or waits to be taken, or while nothing runs. spare is a picture
    // the worker may draw into (the working frame the last frame replaced);
    // it is taken only when the tick is.
    bool Tick(FastDIB& spare);
    bool Tick() {
        FastDIB none;
        return Tick(none);
    }
    // An edit made in the session while its preview runs; the edits of a kind
    // not yet taken in are replaced by the newer ones (each holds all of its kind).
    void Send(PreviewSession::Edits edits);
    // The frame made, once; nothing while none waits.
    std::optional<Frame> Take();
    // Blocks until no frame is being made (one may then wait to be taken).
    void WaitUntilIdle();

private:
    void Loop();
    void MakeFrame(std::unique_lock<std::mutex>& lock);

    std::function<void()> ready_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    bool quit_ = false;
    // The run the worker draws for, and the one Run asked for.
    std::unique_ptr<PreviewSession> session_, next_;
    bool replace_ = false;
    std::uint64_t run_ = 0;
    bool ticked_ = false, making_ = false, failed_ = false;
    FastDIB spare_;
    PreviewSession::Edits edits_;
    std::optional<Frame> done_;
    std::thread thread_;
};

}  // namespace ondulix
