// Exported frames at another size than the picture's: the size asked for
// (both sides, one side with the aspect kept, or a factor) and the scaler
// that makes each frame that size. No user interface here: the window's
// export and the command-line renderer share it through the export job.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image/fast_dib.h"

struct SwsContext;

namespace ondulix {

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The size of the frames an export writes, as asked for.
struct OutputSize {
    // Both sides; one of them 0 follows the other and the picture's aspect.
    static OutputSize Sides(int width, int height) { return {width, height, 0, 1}; }
    // The picture's sides times num / den.
    static OutputSize Scale(std::int64_t num, std::int64_t den) { return {0, 0, num, den}; }

    int width = 0;
    int height = 0;
    std::int64_t scaleNum = 0;  // above 0: a factor, and the sides are not used
    std::int64_t scaleDen = 1;
    friend bool operator==(const OutputSize&, const OutputSize&) = default;
};

// The largest output side: the largest picture the program opens, so that
// every frame it writes can be opened again.
inline constexpr int kMaxOutputSide = 16384;

// What size gives for a picture of the given size: a side that follows the
// aspect, or a side times the factor, is rounded to the nearest whole pixel
// (halves up) and is at least 1. The result may be beyond kMaxOutputSide.
PixelSize ResolveOutputSize(const OutputSize& size, int pictureWidth, int pictureHeight);

// Why frames of that size cannot be written, or nothing when they can: a side
// below 1 or beyond kMaxOutputSide.
std::optional<std::string> OutputSizeFault(const PixelSize& size);

// Reads "WxH", "Wx" or "xH" (each side 1 to kMaxOutputSide; "X" also
// separates) and "0.5", "2", "1.25" (a factor above 0 and up to 16 with at
// most 6 decimals; the fraction in its lowest terms). Nothing for anything
// else.
std::optional<OutputSize> ParseOutputSides(const std::string& text);
std::optional<OutputSize> ParseOutputScale(const std::string& text);

// Scales 24-bit frames of one size to another with libswscale into a buffer
// of its own, reused for every frame, so an export of any length holds one
// scaled frame. Shrinking averages the area each new pixel covers, which
// keeps fine detail from turning into aliasing and never rings; enlarging
// on either side uses Lanczos (three lobes), the sharpest of swscale's
// filters, whose slight overshoot at hard edges is clipped to 0..255
// (swscale widens its kernel along a side that shrinks, so it averages there
// as well).
class FrameScaler {
public:
    // Throws std::runtime_error when swscale cannot scale between the sizes.
    FrameScaler(PixelSize from, PixelSize to);
    ~FrameScaler();
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;

    // The frame, which has the from size, at the to size; valid until the
    // next call.
    const FastDIB& Scale(const FastDIB& frame);

private:
    struct FreeContext {
        void operator()(SwsContext* context) const;
    };
    PixelSize from_;
    std::unique_ptr<SwsContext, FreeContext> context_;
    FastDIB scaled_;
};

}  // namespace ondulix
