// Filling a frame from anywhere in another buffer, once the routine knows which
// source pixel each output pixel takes. Used by the sine waves and the swizzle.
//
// Neighbouring output pixels mostly come from neighbouring source pixels of one
// source row, so rows are cut into spans of up to five pixels that share a
// source row and are moved with one 16-byte load and store each. A span's spare
// bytes land on pixels of the same row that are written after it, and the
// spans near the row's end are moved exactly, so nothing outside the row's
// pixels is ever written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "effects/effect_math.h"
#include "effects/row_workers.h"
#include "image/fast_dib.h"

namespace ondulix::fx {

// A buffer of the frame's size for a routine's own use: *spare when the
// caller gives one (a buffer it keeps from call to call, so that no call takes
// frame-sized memory of its own), else `own`. Any buffer takes 16-byte reads
// from its pixels (FastDIB::kReadPast). Throws std::bad_alloc with nothing
// changed when there is no memory for it.
inline FastDIB& ScratchFor(const FastDIB& frame, FastDIB* spare, FastDIB& own) {
    static_assert(FastDIB::kReadPast >= 16, "a span's 16-byte read from the last pixels passes the rows");
    FastDIB& scratch = spare != nullptr ? *spare : own;
    scratch.Resize(frame.Width(), frame.Height());
    return scratch;
}

// For a routine that writes every pixel of the frame from a source it only
// reads: the frame and the scratch buffer change places, so that the frame's
// pixels become the source without being copied and the frame's next pixels
// are written into the scratch's old memory. Returns the source.
inline const FastDIB& TakeAsSource(FastDIB& frame, FastDIB* spare, FastDIB& own) {
    FastDIB& source = ScratchFor(frame, spare, own);
    std::swap(frame, source);
    return source;
}

// Neighbouring output pixels of a row that read from one source row, in one
// piece: output bytes [dst, dst + len) of the row. The routine that makes the
// spans says what shift and src mean for it.
struct Span {
    std::int32_t dst;    // first byte in the row: 3 * its first column
    std::int32_t len;    // 3 to 15 bytes
    std::int32_t shift;  // the displacement its pixels share
    std::ptrdiff_t src;  // 3 * first column + shift * rowStep
};

// Spans for a row of shifts.size() pixels, cut wherever the shift changes and
// after every five pixels.
inline std::vector<Span> SpansOfEqualShift(const std::vector<std::int32_t>& shifts, std::ptrdiff_t rowStep) {
    std::vector<Span> spans;
    const int w = static_cast<int>(shifts.size());
    for (int x = 0; x < w;) {
        const std::int32_t shift = shifts[static_cast<std::size_t>(x)];
        int end = x + 1;
        while (end < w && end - x < 5 && shifts[static_cast<std::size_t>(end)] == shift) ++end;
        spans.push_back({3 * x, 3 * (end - x), shift, 3 * std::ptrdiff_t{x} + shift * rowStep});
        x = end;
    }
    return spans;
}

// How many leading spans of a w-pixel row may be moved 16 bytes at a time
// without writing past the row's pixels.
inline std::size_t WideSpans(const std::vector<Span>& spans, int w) {
    const auto past = std::find_if(spans.begin(), spans.end(),
                                   [w](const Span& s) { return std::int64_t{s.dst} + 16 > 3 * std::int64_t{w}; });
    return static_cast<std::size_t>(past - spans.begin());
}

// Moves spans [first, last) into the row out, left to right, each from
// source(span), which must point at a pixel of a buffer (whose 16-byte reads
// stay in its memory, see TakeAsSource). Spans before wide move 16 bytes, the
// rest exactly.
template <typename Source>
inline void MoveSpans(std::uint8_t* out, const Span* first, const Span* last, const Span* wide, const Source& source) {
    for (const Span* s = first; s < last; ++s) {
        if (s < wide) {
            std::uint8_t bytes[16];
            std::memcpy(bytes, source(*s), 16);
            std::memcpy(out + s->dst, bytes, 16);
        } else {
            std::memcpy(out + s->dst, source(*s), static_cast<std::size_t>(s->len));
        }
    }
}

// Moving a picture a few rows at a time and, within those rows, a band of
// columns at a time down every row before the next band: within a band every
// span reads its source with one stride from row to row, which the hardware
// prefetchers follow, where a whole row at a time reads from up to
// 2 * amount + 1 scattered source rows and waits on memory. A span's spare
// bytes land on the next band's pixels of the same row, which are written
// later.
//
// Rows per tile: enough for the prefetchers to lock on, few enough that the
// lines a band shares with the next are still in the cache when it comes.
inline constexpr int kTileRows = 64;
// Output bytes per band, about four cache lines: few enough spans that their
// source streams all stay in flight.
inline constexpr std::int32_t kBandBytes = 256;

// Spans [first, last) covering about kBandBytes of a row, and the row shifts
// they hold.
struct Band {
    std::size_t first, last;
    std::int32_t minShift, maxShift;
};

inline std::vector<Band> BandsOf(const std::vector<Span>& spans) {
    std::vector<Band> bands;
    for (std::size_t i = 0; i < spans.size();) {
        Band band{i, i, spans[i].shift, spans[i].shift};
        const std::int32_t start = spans[i].dst;
        for (; i < spans.size() && spans[i].dst - start < kBandBytes; ++i) {
            band.minShift = std::min(band.minShift, spans[i].shift);
            band.maxShift = std::max(band.maxShift, spans[i].shift);
        }
        band.last = i;
        bands.push_back(band);
    }
    return bands;
}

// Columns turned by their own vertical shift: pixel x of output row y is
// pixel x of source row `rowOf(y) - shift(x)`, brought back into the picture
// by one wrap. Made once per call; used for every row. The shifts lie within
// the picture's height.
//
// Rows are moved in tiles, a band of columns at a time (see kTileRows).
class ColumnShifts {
public:
    ColumnShifts(const std::vector<std::int32_t>& shifts, const FastDIB& source)
        : source_(source), spans_(SpansOfEqualShift(shifts, -std::ptrdiff_t{source.RowBytes()})) {
        wide_ = WideSpans(spans_, static_cast<int>(shifts.size()));
        bands_ = BandsOf(spans_);
    }

    // Fills rows [begin, end) of out (rows of w pixels) from source rows near
    // rowOf(y), which lies in [0, h); h is the picture's height.
    template <typename RowOf>
    void MoveRows(FastDIB& out, int begin, int end, int h, const RowOf& rowOf) const {
        for (int tile = begin; tile < end; tile += kTileRows) {
            const int tileEnd = std::min(end, tile + kTileRows);
            for (const Band& band : bands_) MoveBand(out, band, tile, tileEnd, h, rowOf);
        }
    }

private:
    template <typename RowOf>
    void MoveBand(FastDIB& out, const Band& band, int begin, int end, int h, const RowOf& rowOf) const {
        const Span* wide = spans_.data() + wide_;
        const Span* first = spans_.data() + band.first;
        const Span* last = spans_.data() + band.last;
        for (int y = begin; y < end; ++y) {
            const int from = rowOf(y);
            std::uint8_t* row = out.Row(y);
            if (std::int64_t{from} - band.maxShift >= 0 && std::int64_t{from} - band.minShift <= h - 1) {
                // No column of the band needs a wrap: every span is at a fixed distance from row `from`.
                const std::uint8_t* base = source_.Row(from);
                MoveSpans(row, first, last, wide, [base](const Span& s) { return base + s.src; });
            } else {
                MoveSpans(row, first, last, wide, [&](const Span& s) {
                    return source_.Row(static_cast<int>(WrapOnce(std::int64_t{from} - s.shift, h))) + s.dst;
                });
            }
        }
    }

    const FastDIB& source_;
    std::vector<Span> spans_;
    std::vector<Band> bands_;
    std::size_t wide_ = 0;
};

// Pixels [begin, end) of a row of w pixels, out pointing at its pixel 0:
// pixel x := the three bytes at source(x), left to right. Each move is one
// four-byte load and store; the spare byte lands on pixel x + 1, which is
// written next, so only the row's last pixel moves exactly three bytes.
// The byte after each source pixel must be readable too (any buffer's is).
template <typename Source>
inline void MovePixels(std::uint8_t* out, int begin, int end, int w, const Source& source) {
    if (begin >= end) return;  // nothing to move, and no last pixel to move exactly
    const int last = end == w ? end - 1 : end;
    std::uint8_t* p = out + 3 * static_cast<std::size_t>(begin);
    for (int x = begin; x < last; ++x, p += 3) {
        std::uint32_t pixel;
        std::memcpy(&pixel, source(x), 4);
        std::memcpy(p, &pixel, 4);
    }
    if (last < end) std::memcpy(p, source(last), 3);
}

}  // namespace ondulix::fx
