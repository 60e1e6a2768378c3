#include "effects/row_workers.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "effects/cores.h"

namespace ondulix {
namespace {

// A frame is about a dozen calls with a little work of the caller's own
// between them (a routine's tables, the sweeps), and a blocked thread takes
// tens of microseconds to wake, a good part of a call on a small frame. So a
// helper that has finished its part watches for the next call a while before
// it sleeps, and the caller watches for the helpers' end before it sleeps:
// long enough to span the gaps within a frame, short enough that a pool left
// idle between frames gives its cores back at once.
constexpr auto kWatch = std::chrono::microseconds(100);

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Whether done() became true within kWatch.
template <typename Done>
bool Watch(const Done& done) {
    const auto until = std::chrono::steady_clock::now() + kWatch;
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (done()) return true;
            Relax();
        }
        if (std::chrono::steady_clock::now() > until) return done();
    }
}

}  // namespace
RowWorkers::RowWorkers(int threads)
    : threads_(std::max(threads, 1)), slots_(std::make_unique<Slot[]>(static_cast<std::size_t>(threads_))) {}

RowWorkers::~RowWorkers() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

void RowWorkers::ForRows(std::int32_t count, const std::function<void(std::int32_t, std::int32_t)>& body) {
    std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
    const int threads = Threads();
    if (!busy.owns_lock() || count < threads) {
        body(0, count);
        return;
    }
    if (helpers_.empty()) {
        helpers_.reserve(static_cast<std::size_t>(threads - 1));
        try {
            for (int i = 1; i < threads; ++i) helpers_.emplace_back([this, i] { Help(i); });
        } catch (const std::system_error&) {
            // The system would not start another thread: the shares of the
            // missing ones are taken by the threads there are.
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_);
        body_ = &body;
        // Each thread has its own equal share and works through it in a few
        // parts; one that is done takes the parts another has not begun. A
        // thread therefore mostly meets the same rows from call to call, which
        // its cache still holds from the routine before, and one the machine
        // holds up (another program on its core, a slow wake) does not hold
        // up the whole call.
        for (int t = 0; t < threads; ++t) {
            slots_[t].next.store(static_cast<std::int32_t>(std::int64_t{count} * t / threads),
                                 std::memory_order_relaxed);
            slots_[t].end = static_cast<std::int32_t>(std::int64_t{count} * (t + 1) / threads);
        }
        chunk_ = std::max<std::int32_t>(1, count / (kPartsPerThread * threads));
        open_ = true;
        round_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    RunParts(0);
    // No helper joins after this; wait for those that did.
    {
        std::lock_guard<std::mutex> lock(m_);
        open_ = false;
    }
    const auto finished = [this] { return active_.load(std::memory_order_acquire) == 0; };
    if (!Watch(finished)) {
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, finished);
    }
    std::lock_guard<std::mutex> lock(m_);
    body_ = nullptr;
}

void RowWorkers::RunParts(int self) {
    const int threads = Threads();
    for (int k = 0; k < threads; ++k) {
        Slot& slot = slots_[(self + k) % threads];
        for (;;) {
            const std::int32_t begin = slot.next.fetch_add(chunk_, std::memory_order_relaxed);
            if (begin >= slot.end) break;
            (*body_)(begin, std::min(slot.end, begin + chunk_));
        }
    }
}

void RowWorkers::Help(int self) {
    std::uint64_t seen = 0;
    for (;;) {
        // The destructor's stop_ is seen only asleep: it wakes every helper.
        Watch([&] { return round_.load(std::memory_order_acquire) != seen; });
        {
            std::unique_lock<std::mutex> lock(m_);
            wake_.wait(lock, [&] { return stop_ || round_.load(std::memory_order_relaxed) != seen; });
            if (stop_) return;
            seen = round_.load(std::memory_order_relaxed);
            if (!open_) continue;  // woke after the caller had done every part
            active_.fetch_add(1, std::memory_order_relaxed);
        }
        RunParts(self);
        bool last;
        {
            std::lock_guard<std::mutex> lock(m_);
            last = active_.fetch_sub(1, std::memory_order_release) == 1;
        }
        if (last) done_.notify_one();
    }
}

int EnvironmentThreadCount() {
    if (const char* text = std::getenv("ONDULIX_THREADS")) {
        int n = 0;
        const char* end = text + std::strlen(text);
        const auto [ptr, ec] = std::from_chars(text, end, n);
        if (ec == std::errc() && ptr == end && n >= 1) return std::min(n, 256);
    }
    return 0;
}

int DefaultThreadCount() {
    const int threads = EnvironmentThreadCount();
    return threads > 0 ? threads : CoreCount();
}

}  // namespace ondulix
