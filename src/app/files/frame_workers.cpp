/*
 * Three running counts drive a ring of slots: frame n lives in slot n % slots_ from Submit until
 * Release, while a thread in Run takes it up, works on it outside the lock and marks it done. The
 * owner asks Full and FreeSlot, fills the slot and calls Submit, then alternates Oldest and
 * Release to take frames back in order. ForPartsOnCores shares none of this state: it starts and
 * joins threads of its own within one call.
 */
#include "app/files/frame_workers.h"

#include <algorithm>
#include <utility>

#include "effects/cores.h"

namespace ondulix {

FrameWorkers::FrameWorkers(int threads, int slots, std::function<void(int slot)> work)
    : slots_(std::max(1, slots)),
      work_(std::move(work)),
      done_(static_cast<std::size_t>(slots_), 0),
      errors_(static_cast<std::size_t>(slots_)) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

void FrameWorkers::Stop() {
    {
        // Set under the lock, or a thread that has just found nothing to do could miss the
        // notification and sleep on, leaving the join waiting.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

bool FrameWorkers::Full() const {
    std::lock_guard lock(mutex_);
    return submitted_ - released_ >= slots_;
}

int FrameWorkers::FreeSlot() const {
    std::lock_guard lock(mutex_);
    // With 3 slots the fourth frame (submitted_ is 3) gets slot 0 again, free only once released_
    // has reached 1.
    return static_cast<int>(submitted_ % slots_);
}

void FrameWorkers::Submit(int slot) {
    const auto i = static_cast<std::size_t>(slot);
    if (threads_.empty()) {
        // No thread of our own: the work is done now, and its error waits
        // for the frame's turn to be written, as it would on a thread.
        errors_[i] = nullptr;
        try {
            work_(slot);
        } catch (...) {
            errors_[i] = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        done_[i] = 1;
        ++submitted_;
        ++started_;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // The flag may still be set from the slot's previous frame; left so, Oldest would hand the
        // slot back before its new work is done.
        done_[i] = 0;
        errors_[i] = nullptr;
        ++submitted_;
    }
    queued_.notify_one();
}

std::optional<int> FrameWorkers::Oldest(bool wait) {
    std::unique_lock lock(mutex_);
    if (released_ == submitted_) return std::nullopt;
    const auto slot = static_cast<std::size_t>(released_ % slots_);
    if (wait)
        finished_.wait(lock, [&] { return done_[slot] != 0; });
    else if (done_[slot] == 0)
        return std::nullopt;
    // The frame is not released here, so asking again throws again until Release() is called.
    if (errors_[slot]) std::rethrow_exception(errors_[slot]);
    return static_cast<int>(slot);
}

void FrameWorkers::Release() {
    std::lock_guard lock(mutex_);
    if (released_ < submitted_) ++released_;
}

void FrameWorkers::Run() {
    for (;;) {
        std::int64_t index = 0;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [&] { return stop_ || started_ < submitted_; });
            if (stop_) return;
            index = started_++;
        }
        const int slot = static_cast<int>(index % slots_);
        std::exception_ptr error;
        try {
            work_(slot);
        } catch (...) {
            error = std::current_exception();
        }
        {
            // Error and flag change under one lock, so Oldest cannot see a finished slot without
            // its error.
            std::lock_guard lock(mutex_);
            errors_[static_cast<std::size_t>(slot)] = error;
            done_[static_cast<std::size_t>(slot)] = 1;
        }
        finished_.notify_all();
    }
}

void ForPartsOnCores(std::size_t count, const std::function<void(std::size_t begin, std::size_t end)>& body,
                     int threads) {
    const std::size_t parts =
        std::min<std::size_t>(count, static_cast<std::size_t>(threads > 0 ? threads : CoreCount()));
    if (parts <= 1) {
        body(0, count);
        return;
    }
    std::vector<std::exception_ptr> errors(parts);
    const auto part = [&](std::size_t i) {
        try {
            // Neighbouring parts share a bound, so nothing is skipped or done twice: 10 items in 3
            // parts give 0-3, 3-6 and 6-10.
            body(count * i / parts, count * (i + 1) / parts);
        } catch (...) {
            errors[i] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t i = 1; i < parts; ++i) helpers.emplace_back(part, i);
    } catch (...) {
        // No thread to be had: the parts not started are done here.
        for (std::size_t i = helpers.size() + 1; i < parts; ++i) part(i);
    }
    part(0);
    // Joined before any rethrow, as the helpers use body and errors by reference and destroying a
    // joinable thread ends the process.
    for (std::thread& t : helpers) t.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace ondulix
