/*
 * Works out the size of exported frames and scales frames to it. A request is read from text into
 * an OutputSize, resolved against the picture's size into whole pixels, and checked against the
 * largest side as a separate step, since resolving may give more than that. A FrameScaler is then
 * bound to one pair of sizes and reuses its swscale context and its buffer for each frame.
 */
#include "app/files/frame_scaler.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

extern "C" {
#include <libswscale/swscale.h>
}

#include "app/files/picture_limits.h"

static_assert(ondulix::kMaxOutputSide <= ondulix::kMaxPictureSide, "exported frames must open again");

namespace ondulix {
namespace {

// a * b / c rounded to the nearest whole number, halves up, at least 1;
// all above 0 and small enough for 64 bits.
std::int64_t RoundedRatio(std::int64_t a, std::int64_t b, std::int64_t c) {
    // Adding half the divisor before dividing rounds to nearest, and doubling both parts keeps
    // that half whole: 5 * 1 / 2 gives (10 + 2) / 4 = 3.
    return std::max<std::int64_t>(1, (2 * a * b + c) / (2 * c));
}

// Limits the value before narrowing it, so a huge side stays huge and OutputSizeFault still
// refuses it instead of seeing a wrapped number.
int Clamped(std::int64_t side) { return static_cast<int>(std::min<std::int64_t>(side, INT32_MAX)); }

// A whole number from 1 to kMaxOutputSide, digits only.
std::optional<int> Side(const std::string& text) {
    // Five characters are enough for the largest side and keep std::stoi from running out of
    // range.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int side = std::stoi(text);
    if (side < 1 || side > kMaxOutputSide) return std::nullopt;
    return side;
}

}  // namespace

PixelSize ResolveOutputSize(const OutputSize& size, int pictureWidth, int pictureHeight) {
    // At least 1, because each side can become the divisor of a ratio below.
    const std::int64_t w = std::max(pictureWidth, 1), h = std::max(pictureHeight, 1);
    if (size.scaleNum > 0)
        return {Clamped(RoundedRatio(w, size.scaleNum, size.scaleDen)),
                Clamped(RoundedRatio(h, size.scaleNum, size.scaleDen))};
    if (size.width > 0 && size.height > 0) return {size.width, size.height};
    // The missing side follows the aspect: a width of 640 for a 1920 x 1080 picture gives 640 *
    // 1080 / 1920 = 360.
    if (size.width > 0) return {size.width, Clamped(RoundedRatio(size.width, h, w))};
    if (size.height > 0) return {Clamped(RoundedRatio(size.height, w, h)), size.height};
    return {pictureWidth, pictureHeight};
}

std::optional<std::string> OutputSizeFault(const PixelSize& size) {
    if (size.width < 1 || size.height < 1 || size.width > kMaxOutputSide || size.height > kMaxOutputSide)
        return "The output size " + std::to_string(size.width) + " x " + std::to_string(size.height) +
               " is beyond the largest frame, " + std::to_string(kMaxOutputSide) + " x " +
               std::to_string(kMaxOutputSide) + " pixels";
    return std::nullopt;
}

std::optional<OutputSize> ParseOutputSides(const std::string& text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos || text.find_first_of("xX", x + 1) != std::string::npos) return std::nullopt;
    const std::string a = text.substr(0, x), b = text.substr(x + 1);
    if (a.empty() && b.empty()) return std::nullopt;
    // An empty side becomes 0, the mark for "follow the aspect". A typed "0" is refused by Side,
    // so it cannot be mistaken for that.
    const std::optional<int> w = a.empty() ? std::optional<int>(0) : Side(a);
    const std::optional<int> h = b.empty() ? std::optional<int>(0) : Side(b);
    if (!w || !h) return std::nullopt;
    return OutputSize::Sides(*w, *h);
}

std::optional<OutputSize> ParseOutputScale(const std::string& text) {
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const auto digits = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (!digits(whole) || !digits(fraction) || whole.size() > 6 || fraction.size() > 6) return std::nullopt;
    if (point != std::string::npos && fraction.empty()) return std::nullopt;  // "2."
    std::int64_t den = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i) den *= 10;
    // Whole part and decimals are joined into one integer over a power of ten, which avoids
    // floating point: "1.25" gives 125 / 100, reduced below to 5 / 4. With at most 12 digits it
    // fits 64 bits.
    const std::int64_t num = std::stoll("0" + whole + fraction);
    if (num <= 0 || num > 16 * den) return std::nullopt;
    const std::int64_t common = std::gcd(num, den);
    return OutputSize::Scale(num / common, den / common);
}

void FrameScaler::FreeContext::operator()(SwsContext* context) const { sws_freeContext(context); }

FrameScaler::FrameScaler(PixelSize from, PixelSize to) : from_(from) {
    // Equal sizes count as shrinking. One larger side is enough to choose Lanczos for both
    // directions.
    const bool shrinks = to.width <= from.width && to.height <= from.height;
    // Full chroma and accurate rounding keep swscale from taking any shortcut
    // through subsampled colour: each channel is filtered on its own.
    const int flags = (shrinks ? SWS_AREA : SWS_LANCZOS) | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT |
                      SWS_FULL_CHR_H_INP;
    context_.reset(sws_getContext(from.width, from.height, AV_PIX_FMT_BGR24, to.width, to.height, AV_PIX_FMT_BGR24,
                                  flags, nullptr, nullptr, nullptr));
    if (!context_)
        throw std::runtime_error("Cannot scale frames of " + std::to_string(from.width) + " x " +
                                 std::to_string(from.height) + " pixels to " + std::to_string(to.width) + " x " +
                                 std::to_string(to.height));
    scaled_.Resize(to.width, to.height);
}

FrameScaler::~FrameScaler() = default;

const FastDIB& FrameScaler::Scale(const FastDIB& frame) {
    // The context was made for from_, and swscale would step through the frame by those
    // dimensions, so another size must not reach it.
    if (frame.Width() != from_.width || frame.Height() != from_.height)
        throw std::invalid_argument("FrameScaler: a frame of another size");
    // BGR24 is a packed format: all its data lies in the first plane, and the other three entries
    // stay empty.
    const std::uint8_t* const source[4] = {frame.Bits(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {frame.RowBytes(), 0, 0, 0};
    std::uint8_t* const target[4] = {scaled_.Bits(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {scaled_.RowBytes(), 0, 0, 0};
    sws_scale(context_.get(), source, sourceStride, 0, frame.Height(), target, targetStride);
    // This is the scaler's own buffer, which the next call overwrites; a caller that keeps a frame
    // longer has to copy it.
    return scaled_;
}

}  // namespace ondulix
