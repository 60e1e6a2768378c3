// Work split over the cores between frames: every index once, and a part's
// failure reaching the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "app/files/frame_workers.h"

namespace ondulix::testing {
namespace {

TEST(ForPartsOnCoresTest, CoversEveryIndexOnceAndPassesOnAFailure) {
    for (const std::size_t count : {0, 1, 2, 7, 1000}) {
        std::vector<std::atomic<int>> seen(count);
        ForPartsOnCores(count, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) ++seen[i];
        });
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], 1) << i << " of " << count;
    }
    EXPECT_THROW(ForPartsOnCores(1000,
                                 [](std::size_t, std::size_t end) {
                                     if (end == 1000) throw std::runtime_error("the last part failed");
                                 }),
                 std::runtime_error);
}

}  // namespace
}  // namespace ondulix::testing
