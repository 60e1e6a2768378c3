// Layouts and damage of BMP files beyond the conformance set, each built
// field by field so that the test shows what it is about.
#include <gtest/gtest.h>

#include <string>

#include "app/files/bmp_codec.h"
#include "app/files/file_error.h"
#include "bmp_builder.h"

namespace ondulix {
namespace {

using test::BmpFields;
using test::BuildBmp;
using test::PaletteOf;

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0x000000,
                        kGrey = 0x808080;

// Rows top-down, each pixel as 0xRRGGBB.
using Pixels = std::vector<std::vector<std::uint32_t>>;

Pixels PixelsOf(const FastDIB& picture) {
    Pixels out(static_cast<std::size_t>(picture.Height()));
    for (int r = 0; r < picture.Height(); ++r)
        for (int c = 0; c < picture.Width(); ++c) {
            const Bgr p = picture.ReadPixel(r, c);
            out[static_cast<std::size_t>(r)].push_back(static_cast<std::uint32_t>(p.red) << 16 | p.green << 8 | p.blue);
        }
    return out;
}

struct GoodCase {
    const char* name;
    BmpFields fields;
    Pixels expected;
};

const std::vector<std::uint8_t> kRedGreenBlueWhite = PaletteOf({kRed, kGreen, kBlue, kWhite});

std::vector<GoodCase> GoodCases() {
    std::vector<GoodCase> cases;
    {  // 1 bit, bottom-up: the first stored row is the bottom one
        BmpFields f{.width = 3, .height = 2, .bitCount = 1};
        f.palette = PaletteOf({kRed, kBlue});
        f.pixels = {0b01000000, 0, 0, 0, 0b10100000, 0, 0, 0};
        cases.push_back({"1-bit", f, {{kBlue, kRed, kBlue}, {kRed, kBlue, kRed}}});
    }
    {
        BmpFields f{.width = 5, .height = 1, .bitCount = 2};
        f.palette = kRedGreenBlueWhite;
        f.pixels = {0b00011011, 0b01000000, 0, 0};
        cases.push_back({"2-bit", f, {{kRed, kGreen, kBlue, kWhite, kGreen}}});
    }
    {  // indices past the two colours given are black
        BmpFields f{.width = 3, .height = 1, .bitCount = 4, .coloursUsed = 2};
        f.palette = PaletteOf({kGreen, kBlue});
        f.pixels = {0x10, 0xF0, 0, 0};
        cases.push_back({"4-bit short palette", f, {{kBlue, kGreen, kBlack}}});
    }
    {  // a palette cut short by where the pixels start
        BmpFields f{.width = 2, .height = 1, .bitCount = 8};
        f.palette = PaletteOf({kGrey});
        f.pixels = {0, 200, 0, 0};
        cases.push_back({"8-bit palette ends at the pixels", f, {{kGrey, kBlack}}});
    }
    {
        BmpFields f{.headerBytes = 12, .width = 2, .height = 1, .bitCount = 8};
        f.palette = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};  // 3 bytes an entry: red, blue
        f.pixels = {1, 0, 0, 0};
        cases.push_back({"OS/2 core header", f, {{kBlue, kRed}}});
    }
    {
        BmpFields f{.width = 1, .height = -2, .bitCount = 24};
        f.pixels = {0x00, 0x00, 0xFF, 0, 0xFF, 0x00, 0x00, 0};
        cases.push_back({"24-bit top-down", f, {{kRed}, {kBlue}}});
    }
    {  // the fourth byte is never alpha, whatever it holds
        BmpFields f{.headerBytes = 124, .width = 2, .height = 1, .bitCount = 32};
        f.pixels = {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0xFF};
        cases.push_back({"32-bit v5 header", f, {{0x302010, 0x605040}}});
    }
    {
        BmpFields f{.width = 2, .height = 1, .bitCount = 16};
        f.pixels = {0x00, 0x7C, 0x1F, 0x00};  // 5-5-5: pure red, pure blue
        cases.push_back({"16-bit 5-5-5", f, {{kRed, kBlue}}});
    }
    {
        BmpFields f{.width = 2, .height = 1, .bitCount = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}};
        f.pixels = {0xE0, 0x07, 0x10, 0x84};  // 5-6-5: pure green; half of each
        cases.push_back({"16-bit 5-6-5", f, {{kGreen, 0x848284}}});
    }
    {  // 10 bits a channel, the top two bits unused: the top 8 bits of each are kept
        BmpFields f{.headerBytes = 108,
                    .width = 1,
                    .height = 1,
                    .bitCount = 32,
                    .compression = 3,
                    .masks = {0x3FF00000, 0x000FFC00, 0x000003FF}};
        const std::uint32_t px = 0xC0000000u | 0x3FFu << 20 | 0x200u << 10 | 0x004u;
        f.pixels = {static_cast<std::uint8_t>(px), static_cast<std::uint8_t>(px >> 8),
                    static_cast<std::uint8_t>(px >> 16), static_cast<std::uint8_t>(px >> 24)};
        cases.push_back({"32-bit 10-10-10 bit fields", f, {{0xFF8001}}});
    }
    {  // RLE8: a run, an absolute run of odd length (padded), a delta, end of line, end of bitmap
        BmpFields f{.width = 4, .height = 3, .bitCount = 8, .compression = 1};
        f.palette = kRedGreenBlueWhite;
        f.pixels = {2, 1,              // bottom row: two green
                    0, 3, 2, 3, 0, 0,  // absolute: blue, white, red (a pad byte follows)
                    0, 2, 1, 1,        // delta: right 1, up 1 (past the row's end: nothing drawn)
                    0, 0,              // end of line: top row next
                    4, 3,              // top row: four white
                    0, 1};
        cases.push_back(
            {"RLE8",
             f,
             {{kWhite, kWhite, kWhite, kWhite}, {kBlack, kBlack, kBlack, kBlack}, {kGreen, kGreen, kBlue, kWhite}}});
    }
    {  // RLE4: a run alternates its two indices; an absolute run of 3 indices takes 2 bytes, padded to 2
        BmpFields f{.width = 5, .height = 1, .bitCount = 4, .compression = 2};
        f.palette = kRedGreenBlueWhite;
        f.pixels = {2, 0x12, 0, 3, 0x30, 0x20, 9, 0x11, 0, 1};
        cases.push_back({"RLE4", f, {{kGreen, kBlue, kWhite, kRed, kBlue}}});
    }
    {  // data that ends between two commands ends the picture
        BmpFields f{.width = 2, .height = 2, .bitCount = 8, .compression = 1};
        f.palette = kRedGreenBlueWhite;
        f.pixels = {2, 2};
        cases.push_back({"RLE8 without end of bitmap", f, {{kBlack, kBlack}, {kBlue, kBlue}}});
    }
    {  // runs and deltas that leave the picture are clipped
        BmpFields f{.width = 2, .height = 2, .bitCount = 8, .compression = 1};
        f.palette = kRedGreenBlueWhite;
        f.pixels = {255, 1, 0, 2, 200, 200, 3, 2, 0, 1};
        cases.push_back({"RLE8 runs past the edges", f, {{kBlack, kBlack}, {kGreen, kGreen}}});
    }
    return cases;
}

TEST(BmpReader, ReadsEveryLayout) {
    for (const GoodCase& c : GoodCases()) {
        SCOPED_TRACE(c.name);
        try {
            const FastDIB picture = DecodeBmp(BuildBmp(c.fields));
            EXPECT_EQ(PixelsOf(picture), c.expected);
        } catch (const PictureError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

struct BadCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(BmpReader, RefusesDamagedFiles) {
    const BmpFields plain{.width = 2, .height = 2, .bitCount = 24, .pixels = std::vector<std::uint8_t>(16, 0x55)};
    BmpFields rle{.width = 4, .height = 1, .bitCount = 8, .compression = 1};
    rle.palette = kRedGreenBlueWhite;
    const auto with = [](BmpFields f, auto change) {
        change(f);
        return BuildBmp(f);
    };
    std::vector<BadCase> cases = {
        {"empty", {}},
        {"magic only", {'B', 'M'}},
        {"not a bitmap", with(plain, [](BmpFields&) {})},
        {"header size 41", with(plain, [](BmpFields& f) { f.headerBytes = 41; })},
        {"two planes", with(plain, [](BmpFields& f) { f.planes = 2; })},
        {"3 bits a pixel", with(plain, [](BmpFields& f) { f.bitCount = 3; })},
        {"width 0", with(plain, [](BmpFields& f) { f.width = 0; })},
        {"height 0", with(plain, [](BmpFields& f) { f.height = 0; })},
        {"negative width", with(plain, [](BmpFields& f) { f.width = -2; })},
        {"JPEG inside", with(plain, [](BmpFields& f) { f.compression = 4; })},
        {"RLE8 with 4 bits", with(plain,
                                  [](BmpFields& f) {
                                      f.compression = 1;
                                      f.bitCount = 4;
                                  })},
        {"pixels start inside the header", with(plain, [](BmpFields& f) { f.dataStart = 20; })},
        {"pixels start past the end", with(plain, [](BmpFields& f) { f.dataStart = 1000; })},
        {"last row cut short", Cut(BuildBmp(plain), 54 + 8 + 5)},
        {"header cut short", Cut(BuildBmp(plain), 30)},
        {"masks not one run of bits", with(plain,
                                           [](BmpFields& f) {
                                               f.bitCount = 16;
                                               f.compression = 3;
                                               f.masks = {0xF00F, 0x07E0, 0x0010};
                                           })},
        {"RLE top-down", with(rle,
                              [](BmpFields& f) {
                                  f.height = -1;
                                  f.pixels = {4, 1, 0, 1};
                              })},
        {"RLE absolute run cut short", with(rle,
                                            [](BmpFields& f) {
                                                f.pixels = {0, 4, 1, 2};
                                            })},
        {"RLE delta cut short", with(rle,
                                     [](BmpFields& f) {
                                         f.pixels = {0, 2, 1};
                                     })},
        {"RLE odd byte at the end", with(rle,
                                         [](BmpFields& f) {
                                             f.pixels = {4, 1, 0};
                                         })},
    };
    cases[2].bytes[0] = 'X';
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecodeBmp(c.bytes);
            ADD_FAILURE() << "loaded";
        } catch (const PictureError& e) {
            EXPECT_STREQ(e.what(), "Bitmap image is not valid");
        }
    }
}

}  // namespace
}  // namespace ondulix
