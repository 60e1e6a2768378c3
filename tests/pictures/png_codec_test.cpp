// Reading and writing PNG files through libspng.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/files/file_error.h"
#include "app/files/png_codec.h"
#include "jpeg_maker.h"
#include "png_maker.h"

namespace ondulix {
namespace {

// The first pixel where two pictures differ, or "" when they are the same.
std::string FirstDifference(const FastDIB& a, const FastDIB& b) {
    // Sizes are compared first because the loops run over the size of a alone and read both
    // pictures with it. Comparing pixel by pixel keeps the padding of the rows out of the result.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return std::to_string(a.Width()) + " x " + std::to_string(a.Height()) + " against " +
               std::to_string(b.Width()) + " x " + std::to_string(b.Height());
    for (int r = 0; r < a.Height(); ++r)
        for (int c = 0; c < a.Width(); ++c)
            if (!(a.ReadPixel(r, c) == b.ReadPixel(r, c)))
                return "pixel (" + std::to_string(r) + ", " + std::to_string(c) + ")";
    return {};
}

// Returns the text of the PictureError, or "(decoded)" when the file is accepted; other exceptions
// pass through and fail the test.
std::string MessageOf(const std::vector<std::uint8_t>& file, const PictureLimits& limits = {}) {
    try {
        DecodePng(file, limits);
    } catch (const PictureError& e) {
        return e.what();
    }
    return "(decoded)";
}

// Sizes that fill none of the interlace passes evenly, and the smallest.
TEST(PngReader, EveryLayoutReadsAsItsPicture) {
    for (const test::PngLayout& layout : test::AllPngLayouts()) {
        for (const auto& [width, height] : {std::pair(19, 11), std::pair(1, 1), std::pair(3, 9)}) {
            SCOPED_TRACE(test::NameOf(layout) + " " + std::to_string(width) + " x " + std::to_string(height));
            // The last argument is fixed for each size, 600 for 19 x 11, 32 for 1 x 1 and 102 for
            // 3 x 9, so each run makes the same calls.
            const test::MadePng made = test::MakePng(layout, width, height, static_cast<unsigned>(width * 31 + height));
            EXPECT_EQ(FirstDifference(DecodePng(made.file), made.picture), "");
        }
    }
}

TEST(PngWriter, PicturesComeBackExactly) {
    for (const auto& [width, height] : {std::pair(1, 1), std::pair(37, 21), std::pair(256, 3)}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        // Every byte value in every channel, and rows of every padding.
        const FastDIB picture = test::MakePicture(width, height, [](int r, int c) {
            // The casts wrap modulo 256: row 2, column 200 gives blue 1402 - 1280 = 122, green 49
            // and red 411 - 256 = 155. As 7 is odd, a row of 256 columns holds each blue value
            // exactly once.
            return Bgr{static_cast<std::uint8_t>(c * 7 + r), static_cast<std::uint8_t>(255 - c - r * 3),
                       static_cast<std::uint8_t>(c * r + 11)};
        });
        const std::vector<std::uint8_t> file = EncodePng(picture);
        // An 8-bit RGB file, not interlaced: IHDR's depth, colour type and interlace bytes.
        const std::size_t header = test::PngChunkAt(file, "IHDR");
        // Offsets count from the chunk's length field: the data start at 8 with width and height,
        // so the depth is at 16, the colour type at 17 and the interlace method at 20.
        EXPECT_EQ(file[header + 16], 8);
        EXPECT_EQ(file[header + 17], 2);
        EXPECT_EQ(file[header + 20], 0);
        EXPECT_EQ(FirstDifference(DecodePng(file), picture), "");
    }
    // PNG has no picture of zero width or height, so an empty one must be refused and not written.
    EXPECT_THROW(EncodePng(FastDIB()), PictureError);
}

TEST(PngReader, DamagedFilesAreRefusedWithTheReason) {
    const std::vector<std::uint8_t> good = test::MakePng({.colourType = 2, .bitDepth = 8}, 40, 30).file;
    const std::size_t ihdr = test::PngChunkAt(good, "IHDR");
    const std::size_t idat = test::PngChunkAt(good, "IDAT");
    struct Case {
        std::string name;
        std::vector<std::uint8_t> file;
    };
    // The order matters: the checks after the loop pick the first four cases by index.
    std::vector<Case> cases;
    // Each case starts from a fresh copy of the good file, so the damage of one never adds to that
    // of another.
    const auto changed = [&](const std::string& name, auto&& change) {
        std::vector<std::uint8_t> file = good;
        change(file);
        cases.push_back({name, std::move(file)});
    };
    changed("empty", [](auto& f) { f.clear(); });
    changed("a JPEG", [](auto& f) { f = test::MakeJpeg({}, test::SmoothPicture(8, 8)); });
    changed("signature", [](auto& f) { f[1] = 'p'; });
    changed("signature only", [](auto& f) { f.resize(8); });
    // The header's data begin at 8, so this cut falls inside the height, at 12 to 15.
    changed("cut in the header", [&](auto& f) { f.resize(ihdr + 15); });
    // The 13 bytes of header data end at 20, so this flips a bit of the CRC itself while the
    // header stays right.
    changed("header CRC", [&](auto& f) { f[ihdr + 21] ^= 1; });
    // Here and in the other header changes the CRC is made to match again, so that the refusal has
    // to come from the value and not from the checksum.
    changed("width 0", [&](auto& f) {
        std::memset(&f[ihdr + 8], 0, 4);
        test::FixPngChunkCrc(f, ihdr);
    });
    changed("bit depth 3", [&](auto& f) {
        f[ihdr + 16] = 3;
        test::FixPngChunkCrc(f, ihdr);
    });
    changed("colour type 5", [&](auto& f) {
        f[ihdr + 17] = 5;
        test::FixPngChunkCrc(f, ihdr);
    });
    // Type 3 needs a PLTE chunk, and the file was made as RGB.
    changed("palette picture without a palette", [&](auto& f) {
        f[ihdr + 17] = 3;
        test::FixPngChunkCrc(f, ihdr);
    });
    changed("no picture data", [&](auto& f) { f.resize(idat); });
    changed("cut in the picture data", [&](auto& f) { f.resize(idat + 8 + 40); });
    // The CRC is left as it was, so it no longer matches the changed byte.
    changed("picture data CRC", [&](auto& f) { f[idat + 12] ^= 0x40; });
    changed("picture data not deflate", [&](auto& f) {
        // The first data byte is the zlib header, whose low four bits name the method: 8 is
        // deflate, while 0x12 gives 2.
        f[idat + 8] = 0x12;
        test::FixPngChunkCrc(f, idat);
    });
    changed("picture data damaged", [&](auto& f) {
        // With the CRC corrected afterwards, the 40 changed bytes pass the checksum and the damage
        // has to be found while the data are unpacked.
        for (std::size_t i = idat + 20; i < idat + 60; ++i) f[i] ^= 0x5A;
        test::FixPngChunkCrc(f, idat);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = MessageOf(c.file);
        // The reason in brackets differs from case to case, so only the frame around it is
        // checked.
        EXPECT_TRUE(message.starts_with("PNG image is not valid (") && message.ends_with(")")) << message;
    }
    // What does not start as a PNG at all is told apart from a damaged one.
    const std::string text = "not a picture\n";
    for (const std::vector<std::uint8_t>& file :
         {cases[0].file, cases[1].file, cases[2].file, std::vector<std::uint8_t>(text.begin(), text.end())})
        EXPECT_EQ(MessageOf(file), "PNG image is not valid (not a PNG file)");
    EXPECT_NE(MessageOf(cases[3].file), "PNG image is not valid (not a PNG file)");  // the signature alone

    // Indices past a short palette show black, as in a BMP.
    test::MadePng palette = test::MakePng({.colourType = 3, .bitDepth = 8}, 6, 4);
    const std::size_t plte = test::PngChunkAt(palette.file, "PLTE");
    // Keeps the first two of 256 palette entries: 6 of 768 bytes stay after the 8 bytes of length
    // and type.
    palette.file.erase(palette.file.begin() + static_cast<std::ptrdiff_t>(plte + 8 + 3 * 2),
                       palette.file.begin() + static_cast<std::ptrdiff_t>(plte + 8 + 3 * 256));
    // The big-endian length was 768, or 0x0300, so its last two bytes become 0 and 6. The CRC is
    // renewed last, over the shortened chunk.
    palette.file[plte + 2] = 0;
    palette.file[plte + 3] = 6;
    test::FixPngChunkCrc(palette.file, plte);
    const FastDIB shown = DecodePng(palette.file);
    int black = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) {
            const Bgr p = shown.ReadPixel(r, c), expected = palette.picture.ReadPixel(r, c);
            // A pixel with index 0 or 1 must keep its colour; one past the palette must be black.
            // The count makes sure that black pixels did occur.
            if (p == Bgr{0, 0, 0}) {
                ++black;
            } else {
                EXPECT_EQ(p, expected) << r << ", " << c;
            }
        }
    EXPECT_GT(black, 0);
}

TEST(PngReader, PicturesBeyondTheLimitsAreRefused) {
    // At 16 bits a channel with alpha, a row takes 40 bytes in the file. The byte limit below
    // counts the decoded rows of 16 bytes instead, so 64 is enough.
    const std::vector<std::uint8_t> file = test::MakePng({.colourType = 6, .bitDepth = 16}, 5, 4).file;
    EXPECT_EQ(MessageOf(file, {.maxSide = 4}),
              "Picture is too large (5 x 4 pixels); the largest that can be opened is 4 x 4");
    // Rows of 16 bytes: 64 bytes of pixels.
    EXPECT_TRUE(MessageOf(file, {.maxBytes = 63}).starts_with("Picture is too large (5 x 4 pixels)"));
    EXPECT_EQ(DecodePng(file, {.maxSide = 5, .maxBytes = 64}).Width(), 5);
}

}  // namespace
}  // namespace ondulix
