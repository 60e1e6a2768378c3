// Watches the blocks this test program asks operator new for, so that a test
// can see that no large one was asked for.
#pragma once

#include <cstddef>

namespace ondulix::test {

// Forgets the largest block seen so far.
void ResetLargestAllocation();
// The largest block asked for since the last reset, in bytes.
std::size_t LargestAllocation();

}  // namespace ondulix::test
