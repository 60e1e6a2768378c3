#include "effects/row_workers.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace ondulix {
namespace {

// Part `part` of `parts` nearly equal parts of [0, count).
std::int32_t PartStart(std::int32_t count, int part, int parts) {
    return static_cast<std::int32_t>(std::int64_t{count} * part / parts);
}

}  // namespace

RowWorkers::RowWorkers(int threads) {
    const int helpers = std::max(threads, 1) - 1;
    helpers_.reserve(static_cast<std::size_t>(helpers));
    for (int i = 0; i < helpers; ++i) helpers_.emplace_back([this, i] { Help(i + 1); });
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
    const int parts = Threads();
    if (!busy.owns_lock() || count < parts) {
        body(0, count);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_);
        body_ = &body;
        count_ = count;
        pending_ = parts - 1;
        ++round_;
    }
    wake_.notify_all();
    body(0, PartStart(count, 1, parts));
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [this] { return pending_ == 0; });
    body_ = nullptr;
}

void RowWorkers::Help(int part) {
    std::uint64_t seen = 0;
    for (;;) {
        const std::function<void(std::int32_t, std::int32_t)>* body;
        std::int32_t count;
        {
            std::unique_lock<std::mutex> lock(m_);
            wake_.wait(lock, [&] { return stop_ || round_ != seen; });
            if (stop_) return;
            seen = round_;
            body = body_;
            count = count_;
        }
        const int parts = Threads();
        (*body)(PartStart(count, part, parts), PartStart(count, part + 1, parts));
        {
            std::lock_guard<std::mutex> lock(m_);
            --pending_;
        }
        done_.notify_one();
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
