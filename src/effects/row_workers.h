// Splitting a routine's rows over the machine's cores.
//
// Every routine computes each output row from tables fixed before its first
// pixel and from pictures it does not write, so rows can be computed in any
// order and on any thread: the frame is the same byte for byte whatever the
// number of threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ondulix {

// A few threads that take parts of a routine's rows. The calling thread works
// too, so a pool of n threads starts n - 1, on its first call that can use
// them: a pool that never works (an engine that only reads settings, say)
// costs no threads. One caller at a time gets the
// threads; a second caller that meets them busy (another engine on another
// thread, say) does all its rows itself, so sharing a pool is safe, only slower.
class RowWorkers {
public:
    explicit RowWorkers(int threads);
    ~RowWorkers();
    RowWorkers(const RowWorkers&) = delete;
    RowWorkers& operator=(const RowWorkers&) = delete;

    int Threads() const { return threads_; }

    // Runs body(begin, end) over disjoint ranges that together cover [0, count)
    // and returns when every range is done. The body must not throw.
    void ForRows(std::int32_t count, const std::function<void(std::int32_t, std::int32_t)>& body);

private:
    static constexpr int kPartsPerThread = 4;

    // A thread's share of the current call: rows [next, end) not yet taken.
    struct Slot {
        std::atomic<std::int32_t> next{0};
        std::int32_t end = 0;
    };

    void Help(int self);
    void RunParts(int self);

    int threads_;
    std::vector<std::thread> helpers_;  // started by the first call that needs them
    std::mutex busy_;                   // held by the caller whose rows the helpers work on
    std::mutex m_;
    std::condition_variable wake_, done_;
    // The current call, written under m_ before its round starts.
    const std::function<void(std::int32_t, std::int32_t)>* body_ = nullptr;
    std::unique_ptr<Slot[]> slots_;  // one per thread, the caller's first
    std::int32_t chunk_ = 1;
    // Changed only under m_; atomic so that a thread may watch them without
    // it while it waits a moment before sleeping (see Help).
    std::atomic<std::uint64_t> round_{0};
    bool open_ = false;           // helpers may still join the current call
    std::atomic<int> active_{0};  // helpers working on it
    bool stop_ = false;
};

// The number of threads a program uses: ONDULIX_THREADS when it is set to a
// whole number from 1 up, otherwise every core the machine has (CoreCount).
int DefaultThreadCount();
// ONDULIX_THREADS when it is set to a whole number from 1 up (at most 256),
// otherwise 0.
int EnvironmentThreadCount();

namespace fx {

// body(begin, end) over [0, count): on the workers when there are any,
// otherwise at once on the calling thread.
inline void ForRows(RowWorkers* workers, std::int32_t count,
                    const std::function<void(std::int32_t, std::int32_t)>& body) {
    if (count <= 0) return;
    if (workers == nullptr || workers->Threads() == 1 || count == 1) {
        body(0, count);
    } else {
        workers->ForRows(count, body);
    }
}

}  // namespace fx
}  // namespace ondulix
