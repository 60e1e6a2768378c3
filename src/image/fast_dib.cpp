/*
 * Moves blocks of 24-bit pixels between surfaces and owns the memory behind one such surface.
 * DrawTo and TileTo leave clipping to BlockCopy, while StretchTo clips for itself because it
 * samples pixel by pixel. Resize alone allocates pixel memory, and it sets the sizes, the block
 * and the row pointers together, since the other methods rely on their agreement. A buffer is
 * either 0 x 0 without pixel memory or positive on both sides.
 */
#include "image/fast_dib.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace ondulix {

void BlockCopy(const SurfaceView& src, int sx, int sy, int w, int h, const SurfaceView& dst, int dx, int dy) {
    if (src.Empty() || dst.Empty() || w <= 0 || h <= 0) return;
    // Clip in 64 bits so that far-off positions cannot overflow.
    long long x0 = sx, y0 = sy, tx = dx, ty = dy, cw = w, ch = h;
    // A negative source start shortens the block and shifts its target by the same amount: sx =
    // -2, w = 10, dx = 0 becomes 8 columns from source 0 to target 2.
    if (x0 < 0) {
        cw += x0;
        tx -= x0;
        x0 = 0;
    }
    if (y0 < 0) {
        ch += y0;
        ty -= y0;
        y0 = 0;
    }
    // Tested after the shift above. What is cut here advances the source instead: tx = -3 with x0
    // = 0 and 10 columns leaves 7, read from column 3.
    if (tx < 0) {
        cw += tx;
        x0 -= tx;
        tx = 0;
    }
    if (ty < 0) {
        ch += ty;
        y0 -= ty;
        ty = 0;
    }
    cw = std::min({cw, static_cast<long long>(src.width) - x0, static_cast<long long>(dst.width) - tx});
    ch = std::min({ch, static_cast<long long>(src.height) - y0, static_cast<long long>(dst.height) - ty});
    if (cw <= 0 || ch <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(cw) * 3;
    const auto copyRow = [&](long long r) {
        std::memmove(dst.Row(static_cast<int>(ty + r)) + tx * 3, src.Row(static_cast<int>(y0 + r)) + x0 * 3, bytes);
    };
    // Walk rows in the direction that keeps an overlapping copy on one surface correct.
    if (src.bits == dst.bits && ty > y0) {
        // Moving rows 0 to 8 down by one from the top would overwrite row 1 before it is read, so
        // the last row goes first.
        for (long long r = ch - 1; r >= 0; --r) copyRow(r);
    } else {
        for (long long r = 0; r < ch; ++r) copyRow(r);
    }
}

// The row pointers stay valid after a move, as the pixel block changes owner but not address.
FastDIB::FastDIB(FastDIB&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      rowBytes_(std::exchange(other.rowBytes_, 0)),
      pixels_(std::move(other.pixels_)),
      rows_(std::exchange(other.rows_, {})) {}

FastDIB& FastDIB::operator=(FastDIB&& other) noexcept {
    if (this != &other) {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        rowBytes_ = std::exchange(other.rowBytes_, 0);
        pixels_ = std::move(other.pixels_);
        rows_ = std::exchange(other.rows_, {});
    }
    return *this;
}

void FastDIB::Resize(int width, int height, int bitsPerPixel) {
    if (bitsPerPixel != 24) throw std::invalid_argument("Only 24-bit image buffers are supported");
    if (width == width_ && height == height_) return;
    if (width < 0 || height < 0) throw std::length_error("Picture size is negative");
    // One zero side empties both, so 0 x 5 is stored as 0 x 0.
    if (width == 0 || height == 0) {
        pixels_.reset();
        rows_.clear();
        rows_.shrink_to_fit();
        width_ = height_ = rowBytes_ = 0;
        return;
    }
    // Rounds up to whole 32-bit units: 5 pixels are 120 bits, (120 + 31) / 32 = 4 units, so 16
    // bytes with one of padding.
    const long long rowBytes = (24LL * width + 31) / 32 * 4;
    // The int test comes first: it bounds the row length so that the 64-bit product cannot wrap,
    // and it keeps width * 3 below within int.
    if (rowBytes > std::numeric_limits<int>::max() ||
        static_cast<unsigned long long>(rowBytes) * static_cast<unsigned long long>(height) >
            static_cast<unsigned long long>(std::numeric_limits<std::ptrdiff_t>::max() / 2)) {
        throw std::length_error("Picture is too large to hold in memory");
    }
    const std::size_t size = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height);
    // Allocate everything first so that a failure leaves the buffer as it was.
    auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(size + kReadPast);
    std::memset(pixels.get() + size, 0, kReadPast);
    std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
    const int padStart = width * 3;
    for (int y = 0; y < height; ++y) {
        rows[static_cast<std::size_t>(y)] = pixels.get() + static_cast<std::size_t>(rowBytes) * y;
        std::memset(rows[static_cast<std::size_t>(y)] + padStart, 0, static_cast<std::size_t>(rowBytes - padStart));
    }
    // Nothing from here on throws, so the fields change together or not at all.
    pixels_ = std::move(pixels);
    rows_ = std::move(rows);
    width_ = width;
    height_ = height;
    rowBytes_ = static_cast<int>(rowBytes);
}

void FastDIB::DrawTo(const SurfaceView& target, int x, int y) const {
    BlockCopy(Surface(), 0, 0, width_, height_, target, x, y);
}

void FastDIB::StretchTo(const SurfaceView& target, int x, int y, int width, int height) const {
    if (width_ == 0 || height_ == 0 || width <= 0 || height <= 0 || target.Empty()) return;
    // Visible part of the rectangle.
    const long long left = std::max<long long>(x, 0);
    const long long top = std::max<long long>(y, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + width, target.width);
    const long long bottom = std::min<long long>(static_cast<long long>(y) + height, target.height);
    if (left >= right || top >= bottom) return;

    // Source column for each visible target column, computed once.
    std::vector<int> srcX(static_cast<std::size_t>(right - left));
    // Offsets count from x, not from the clipped left, so clipping does not shift the picture.
    // With 4 columns stretched to 10 at x = -3, the first visible one reads 3 * 4 / 10 = 1 and the
    // last 9 * 4 / 10 = 3, still inside the source.
    for (long long tx = left; tx < right; ++tx)
        srcX[static_cast<std::size_t>(tx - left)] = static_cast<int>((tx - x) * width_ / width);

    for (long long ty = top; ty < bottom; ++ty) {
        const auto sy = static_cast<int>((ty - y) * height_ / height);
        const std::uint8_t* src = Row(sy);
        std::uint8_t* dst = target.Row(static_cast<int>(ty)) + left * 3;
        for (std::size_t i = 0; i < srcX.size(); ++i) {
            const std::uint8_t* p = src + static_cast<std::ptrdiff_t>(srcX[i]) * 3;
            dst[3 * i] = p[0];
            dst[3 * i + 1] = p[1];
            dst[3 * i + 2] = p[2];
        }
    }
}

void FastDIB::TileTo(const SurfaceView& target, int x, int y, int width, int height) const {
    if (width_ == 0 || height_ == 0 || width <= 0 || height <= 0) return;
    FastDIB scratch(width, height);
    const SurfaceView s = scratch.Surface();
    DrawTo(s, 0, 0);
    // Doubling stops at the rectangle's size, so the filled extent never
    // passes the int range (a plain *2 could overflow on vast rectangles).
    const auto doubled = [](int filled, int limit) { return filled > limit / 2 ? limit : filled * 2; };
    // The filled width stays a multiple of the picture's until the last pass, which keeps the
    // pattern in step. A width of 10 in 35 copies 10 columns, then 20, which BlockCopy clips to
    // 15.
    for (int filledW = width_; filledW < width; filledW = doubled(filledW, width))
        BlockCopy(s, 0, 0, filledW, std::min(height_, height), s, filledW, 0);
    // Copies whole rows, so the top strip must already be filled to its full width.
    for (int filledH = height_; filledH < height; filledH = doubled(filledH, height))
        BlockCopy(s, 0, 0, width, filledH, s, 0, filledH);
    scratch.DrawTo(target, x, y);
}

void FastDIB::FlipVertical() {
    // Row padding is left out of the swap and keeps its zeros.
    const std::size_t bytes = static_cast<std::size_t>(width_) * 3;
    std::vector<std::uint8_t> tmp(bytes);
    for (int i = 0, j = height_ - 1; i < j; ++i, --j) {
        std::memcpy(tmp.data(), Row(i), bytes);
        std::memcpy(Row(i), Row(j), bytes);
        std::memcpy(Row(j), tmp.data(), bytes);
    }
}

void FastDIB::MirrorHorizontal() {
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* row = Row(y);
        for (int i = 0, j = width_ - 1; i < j; ++i, --j) {
            std::swap(row[3 * i], row[3 * j]);
            std::swap(row[3 * i + 1], row[3 * j + 1]);
            std::swap(row[3 * i + 2], row[3 * j + 2]);
        }
    }
}

// The caller keeps row within 0 to Height() - 1 and column within 0 to Width() - 1.
Bgr FastDIB::ReadPixel(int row, int column) const {
    const std::uint8_t* p = Row(row) + static_cast<std::ptrdiff_t>(column) * 3;
    return {p[0], p[1], p[2]};
}

void FastDIB::WritePixel(int row, int column, std::uint32_t colour) {
    std::uint8_t* p = Row(row) + static_cast<std::ptrdiff_t>(column) * 3;
    // Bits 24 and up are dropped: 0xFF8000 stores 0, 128, 255.
    p[0] = static_cast<std::uint8_t>(colour);
    p[1] = static_cast<std::uint8_t>(colour >> 8);
    p[2] = static_cast<std::uint8_t>(colour >> 16);
}

void FastDIB::CopyFrom(const FastDIB& source) {
    if (&source == this) return;
    Resize(source.Width(), source.Height());
    // Equal sizes give equal row lengths, so one copy takes the padding too. The test keeps the
    // null pointers of empty buffers away from memcpy.
    if (SizeBytes() != 0) std::memcpy(Bits(), source.Bits(), SizeBytes());
}

}  // namespace ondulix
