// Frames worked on side by side and handed back in the order they came.
//
// Formats whose frames are encoded independently of each other (APNG's
// deflated frames, WebP's encoded ones, GIF's frames mapped onto one palette)
// keep every core busy this way, while the file still receives the frames in
// order. A frame waits in a slot: the writer fills a free slot, hands it to
// the threads, and takes the slots back oldest first once their work is done.
// The slots are few, so the memory is that of a few frames whatever the
// length.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ondulix {

class FrameWorkers {
public:
    // threads run work(slot) on the slots handed to them; slots is how many
    // frames may be in hand at once (at least 1). With no threads the work is
    // done by Submit, on the caller's thread: for a process bound to one.
    FrameWorkers(int threads, int slots, std::function<void(int slot)> work);
    // Stops the threads after the work they are doing.
    ~FrameWorkers() { Stop(); }
    FrameWorkers(const FrameWorkers&) = delete;
    FrameWorkers& operator=(const FrameWorkers&) = delete;

    // Whether every slot is in hand: then the oldest must be taken back
    // before another frame can come.
    bool Full() const;
    // The slot for the next frame; only when not Full().
    int FreeSlot() const;
    // Hands the slot FreeSlot() gave to the threads.
    void Submit(int slot);
    // The slot of the oldest frame in hand once its work is done: waiting for
    // it when wait is true, else nothing while it is still being worked on.
    // Nothing when no frame is in hand. Rethrows what the work threw.
    std::optional<int> Oldest(bool wait);
    // The oldest frame is taken: its slot is free again.
    void Release();
    // Stops the threads after the work they are doing and waits for them;
    // what was not started is dropped. For an owner whose work looks at
    // state that must outlive the threads.
    void Stop();

private:
    void Run();

    const int slots_;
    const std::function<void(int)> work_;
    mutable std::mutex mutex_;
    std::condition_variable queued_, finished_;
    std::int64_t submitted_ = 0;  // frames handed to the threads so far
    std::int64_t started_ = 0;    // of those, taken up by a thread
    std::int64_t released_ = 0;   // taken back by the writer
    std::vector<char> done_;      // per slot: its work is finished
    std::vector<std::exception_ptr> errors_;
    bool stop_ = false;
    std::vector<std::thread> threads_;  // last: start once everything they use is set up
};

// body(begin, end) over [0, count) in one part for each core, the first on
// the calling thread; returns once every part is done, rethrowing the first
// part's exception, if any. For a one-off piece of work between frames, such
// as a GIF's palette, that would otherwise leave the other cores idle. At
// most threads parts run at once (0: a part a core).
void ForPartsOnCores(std::size_t count, const std::function<void(std::size_t begin, std::size_t end)>& body,
                     int threads = 0);

}  // namespace ondulix
