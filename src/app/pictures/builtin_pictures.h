// The two built-in 256 x 256 start pictures, kept as 32-bit BMP files inside
// the program and decoded like any other picture.
#pragma once

#include <cstdint>
#include <span>

#include "image/fast_dib.h"

namespace ondulix {

std::span<const std::uint8_t> BuiltinViewBmp();
std::span<const std::uint8_t> BuiltinBufferBmp();

FastDIB BuiltinViewPicture();
FastDIB BuiltinBufferPicture();

}  // namespace ondulix
