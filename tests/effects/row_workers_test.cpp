// The pool hands out parts of a call's rows first come first served; whatever
// the thread count, the row count and however late a helper wakes, every row
// must be done exactly once and before the call returns.
#include <atomic>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effects/row_workers.h"

namespace ondulix {
namespace {

TEST(RowWorkers, EveryRowExactlyOnceBeforeTheCallReturns) {
    for (const int threads : {1, 2, 3, 8}) {
        RowWorkers pool(threads);
        // Many calls in a row, so that helpers still finishing one call, or
        // waking only after the caller did every part, meet the next.
        for (int call = 0; call < 200; ++call) {
            for (const std::int32_t count : {1, 2, 3, 7, 64, 1081}) {
                SCOPED_TRACE(::testing::Message() << threads << " threads, call " << call << ", " << count << " rows");
                std::vector<std::atomic<int>> done(static_cast<std::size_t>(count));
                pool.ForRows(count, [&](std::int32_t begin, std::int32_t end) {
                    ASSERT_LE(0, begin);
                    ASSERT_LT(begin, end);
                    ASSERT_LE(end, count);
                    for (std::int32_t r = begin; r < end; ++r) done[static_cast<std::size_t>(r)]++;
                });
                for (std::int32_t r = 0; r < count; ++r) ASSERT_EQ(done[static_cast<std::size_t>(r)].load(), 1) << r;
            }
        }
    }
}

}  // namespace
}  // namespace ondulix
