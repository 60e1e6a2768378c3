// The BMP conformance set: real files of many layouts with their expected
// pixels, and damaged files that must be refused or load at their declared size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/files/bmp_codec.h"
#include "app/files/file_error.h"
#include "png_reader.h"
#include "test_files.h"

namespace ondulix {
namespace {

std::filesystem::path ConformanceFolder() { return test::TestDataFolder() / "bmp-conformance"; }

// Sorted because a directory is listed in no fixed order. The extension is compared with its case,
// and subfolders are not entered.
std::vector<std::filesystem::path> BmpFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".bmp") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The largest difference of one channel between the picture and the
// expected one; -1 when their sizes differ.
int LargestDifference(const FastDIB& picture, const test::RgbPicture& expected) {
    if (picture.Width() != expected.width || picture.Height() != expected.height) return -1;
    int largest = 0;
    for (int r = 0; r < picture.Height(); ++r)
        for (int c = 0; c < picture.Width(); ++c) {
            const Bgr got = picture.ReadPixel(r, c);
            // Three bytes a pixel, rows top-down: row 1, column 2 of a picture 4 wide starts at (4
            // + 2) * 3 = 18. The cast makes the whole index size_t arithmetic.
            const std::uint8_t* want = &expected.rgb[(static_cast<std::size_t>(r) * expected.width + c) * 3];
            largest = std::max(
                {largest, std::abs(got.red - want[0]), std::abs(got.green - want[1]), std::abs(got.blue - want[2])});
        }
    return largest;
}

TEST(BmpConformance, EveryGoodFileShowsItsExpectedPicture) {
    const auto files = BmpFilesIn(ConformanceFolder() / "good");
    // Without the count, an empty or incomplete folder would pass with little or nothing compared.
    ASSERT_EQ(files.size(), 27u);
    for (const auto& file : files) {
        const std::string name = file.stem();
        SCOPED_TRACE(name);
        const FastDIB picture = DecodeBmp(test::ReadBytes(file));
        const test::RgbPicture expected = test::ReadRgbPng(ConformanceFolder() / "expected" / (name + ".png"));
        // 5- and 6-bit channels may widen to 8 bits in more than one way.
        const int allowed = name.starts_with("rgb16") ? 8 : 0;
        const int difference = LargestDifference(picture, expected);
        // A size mismatch gives -1, which the upper limit below would let through, so this check
        // is needed as well.
        EXPECT_GE(difference, 0) << "size " << picture.Width() << " x " << picture.Height() << ", expected "
                                 << expected.width << " x " << expected.height;
        // For example, a 5-bit 31 becomes 248 when only shifted and 255 when its top bits are
        // repeated below: 7 apart, within the 8 allowed.
        EXPECT_LE(difference, allowed);
    }
}

// The size a file's header declares, read the plain way.
std::pair<long long, long long> DeclaredSize(const std::vector<std::uint8_t>& bytes) {
    // No bounds check: the bytes up to the height field must exist, so this is called only for
    // files that have decoded.
    const auto u16 = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    const auto s32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2))
                                                                                   << 16);
    };
    // The header size at 14 tells the layouts apart. A 12-byte header holds width and height as
    // unsigned 16-bit values, the others as signed 32-bit ones.
    if (u16(14) == 12) return {u16(18), u16(20)};
    // A negative height only means rows stored top-down, so its absolute value is the size. llabs
    // works in long long, where even -2147483648 has a positive counterpart.
    return {s32(18), std::llabs(s32(22))};
}

TEST(BmpConformance, EveryBadFileIsRefusedOrLoadsAtItsDeclaredSize) {
    const auto files = BmpFilesIn(ConformanceFolder() / "bad");
    ASSERT_EQ(files.size(), 20u);
    for (const auto& file : files) {
        const std::string name = file.stem();
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = test::ReadBytes(file);
        try {
            const FastDIB picture = DecodeBmp(bytes);
            const auto [width, height] = DeclaredSize(bytes);
            EXPECT_EQ(picture.Width(), width);
            EXPECT_EQ(picture.Height(), height);
            // Reaching this point means the file loaded, which these two must not do, even at
            // their declared size.
            EXPECT_NE(name, "reallybig");
            EXPECT_NE(name, "badwidth");
        } catch (const PictureError& e) {
            const std::string message = e.what();
            // Refusal has to be one of these two messages. An exception of another type is not
            // caught here, and googletest reports it as a failure.
            EXPECT_TRUE(message == kBitmapNotValid || message.starts_with("Picture is too large")) << message;
        }
    }
}

}  // namespace
}  // namespace ondulix
