// Reading and writing JPEG files through libjpeg.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>
// After jpeglib.h, which it builds on.
#include <jerror.h>

#include "app/files/file_error.h"
#include "app/files/jpeg_codec.h"
#include "jpeg_maker.h"
#include "jpeg_markers.h"

namespace ondulix {
namespace {

using test::JpegColour;
using test::JpegRecipe;

// The largest difference of one channel between two pictures of one size.
int LargestDifference(const FastDIB& a, const FastDIB& b, int rows) {
    int largest = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < a.Width(); ++c) {
            const Bgr p = a.ReadPixel(r, c), q = b.ReadPixel(r, c);
            largest =
                std::max({largest, std::abs(p.red - q.red), std::abs(p.green - q.green), std::abs(p.blue - q.blue)});
        }
    return largest;
}

int LargestDifference(const FastDIB& a, const FastDIB& b) {
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(a.Height(), b.Height());
    if (a.Width() != b.Width() || a.Height() != b.Height()) return 999;
    return LargestDifference(a, b, a.Height());
}

std::string MessageOf(const std::vector<std::uint8_t>& file, const JpegLimits& limits = {}) {
    try {
        DecodeJpeg(file, limits);
    } catch (const PictureError& e) {
        return e.what();
    }
    return "(decoded)";
}

// The reader's message: libjpeg's number and libjpeg's own text.
std::string JpegError(int code, const std::string& text) {
    return "JPEG error #" + std::to_string(code) + " (" + text + ")";
}

// Quality 100 quantises by 1; what is left is colour conversion and the
// halved chroma of libjpeg's default 4:2:0 sampling.
constexpr int kQuality100Tolerance = 6;

TEST(JpegWriter, Quality100RoundTripStaysCloseToThePicture) {
    const FastDIB picture = test::SmoothPicture(67, 45);  // sizes that fill no whole MCU
    EXPECT_LE(LargestDifference(DecodeJpeg(EncodeJpeg(picture)), picture), kQuality100Tolerance);
}

TEST(JpegWriter, WritesBaselineWithQuantisationTablesOfOne) {
    const std::vector<std::uint8_t> file = EncodeJpeg(test::SmoothPicture(40, 24));
    int tables = 0;
    std::vector<std::uint8_t> frames;
    for (const test::JpegSegment& s : test::JpegSegments(file)) {
        if (s.marker == 0xDB) {  // DQT: one or more tables of 64 values
            std::size_t p = s.start + 4;
            while (p < s.end) {
                const bool sixteenBit = file[p] >> 4 != 0;
                ++p;
                for (int i = 0; i < 64; ++i) {
                    const int value = sixteenBit ? file[p] << 8 | file[p + 1] : file[p];
                    p += sixteenBit ? 2 : 1;
                    EXPECT_EQ(value, 1) << "table " << tables << " value " << i;
                }
                ++tables;
            }
        } else if (s.marker >= 0xC0 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xC8 && s.marker != 0xCC) {
            frames.push_back(s.marker);  // SOFn
        }
    }
    EXPECT_EQ(tables, 2);                                // luminance and chrominance: a colour picture
    EXPECT_EQ(frames, std::vector<std::uint8_t>{0xC0});  // one frame, SOF0: baseline, not progressive
}

TEST(JpegWriter, RefusesAnEmptyPicture) { EXPECT_THROW(EncodeJpeg(FastDIB()), PictureError); }

struct Layout {
    const char* name;
    JpegRecipe recipe;
};

TEST(JpegReader, DecodesTheLayoutsRealFilesComeIn) {
    const std::vector<Layout> layouts = {
        {"baseline 4:2:0", {}},
        {"baseline 4:4:4", {.chroma420 = false}},
        {"progressive", {.progressive = true}},
        {"restart markers", {.restartInterval = 1}},
        {"progressive with restart markers", {.progressive = true, .restartInterval = 2}},
        {"greyscale", {.colour = JpegColour::Grey}},
        {"CMYK, Adobe inverted", {.colour = JpegColour::Cmyk}},
        {"CMYK without Adobe's marker", {.colour = JpegColour::Cmyk, .adobeMarker = false}},
        {"YCCK", {.colour = JpegColour::Ycck}},
    };
    const FastDIB picture = test::SmoothPicture(50, 34);
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        try {
            const FastDIB decoded = DecodeJpeg(test::MakeJpeg(layout.recipe, picture));
            if (layout.recipe.colour == JpegColour::Grey) {
                // Grey pixels showing the green channel that was stored.
                const FastDIB grey = test::MakePicture(50, 34, [&](int r, int c) {
                    const std::uint8_t g = picture.ReadPixel(r, c).green;
                    return Bgr{g, g, g};
                });
                EXPECT_LE(LargestDifference(decoded, grey), 1);
                const Bgr p = decoded.ReadPixel(17, 25);
                EXPECT_TRUE(p.red == p.green && p.green == p.blue);
            } else {
                EXPECT_LE(LargestDifference(decoded, picture), kQuality100Tolerance);
            }
        } catch (const PictureError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(JpegReader, FatalErrorsGiveLibjpegsMessageNumberAndText) {
    std::vector<std::uint8_t> twelveBit = EncodeJpeg(test::SmoothPicture(16, 16));
    for (const test::JpegSegment& s : test::JpegSegments(twelveBit))
        if (s.marker == 0xC0) twelveBit[s.start + 4] = 12;  // sample precision
    EXPECT_EQ(MessageOf({}), JpegError(JERR_INPUT_EMPTY, "Empty input file"));
    EXPECT_EQ(MessageOf({'B', 'M', 0x36, 0, 0, 0}), JpegError(JERR_NO_SOI, "Not a JPEG file: starts with 0x42 0x4d"));
    EXPECT_EQ(MessageOf(twelveBit), JpegError(JERR_BAD_PRECISION, "Unsupported JPEG data precision 12"));
}

// A file that ends before its picture does would come out grey from where its
// data stop; it is refused instead, wherever the cut falls, and so is one
// that only lacks its end marker.
TEST(JpegReader, AFileCutShortIsRefused) {
    const FastDIB picture = test::SmoothPicture(64, 64);
    const std::vector<std::uint8_t> baseline = EncodeJpeg(picture);
    const std::vector<std::uint8_t> progressive = test::MakeJpeg({.progressive = true}, picture);
    // Just past the end of the second scan's segment: the first scans are
    // whole, the later ones missing.
    std::size_t afterSecondScan = 0;
    int scans = 0;
    for (const test::JpegSegment& s : test::JpegSegments(progressive))
        if (s.marker == 0xDA && ++scans == 2) afterSecondScan = s.end;
    ASSERT_GT(afterSecondScan, 0u);

    const auto cut = [](const std::vector<std::uint8_t>& file, std::size_t size) {
        return std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    };
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> files = {
        {"inside the headers", cut(baseline, 100)},
        {"in the middle of the picture data", cut(baseline, baseline.size() * 6 / 10)},
        {"without its end marker", cut(baseline, baseline.size() - 2)},
        {"progressive, between two scans", cut(progressive, afterSecondScan)},
        {"progressive, inside its last scan", cut(progressive, progressive.size() - 10)},
    };
    for (const auto& [name, file] : files)
        EXPECT_EQ(MessageOf(file), JpegError(JWRN_JPEG_EOF, "Premature end of JPEG file")) << name;
}

// Damage inside a complete file is only a warning for libjpeg: the picture
// decodes around it, as in image viewers.
TEST(JpegReader, CorruptDataInsideACompleteFileKeepsThePicture) {
    const FastDIB picture = test::SmoothPicture(64, 64);
    std::vector<std::uint8_t> strayMarker = EncodeJpeg(picture);
    strayMarker.insert(strayMarker.begin() + static_cast<std::ptrdiff_t>(strayMarker.size() * 6 / 10),
                       {0xFF, 0xD3, 0x12, 0x34});
    try {
        const FastDIB decoded = DecodeJpeg(strayMarker);
        ASSERT_EQ(decoded.Width(), 64);
        ASSERT_EQ(decoded.Height(), 64);
        // The top of the first row of MCUs, which smoothing of the halved
        // chroma does not mix with the damaged rows below.
        EXPECT_LE(LargestDifference(decoded, picture, 8), kQuality100Tolerance);
    } catch (const PictureError& e) {
        ADD_FAILURE() << e.what();
    }
}

// A progressive file whose first scan is repeated: libjpeg only warns about
// each repetition, so only the scan limit stops a file of thousands.
std::vector<std::uint8_t> WithFirstScanRepeated(int times) {
    const std::vector<std::uint8_t> file = test::MakeJpeg({.progressive = true}, test::SmoothPicture(16, 16));
    for (const test::JpegSegment& s : test::JpegSegments(file)) {
        if (s.marker != 0xDA) continue;
        std::vector<std::uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(s.end));
        for (int i = 0; i < times; ++i)
            out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(s.start),
                       file.begin() + static_cast<std::ptrdiff_t>(s.end));
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(s.end), file.end());
        return out;
    }
    ADD_FAILURE() << "no scan";
    return file;
}

TEST(JpegReader, StopsAFileOfTooManyScans) {
    EXPECT_EQ(MessageOf(WithFirstScanRepeated(150)), "The JPEG file has more than 100 scans; it cannot be opened");
    EXPECT_EQ(MessageOf(WithFirstScanRepeated(80)), "(decoded)");
    EXPECT_EQ(MessageOf(WithFirstScanRepeated(80), {.maxScans = 50}),
              "The JPEG file has more than 50 scans; it cannot be opened");
}

TEST(JpegReader, StopsAPictureThatNeedsTooMuchWorkingMemory) {
    // A progressive picture keeps all its coefficients: 512 x 512 x 3 of 2 bytes,
    // 1.5 MiB; a baseline one only a few rows of them.
    const FastDIB picture = test::SmoothPicture(512, 512);
    const std::vector<std::uint8_t> progressive = test::MakeJpeg({.progressive = true, .chroma420 = false}, picture);
    const JpegLimits oneMiB{.maxWorkingMemory = 1L << 20};
    EXPECT_EQ(MessageOf(progressive, oneMiB),
              "The JPEG picture needs more working memory than the 1 MiB allowed; it cannot be opened");
    EXPECT_EQ(MessageOf(progressive), "(decoded)");
    EXPECT_EQ(MessageOf(test::MakeJpeg({.chroma420 = false}, picture), oneMiB), "(decoded)");
}

}  // namespace
}  // namespace ondulix
