// The machine's cores: what the effects' row workers and the animation
// writers' encoding threads are both sized by. Header-only, as simd.h is, so
// that the file formats may ask without linking the effects.
#pragma once

#include <algorithm>
#include <thread>

namespace ondulix {

// Every core the machine has; one when it cannot tell.
inline int CoreCount() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

}  // namespace ondulix
