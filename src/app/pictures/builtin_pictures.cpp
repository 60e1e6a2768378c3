/*
 * Wraps the two byte arrays, each with its separately declared size, in spans and decodes them as
 * BMP on each call; no decoded picture is kept here between calls.
 */
#include "app/pictures/builtin_pictures.h"

#include "app/files/bmp_codec.h"

namespace ondulix {

extern const unsigned char kBuiltinViewBmp[];
extern const std::size_t kBuiltinViewBmpSize;
extern const unsigned char kBuiltinBufferBmp[];
extern const std::size_t kBuiltinBufferBmpSize;

std::span<const std::uint8_t> BuiltinViewBmp() { return {kBuiltinViewBmp, kBuiltinViewBmpSize}; }
std::span<const std::uint8_t> BuiltinBufferBmp() { return {kBuiltinBufferBmp, kBuiltinBufferBmpSize}; }

FastDIB BuiltinViewPicture() { return DecodeBmp(BuiltinViewBmp()); }
FastDIB BuiltinBufferPicture() { return DecodeBmp(BuiltinBufferBmp()); }

}  // namespace ondulix
