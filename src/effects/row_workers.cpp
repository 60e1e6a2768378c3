#include "effects/row_workers.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace ondulix {
RowWorkers::RowWorkers(int threads) {
    const int helpers = std::max(threads, 1) - 1;
    helpers_.reserve(static_cast<std::size_t>(helpers));
    for (int i = 0; i < helpers; ++i) helpers_.emplace_back([this] { Help(); });
}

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
    {
        std::lock_guard<std::mutex> lock(m_);
        body_ = &body;
        count_ = count;
        // A few parts per thread, taken first come first served: a thread the
        // machine holds up (another program on its core, a slow start) takes
        // fewer parts, instead of the whole call waiting on its equal share.
        chunk_ = std::max<std::int32_t>(1, (count + kPartsPerThread * threads - 1) / (kPartsPerThread * threads));
        next_.store(0, std::memory_order_relaxed);
        open_ = true;
        ++round_;
    }
    wake_.notify_all();
    RunParts();
    // No helper joins after this; wait for those that did.
    std::unique_lock<std::mutex> lock(m_);
    open_ = false;
    done_.wait(lock, [this] { return active_ == 0; });
    body_ = nullptr;
}

void RowWorkers::RunParts() {
    for (;;) {
        const std::int32_t begin = next_.fetch_add(chunk_, std::memory_order_relaxed);
        if (begin >= count_) return;
        (*body_)(begin, std::min(count_, begin + chunk_));
    }
}

void RowWorkers::Help() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_);
            wake_.wait(lock, [&] { return stop_ || round_ != seen; });
            if (stop_) return;
            seen = round_;
            if (!open_) continue;  // woke after the caller had done every part
            ++active_;
        }
        RunParts();
        bool last;
        {
            std::lock_guard<std::mutex> lock(m_);
            last = --active_ == 0;
        }
        if (last) done_.notify_one();
    }
}

int DefaultThreadCount() {
    if (const char* text = std::getenv("ONDULIX_THREADS")) {
        int n = 0;
        const char* end = text + std::strlen(text);
        const auto [ptr, ec] = std::from_chars(text, end, n);
        if (ec == std::errc() && ptr == end && n >= 1) return std::min(n, 256);
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace ondulix
