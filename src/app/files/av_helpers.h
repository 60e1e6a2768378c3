// Small pieces of FFmpeg's utility library that several encoders use.
#pragma once

extern "C" {
#include <libavutil/error.h>
#include <libavutil/rational.h>
}

#include <climits>
#include <cstdint>
#include <string>

namespace ondulix {

// num / den in lowest terms, each within an int.
inline AVRational RationalOf(std::int64_t num, std::int64_t den) {
    AVRational r{};
    av_reduce(&r.num, &r.den, num, den, INT32_MAX);
    return r;
}

// FFmpeg's words for one of its negative return values.
inline std::string AvErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

}  // namespace ondulix
