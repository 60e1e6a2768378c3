// What every fuzz target holds a reader to. A broken promise is a finding:
// it is printed and the process aborts, so libFuzzer keeps the input.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "app/files/picture_limits.h"
#include "image/fast_dib.h"

namespace ondulix::fuzz {

// Prints "finding: <what>" and aborts.
[[noreturn]] void Finding(std::string_view what);

// The limits the readers are fuzzed with: the program's own checks, on
// pictures small enough that every input takes milliseconds. (The real limits
// are the same code with larger numbers; the picture tests hold them.)
inline constexpr PictureLimits kFuzzPictureLimits{.maxSide = 4096, .maxBytes = 16u << 20};

// A picture a reader returned: both sides from 1 to the limit, pixel memory
// within it, rows padded as the image buffer lays them out and all inside one
// block. The first and last byte of every row are read, so a picture whose
// memory is not all there shows under AddressSanitizer.
void CheckPicture(const FastDIB& picture, const PictureLimits& limits = kFuzzPictureLimits);

// An error message a reader gave must begin with one of the prefixes.
void CheckMessage(std::string_view message, std::initializer_list<std::string_view> prefixes);

}  // namespace ondulix::fuzz
