// The one pipeline of the formats whose frames compress independently (GIF's
// frames once their palette is known, APNG's, WebP's): each frame is taken
// into a slot, compressed on one of the cores while the next ones are taken
// in, and written to the file in the order the frames came. The slots are
// few (a thread's each and one more, so that a frame is taken in while the
// others are worked on), so the memory is that of a few frames whatever the
// length.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "app/files/frame_workers.h"

namespace ondulix {

template <class Slot>
class OrderedFrameQueue {
public:
    // threads run work(slot) on the slots handed to them; write(slot) puts a
    // finished slot's frame into the file, on the thread that calls Next,
    // Submit and Drain. What work throws is thrown by the call that would
    // have written that frame.
    OrderedFrameQueue(int threads, int slots, std::function<void(Slot&)> work, std::function<void(Slot&)> write)
        : slots_(std::make_unique<Slot[]>(static_cast<std::size_t>(std::max(1, slots)))),
          write_(std::move(write)),
          workers_(threads, slots, [this, work = std::move(work)](int slot) { work(slots_[Index(slot)]); }) {}
    OrderedFrameQueue(const OrderedFrameQueue&) = delete;
    OrderedFrameQueue& operator=(const OrderedFrameQueue&) = delete;

    // The slot for the next frame, once one is free: while every slot is in
    // hand the oldest frames are written.
    Slot& Next() {
        while (workers_.Full()) WriteOldest(true);
        next_ = workers_.FreeSlot();
        return slots_[Index(next_)];
    }
    // Hands the slot Next gave to the threads; the frames finished meanwhile
    // go to the file now rather than waiting.
    void Submit() {
        workers_.Submit(next_);
        while (WriteOldest(false)) {
        }
    }
    // Slot i (0 .. slots - 1), for work that looks at another slot's frame:
    // frame n of the queue goes to slot n % slots.
    Slot& SlotAt(std::size_t i) { return slots_[i]; }
    // Stops the threads after the frames they are working on, writing none:
    // for giving up while the slots can still be looked at.
    void Stop() { workers_.Stop(); }
    // Writes every frame still in hand.
    void Drain() {
        while (WriteOldest(true)) {
        }
    }

private:
    static std::size_t Index(int slot) { return static_cast<std::size_t>(slot); }
    // Writes the oldest frame if it is finished (waiting for it when wait is
    // true); false when there is none to write.
    bool WriteOldest(bool wait) {
        const auto slot = workers_.Oldest(wait);
        if (!slot) return false;
        write_(slots_[Index(*slot)]);
        workers_.Release();
        return true;
    }

    std::unique_ptr<Slot[]> slots_;
    const std::function<void(Slot&)> write_;
    int next_ = 0;
    FrameWorkers workers_;  // last: its threads stop before the slots go
};

}  // namespace ondulix
