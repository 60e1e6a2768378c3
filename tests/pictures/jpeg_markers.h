// The marker segments of a JPEG file, for tests that look inside or change
// one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondulix::test {

struct JpegSegment {
    std::uint8_t marker = 0;  // the byte after 0xFF: 0xC0 SOF0, 0xDB DQT, 0xDA SOS ...
    std::size_t start = 0;    // offset of its 0xFF
    std::size_t end = 0;      // one past its last byte; for SOS, past its entropy-coded data
};

// The segments after SOI, up to and including EOI when the file has one.
std::vector<JpegSegment> JpegSegments(const std::vector<std::uint8_t>& file);

}  // namespace ondulix::test
