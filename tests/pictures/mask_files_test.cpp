// Motion masks from picture files: brightness by its formula, the alpha of a
// PNG file with transparency in every layout, the grey PNG the masks are
// saved as, and the errors of files that cannot be read or written.
#include <spng.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/files/file_error.h"
#include "app/files/picture_files.h"
#include "app/files/png_codec.h"
#include "png_maker.h"
#include "test_files.h"

namespace ondulix {
namespace {

TEST(MaskFiles, BrightnessByItsFormula) {
    struct Case {
        std::uint32_t colour;  // blue + 256 * green + 65536 * red
        int level;
    };
    // (red * 77 + green * 150 + blue * 29 + 128) >> 8
    const std::vector<Case> cases = {
        {0x000000, 0},   {0xFFFFFF, 255}, {0xFF0000, 77},  {0x00FF00, 149}, {0x0000FF, 29},
        {0x010101, 1},   {0x808080, 128}, {0x7F7F7F, 127}, {0x102030, 29},  {0xFEFEFE, 254},
    };
    FastDIB picture(static_cast<int>(cases.size()), 1);
    for (std::size_t i = 0; i < cases.size(); ++i) picture.WritePixel(0, static_cast<int>(i), cases[i].colour);
    const GreyPicture mask = MaskFromBrightness(picture);
    ASSERT_EQ(mask.Width(), picture.Width());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(mask.At(0, static_cast<int>(i)), cases[i].level) << i;
}

// The alpha as libspng gives it for the whole picture at once.
std::optional<std::vector<std::uint8_t>> ReferenceAlpha(const std::vector<std::uint8_t>& file) {
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), &spng_ctx_free);
    spng_set_png_buffer(ctx.get(), file.data(), file.size());
    spng_ihdr header{};
    spng_get_ihdr(ctx.get(), &header);
    spng_trns trns{};
    if (header.color_type != 4 && header.color_type != 6 && spng_get_trns(ctx.get(), &trns) != 0) return std::nullopt;
    std::size_t size = 0;
    spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
    std::vector<std::uint8_t> rgba(size);
    EXPECT_EQ(spng_decode_image(ctx.get(), rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS), 0);
    std::vector<std::uint8_t> alpha;
    for (std::size_t i = 3; i < rgba.size(); i += 4) alpha.push_back(rgba[i]);
    return alpha;
}

TEST(MaskFiles, PngAlphaInEveryLayout) {
    int withAlpha = 0;
    for (const test::PngLayout& layout : test::AllPngLayouts()) {
        SCOPED_TRACE(test::NameOf(layout));
        const test::MadePng png = test::MakePng(layout, 19, 11, 3);
        const std::optional<GreyPicture> alpha = DecodePngAlpha(png.file);
        const std::optional<std::vector<std::uint8_t>> expected = ReferenceAlpha(png.file);
        ASSERT_EQ(alpha.has_value(), expected.has_value());
        if (!alpha) continue;
        ++withAlpha;
        ASSERT_EQ(alpha->Width(), 19);
        ASSERT_EQ(alpha->Height(), 11);
        EXPECT_EQ(alpha->Levels(), *expected);
    }
    EXPECT_GT(withAlpha, 10);
}

class MaskFilesOnDisk : public ::testing::Test {
protected:
    test::TempFolder folder_;
};

TEST_F(MaskFilesOnDisk, SavedMasksLoadBackAsGreyPng) {
    GreyPicture mask(23, 9);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 23; ++x) mask.Set(y, x, static_cast<std::uint8_t>(x * 11 + y * 3));
    }
    SaveMaskFile(folder_.File("m.png"), mask);
    EXPECT_EQ(LoadMaskFile(folder_.File("m.png")), mask);
    // An 8-bit grey file: its colour type in the header is 0.
    const std::vector<std::uint8_t> bytes = test::ReadBytes(folder_.File("m.png"));
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 0);
    // The same levels in a colour picture load as its brightness.
    FastDIB grey(23, 9);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 23; ++x) grey.WritePixel(y, x, mask.At(y, x) * 0x010101u);
    }
    SavePictureFile(folder_.File("grey.bmp"), grey);
    EXPECT_EQ(LoadMaskFile(folder_.File("grey.bmp")), mask);
}

TEST_F(MaskFilesOnDisk, FilesThatCannotBeReadOrWrittenSayWhy) {
    const auto message = [](auto&& action) -> std::string {
        try {
            action();
        } catch (const FileError& e) {
            return e.what();
        }
        return "(no error)";
    };
    test::WriteBytes(folder_.File("damaged.png"), test::BytesOf("not a PNG file at all, only some words"));
    EXPECT_EQ(message([&] { LoadMaskFile(folder_.File("damaged.png")); }),
              "PNG image is not valid (not a PNG file) in \"damaged.png\"");
    EXPECT_NE(message([&] { LoadMaskFile(folder_.File("missing.png")); }).find("Cannot open file"), std::string::npos);
    EXPECT_EQ(message([&] { SaveMaskFile(folder_.File("m.bmp"), GreyPicture(2, 2)); }), kMaskIsPng);
    EXPECT_TRUE(folder_.Names().size() == 1);  // only damaged.png
}

}  // namespace
}  // namespace ondulix
