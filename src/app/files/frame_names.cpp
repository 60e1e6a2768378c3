/*
 * Turns a pattern with one integer field into file names. One parser, Fields, serves both the
 * check of a pattern and the making of a name, so the two cannot disagree on what is valid. A
 * plain path is first turned into such a pattern, with its percent signs doubled, and then takes
 * the same way.
 */
#include "app/files/frame_names.h"

#include <stdexcept>
#include <vector>

namespace ondulix {
namespace {

struct Field {
    std::size_t begin = 0, end = 0;  // the field's extent in the pattern
    bool zeroPad = false, leftAlign = false;
    int width = 0;
};

// The integer fields of a pattern, or the first fault met on the way.
FramePatternFault Fields(const std::string& pattern, std::vector<Field>& fields) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        // A doubled percent sign is literal text; stepping over its second half keeps that from
        // being taken for the start of a field.
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        Field f;
        f.begin = i++;
        // Leading zeros are flags and not part of the width: "%04d" gives zeroPad and a width of
        // 4.
        for (; i < pattern.size() && (pattern[i] == '0' || pattern[i] == '-'); ++i) {
            if (pattern[i] == '0')
                f.zeroPad = true;
            else
                f.leftAlign = true;
        }
        for (; i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9'; ++i) {
            f.width = f.width * 10 + (pattern[i] - '0');
            // Tested after each digit, so the width cannot overflow however many digits follow:
            // "%100d" goes 1, 10, 100 and stops there.
            if (f.width > 64) return FramePatternFault::FieldTooWide;
        }
        if (i >= pattern.size() || (pattern[i] != 'd' && pattern[i] != 'i' && pattern[i] != 'u'))
            return FramePatternFault::NotOneField;
        f.end = i + 1;
        fields.push_back(f);
    }
    return fields.size() == 1 ? FramePatternFault::None : FramePatternFault::NotOneField;
}

}  // namespace

FramePatternFault FramePatternFaultOf(const std::string& pattern) {
    std::vector<Field> fields;
    return Fields(pattern, fields);
}

std::string FrameFileName(const std::string& pattern, std::int64_t frame) {
    std::vector<Field> fields;
    if (Fields(pattern, fields) != FramePatternFault::None)
        throw std::invalid_argument("not a pattern of frame names: " + pattern);
    const Field& f = fields.front();
    std::string name;
    std::size_t at = 0;
    // Copies pattern text up to until and writes "%%" as one "%". Skipping the second sign unseen
    // relies on Fields having accepted the pattern, which leaves only pairs outside the field.
    const auto copyLiteral = [&](std::size_t until) {
        for (; at < until; ++at) {
            name += pattern[at];
            if (pattern[at] == '%') ++at;  // "%%"
        }
    };
    copyLiteral(f.begin);
    std::string digits = std::to_string(frame < 0 ? -frame : frame);
    const std::string sign = frame < 0 ? "-" : "";
    const std::size_t width = static_cast<std::size_t>(f.width);
    // Tested before zeroPad, so with both flags the name is padded with spaces on the right, as
    // printf does.
    if (f.leftAlign) {
        std::string text = sign + digits;
        if (text.size() < width) text.append(width - text.size(), ' ');
        name += text;
    } else if (f.zeroPad) {
        // The zeros go between sign and digits, and the sign counts towards the width: -7 in
        // "%04d" gives "-007".
        if (sign.size() + digits.size() < width) digits.insert(0, width - sign.size() - digits.size(), '0');
        name += sign + digits;
    } else {
        std::string text = sign + digits;
        if (text.size() < width) text.insert(0, width - text.size(), ' ');
        name += text;
    }
    at = f.end;
    copyLiteral(pattern.size());
    return name;
}

std::string NumberedFramePattern(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    // Without a dot in the last path element the number goes at the very end: "a.b/name" gives
    // "a.b/name%04d".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    const auto escaped = [](const std::string& text) {
        std::string out;
        for (char c : text) out += c == '%' ? std::string("%%") : std::string(1, c);
        return out;
    };
    return escaped(path.substr(0, dot)) + "%04d" + escaped(path.substr(dot));
}

std::string NumberedFrameName(const std::string& path, std::int64_t frame) {
    return FrameFileName(NumberedFramePattern(path), frame);
}

}  // namespace ondulix
