// The 24-bit image buffer that holds every picture and frame of the program.
//
// Pixels are three bytes each, blue, green, red; rows run top-down (row 0 is the
// top) and each row is padded to a multiple of four bytes. The pixel memory is
// one block, row 0 first, so a whole picture moves with one memcpy; a few
// zeroed bytes follow it (FastDIB::kReadPast), so that the routines' vector
// reads may start at any pixel of any buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ondulix {

// A drawing surface that block copies read and write: a plain view of 24-bit
// BGR rows, top-down. Image buffers offer one, and so can any other owner of
// rows laid out the same way (a QImage of Format_BGR888, say).
struct SurfaceView {
    std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // bytes from one row start to the next

    std::uint8_t* Row(int y) const { return bits + stride * y; }
    bool Empty() const { return bits == nullptr || width <= 0 || height <= 0; }
};

// Copies a w x h block of src starting at (sx, sy) to dst at (dx, dy), clipped to
// both surfaces. Overlapping source and target rows are handled (memmove).
void BlockCopy(const SurfaceView& src, int sx, int sy, int w, int h, const SurfaceView& dst, int dx, int dy);

struct Bgr {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    friend bool operator==(const Bgr&, const Bgr&) = default;
};

class FastDIB {
public:
    FastDIB() = default;
    FastDIB(int width, int height) { Resize(width, height); }
    FastDIB(const FastDIB&) = delete;
    FastDIB& operator=(const FastDIB&) = delete;
    // A moved-from buffer is an empty 0 x 0 one, ready to be resized again.
    FastDIB(FastDIB&& other) noexcept;
    FastDIB& operator=(FastDIB&& other) noexcept;

    // Bytes past the last row that may be read (never written): a read of up
    // to this many bytes starting at any pixel stays in the buffer's memory.
    static constexpr std::size_t kReadPast = 32;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int RowBytes() const { return rowBytes_; }
    static int RowBytesFor(int width) { return static_cast<int>((24LL * width + 31) / 32 * 4); }

    // Row start pointers, Height() of them; row 0 is the top row.
    std::uint8_t* const* Rows() const { return rows_.data(); }
    std::uint8_t* Row(int y) const { return rows_[static_cast<std::size_t>(y)]; }
    std::uint8_t* Bits() const { return pixels_.get(); }
    std::size_t SizeBytes() const { return static_cast<std::size_t>(rowBytes_) * static_cast<std::size_t>(height_); }

    // Makes the buffer width x height. Nothing happens when the size is unchanged
    // (the pixels stay); otherwise the pixels are unspecified, apart from the row
    // padding, which is zeroed so that files written from the buffer are
    // deterministic. 0 x 0 releases the pixel memory. Throws std::length_error for
    // negative sizes or ones whose pixel memory cannot be addressed, and
    // std::bad_alloc when the memory is not there; the buffer is unchanged then.
    void Resize(int width, int height, int bitsPerPixel = 24);

    SurfaceView Surface() const { return {pixels_.get(), width_, height_, rowBytes_}; }

    // Copies the whole buffer 1:1 onto the surface, top-left corner at (x, y).
    void DrawTo(const SurfaceView& target, int x, int y) const;
    // Copies the whole buffer scaled into the rectangle: every target pixel is a
    // copy of one source pixel (the one whose area holds the target pixel's
    // top-left corner), no blending.
    void StretchTo(const SurfaceView& target, int x, int y, int width, int height) const;
    // Fills the rectangle with copies of the buffer, the first at its top-left
    // corner, by doubling strips on a scratch surface of the rectangle's size.
    void TileTo(const SurfaceView& target, int x, int y, int width, int height) const;

    void FlipVertical();
    void MirrorHorizontal();

    Bgr ReadPixel(int row, int column) const;
    // colour = blue + 256 * green + 65536 * red
    void WritePixel(int row, int column, std::uint32_t colour);

    // Makes this buffer the same size as source and copies its pixels.
    void CopyFrom(const FastDIB& source);

private:
    int width_ = 0;
    int height_ = 0;
    int rowBytes_ = 0;
    std::unique_ptr<std::uint8_t[]> pixels_;
    std::vector<std::uint8_t*> rows_;
};

}  // namespace ondulix
