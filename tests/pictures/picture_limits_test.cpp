// Headers that announce pictures too large to hold are refused before any
// large allocation.
#include <gtest/gtest.h>

#include "allocation_probe.h"
#include "app/files/bmp_codec.h"
#include "app/files/file_error.h"
#include "app/files/jpeg_codec.h"
#include "app/files/picture_limits.h"
#include "app/files/png_codec.h"
#include "bmp_builder.h"
#include "jpeg_maker.h"
#include "jpeg_markers.h"
#include "png_maker.h"
#include "test_files.h"

namespace ondulix {
namespace {

// 1048576 bytes. The pixels of a 16384 x 16384 picture at three bytes each would take 805306368,
// so a reader that allocated them before refusing would go far past this bound.
constexpr std::size_t kSmallBlock = 1 << 20;

// Decodes and returns the error's message; records the largest block asked for meanwhile.
template <typename Decode>
std::string RefusalOf(Decode decode, const std::vector<std::uint8_t>& bytes, std::size_t& largest) {
    // The file's bytes were built by the caller before this point, so resetting here leaves only
    // the decoder's own blocks to be measured.
    test::ResetLargestAllocation();
    std::string message = "(decoded)";
    try {
        decode(bytes);
    } catch (const PictureError& e) {
        // The figure is taken only on a refusal; after a successful decode it keeps the caller's
        // value, so callers compare the message as well. It is read before the message is copied,
        // so the copy cannot affect it.
        largest = test::LargestAllocation();
        message = e.what();
    }
    return message;
}

// The size is given as width x height and without a sign, also for top-down bitmaps, whose height
// is negative in the header.
std::string TooLarge(const char* size) {
    return std::string("Picture is too large (") + size + " pixels); the largest that can be opened is 16384 x 16384";
}

// The limit is inclusive and holds for each side on its own: 16385 x 1 is refused although it has
// few pixels.
TEST(PictureLimits, SidesUpTo16384AreAllowed) {
    EXPECT_NO_THROW(CheckPictureSize(16384, 16384));
    EXPECT_NO_THROW(CheckPictureSize(1, 1));
    EXPECT_THROW(CheckPictureSize(16385, 1), PictureError);
    EXPECT_THROW(CheckPictureSize(1, 16385), PictureError);
}

TEST(PictureLimits, ReadersOpenPicturesOfTheLongestSide) {
    // 16384 * 3 = 49152 is a multiple of four, so the row needs no padding and can serve as the
    // bitmap's pixel data directly. The values wrap at 256; the last pixel gets 235, 242 and 249.
    std::vector<std::uint8_t> row(16384 * 3);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 7);
    const FastDIB wide = DecodeBmp(test::BuildBmp({.width = 16384, .height = 1, .pixels = row}));
    EXPECT_EQ(wide.Width(), 16384);
    EXPECT_EQ(wide.ReadPixel(0, 16383), (Bgr{row[3 * 16383], row[3 * 16383 + 1], row[3 * 16383 + 2]}));
    // One pixel is three bytes padded to four, hence 16384 * 4 bytes of data. The negative height
    // marks rows stored from the top and must come out as a positive one.
    const FastDIB tall =
        DecodeBmp(test::BuildBmp({.width = 1, .height = -16384, .pixels = std::vector<std::uint8_t>(16384 * 4)}));
    EXPECT_EQ(tall.Height(), 16384);
    const FastDIB jpeg = DecodeJpeg(EncodeJpeg(test::SmoothPicture(16384, 8)));
    EXPECT_EQ(jpeg.Width(), 16384);
    EXPECT_EQ(jpeg.Height(), 8);
    const FastDIB png = DecodePng(EncodePng(test::SmoothPicture(3, 16384)));
    EXPECT_EQ(png.Height(), 16384);
}

// The limits are a parameter of the readers, so that tests and fuzzers can
// hold them to small pictures through the same code.
TEST(PictureLimits, ReadersTakeSmallerLimits) {
    const std::vector<std::uint8_t> bmp =
        test::BuildBmp({.width = 5, .height = 4, .pixels = std::vector<std::uint8_t>(4 * 16)});
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(test::SmoothPicture(5, 4));
    const std::string fiveByFour = "Picture is too large (5 x 4 pixels); the largest that can be opened is 4 x 4";
    std::size_t largest = 0;
    EXPECT_EQ(RefusalOf([](const auto& b) { DecodeBmp(b, {.maxSide = 4}); }, bmp, largest), fiveByFour);
    EXPECT_EQ(RefusalOf([](const auto& b) { DecodeJpeg(b, {.picture = {.maxSide = 4}}); }, jpeg, largest), fiveByFour);
    // Rows of 16 bytes: 64 bytes of pixels.
    const PictureLimits bytes63{.maxBytes = 63};
    // One byte short of the 64 needed. Only the start of the message is compared, because the rest
    // of it names a largest side, which is not what this limit is about.
    EXPECT_TRUE(RefusalOf([&](const auto& b) { DecodeBmp(b, bytes63); }, bmp, largest)
                    .starts_with("Picture is too large (5 x 4 pixels)"));
    // Limits that fit exactly are accepted, by side and by bytes.
    EXPECT_EQ(DecodeBmp(bmp, {.maxSide = 5, .maxBytes = 64}).Width(), 5);
    EXPECT_EQ(DecodeJpeg(jpeg, {.picture = {.maxSide = 5, .maxBytes = 64}}).Height(), 4);
}

TEST(PictureLimits, BmpHeadersOfHugePicturesAreRefusedBeforeAllocating) {
    struct Case {
        const char* name;
        test::BmpFields fields;
        std::string message;
    };
    // 100000 * 100000 is 10000000000, more than 32 bits hold, so a size computed in 32 bits would
    // wrap to a smaller one. RLE rows have no fixed length in the file, so that case has to be
    // refused by its header.
    const std::vector<Case> cases = {
        {"100000 x 100000", {.width = 100000, .height = 100000}, TooLarge("100000 x 100000")},
        {"top-down 100000 x 100000", {.width = 100000, .height = -100000}, TooLarge("100000 x 100000")},
        {"16385 x 1", {.width = 16385, .height = 1}, TooLarge("16385 x 1")},
        {"RLE 20000 x 10", {.width = 20000, .height = 10, .bitCount = 8, .compression = 1}, TooLarge("20000 x 10")},
        // Within the limits, but the file is far too short for its rows.
        {"16384 x 16384 in a few bytes",
         {.width = 16384, .height = 16384, .pixels = std::vector<std::uint8_t>(12)},
         "Bitmap image is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t largest = 0;
        EXPECT_EQ(RefusalOf([](const auto& b) { DecodeBmp(b); }, test::BuildBmp(c.fields), largest), c.message);
        EXPECT_LT(largest, kSmallBlock);
    }
}

TEST(PictureLimits, ConformanceFilesOfBillionsOfPixelsAreRefusedAtOnce) {
    for (const char* name : {"reallybig.bmp", "badwidth.bmp"}) {
        SCOPED_TRACE(name);
        std::size_t largest = 0;
        const std::string message =
            RefusalOf([](const auto& b) { DecodeBmp(b); },
                      test::ReadBytes(test::TestDataFolder() / "bmp-conformance" / "bad" / name), largest);
        // Either refusal will do, since these files can fail on a header field or on the size; the
        // bound on allocation is the same for both.
        EXPECT_TRUE(message == "Bitmap image is not valid" || message.starts_with("Picture is too large")) << message;
        EXPECT_LT(largest, kSmallBlock);
    }
}

TEST(PictureLimits, JpegHeadersOfHugePicturesAreRefusedBeforeAllocating) {
    std::vector<std::uint8_t> file = EncodeJpeg(test::SmoothPicture(16, 16));
    for (const test::JpegSegment& s : test::JpegSegments(file)) {
        // If no SOF0 were found, the file would stay a valid 16 x 16 picture and the message check
        // below would fail with "(decoded)".
        if (s.marker != 0xC0) continue;
        // SOF0: length, precision, then height and width, big-endian.
        file[s.start + 5] = 20000 >> 8;
        // Offsets count from the segment's 0xFF: two bytes of marker, two of length and one of
        // precision put the height at 5 and the width at 7. 20000 is 0x4E20, stored as 0x4E 0x20,
        // and 30000 is 0x7530, stored as 0x75 0x30.
        file[s.start + 6] = 20000 & 0xFF;
        file[s.start + 7] = 30000 >> 8;
        file[s.start + 8] = 30000 & 0xFF;
    }
    std::size_t largest = 0;
    EXPECT_EQ(RefusalOf([](const auto& b) { DecodeJpeg(b); }, file, largest), TooLarge("30000 x 20000"));
    EXPECT_LT(largest, kSmallBlock);
}

TEST(PictureLimits, PngHeadersOfHugePicturesAreRefusedBeforeAllocating) {
    const std::vector<std::uint8_t> small = test::MakePng({.colourType = 2, .bitDepth = 8}, 16, 16).file;
    // Returns a copy of the small file whose header claims another size, while its picture data
    // stay those of 16 x 16 pixels.
    const auto announcing = [&](std::uint32_t width, std::uint32_t height) {
        std::vector<std::uint8_t> file = small;
        const std::size_t ihdr = test::PngChunkAt(file, "IHDR");
        for (int i = 0; i < 4; ++i) {
            // A chunk starts with four bytes of length and four of type, so the width is at 8 and
            // the height at 12, both big-endian. For 30000 the shifts by 24, 16, 8 and 0 give 0,
            // 0, 0x75 and 0x30.
            file[ihdr + 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
            file[ihdr + 12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
        }
        // The CRC covers the changed bytes; left stale, it would be a reason to refuse the file
        // before its size mattered.
        test::FixPngChunkCrc(file, ihdr);
        return file;
    };
    struct Case {
        std::uint32_t width, height;
        std::string message;
    };
    const std::vector<Case> cases = {
        {30000, 20000, TooLarge("30000 x 20000")},
        {16385, 1, TooLarge("16385 x 1")},
        {1, 16385, TooLarge("1 x 16385")},
        // Within the limits, but a few hundred bytes cannot inflate to its rows.
        {16384, 16384, "PNG image is not valid (the picture data are missing)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::size_t largest = 0;
        EXPECT_EQ(RefusalOf([](const auto& b) { DecodePng(b); }, announcing(c.width, c.height), largest), c.message);
        EXPECT_LT(largest, kSmallBlock);
    }
}

}  // namespace
}  // namespace ondulix
