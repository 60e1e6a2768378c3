// WaterDisplace: every pixel fetched from a place shifted by the two amounts,
// scaled by the brightness of a map picture at that pixel.
//
// out(y, x) = in(Fetch(Round(upDown * b + (y + upDown))),
//                Fetch(Round(leftRight * b + (x + leftRight))))
// with b = max(red, green, blue) / 255 of the map at (y, x) in single precision;
// Fetch wraps past the edges (see fetch_wrap.h). A map of another size is first
// resampled to the frame's (ResampleBilinear), which throws EffectError before
// any pixel changes when the map is one pixel wide or high.
//
// The map's largest channel takes 256 values, so the shift of every pixel is
// one of 256 per axis and parity of the position (see AxisShifts); the routine
// looks indices up instead of rounding and dividing per pixel. Per output row
// it makes a table, by parity of the column and level, of where in the source
// the fetched pixel's row starts plus the column's shift; a pixel is then its
// table entry plus three times its column, less a row's bytes where the column
// wraps: one table read, one four-byte read and one four-byte write a pixel.
// (Gathering eight pixels at a time with AVX2 was slower than that on the
// machines measured, so the vector code makes the tables and the levels.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effects.h"
#include "effects/fetch_wrap.h"
#include "effects/pixel_gather.h"
#include "effects/resampled_copy.h"
#include "effects/row_workers.h"
#include "effects/simd.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ONDULIX_WATER_X86 1
#endif

namespace ondulix {
namespace {

// ---- The defining arithmetic ------------------------------------------------

// Brightness of a map pixel whose largest channel is `level`: level / 255 in
// extended, stored in single precision.
float Brightness(std::uint8_t level) { return static_cast<float>(static_cast<long double>(level) / 255); }

// Round(amount * b + k), ties to even, before it is stored into 32 bits. k is
// the 32-bit sum position + amount; the product and the final sum are extended.
std::int64_t RoundedShift(std::int32_t amount, float b, std::int32_t k) {
    return fx::RoundEven(static_cast<long double>(amount) * b + k);
}

// ---- The schedule -------------------------------------------------------------

// The fetched index along one axis, for every level and position.
//
// Round(amount * b + k) depends on k only through k itself and its parity.
// P = amount * b is exact in extended (a 32-bit integer times a 24-bit
// significand); it is a multiple of 2^-31 (b is 0 or at least 1/255 > 2^-8, so
// its last binary digit is worth at least 2^-31) and |P| <= 2^31. With |k| <=
// 2^31, P + k is a multiple of 2^-31 below 2^33 in magnitude: exact in the 64-bit
// mantissa. Rounding half to even commutes with adding an even integer, so for
// k = 2q + parity, Round(P + k) = k + (Round(P + parity) - parity): a fixed
// offset per level and parity. The 32-bit store and the wrap then depend on
// position + amount + offset alone: an fx::WrapLine per level and parity,
// whose numbers are kept side by side, by parity, then level, so that a
// vector of levels can read them.
struct AxisShifts {
    AxisShifts(std::int32_t amount, std::int32_t n) : amount(amount), n(n) {
        for (int level = 0; level < 256; ++level) {
            const float b = Brightness(static_cast<std::uint8_t>(level));
            for (int parity = 0; parity < 2; ++parity) {
                const std::int64_t offset = RoundedShift(amount, b, parity) - parity;
                const fx::WrapLine line(std::int64_t{amount} + offset, n);  // |a| < 2^33
                split[parity][level] = line.Split();
                before[parity][level] = line.Before();
                after[parity][level] = line.After();
            }
        }
    }

    unsigned Parity(std::int32_t position) const {
        return (static_cast<std::uint32_t>(position) + static_cast<std::uint32_t>(amount)) & 1u;
    }

    std::int32_t operator()(std::int32_t position, std::uint8_t level) const {
        const unsigned p = Parity(position);
        return fx::WrapLine::Index(split[p][level], before[p][level], after[p][level], n, position);
    }

    std::int32_t amount;
    std::int32_t n;
    alignas(32) std::int32_t split[2][256];
    alignas(32) std::int32_t before[2][256];
    alignas(32) std::int32_t after[2][256];
};

// The columns of one side of the column lines' splits, which every row
// shares when the source's byte offsets fit 32 bits. On the front side (x
// below every line's split) the column of level L and parity p is x + R with
// R = before[p][L], less W from x > W - 1 - R on; on the back side (x at or
// past every split) the same with R = after[p][L], or before[p][L] for a line
// with no split.
struct ColumnSide {
    ColumnSide(const AxisShifts& columns, std::int32_t w, bool back) {
        std::int32_t low = w;
        std::int32_t high = 0;
        for (int p = 0; p < 2; ++p) {
            for (int level = 0; level < 256; ++level) {
                const bool after = back && columns.split[p][level] < w;
                const std::int32_t r = after ? columns.after[p][level] : columns.before[p][level];
                bytes[p * 256 + level] = 3 * r;
                lastBeforeWrap[p * 256 + level] = w - 1 - r;
                low = std::min(low, r);
                high = std::max(high, r);
            }
        }
        noWrapBelow = w - high;
        allWrapFrom = w - low;
    }

    alignas(32) std::int32_t bytes[512];           // 3R, by parity and level
    alignas(32) std::int32_t lastBeforeWrap[512];  // W - 1 - R: the last column x that does not wrap
    std::int32_t noWrapBelow;                      // no x below this wraps, whatever its level
    std::int32_t allWrapFrom;                      // every x from here on wraps, whatever its level
};

// Both sides, and where they are: columns below frontEnd are on the front
// side, those from backStart on on the back side; between them lie the lines'
// splits, and each pixel there takes the side of its own line. A negative
// amount splits every line where p + a crosses 0, |a| columns into the row;
// only amounts near the 32-bit limits put splits anywhere else.
struct ColumnPlan {
    ColumnPlan(const AxisShifts& columns, std::int32_t w) : front(columns, w, false), back(columns, w, true) {
        frontEnd = w;
        backStart = 0;
        for (int p = 0; p < 2; ++p) {
            for (int level = 0; level < 256; ++level) {
                const std::int32_t split = columns.split[p][level];
                frontEnd = std::min(frontEnd, split);
                if (split < w) backStart = std::max(backStart, split);
            }
        }
        backStart = std::max(backStart, frontEnd);
    }

    ColumnSide front;
    ColumnSide back;
    std::int32_t frontEnd;
    std::int32_t backStart;
};

inline std::uint8_t Level(const std::uint8_t* pixel) { return std::max({pixel[0], pixel[1], pixel[2]}); }

#ifdef ONDULIX_WATER_X86
// pshufb masks that pick channel c of 16 pixels out of the three 16-byte blocks
// they span: byte i of channel c is byte 3i + c of the 48, in block (3i + c) / 16.
struct ChannelMasks {
    alignas(16) std::int8_t m[3][3][16];
    constexpr ChannelMasks() : m{} {
        for (int c = 0; c < 3; ++c) {
            for (int block = 0; block < 3; ++block) {
                for (int i = 0; i < 16; ++i) {
                    const int at = 3 * i + c - 16 * block;
                    m[c][block][i] = static_cast<std::int8_t>(at >= 0 && at < 16 ? at : -128);
                }
            }
        }
    }
};
constexpr ChannelMasks kChannelMasks;

// Level of 16 pixels at a time: each channel's bytes gathered from the three
// 16-byte blocks, and the maximum taken. Returns how many pixels it did; the
// caller does the rest.
__attribute__((target("ssse3"))) int LevelsSsse3(const std::uint8_t* pixels, int count, std::uint8_t* levels) {
    __m128i mask[3][3];
    for (int c = 0; c < 3; ++c) {
        for (int block = 0; block < 3; ++block) {
            mask[c][block] = _mm_load_si128(reinterpret_cast<const __m128i*>(kChannelMasks.m[c][block]));
        }
    }
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const std::uint8_t* p = pixels + 3 * x;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        __m128i channel[3];
        for (int c = 0; c < 3; ++c) {
            channel[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, mask[c][0]), _mm_shuffle_epi8(b, mask[c][1])),
                                      _mm_shuffle_epi8(d, mask[c][2]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + x),
                         _mm_max_epu8(_mm_max_epu8(channel[0], channel[1]), channel[2]));
    }
    return x;
}

// The same 32 pixels at a time: pixels 0-15 in the low halves of three
// registers, pixels 16-31 in the high halves, so that the shuffles, which stay
// within halves, serve both.
__attribute__((target("avx2"))) int LevelsAvx2(const std::uint8_t* pixels, int count, std::uint8_t* levels) {
    __m256i mask[3][3];
    for (int c = 0; c < 3; ++c) {
        for (int block = 0; block < 3; ++block) {
            mask[c][block] = _mm256_broadcastsi128_si256(
                _mm_load_si128(reinterpret_cast<const __m128i*>(kChannelMasks.m[c][block])));
        }
    }
    int x = 0;
    for (; x + 32 <= count; x += 32) {
        const std::uint8_t* p = pixels + 3 * x;
        __m256i block[3];
        for (int b = 0; b < 3; ++b) {
            block[b] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 16 * b + 48),
                                           reinterpret_cast<const __m128i*>(p + 16 * b));
        }
        __m256i level = _mm256_setzero_si256();
        for (int c = 0; c < 3; ++c) {
            const __m256i channel = _mm256_or_si256(
                _mm256_or_si256(_mm256_shuffle_epi8(block[0], mask[c][0]), _mm256_shuffle_epi8(block[1], mask[c][1])),
                _mm256_shuffle_epi8(block[2], mask[c][2]));
            level = _mm256_max_epu8(level, channel);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(levels + x), level);
    }
    return x;
}

__attribute__((target("avx2"))) inline __m256i Load8(const std::int32_t* from) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(from));
}

// The tables of one row for all 256 levels, eight at a time: the fetched row r
// of each level (rowOf), and r * rowBytes + 3R for each parity, on the front
// side (table[0, 512)) and on the back side (table[512, 1024)). The same
// arithmetic as RowTable.
__attribute__((target("avx2"))) void RowTableAvx2(const AxisShifts& rows, const ColumnPlan& plan, std::int32_t y,
                                                  std::int32_t rowBytes, std::int32_t* rowOf, std::uint32_t* table) {
    const unsigned p = rows.Parity(y);
    const __m256i yv = _mm256_set1_epi32(y);
    const __m256i nv = _mm256_set1_epi32(rows.n);
    const __m256i lastRow = _mm256_set1_epi32(rows.n - 1);
    const __m256i stride = _mm256_set1_epi32(rowBytes);
    for (int level = 0; level < 256; level += 8) {
        // y < split takes before, else after; then one subtraction of n. The
        // source's bytes fit 32 bits, so it has fewer than 2^30 rows and every
        // value here is below 2^31: signed comparisons serve. The product
        // r * rowBytes is taken modulo 2^32, like every offset.
        const __m256i useBefore = _mm256_cmpgt_epi32(Load8(rows.split[p] + level), yv);
        const __m256i residue =
            _mm256_blendv_epi8(Load8(rows.after[p] + level), Load8(rows.before[p] + level), useBefore);
        __m256i r = _mm256_add_epi32(yv, residue);
        r = _mm256_sub_epi32(r, _mm256_and_si256(_mm256_cmpgt_epi32(r, lastRow), nv));
        _mm256_store_si256(reinterpret_cast<__m256i*>(rowOf + level), r);
        const __m256i start = _mm256_mullo_epi32(r, stride);
        for (int half = 0; half < 2; ++half) {
            const int at = 256 * half + level;
            _mm256_store_si256(reinterpret_cast<__m256i*>(table + at),
                               _mm256_add_epi32(start, Load8(plan.front.bytes + at)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(table + 512 + at),
                               _mm256_add_epi32(start, Load8(plan.back.bytes + at)));
        }
    }
}

#endif

// The level of each of a row's count pixels.
// simd and avx2 say which vector paths to take.
void RowLevels(const std::uint8_t* pixels, int count, std::uint8_t* levels, bool simd, bool avx2) {
    int x = 0;
#ifdef ONDULIX_WATER_X86
    if (avx2) x = LevelsAvx2(pixels, count, levels);
    if (simd) x += LevelsSsse3(pixels + 3 * x, count - x, levels + x);
#else
    (void)simd;
    (void)avx2;
#endif
    for (; x < count; ++x) levels[x] = Level(pixels + 3 * x);
}

// Pixels [from, to) of a row through the row's table, two at a time so that
// each of the two parities keeps its own half of the table: the source byte
// offset is the table entry plus 3x, less 3W where the column wraps. Wrap
// says which columns wrap: none, those past lastBeforeWrap, or all. Each move
// is a four-byte load and store, the spare byte landing on the next pixel,
// which is written after it; to must be below the row's width.
enum class Wrap { kNone, kSome, kAll };

template <Wrap kWrap>
void MoveRun(std::uint8_t* out, const std::uint8_t* source, const std::uint8_t* levels, const std::uint32_t* table,
             const std::int32_t* lastBeforeWrap, unsigned leftRightParity, std::int32_t w, std::int32_t from,
             std::int32_t to) {
    if (from >= to) return;
    // Halves of the table for columns from, from + 2, ... and from + 1, from + 3, ...
    const unsigned first = (static_cast<unsigned>(from) + leftRightParity) & 1u;
    const std::uint32_t* const entries[2] = {table + (first << 8), table + ((first ^ 1u) << 8)};
    const std::int32_t* const lasts[2] = {lastBeforeWrap + (first << 8), lastBeforeWrap + ((first ^ 1u) << 8)};
    // Offsets are taken modulo 2^32, in which every one fits: 3x less 3W where
    // all columns wrap is a sum like any other.
    const std::uint32_t rowWidth = 3 * static_cast<std::uint32_t>(w);
    std::uint32_t column = 3 * static_cast<std::uint32_t>(from) - (kWrap == Wrap::kAll ? rowWidth : 0);
    std::uint8_t* to3 = out + 3 * static_cast<std::ptrdiff_t>(from);
    const std::uint8_t* level = levels + from;
    const auto move = [&](int k, std::int32_t x) {
        std::uint32_t at = entries[k][*level] + column;
        if constexpr (kWrap == Wrap::kSome) at -= x > lasts[k][*level] ? rowWidth : 0;
        std::uint32_t pixel;
        std::memcpy(&pixel, source + at, 4);
        std::memcpy(to3, &pixel, 4);
        column += 3;
        to3 += 3;
        ++level;
    };
    std::int32_t x = from;
    for (; x + 2 <= to; x += 2) {
        move(0, x);
        move(1, x + 1);
    }
    if (x < to) move(0, x);
}

// Asks for the cache lines of [from, from + bytes), to read or to write.
void Prefetch(const std::uint8_t* from, std::size_t bytes, bool write) {
    for (std::size_t at = 0; at < bytes; at += 64) {
        if (write) {
            __builtin_prefetch(from + at, 1);
        } else {
            __builtin_prefetch(from + at, 0);
        }
    }
}

// Columns [from, to) between the sides, to below the row's width: each pixel
// takes the front or the back half of the row's tables by its own line's split
// (splits by parity and level, as the tables are), then that side's wrap.
void MoveAcrossSplits(std::uint8_t* out, const std::uint8_t* source, const std::uint8_t* levels,
                      const std::uint32_t* table, const ColumnPlan& plan, const std::int32_t* splits,
                      unsigned leftRightParity, std::int32_t w, std::int32_t from, std::int32_t to) {
    const std::uint32_t rowWidth = 3 * static_cast<std::uint32_t>(w);
    for (std::int32_t x = from; x < to; ++x) {
        const unsigned e = (((static_cast<unsigned>(x) + leftRightParity) & 1u) << 8) | levels[x];
        const bool front = x < splits[e];
        const std::int32_t last = front ? plan.front.lastBeforeWrap[e] : plan.back.lastBeforeWrap[e];
        const std::uint32_t at =
            (front ? table[e] : table[512 + e]) + 3 * static_cast<std::uint32_t>(x) - (x > last ? rowWidth : 0);
        std::uint32_t pixel;
        std::memcpy(&pixel, source + at, 4);
        std::memcpy(out + 3 * static_cast<std::ptrdiff_t>(x), &pixel, 4);
    }
}

// The fetched row of each level for output row y.
void RowsOfLevels(const AxisShifts& rows, std::int32_t y, std::int32_t* rowOf) {
    const unsigned p = rows.Parity(y);
    for (int level = 0; level < 256; ++level) {
        rowOf[level] =
            fx::WrapLine::Index(rows.split[p][level], rows.before[p][level], rows.after[p][level], rows.n, y);
    }
}

// The same tables one level at a time.
void RowTable(const AxisShifts& rows, const ColumnPlan& plan, std::int32_t y, std::int32_t rowBytes,
              std::int32_t* rowOf, std::uint32_t* table) {
    RowsOfLevels(rows, y, rowOf);
    for (int at = 0; at < 512; ++at) {
        const std::uint32_t start = static_cast<std::uint32_t>(rowOf[at & 255]) * static_cast<std::uint32_t>(rowBytes);
        table[at] = start + static_cast<std::uint32_t>(plan.front.bytes[at]);
        table[512 + at] = start + static_cast<std::uint32_t>(plan.back.bytes[at]);
    }
}

// Columns [from, to) of a row through one side's half of the row's tables:
// those that wrap for no level, for some, then for all, each run without the
// tests it does not need.
void MoveSide(std::uint8_t* out, const std::uint8_t* source, const std::uint8_t* levels, const std::uint32_t* table,
              const ColumnSide& side, unsigned leftRightParity, std::int32_t w, std::int32_t from, std::int32_t to) {
    const std::int32_t some = std::clamp(side.noWrapBelow, from, to);
    const std::int32_t all = std::clamp(side.allWrapFrom, some, to);
    MoveRun<Wrap::kNone>(out, source, levels, table, side.lastBeforeWrap, leftRightParity, w, from, some);
    MoveRun<Wrap::kSome>(out, source, levels, table, side.lastBeforeWrap, leftRightParity, w, some, all);
    MoveRun<Wrap::kAll>(out, source, levels, table, side.lastBeforeWrap, leftRightParity, w, all, to);
}

}  // namespace

void WaterDisplace(std::int32_t upDown, std::int32_t leftRight, const FastDIB& map, FastDIB& frame,
                   RowWorkers* workers, FastDIB* spare) {
    const std::int32_t W = frame.Width();
    const std::int32_t H = frame.Height();

    // A map of another size is resampled to the frame's; that is the one step that
    // can fail. Only the largest channel of its pixels is kept.
    const bool resample = map.Width() != W || map.Height() != H;
    std::vector<std::uint8_t> resampledLevels;
    if (resample) resampledLevels = fx::ResampledLevels(map, W, H);
    if (W == 0 || H == 0 || (upDown == 0 && leftRight == 0)) return;  // every pixel would fetch itself

    // Water/Self: the map is the frame as it was.
    const bool self = &map == &frame;
    // The frame as it was (any buffer has room for four-byte reads past its
    // last pixel); the frame takes the output.
    FastDIB own;
    const FastDIB& original = fx::TakeAsSource(frame, spare, own);
    const FastDIB& levelsFrom = self ? original : map;

    const AxisShifts rowShift(upDown, H);
    const AxisShifts columnShift(leftRight, W);
    const ColumnPlan plan(columnShift, W);
    std::uint8_t* const* src = original.Rows();
    const std::int32_t rowBytes = original.RowBytes();
    // Byte offsets into the source as unsigned 32-bit numbers, which every
    // offset fits.
    const bool offsets32 = original.SizeBytes() <= std::uint64_t{1} << 32;
    // Columns [0, tableEnd) go through the row's tables, the last one apart,
    // which moves exactly: [0, frontEnd) on the front side, [backStart,
    // tableEnd) on the back side, those between on either.
    const std::int32_t tableEnd = offsets32 ? W - 1 : 0;
    const std::int32_t frontEnd = std::min(plan.frontEnd, tableEnd);
    const std::int32_t backStart = std::max(frontEnd, std::min(plan.backStart, tableEnd));
    const unsigned parity = columnShift.Parity(0);
    const bool simd = fx::UseSimd();
    const bool avx2 = fx::UseAvx2();

    const auto displaceRows = [&](std::int32_t begin, std::int32_t end) {
        // A row's levels: on the stack for rows up to 4K wide, so that the parts
        // of a call's rows allocate nothing.
        std::uint8_t nearLevels[4096];
        std::vector<std::uint8_t> farLevels(resample || W <= 4096 ? 0 : static_cast<std::size_t>(W));
        std::uint8_t* const rowLevels = W <= 4096 ? nearLevels : farLevels.data();
        alignas(32) std::int32_t rowOf[256];
        alignas(32) std::uint32_t table[1024];
        const std::uint8_t* const base = original.Bits();
        for (std::int32_t y = begin; y < end; ++y) {
            const std::uint8_t* levels;
            if (resample) {
                levels = resampledLevels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(W);
            } else {
                RowLevels(levelsFrom.Row(y), W, rowLevels, simd, avx2);
                levels = rowLevels;
            }
            std::uint8_t* out = frame.Row(y);
            // The next row's map and output lines start coming while this row's
            // pixels move: the prefetchers alone stop at every page.
            if (y + 1 < end) {
                if (!resample) Prefetch(levelsFrom.Row(y + 1), 3 * static_cast<std::size_t>(W), false);
                Prefetch(frame.Row(y + 1), 3 * static_cast<std::size_t>(W), true);
            }
            // The general lines for the last column, and for every column when
            // the offsets do not fit 32 bits.
            const auto general = [&](std::int32_t from, std::int32_t to) {
                fx::MovePixels(out, from, to, W, [&](std::int32_t c) {
                    const std::uint8_t level = levels[c];
                    return src[rowOf[level]] + 3 * static_cast<std::ptrdiff_t>(columnShift(c, level));
                });
            };
#ifdef ONDULIX_WATER_X86
            if (avx2 && offsets32) {
                RowTableAvx2(rowShift, plan, y, rowBytes, rowOf, table);
            } else
#endif
                if (offsets32) {
                RowTable(rowShift, plan, y, rowBytes, rowOf, table);
            } else {
                RowsOfLevels(rowShift, y, rowOf);
            }
            MoveSide(out, base, levels, table, plan.front, parity, W, 0, frontEnd);
            MoveAcrossSplits(out, base, levels, table, plan, &columnShift.split[0][0], parity, W, frontEnd, backStart);
            MoveSide(out, base, levels, table + 512, plan.back, parity, W, backStart, tableEnd);
            general(tableEnd, W);
        }
    };
    fx::ForRows(workers, H, displaceRows);
}

}  // namespace ondulix
