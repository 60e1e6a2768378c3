// The image buffer: its memory layout, Resize, the block copies (1:1, stretched,
// tiled), the flips, and pixel packing.
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "image/fast_dib.h"

namespace ondulix {
namespace {

// Pixel (y, x) of a test picture: blue the column, green the row, red a tag that
// tells pictures apart.
std::uint32_t Colour(int y, int x, int tag = 0) {
    // Each part is cut to one byte, so column 256 would look like column 0; test pictures must
    // stay within 256 pixels each way. Row 2, column 5, tag 1 gives 0x010205.
    return static_cast<std::uint32_t>(x & 0xFF) | static_cast<std::uint32_t>(y & 0xFF) << 8 |
           static_cast<std::uint32_t>(tag & 0xFF) << 16;
}
// The same colour as Colour gives, but as ReadPixel returns it: row 2, column 5, tag 1 is {5, 2,
// 1}. The two must change together, or every comparison with a Picture fails.
Bgr Pixel(int y, int x, int tag = 0) {
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(tag)};
}

// Takes width before height, while the pixel calls take the row before the column.
FastDIB Picture(int w, int h, int tag = 0) {
    FastDIB p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.WritePixel(y, x, Colour(y, x, tag));
    return p;
}

// A target filled with one colour, to see which pixels a copy touched.
FastDIB Blank(int w, int h, std::uint32_t colour = 0xEEEEEE) {
    // The default colour must equal kBlank below, which the tests compare untouched pixels with.
    FastDIB p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.WritePixel(y, x, colour);
    return p;
}

// Cannot be mistaken for a copied pixel: the red byte of a Picture is its tag, and the tags used
// here are all below 10.
const Bgr kBlank{0xEE, 0xEE, 0xEE};

// --- Memory layout and Resize -----------------------------------------------

TEST(FastDIBTest, NewBufferIsEmpty) {
    const FastDIB dib;
    EXPECT_EQ(dib.Width(), 0);
    EXPECT_EQ(dib.Height(), 0);
    EXPECT_EQ(dib.RowBytes(), 0);
    EXPECT_EQ(dib.Bits(), nullptr);
    EXPECT_EQ(dib.SizeBytes(), 0u);
    EXPECT_TRUE(dib.Surface().Empty());
}

TEST(FastDIBTest, RowsArePaddedToFourBytes) {
    struct Case {
        int width;
        int rowBytes;
    };
    // ((24 * Width + 31) div 32) * 4
    for (const Case c : {Case{1, 4}, Case{2, 8}, Case{3, 12}, Case{4, 12}, Case{5, 16}, Case{7, 24}, Case{8, 24},
                         Case{1920, 5760}, Case{1921, 5764}}) {
        // Width 5 needs 15 bytes: (24 * 5 + 31) / 32 is 4 whole words, so 16. Width 4 needs
        // exactly 12 and gets no padding. The static function and a real buffer must agree.
        EXPECT_EQ(FastDIB::RowBytesFor(c.width), c.rowBytes) << "width " << c.width;
        FastDIB dib(c.width, 3);
        EXPECT_EQ(dib.RowBytes(), c.rowBytes) << "width " << c.width;
    }
}

TEST(FastDIBTest, RowsAddressOneBlockTopDown) {
    FastDIB dib = Picture(5, 4);
    // Five pixels take 15 bytes and one byte of padding, which is where the 16 in the row
    // addresses below comes from. An assertion, because the loop reads memory at those offsets.
    ASSERT_EQ(dib.SizeBytes(), 16u * 4u);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(dib.Rows()[y], dib.Bits() + 16 * y);
        EXPECT_EQ(dib.Row(y), dib.Rows()[y]);
        // Three bytes a pixel, blue first; the padding byte after the row is zero.
        EXPECT_EQ(dib.Row(y)[3 * 2 + 0], 2);
        EXPECT_EQ(dib.Row(y)[3 * 2 + 1], y);
        EXPECT_EQ(dib.Row(y)[15], 0);
    }
    const SurfaceView s = dib.Surface();
    EXPECT_EQ(s.bits, dib.Bits());
    EXPECT_EQ(s.width, 5);
    EXPECT_EQ(s.height, 4);
    EXPECT_EQ(s.stride, 16);
}

TEST(FastDIBTest, ResizeToTheSameSizeKeepsThePixels) {
    FastDIB dib = Picture(6, 5);
    // Comparing the address later shows that the pixels were not moved to new memory, which equal
    // pixel values alone would not show.
    const std::uint8_t* bits = dib.Bits();
    dib.Resize(6, 5, 24);
    EXPECT_EQ(dib.Bits(), bits);
    EXPECT_EQ(dib.ReadPixel(4, 5), Pixel(4, 5));
}

TEST(FastDIBTest, ResizeToANewSizeRemakesRows) {
    FastDIB dib = Picture(6, 5);
    // The rows go from 20 bytes to 12 and from five to nine, so row pointers kept from the old
    // size would be both wrongly spaced and too few.
    dib.Resize(3, 9);
    EXPECT_EQ(dib.Width(), 3);
    EXPECT_EQ(dib.Height(), 9);
    EXPECT_EQ(dib.RowBytes(), 12);
    for (int y = 0; y < 9; ++y) EXPECT_EQ(dib.Rows()[y], dib.Bits() + 12 * y);
}

TEST(FastDIBTest, ResizeToNothingReleasesThePixels) {
    // With only one side zero, the other must not survive: a request for 0 x 4 reports 0 x 0, so
    // an empty buffer has just one form.
    for (const auto& [w, h] : {std::pair{0, 0}, {0, 4}, {4, 0}}) {
        FastDIB dib = Picture(6, 5);
        dib.Resize(w, h);
        EXPECT_EQ(dib.Bits(), nullptr) << w << "x" << h;
        EXPECT_EQ(dib.Width(), 0);
        EXPECT_EQ(dib.Height(), 0);
        EXPECT_EQ(dib.RowBytes(), 0);
        EXPECT_TRUE(dib.Surface().Empty());
        dib.Resize(2, 2);  // and can be used again
        dib.WritePixel(1, 1, 0x010203);
        EXPECT_EQ(dib.ReadPixel(1, 1), (Bgr{3, 2, 1}));
    }
}

TEST(FastDIBTest, ImpossibleSizesThrowAndChangeNothing) {
    FastDIB dib = Picture(3, 2);
    // Every refused call must leave the 3 x 2 picture in place, so the checks after them compare
    // the address, the size and a pixel. The largest int as a width has a row size that does not
    // fit in an int. A depth other than 24 is a different mistake and throws a different type.
    const std::uint8_t* bits = dib.Bits();
    EXPECT_THROW(dib.Resize(-1, 5), std::length_error);
    EXPECT_THROW(dib.Resize(5, -1), std::length_error);
    EXPECT_THROW(dib.Resize(std::numeric_limits<int>::max(), 1), std::length_error);
    EXPECT_THROW(dib.Resize(4, 4, 32), std::invalid_argument);
    EXPECT_EQ(dib.Bits(), bits);
    EXPECT_EQ(dib.Width(), 3);
    EXPECT_EQ(dib.ReadPixel(1, 2), Pixel(1, 2));
}

TEST(FastDIBTest, MovedFromBufferIsEmptyAndReusable) {
    FastDIB from = Picture(4, 3);
    FastDIB to(std::move(from));
    EXPECT_EQ(to.ReadPixel(2, 3), Pixel(2, 3));
    // NOLINTBEGIN(bugprone-use-after-move): a moved-from buffer must be a valid empty one
    EXPECT_EQ(from.Width(), 0);
    EXPECT_EQ(from.Height(), 0);
    EXPECT_EQ(from.Bits(), nullptr);
    from.Resize(4, 3);  // the old size: must make pixels, not find "nothing changed"
    // An assertion, since the next line would otherwise write through a null pointer.
    ASSERT_NE(from.Bits(), nullptr);
    from.WritePixel(2, 3, 0x0A0B0C);
    EXPECT_EQ(from.ReadPixel(2, 3), (Bgr{0x0C, 0x0B, 0x0A}));

    // Starts with another size and tag 7, so the checks can tell the moved pixels, which have tag
    // 0, from its own old ones.
    FastDIB assigned = Picture(2, 2, 7);
    assigned = std::move(to);
    EXPECT_EQ(assigned.Width(), 4);
    EXPECT_EQ(assigned.ReadPixel(2, 3), Pixel(2, 3));
    EXPECT_EQ(to.Width(), 0);
    EXPECT_EQ(to.Bits(), nullptr);
    // NOLINTEND(bugprone-use-after-move)
}

TEST(FastDIBTest, CopyFromTakesSizeAndPixels) {
    const FastDIB source = Picture(5, 3, 9);
    // Starts smaller than the source, so CopyFrom has to resize before it copies.
    FastDIB copy = Picture(2, 2);
    copy.CopyFrom(source);
    ASSERT_EQ(copy.Width(), 5);
    ASSERT_EQ(copy.Height(), 3);
    // Compares the whole block, 3 rows of 16 bytes, with the padding included. The different
    // address after it shows that the copy has pixels of its own.
    EXPECT_EQ(std::memcmp(copy.Bits(), source.Bits(), source.SizeBytes()), 0);
    EXPECT_NE(copy.Bits(), source.Bits());
    copy.CopyFrom(FastDIB());
    EXPECT_EQ(copy.Width(), 0);
}

// --- Pixels -----------------------------------------------------------------

TEST(FastDIBTest, WritePixelPacksBlueGreenRed) {
    FastDIB dib = Blank(3, 2);
    dib.WritePixel(1, 2, 0x00123456);  // blue + 256 * green + 65536 * red
    // Column 2 begins at byte 3 * 2 = 6 of the row. Reading the raw bytes checks the order in
    // memory apart from ReadPixel, which could hide a matching mistake in WritePixel.
    const std::uint8_t* p = dib.Row(1) + 6;
    EXPECT_EQ(p[0], 0x56);
    EXPECT_EQ(p[1], 0x34);
    EXPECT_EQ(p[2], 0x12);
    EXPECT_EQ(dib.ReadPixel(1, 2), (Bgr{0x56, 0x34, 0x12}));
    // Only three bytes are stored: the top byte is dropped, neighbours untouched.
    dib.WritePixel(0, 0, 0xFF010203);
    EXPECT_EQ(dib.ReadPixel(0, 0), (Bgr{3, 2, 1}));
    EXPECT_EQ(dib.ReadPixel(0, 1), kBlank);
}

TEST(FastDIBTest, FlipVerticalSwapsRows) {
    // One row has nothing to swap, four rows pair up fully, and five leave a middle row that must
    // stay where it is.
    for (const int h : {1, 4, 5}) {
        FastDIB dib = Picture(3, h);
        dib.FlipVertical();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(dib.ReadPixel(y, x), Pixel(h - 1 - y, x)) << "height " << h;
        // A second flip must bring the first picture back.
        dib.FlipVertical();
        EXPECT_EQ(dib.ReadPixel(0, 2), Pixel(0, 2));
    }
}

TEST(FastDIBTest, MirrorHorizontalSwapsColumns) {
    for (const int w : {1, 4, 5}) {
        FastDIB dib = Picture(w, 3);
        dib.MirrorHorizontal();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) EXPECT_EQ(dib.ReadPixel(y, x), Pixel(y, w - 1 - x)) << "width " << w;
        // Widths 1 and 5 have padding here. Width 4 has none: byte 11 is then the red of the last
        // pixel, which is 0 only because the picture has tag 0.
        EXPECT_EQ(dib.Row(0)[dib.RowBytes() - 1], 0) << "padding stays";
    }
    // An empty buffer has no pixel memory, so both flips must return without touching any.
    FastDIB empty;
    empty.MirrorHorizontal();
    empty.FlipVertical();
}

// --- DrawTo -----------------------------------------------------------------

TEST(FastDIBTest, DrawToCopiesOneToOneAndClips) {
    struct Case {
        int x, y;
    };
    const FastDIB source = Picture(4, 3, 1);
    // Inside, and hanging over each edge and corner, and entirely outside.
    for (const Case c : {Case{1, 1}, Case{-2, 0}, Case{0, -2}, Case{4, 3}, Case{-3, -2}, Case{5, 1}, Case{-4, 0},
                         Case{0, 4}, Case{0, -3}}) {
        SCOPED_TRACE(::testing::Message() << "at " << c.x << ", " << c.y);
        FastDIB target = Blank(6, 4);
        source.DrawTo(target.Surface(), c.x, c.y);
        for (int ty = 0; ty < 4; ++ty) {
            for (int tx = 0; tx < 6; ++tx) {
                // Maps a target pixel back to the source. At (-3, -2) only the source's last pixel
                // is left: target row 0, column 0 shows source row 2, column 3. The blank check
                // covers everything else, so a wrong clip on any side shows up.
                const int sx = tx - c.x;
                const int sy = ty - c.y;
                const bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
                EXPECT_EQ(target.ReadPixel(ty, tx), inside ? Pixel(sy, sx, 1) : kBlank) << ty << ", " << tx;
            }
        }
        EXPECT_EQ(target.Row(0)[target.RowBytes() - 1], 0) << "padding stays";
    }
}

TEST(FastDIBTest, DrawToAFarOffPositionDoesNothing) {
    const FastDIB source = Picture(4, 3);
    FastDIB target = Blank(6, 4);
    // At these ends plain int arithmetic overflows: the largest int plus the source width does not
    // fit, nor does the smallest one negated. A clip that worked that way could take a far
    // position for one on the target.
    const int far = std::numeric_limits<int>::max();
    const int near = std::numeric_limits<int>::min();
    for (const auto& [x, y] : {std::pair{far, 0}, {0, far}, {near, 0}, {0, near}, {near, near}}) {
        source.DrawTo(target.Surface(), x, y);
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(target.ReadPixel(y, x), kBlank);
}

TEST(FastDIBTest, BlockCopyWithinOneSurfaceHandlesOverlap) {
    // Down and to the right by one: every row and column must move as it was.
    FastDIB dib = Picture(5, 5);
    const SurfaceView s = dib.Surface();
    // Both views name the same memory. Copying from the top row down would overwrite row 1 before
    // it is read, and row 0 would then repeat all the way down. Row 2, column 2 must become the
    // old row 1, column 1.
    BlockCopy(s, 0, 0, 4, 4, s, 1, 1);
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 5; ++x) EXPECT_EQ(dib.ReadPixel(y, x), Pixel(y - 1, x - 1));
    // And back up and to the left.
    dib = Picture(5, 5);
    // The opposite shift breaks a copy that runs from the last row up, so the two cases together
    // need the order to follow the direction. The surface is asked for again, as the assignment
    // may have given dib other memory and s may still point to the old.
    BlockCopy(dib.Surface(), 1, 1, 4, 4, dib.Surface(), 0, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dib.ReadPixel(y, x), Pixel(y + 1, x + 1));
}

// --- StretchTo --------------------------------------------------------------

TEST(FastDIBTest, StretchToEnlargesByRepeatingPixels) {
    const FastDIB source = Picture(2, 3);
    FastDIB target = Blank(6, 6);
    // The factors differ, 3 across and 2 down, so mixed-up axes would show. Target row 5, column 4
    // comes from source row 2, column 1.
    source.StretchTo(target.Surface(), 0, 0, 6, 6);
    // Every target pixel is a copy of the source pixel whose area holds it.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(target.ReadPixel(y, x), Pixel(y / 2, x / 3));
}

TEST(FastDIBTest, StretchToHalvingKeepsTheTopLeftOfEachBlock) {
    // The swizzle halves a picture twice the frame's size; odd sizes included.
    for (const auto& [w, h] : {std::pair{4, 4}, {5, 3}, {1, 7}, {7, 1}, {1, 1}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        const FastDIB source = Picture(2 * w, 2 * h);
        FastDIB target = Blank(w, h);
        // With a factor of exactly 2, target row 2, column 4 must be source row 4, column 8: the
        // first pixel of its 2 x 2 block, not an average and not the last one.
        source.StretchTo(target.Surface(), 0, 0, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) EXPECT_EQ(target.ReadPixel(y, x), Pixel(2 * y, 2 * x));
    }
}

TEST(FastDIBTest, StretchToReducesByUnevenFactorsWithoutBlending) {
    const FastDIB source = Picture(7, 5);
    FastDIB target = Blank(3, 2);
    source.StretchTo(target.Surface(), 0, 0, 3, 2);
    // The expected position is rounded down: the columns 0, 1, 2 take 0, 2, 4 of the seven, and
    // the rows 0 and 1 take 0 and 2 of the five. A blend of neighbours would give colours that
    // match none of these.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(target.ReadPixel(y, x), Pixel(y * 5 / 2, x * 7 / 3));
}

TEST(FastDIBTest, StretchToClipsLikeTheWholeRectangle) {
    // A rectangle hanging over the target's edges shows the part of the full
    // stretch that falls on the target.
    const FastDIB source = Picture(3, 2, 4);
    FastDIB whole = Blank(9, 8);
    // The full stretch, with nothing cut off, is the reference for the clipped ones. Scaling only
    // the visible part to the whole source would pass at a position that needs no clipping and
    // fail at these.
    source.StretchTo(whole.Surface(), 0, 0, 9, 8);
    for (const auto& [x, y] : {std::pair{-2, -3}, {3, 2}, {-5, 4}}) {
        SCOPED_TRACE(::testing::Message() << "at " << x << ", " << y);
        FastDIB target = Blank(6, 5);
        source.StretchTo(target.Surface(), x, y, 9, 8);
        for (int ty = 0; ty < 5; ++ty) {
            for (int tx = 0; tx < 6; ++tx) {
                // Position in the full rectangle. At (-2, -3), target row 0, column 0 must equal
                // row 3, column 2 of the whole stretch.
                const int wx = tx - x;
                const int wy = ty - y;
                const bool inside = wx >= 0 && wx < 9 && wy >= 0 && wy < 8;
                EXPECT_EQ(target.ReadPixel(ty, tx), inside ? whole.ReadPixel(wy, wx) : kBlank) << ty << ", " << tx;
            }
        }
    }
}

TEST(FastDIBTest, StretchToAnEmptyRectangleOrFromAnEmptyBufferDoesNothing) {
    const FastDIB source = Picture(3, 2);
    FastDIB target = Blank(4, 4);
    // No width, a negative height and a source without pixels must each leave the target alone;
    // the single check at the end covers all three calls.
    source.StretchTo(target.Surface(), 0, 0, 0, 3);
    source.StretchTo(target.Surface(), 0, 0, 3, -1);
    FastDIB().StretchTo(target.Surface(), 0, 0, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(target.ReadPixel(y, x), kBlank);
}

// --- TileTo -----------------------------------------------------------------

TEST(FastDIBTest, TileToRepeatsTheBufferFromTheRectanglesCorner) {
    struct Case {
        int x, y, w, h;
    };
    const FastDIB tile = Picture(3, 2, 5);
    // Whole multiples, sizes that are not, smaller than one tile, offsets, and a
    // rectangle hanging over the target's edges.
    for (const Case c : {Case{0, 0, 9, 8}, Case{0, 0, 10, 7}, Case{1, 2, 7, 5}, Case{0, 0, 2, 1}, Case{2, 1, 1, 1},
                         Case{-2, -1, 12, 9}, Case{4, 3, 20, 20}}) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " at " << c.x << ", " << c.y);
        FastDIB target = Blank(11, 9);
        tile.TileTo(target.Surface(), c.x, c.y, c.w, c.h);
        for (int ty = 0; ty < 9; ++ty) {
            for (int tx = 0; tx < 11; ++tx) {
                // The pattern counts from the rectangle's corner, even when that corner lies off
                // the target. At (-2, -1), target row 0, column 0 is row 1, column 2 of the
                // rectangle, so it shows the tile's last pixel and not its first.
                const int rx = tx - c.x;
                const int ry = ty - c.y;
                const bool inside = rx >= 0 && rx < c.w && ry >= 0 && ry < c.h;
                EXPECT_EQ(target.ReadPixel(ty, tx), inside ? Pixel(ry % 2, rx % 3, 5) : kBlank) << ty << ", " << tx;
            }
        }
    }
}

TEST(FastDIBTest, TileToFromAnEmptyBufferOrIntoNoRectangleDoesNothing) {
    FastDIB target = Blank(5, 5);
    // An empty tile has no size to repeat by: taking a remainder by its width would divide by
    // zero.
    FastDIB().TileTo(target.Surface(), 0, 0, 5, 5);
    const FastDIB tile = Picture(2, 2);
    tile.TileTo(target.Surface(), 0, 0, 0, 5);
    tile.TileTo(target.Surface(), 0, 0, 5, -3);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(target.ReadPixel(y, x), kBlank);
}

}  // namespace
}  // namespace ondulix
