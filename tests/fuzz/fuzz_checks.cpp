/*
 * Turns a broken promise into an abort: the checks on a picture and on an error text both end in
 * one function that prints and never returns, so a later test can rely on the earlier ones having
 * held.
 */
#include "fuzz_checks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/files/picture_limits.h"

namespace ondulix::fuzz {

void Finding(std::string_view what) {
    // A string_view need not end in a null byte, so the precision, which must be an int, bounds
    // what is printed.
    std::fprintf(stderr, "finding: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

void CheckPicture(const FastDIB& picture, const PictureLimits& limits) {
    const int width = picture.Width();
    const int height = picture.Height();
    if (width < 1 || height < 1 || width > limits.maxSide || height > limits.maxSide)
        Finding("a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    if (picture.RowBytes() != FastDIB::RowBytesFor(width)) Finding("rows not padded as the image buffer lays them out");
    // Both factors are widened first, so the product is not computed in int.
    if (picture.SizeBytes() != static_cast<std::size_t>(picture.RowBytes()) * static_cast<std::size_t>(height) ||
        picture.SizeBytes() > limits.maxBytes)
        Finding("pixel memory of " + std::to_string(picture.SizeBytes()) + " bytes");
    // Must precede the loop, which reads from this block.
    if (picture.Bits() == nullptr) Finding("a picture without pixel memory");
    unsigned sum = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = picture.Row(y);
        if (row != picture.Bits() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.RowBytes()))
            Finding("row " + std::to_string(y) + " outside its place in the pixel block");
        sum += row[0] + row[picture.RowBytes() - 1];
    }
    // Keeps the reads above from being optimised away.
    volatile unsigned sink = sum;
    (void)sink;
}

void CheckMessage(std::string_view message, std::initializer_list<std::string_view> prefixes) {
    // One match is enough; with an empty list every message is a finding.
    for (std::string_view prefix : prefixes)
        if (message.starts_with(prefix)) return;
    Finding("unexpected error message \"" + std::string(message) + "\"");
}

}  // namespace ondulix::fuzz
