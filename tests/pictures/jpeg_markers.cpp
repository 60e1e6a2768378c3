#include "jpeg_markers.h"

namespace ondulix::test {

std::vector<JpegSegment> JpegSegments(const std::vector<std::uint8_t>& file) {
    std::vector<JpegSegment> segments;
    std::size_t pos = 2;  // after SOI
    while (pos + 1 < file.size() && file[pos] == 0xFF) {
        JpegSegment segment{file[pos + 1], pos, pos + 2};
        if (segment.marker == 0xD9) {  // EOI
            segments.push_back(segment);
            break;
        }
        if (pos + 3 >= file.size()) break;
        segment.end = pos + 2 + (static_cast<std::size_t>(file[pos + 2]) << 8 | file[pos + 3]);
        if (segment.marker == 0xDA) {
            // Entropy-coded data runs to the next marker other than a stuffed
            // 0xFF 0x00 or a restart marker (0xD0 to 0xD7).
            std::size_t p = segment.end;
            while (p + 1 < file.size() &&
                   !(file[p] == 0xFF && file[p + 1] != 0x00 && (file[p + 1] < 0xD0 || file[p + 1] > 0xD7)))
                ++p;
            segment.end = p + 1 < file.size() ? p : file.size();
        }
        segments.push_back(segment);
        pos = segment.end;
    }
    return segments;
}

}  // namespace ondulix::test
