/*
 * Runs one thread that sleeps on wake_ until a quit, a new session or a tick is flagged under
 * mutex_, and draws outside the lock so that callers need not wait for a frame. Run and Halt leave
 * their session in next_, Tick raises a request, and Loop acts on both; the result goes through
 * done_ to Take, which frees the way for the next tick.
 */
#include "app/engine/preview_worker.h"

#include <utility>

namespace ondulix {

PreviewWorker::PreviewWorker(std::function<void()> ready) : ready_(std::move(ready)) {
    thread_ = std::thread([this] { Loop(); });
}

PreviewWorker::~PreviewWorker() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    // Waits for a frame under way, so ready must not destroy the worker: a thread cannot join
    // itself.
    thread_.join();
}

void PreviewWorker::Run(std::unique_ptr<PreviewSession> running) {
    {
        std::lock_guard lock(mutex_);
        next_ = std::move(running);
        replace_ = true;
        ++run_;
        ticked_ = false;
        failed_ = false;
        done_.reset();
        // Edits still waiting belonged to the old run; those for the new session must be sent
        // after Run.
        edits_ = PreviewSession::Edits();
    }
    wake_.notify_all();
}

void PreviewWorker::Halt() { Run(nullptr); }

bool PreviewWorker::Tick(FastDIB& spare) {
    {
        std::lock_guard lock(mutex_);
        // A replacement not yet picked up already counts: right after Halt, next_ is null and
        // ticks are refused although session_ may still be set.
        const bool running = replace_ ? next_ != nullptr : session_ != nullptr;
        if (!running || failed_ || ticked_ || making_ || done_) return false;
        ticked_ = true;
        spare_ = std::move(spare);
    }
    wake_.notify_all();
    return true;
}

void PreviewWorker::Send(PreviewSession::Edits edits) {
    std::lock_guard lock(mutex_);
    edits_.Merge(std::move(edits));
}

std::optional<PreviewWorker::Frame> PreviewWorker::Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(done_, std::nullopt);
}

void PreviewWorker::WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    // ticked_ counts too, since an accepted tick may not have woken the worker yet.
    idle_.wait(lock, [this] { return !ticked_ && !making_; });
}

void PreviewWorker::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || replace_ || ticked_; });
        if (quit_) break;
        if (replace_) {
            // The old copy goes here, on this thread, not on the window's.
            std::unique_ptr<PreviewSession> old = std::exchange(session_, std::exchange(next_, nullptr));
            replace_ = false;
            lock.unlock();
            old.reset();
            lock.lock();
            continue;
        }
        MakeFrame(lock);
    }
    lock.unlock();
    session_.reset();
}

// With the lock held on entry and exit; the frame is made without it.
void PreviewWorker::MakeFrame(std::unique_lock<std::mutex>& lock) {
    ticked_ = false;
    if (session_ == nullptr) {
        idle_.notify_all();
        return;
    }
    making_ = true;
    const std::uint64_t run = run_;
    PreviewSession::Edits edits = std::exchange(edits_, PreviewSession::Edits());
    FastDIB spare = std::move(spare_);
    lock.unlock();
    Frame frame;
    try {
        session_->TakeEdits(std::move(edits));
        frame.picture = session_->MakeFrame(std::move(spare), frame.made);
    } catch (...) {
        frame.error = std::current_exception();
    }
    lock.lock();
    making_ = false;
    // A frame begun in run 3 is dropped if Halt has meanwhile raised run_ to 4.
    const bool current = run == run_ && !replace_;
    if (current) {
        failed_ = frame.error != nullptr;
        done_ = std::move(frame);
    }
    idle_.notify_all();
    if (current && ready_) {
        // ready_ may call Take, which locks the same mutex.
        lock.unlock();
        ready_();
        lock.lock();
    }
}

}  // namespace ondulix
