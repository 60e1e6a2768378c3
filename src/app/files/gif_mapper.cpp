#include "app/files/gif_mapper.h"

#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/files/frame_workers.h"
#include "effects/simd.h"

namespace ondulix {

// An entry can be nearest to a colour of a cell only if it is no further
// from the cell's centre than the entry nearest the centre plus the cell's
// diameter.
GifMapper::GifMapper(const GifPalette& palette, int threads) : palette_(palette) {
    std::vector<std::uint8_t> usable;
    for (std::size_t k = 0; k < palette.size(); ++k) {
        const std::uint32_t c = palette[k];
        lanes_[k] = std::uint64_t{c & 0xFF} | std::uint64_t{c >> 8 & 0xFF} << 16 | std::uint64_t{c >> 16 & 0xFF} << 32;
        if (c >> 24 >= 128) usable.push_back(static_cast<std::uint8_t>(k));
    }
    if (usable.empty()) throw std::invalid_argument("A GIF palette needs an opaque entry");
    constexpr std::size_t kCells = std::size_t{kCellsASide} * kCellsASide * kCellsASide;
    const double diameter = (kCellSide - 1) * std::sqrt(3.0);
    cellStart_.assign(kCells + 1, 0);
    cellFour_.assign(kCells, kCrowded);
    // The entries' colours apart, and each cell's centre twice over, so
    // that the squared distances are whole numbers, summed exactly.
    std::vector<int> reds, greens, blues;
    for (std::uint8_t k : usable) {
        reds.push_back(static_cast<int>(palette[k] >> 16 & 0xFF) * 2);
        greens.push_back(static_cast<int>(palette[k] >> 8 & 0xFF) * 2);
        blues.push_back(static_cast<int>(palette[k] & 0xFF) * 2);
    }
    // The cells are looked at on every core, each part of them gathering its
    // own candidates, which are then put together in the cells' order.
    std::map<std::size_t, std::vector<std::uint32_t>> pieces;
    std::mutex piecesMutex;
    ForPartsOnCores(
        kCells,
        [&](std::size_t begin, std::size_t end) {
            std::vector<std::uint32_t> piece;
            std::vector<int> squares(usable.size());
            for (std::size_t cell = begin; cell < end; ++cell) {
                const int cr = static_cast<int>(2 * kCellSide * (cell / (kCellsASide * kCellsASide)) + kCellSide - 1),
                          cg = static_cast<int>(2 * kCellSide * (cell / kCellsASide % kCellsASide) + kCellSide - 1),
                          cb = static_cast<int>(2 * kCellSide * (cell % kCellsASide) + kCellSide - 1);
                int closest = INT32_MAX;
                for (std::size_t j = 0; j < usable.size(); ++j) {
                    const int dr = cr - reds[j], dg = cg - greens[j], db = cb - blues[j];
                    squares[j] = dr * dr + dg * dg + db * db;
                    closest = std::min(closest, squares[j]);
                }
                // Within the nearest's distance plus the diameter, both doubled.
                const double reach = std::sqrt(static_cast<double>(closest)) + 2 * diameter + 1e-6;
                const double within = reach * reach;
                const std::size_t start = piece.size();
                for (std::size_t j = 0; j < usable.size(); ++j)
                    if (squares[j] <= within)
                        piece.push_back(std::uint32_t{usable[j]} << 24 | (palette[usable[j]] & 0xFFFFFF));
                const std::size_t count = piece.size() - start;
                cellStart_[cell + 1] = static_cast<std::uint32_t>(count);
                if (count <= 4) {
                    std::uint32_t four = 0;
                    for (std::size_t i = 0; i < 4; ++i) four |= (piece[start + std::min(i, count - 1)] >> 24) << 8 * i;
                    cellFour_[cell] = four;
                }
            }
            std::lock_guard lock(piecesMutex);
            pieces[begin] = std::move(piece);
        },
        threads);
    for (std::size_t cell = 0; cell < kCells; ++cell) cellStart_[cell + 1] += cellStart_[cell];
    candidates_.reserve(cellStart_.back());
    for (const auto& [begin, piece] : pieces) candidates_.insert(candidates_.end(), piece.begin(), piece.end());
}

std::uint8_t GifMapper::NearestOfMany(std::size_t cell, int r, int g, int b) const {
    const std::uint32_t* c = candidates_.data() + cellStart_[cell];
    const std::uint32_t* end = candidates_.data() + cellStart_[cell + 1];
    std::uint32_t best = UINT32_MAX;
    for (; c != end; ++c) {
        const int dr = r - static_cast<int>(*c >> 16 & 0xFF), dg = g - static_cast<int>(*c >> 8 & 0xFF),
                  db = b - static_cast<int>(*c & 0xFF);
        best = std::min(best, static_cast<std::uint32_t>(dr * dr + dg * dg + db * db) << 8 | *c >> 24);
    }
    return static_cast<std::uint8_t>(best);
}

// Half of a pixel's error goes to the pixel on its right, a quarter to each
// of the two below it and below-left (each part rounded toward zero), each
// sum kept within 0..255. A row's colours are held as four 16-bit lanes a
// pixel (blue, green, red and an unused one that stays 0), one place right of
// their pixels so that the edges need no tests: the places either side only
// gather error nobody reads.
//
// Each pixel waits for the error of the one before, so one row at a time
// leaves the processor waiting on every look-up. kRows rows go along together
// instead, each two pixels behind the row above it: by then every pixel above
// has given it its error, and each sum still receives its parts in the order
// one row at a time gives them, so the frame comes out the same. The last
// row of the frame gives its error to a row that is never mapped.
template <class Step>
void GifMapper::Diffuse(const FastDIB& picture, std::uint8_t* indices, Rows& rows, Step step) const {
    const int w = picture.Width(), h = picture.Height();
    const std::size_t rowLanes = 4 * (static_cast<std::size_t>(w) + 2);
    if (rows.width_ != w || rows.lanes_.empty()) {
        rows.lanes_.assign((kRows + 1) * rowLanes, 0);
        rows.width_ = w;
    }
    std::array<std::int16_t*, kRows + 1> row{};
    for (std::size_t j = 0; j <= kRows; ++j) row[j] = rows.lanes_.data() + j * rowLanes + 4;
    const auto load = [w](std::int16_t* to, const std::uint8_t* from) {
        for (int x = 0; x < w; ++x, to += 4, from += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    };
    load(row[0], picture.Row(0));
    for (int top = 0; top < h; top += kRows) {
        const int count = std::min(kRows, h - top);
        for (int j = 1; j <= count && top + j < h; ++j) load(row[static_cast<std::size_t>(j)], picture.Row(top + j));
        std::uint8_t* const out = indices + static_cast<std::ptrdiff_t>(top) * w;
        const auto pixel = [&](int j, int x) {
            const auto at = static_cast<std::ptrdiff_t>(4 * x);
            step(row[static_cast<std::size_t>(j)] + at, row[static_cast<std::size_t>(j) + 1] + at,
                 out + static_cast<std::ptrdiff_t>(j) * w + x);
        };
        const int lag = 2 * (count - 1);  // how far the band's last row trails its first
        for (int t = 0; t < w + lag; ++t) {
            if (t >= lag && t < w) {
                for (int j = 0; j < count; ++j) pixel(j, t - 2 * j);
            } else {
                for (int j = 0; j < count; ++j)
                    if (const int x = t - 2 * j; x >= 0 && x < w) pixel(j, x);
            }
        }
        std::swap(row[0], row[static_cast<std::size_t>(count)]);
    }
}

void GifMapper::MapPortable(const FastDIB& picture, std::uint8_t* indices, Rows& rows) const {
    Diffuse(picture, indices, rows, [this](std::int16_t* here, std::int16_t* below, std::uint8_t* index) {
        const std::uint8_t k = Nearest(here[2], here[1], here[0]);
        *index = k;
        const auto spread = [](std::int16_t& to, int amount) {
            to = static_cast<std::int16_t>(std::clamp(to + amount, 0, 255));
        };
        for (int i = 0; i < 3; ++i) {
            const int error = here[i] - static_cast<int>(lanes_[k] >> 16 * i & 0xFFFF);
            spread(here[4 + i], error / 2);
            spread(below[i - 4], error / 4);
            spread(below[i], error / 4);
        }
    });
}

#if defined(__SSE2__)
namespace {

// The least of four signed 32-bit lanes, in every lane.
inline __m128i Least(__m128i v) {
    const auto min = [](__m128i a, __m128i b) {
        const __m128i greater = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
    };
    v = min(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return min(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
}

}  // namespace
#endif

void GifMapper::Map(const FastDIB& picture, std::uint8_t* indices, Rows& rows) const {
#if defined(__SSE2__)
    if (fx::UseSimd()) {
        const __m128i three = _mm_set1_epi16(3), zero = _mm_setzero_si128(), ceiling = _mm_set1_epi16(255);
        const std::uint64_t* const entries = lanes_.data();
        const std::uint32_t* const cellFour = cellFour_.data();
        Diffuse(picture, indices, rows, [&](std::int16_t* here, std::int16_t* below, std::uint8_t* index) {
            const __m128i colour = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(here));
            const auto lanes = static_cast<std::uint64_t>(_mm_cvtsi128_si64(colour));
            const int b = static_cast<int>(lanes & 0xFF), g = static_cast<int>(lanes >> 16 & 0xFF),
                      r = static_cast<int>(lanes >> 32 & 0xFF);
            const std::size_t cell = Cell(r, g, b);
            const std::uint32_t four = cellFour[cell];
            std::uint32_t k;
            if ((four & 0xFF) == kCrowded) [[unlikely]] {
                k = NearestOfMany(cell, r, g, b);
            } else {
                // The four candidates' squared distances side by side: the
                // differences' lanes multiplied and summed in pairs (blue
                // with green, red with the empty lane), then the pairs added;
                // then the distance over the index, the least of which is the
                // nearest entry, the first of equals.
                const __m128i both = _mm_unpacklo_epi64(colour, colour);
                const auto entry = [&](int i) {
                    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(entries + (four >> 8 * i & 0xFF)));
                };
                const __m128i d01 = _mm_sub_epi16(both, _mm_unpacklo_epi64(entry(0), entry(1)));
                const __m128i d23 = _mm_sub_epi16(both, _mm_unpacklo_epi64(entry(2), entry(3)));
                const __m128 s01 = _mm_castsi128_ps(_mm_madd_epi16(d01, d01));
                const __m128 s23 = _mm_castsi128_ps(_mm_madd_epi16(d23, d23));
                const __m128i distances =
                    _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(s01, s23, _MM_SHUFFLE(2, 0, 2, 0))),
                                  _mm_castps_si128(_mm_shuffle_ps(s01, s23, _MM_SHUFFLE(3, 1, 3, 1))));
                const __m128i which =
                    _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero), zero);
                k = static_cast<std::uint32_t>(
                        _mm_cvtsi128_si32(Least(_mm_or_si128(_mm_slli_epi32(distances, 8), which)))) &
                    0xFF;
            }
            *index = static_cast<std::uint8_t>(k);
            const __m128i error = _mm_sub_epi16(colour, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(entries + k)));
            // Divisions rounded toward zero, as the portable path's: a
            // negative error is raised by the divisor less one first.
            const __m128i half = _mm_srai_epi16(_mm_add_epi16(error, _mm_srli_epi16(error, 15)), 1);
            const __m128i quarter =
                _mm_srai_epi16(_mm_add_epi16(error, _mm_and_si128(_mm_srai_epi16(error, 15), three)), 2);
            const auto spread = [&](std::int16_t* to, __m128i amount) {
                auto* p = reinterpret_cast<__m128i*>(to);
                _mm_storel_epi64(
                    p, _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(_mm_loadl_epi64(p), amount), zero), ceiling));
            };
            spread(here + 4, half);
            spread(below - 4, quarter);
            spread(below, quarter);
        });
        return;
    }
#endif
    MapPortable(picture, indices, rows);
}

}  // namespace ondulix
