// Whether the routines take their vector paths. Each vector path does the same
// arithmetic as the scalar one, to the bit; ONDULIX_NO_SIMD set to anything
// turns them off, so that the tests can hold the scalar paths to the
// definitions on machines that have the vector instructions.
#pragma once

#include <cstdlib>

namespace ondulix::fx {

#if defined(__x86_64__) && defined(__GNUC__)
inline bool UseSimd() { return __builtin_cpu_supports("ssse3") && std::getenv("ONDULIX_NO_SIMD") == nullptr; }
inline bool UseAvx2() { return __builtin_cpu_supports("avx2") && UseSimd(); }
#else
inline bool UseSimd() { return false; }
inline bool UseAvx2() { return false; }
#endif

}  // namespace ondulix::fx
