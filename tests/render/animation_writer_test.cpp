// Animation files written and read back: every format's frames, timing, loop
// count and size, and the file left as it was on every failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <string>

#include "animation_files.h"
#include "app/engine/animation_frames.h"
#include "app/files/animation_writer.h"
#include "app/files/atomic_file.h"
#include "effects/cores.h"
#include "effects/effects.h"
#include "engine_fixture.h"
#include "scratch_folder.h"

namespace ondulix::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The APNG acTL chunk: frames and plays.
std::pair<std::uint32_t, std::uint32_t> ApngControl(const std::vector<std::uint8_t>& b) {
    const auto be = [&](std::size_t at) {
        return std::uint32_t{b.at(at)} << 24 | std::uint32_t{b.at(at + 1)} << 16 | std::uint32_t{b.at(at + 2)} << 8 |
               b.at(at + 3);
    };
    for (std::size_t at = 8; at + 8 <= b.size(); at += 12 + be(at))
        if (std::memcmp(&b[at + 4], "acTL", 4) == 0) return {be(at + 8), be(at + 12)};
    return {0, 0};
}

// A picture of odd sides: yuv420p needs its padding.
constexpr int kWidth = 151, kHeight = 91;

// A preview of a moving effect, so that the frames differ.
class AnimationWriterTest : public EngineTest {
protected:
    void SetUp() override {
        engine.Start(Smooth(kWidth, kHeight), Picture(16, 16, 9));
        TickOnly({BoxId::cbBoth});
        Set(FieldId::fxBothUDF, "-3");
        Set(FieldId::fxBothUDT, "3");
        Set(FieldId::fxBothUDInc, "1");
        Set(FieldId::fxBothLRF, "0");
        Set(FieldId::fxBothLRT, "4");
        Set(FieldId::fxSelfUDF, "0");
        Set(FieldId::fxSelfUDT, "4");
        Set(FieldId::fxSelfLRF, "2");
        Set(FieldId::fxSelfLRT, "-2");
        Set(FieldId::fxInterval, "33");
        frames = AnimationFrames::PreviewAsPressedNow(session);
    }
    void TearDown() override { SetWriteFaultForTesting(std::nullopt); }

    AnimationOptions Options(AnimationFormat format) const {
        AnimationOptions o;
        o.format = format;
        o.size.width = kWidth;
        o.size.height = kHeight;
        o.rate = *FrameRateOfInterval(frames->Interval());
        return o;
    }
    // The frames the preview shows, 1..count.
    std::vector<FastDIB> Expected(int count) {
        frames->Rewind();
        std::vector<FastDIB> expected;
        for (int i = 0; i < count; ++i) {
            FastDIB copy;
            copy.CopyFrom(frames->NextFrame());
            expected.push_back(std::move(copy));
        }
        return expected;
    }
    std::string File(const char* name) const { return (folder / name).string(); }

    std::unique_ptr<AnimationFrames> frames;
    ScratchFolder folder{"ondulix-anim"};
};

TEST_F(AnimationWriterTest, LosslessFormatsGiveBackTheFramesByteForByte) {
    constexpr int kFrames = 9;
    const std::vector<FastDIB> expected = Expected(kFrames);
    {
        SCOPED_TRACE("APNG");
        ASSERT_TRUE(WriteAnimation(File("a.apng"), Options(AnimationFormat::Apng), *frames, kFrames));
        const DecodedAnimation apng = DecodeAnimation(File("a.apng"), kWidth, kHeight);
        EXPECT_EQ(apng.width, kWidth);
        EXPECT_EQ(apng.height, kHeight);
        EXPECT_EQ(apng.packets, kFrames);
        ASSERT_EQ(apng.frames.size(), expected.size());
        for (int i = 0; i < kFrames; ++i) EXPECT_TRUE(SameFrame(apng.frames[i], expected[i])) << "frame " << i + 1;
    }
    {
        SCOPED_TRACE("WebP at quality 100");
        AnimationOptions options = Options(AnimationFormat::WebP);
        options.quality = 100;
        ASSERT_TRUE(WriteAnimation(File("a.webp"), options, *frames, kFrames));
        const WebPAnimation webp = ReadWebPAnimation(File("a.webp"));
        EXPECT_EQ(webp.width, kWidth);
        EXPECT_EQ(webp.height, kHeight);
        ASSERT_EQ(webp.frames.size(), expected.size());
        for (int i = 0; i < kFrames; ++i) EXPECT_TRUE(SameFrame(webp.frames[i], expected[i])) << "frame " << i + 1;
    }
}

TEST_F(AnimationWriterTest, VideoFormatsStayCloseToTheFrames) {
    constexpr int kFrames = 12;
    const std::vector<FastDIB> expected = Expected(kFrames);
    struct Case {
        AnimationFormat format;
        const char* name;
        int width, height;  // of the stream: H.264 in yuv420p takes even sides only
    };
    for (const Case& c : {Case{AnimationFormat::Mp4, "v.mp4", kWidth + 1, kHeight + 1},
                          Case{AnimationFormat::WebM, "v.webm", kWidth, kHeight}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteAnimation(File(c.name), Options(c.format), *frames, kFrames));
        const DecodedAnimation video = DecodeAnimation(File(c.name), kWidth, kHeight);
        EXPECT_EQ(video.width, c.width);
        EXPECT_EQ(video.height, c.height);
        EXPECT_EQ(video.packets, kFrames);
        EXPECT_NEAR(static_cast<double>(video.rateNum) / video.rateDen, 1000.0 / 33, 1e-3);
        ASSERT_EQ(video.frames.size(), expected.size());
        for (int i = 0; i < kFrames; ++i) EXPECT_GE(Psnr(expected[i], video.frames[i]), 38.0) << "frame " << i + 1;
    }
    // The moov atom comes before the frames' data.
    const std::vector<std::uint8_t> mp4 = Bytes(File("v.mp4"));
    const std::string text(mp4.begin(), mp4.end());
    EXPECT_LT(text.find("moov"), text.find("mdat"));
}

TEST_F(AnimationWriterTest, EveryEncodingSpeedKeepsTheFramesAndSmallIsNoLargerThanFast) {
    // Each speed is another preset, mode or method of the encoder: the frames
    // still come back as close (lossless WebP: exactly), and the slower the
    // speed the smaller the file.
    constexpr int kFrames = 12;
    const std::vector<FastDIB> expected = Expected(kFrames);
    struct Case {
        AnimationFormat format;
        int quality;  // 0: the format's default
        double psnr;  // every frame at least; 0: the same bytes
        const char* extension;
    };
    const Case cases[] = {{AnimationFormat::Mp4, 0, 38.0, "mp4"},
                          {AnimationFormat::WebM, 0, 38.0, "webm"},
                          {AnimationFormat::WebP, 0, 34.0, "webp"},
                          {AnimationFormat::WebP, 100, 0.0, "webp"}};
    for (const Case& c : cases) {
        std::uintmax_t fastBytes = 0;
        for (const EncodingSpeed speed : {EncodingSpeed::Fast, EncodingSpeed::Balanced, EncodingSpeed::Small}) {
            const std::string name = "s" + std::to_string(static_cast<int>(speed)) + "." + c.extension;
            SCOPED_TRACE(name + " at quality " + std::to_string(c.quality));
            AnimationOptions options = Options(c.format);
            options.quality = c.quality;
            options.speed = speed;
            ASSERT_TRUE(WriteAnimation(File(name.c_str()), options, *frames, kFrames));
            const std::vector<FastDIB> decoded = c.format == AnimationFormat::WebP
                                                     ? ReadWebPAnimation(File(name.c_str())).frames
                                                     : DecodeAnimation(File(name.c_str()), kWidth, kHeight).frames;
            ASSERT_EQ(decoded.size(), expected.size());
            for (int i = 0; i < kFrames; ++i) {
                if (c.psnr == 0) {
                    EXPECT_TRUE(SameFrame(decoded[i], expected[i])) << "frame " << i + 1;
                } else {
                    EXPECT_GE(Psnr(expected[i], decoded[i]), c.psnr) << "frame " << i + 1;
                }
            }
            const std::uintmax_t bytes = fs::file_size(File(name.c_str()));
            if (speed == EncodingSpeed::Fast) fastBytes = bytes;
            if (speed == EncodingSpeed::Small) {
                EXPECT_LE(bytes, fastBytes);
            }
        }
    }
}

TEST_F(AnimationWriterTest, GifHasExactDelaysItsLoopAndColoursCloseToTheFrames) {
    constexpr int kFrames = 100;  // 3.3 hundredths of a second each: 330 in all
    ASSERT_TRUE(WriteAnimation(File("a.gif"), Options(AnimationFormat::Gif), *frames, kFrames));
    const GifBlocks gif = ReadGifBlocks(File("a.gif"));
    EXPECT_EQ(gif.width, kWidth);
    EXPECT_EQ(gif.height, kHeight);
    ASSERT_EQ(gif.delays.size(), static_cast<std::size_t>(kFrames));
    int total = 0;
    for (int d : gif.delays) {
        EXPECT_TRUE(d == 3 || d == 4) << d;
        total += d;
    }
    EXPECT_EQ(total, 330);
    EXPECT_TRUE(gif.hasLoopBlock);
    EXPECT_EQ(gif.loopCount, 0);

    const std::vector<FastDIB> expected = Expected(kFrames);
    const DecodedAnimation decoded = DecodeAnimation(File("a.gif"), kWidth, kHeight);
    EXPECT_EQ(decoded.packets, kFrames);
    ASSERT_EQ(decoded.frames.size(), expected.size());
    for (int i = 0; i < kFrames; i += 9) EXPECT_LT(MeanError(expected[i], decoded.frames[i]), 8.0) << "frame " << i + 1;
}

TEST_F(AnimationWriterTest, LoopCountsAndRatesAsEachFormatStoresThem) {
    // The loop count is the number of plays; GIF's block counts the repeats
    // after the first, and one play has no block at all.
    for (const auto& [plays, gifBlock, gifCount] : {std::tuple{0, true, 0}, {1, false, -1}, {3, true, 2}}) {
        SCOPED_TRACE("plays " + std::to_string(plays));
        AnimationOptions options = Options(AnimationFormat::Gif);
        options.loopCount = plays;
        ASSERT_TRUE(WriteAnimation(File("l.gif"), options, *frames, 3));
        const GifBlocks gif = ReadGifBlocks(File("l.gif"));
        EXPECT_EQ(gif.hasLoopBlock, gifBlock);
        EXPECT_EQ(gif.loopCount, gifCount);

        options.format = AnimationFormat::WebP;
        ASSERT_TRUE(WriteAnimation(File("l.webp"), options, *frames, 3));
        EXPECT_EQ(ReadWebPAnimation(File("l.webp")).loopCount, plays);

        options.format = AnimationFormat::Apng;
        ASSERT_TRUE(WriteAnimation(File("l.apng"), options, *frames, 3));
        EXPECT_EQ(ApngControl(Bytes(File("l.apng"))), (std::pair<std::uint32_t, std::uint32_t>(3, plays)));
    }
    // WebP's durations are whole milliseconds that add up to the exact time.
    AnimationOptions options = Options(AnimationFormat::WebP);
    options.rate = FrameRate{30, 1};
    ASSERT_TRUE(WriteAnimation(File("r.webp"), options, *frames, 30));
    const WebPAnimation webp = ReadWebPAnimation(File("r.webp"));
    int total = 0;
    for (int d : webp.durations) total += d;
    EXPECT_EQ(webp.durations.size(), 30u);
    EXPECT_EQ(total, 1000);
    // APNG, read back through libavformat.
    options.format = AnimationFormat::Apng;
    ASSERT_TRUE(WriteAnimation(File("r.apng"), options, *frames, 5));
    const DecodedAnimation apng = DecodeAnimation(File("r.apng"), kWidth, kHeight);
    EXPECT_NEAR(static_cast<double>(apng.rateNum) / apng.rateDen, 30.0, 1e-6);
}

// The chunks of a PNG file in order, each with whether its CRC-32 (computed
// here, bit by bit, as the PNG book gives it) matches.
struct PngChunk {
    std::string type;
    std::vector<std::uint8_t> data;
    bool crcMatches;
};
std::vector<PngChunk> PngChunks(const std::vector<std::uint8_t>& b) {
    const auto be = [&](std::size_t at) {
        return std::uint32_t{b.at(at)} << 24 | std::uint32_t{b.at(at + 1)} << 16 | std::uint32_t{b.at(at + 2)} << 8 |
               b.at(at + 3);
    };
    std::vector<PngChunk> chunks;
    for (std::size_t at = 8; at + 12 <= b.size();) {
        const std::uint32_t length = be(at);
        std::uint32_t crc = 0xFFFFFFFF;
        for (std::size_t i = at + 4; i < at + 8 + length; ++i) {
            crc ^= b.at(i);
            for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
        }
        chunks.push_back({std::string(b.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                      b.begin() + static_cast<std::ptrdiff_t>(at + 8)),
                          std::vector<std::uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                                    b.begin() + static_cast<std::ptrdiff_t>(at + 8 + length)),
                          (crc ^ 0xFFFFFFFF) == be(at + 8 + length)});
        at += 12 + length;
    }
    return chunks;
}

TEST_F(AnimationWriterTest, ApngChunksHaveTheirCrcsOneRunOfSequenceNumbersAndTheFrameCount) {
    const auto be = [](const std::vector<std::uint8_t>& d, std::size_t at) {
        return std::uint32_t{d.at(at)} << 24 | std::uint32_t{d.at(at + 1)} << 16 | std::uint32_t{d.at(at + 2)} << 8 |
               d.at(at + 3);
    };
    for (const int count : {1, 2, 7}) {  // 7: more frames than the writer keeps in hand
        SCOPED_TRACE(std::to_string(count) + " frames");
        ASSERT_TRUE(WriteAnimation(File("c.apng"), Options(AnimationFormat::Apng), *frames, count));
        const std::vector<std::uint8_t> bytes = Bytes(File("c.apng"));
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8),
                  (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
        const std::vector<PngChunk> chunks = PngChunks(bytes);
        std::string order;
        std::uint32_t sequence = 0;
        for (const PngChunk& c : chunks) {
            EXPECT_TRUE(c.crcMatches) << c.type;
            order += c.type + " ";
            if (c.type == "fcTL" || c.type == "fdAT") {
                EXPECT_EQ(be(c.data, 0), sequence++) << c.type;
            }
            if (c.type == "fcTL") {
                ASSERT_EQ(c.data.size(), 26u);
                // The first frame is the whole picture; a later one lies within it.
                const std::uint32_t w = be(c.data, 4), h = be(c.data, 8), x = be(c.data, 12), y = be(c.data, 16);
                if (sequence == 1) {
                    EXPECT_EQ(w, static_cast<std::uint32_t>(kWidth));
                    EXPECT_EQ(h, static_cast<std::uint32_t>(kHeight));
                    EXPECT_EQ(x + y, 0u);
                }
                EXPECT_TRUE(w >= 1 && h >= 1 && x + w <= kWidth && y + h <= kHeight);
                EXPECT_EQ(c.data[24], 0);  // never disposed
                EXPECT_EQ(c.data[20] << 8 | c.data[21], 33);  // 33 / 1000 s, the preview's interval
                EXPECT_EQ(c.data[22] << 8 | c.data[23], 1000);
            }
        }
        std::string expected = "IHDR acTL fcTL IDAT ";
        for (int i = 1; i < count; ++i) expected += "fcTL fdAT ";
        EXPECT_EQ(order, expected + "IEND ");
        EXPECT_EQ(ApngControl(bytes), (std::pair<std::uint32_t, std::uint32_t>(count, 0)));
        EXPECT_EQ(bytes.size(), [&] {
            std::size_t total = 8;
            for (const PngChunk& c : chunks) total += 12 + c.data.size();
            return total;
        }());
    }
}

// Frames given as pictures.
class ListFrames : public FrameSource {
public:
    explicit ListFrames(const std::vector<FastDIB>& frames) : frames_(frames) {}
    void Rewind() override { made_ = 0; }
    const FastDIB& NextFrame() override { return frames_.at(made_++); }

private:
    const std::vector<FastDIB>& frames_;
    std::size_t made_ = 0;
};

// What an APNG's frames cover and how they are drawn: the pixel format of the
// file, the rectangle of each frame after the first, and whether any frame is
// blended over the one before.
struct ApngLayout {
    int colourType = -1;
    std::vector<std::array<std::uint32_t, 4>> areas;  // x, y, width, height
    bool blendsOver = false;
};
ApngLayout LayoutOf(const std::vector<std::uint8_t>& bytes) {
    const auto be = [](const std::vector<std::uint8_t>& d, std::size_t at) {
        return std::uint32_t{d.at(at)} << 24 | std::uint32_t{d.at(at + 1)} << 16 | std::uint32_t{d.at(at + 2)} << 8 |
               d.at(at + 3);
    };
    ApngLayout layout;
    for (const PngChunk& c : PngChunks(bytes)) {
        if (c.type == "IHDR") layout.colourType = c.data.at(9);
        if (c.type != "fcTL") continue;
        layout.areas.push_back({be(c.data, 12), be(c.data, 16), be(c.data, 4), be(c.data, 8)});
        layout.blendsOver = layout.blendsOver || c.data.at(25) == 1;
    }
    return layout;
}

TEST_F(AnimationWriterTest, ApngFramesCoverWhatChangedBlendWhereThatIsSmallerAndDecodeExactly) {
    constexpr int kCount = 6;
    const std::vector<FastDIB> moving = Expected(kCount);
    // The preview's frames with the top half kept still, as a motion mask
    // keeps it.
    std::vector<FastDIB> halfStill;
    for (const FastDIB& f : moving) {
        halfStill.push_back(Copy(f));
        for (int y = 0; y < kHeight / 2; ++y) std::memcpy(halfStill.back().Row(y), moving[0].Row(y), 3 * kWidth);
    }
    // A still picture of noise where one pixel in eleven changes each frame,
    // across the whole of it: every frame's rectangle is the picture, most of
    // it still, and cheaper transparent than repeated. (On a smooth picture
    // the pixels repeated deflate to less.)
    const FastDIB noise = NoisePicture(kWidth, kHeight, 5);
    std::vector<FastDIB> sparse;
    for (int i = 0; i < kCount; ++i) {
        sparse.push_back(Copy(noise));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if ((x * 7 + y * 3 + i) % 11 == 0) sparse.back().Row(y)[3 * x + 1] ^= static_cast<std::uint8_t>(0x40 + i);
    }
    // The same frame over and over: a later frame is a single pixel.
    std::vector<FastDIB> same;
    for (int i = 0; i < kCount; ++i) same.push_back(Copy(moving[2]));
    // Blocks of four flat colours moving a pixel a frame: only their edges
    // change, so most of each rectangle stays, but flat colour repeated
    // deflates to less than transparency and its alpha.
    constexpr std::uint8_t kColours[4][3] = {{160, 64, 32}, {40, 200, 240}, {250, 250, 250}, {50, 30, 200}};
    std::vector<FastDIB> flat;
    for (int i = 0; i < kCount; ++i) {
        flat.emplace_back(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                std::memcpy(flat.back().Row(y) + 3 * x, kColours[((x + i) / 23 + (y + i / 2) / 17) % 4], 3);
    }
    struct Case {
        const char* name;
        const std::vector<FastDIB>* frames;
        int colourType;   // 2: RGB, 6: RGBA
        int stillRows;    // rows at the top that no frame after the first covers
        bool blendsOver;
    };
    const Case cases[] = {{"moving everywhere", &moving, 2, 0, false},
                          {"top half still", &halfStill, 2, kHeight / 2, false},
                          {"a few pixels everywhere", &sparse, 6, 0, true},
                          {"flat colours moving", &flat, 2, 0, false},
                          {"the same frame", &same, 2, 0, false}};
    std::map<std::string, std::uintmax_t> sizes;
    for (const Case& c : cases) {
        for (const EncodingSpeed speed : {EncodingSpeed::Fast, EncodingSpeed::Small}) {
            SCOPED_TRACE(std::string(c.name) + (speed == EncodingSpeed::Fast ? ", fast" : ", small"));
            ListFrames source(*c.frames);
            AnimationOptions options = Options(AnimationFormat::Apng);
            options.speed = speed;
            ASSERT_TRUE(WriteAnimation(File("m.apng"), options, source, kCount));
            const ApngLayout layout = LayoutOf(Bytes(File("m.apng")));
            EXPECT_EQ(layout.colourType, c.colourType);
            EXPECT_EQ(layout.blendsOver, c.blendsOver);
            ASSERT_EQ(layout.areas.size(), static_cast<std::size_t>(kCount));
            for (std::size_t i = 1; i < layout.areas.size(); ++i) {
                EXPECT_GE(layout.areas[i][1], static_cast<std::uint32_t>(c.stillRows)) << "frame " << i + 1;
                if (c.frames == &same) {
                    EXPECT_EQ(layout.areas[i][2] * layout.areas[i][3], 1u) << "frame " << i + 1;
                }
            }
            const DecodedAnimation decoded = DecodeAnimation(File("m.apng"), kWidth, kHeight);
            ASSERT_EQ(decoded.frames.size(), c.frames->size());
            for (int i = 0; i < kCount; ++i)
                EXPECT_TRUE(SameFrame(decoded.frames[i], (*c.frames)[i])) << "frame " << i + 1;
            if (speed == EncodingSpeed::Fast) sizes[c.name] = fs::file_size(File("m.apng"));
        }
    }
    EXPECT_LT(sizes["top half still"], sizes["moving everywhere"] * 3 / 4);
    EXPECT_LT(sizes["the same frame"], sizes["moving everywhere"] / 2);
}

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// The chunks of a WebP file after its 12-byte RIFF head, as a reader walks
// them: each starts at an even offset, after the padding of an odd size.
struct RiffChunk {
    std::string tag;
    std::size_t at;  // of its data
    std::uint32_t size;
};
std::vector<RiffChunk> RiffChunks(const std::vector<std::uint8_t>& b, std::size_t& end) {
    std::vector<RiffChunk> chunks;
    std::size_t at = 12;
    for (; at + 8 <= b.size(); at += 8 + chunks.back().size + (chunks.back().size & 1)) {
        EXPECT_EQ(at % 2, 0u);
        chunks.push_back(
            {std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4)),
             at + 8, Le(b, at + 4, 4)});
    }
    end = at;
    return chunks;
}

// Where an ANMF chunk puts its frame on the canvas.
struct AnmfArea {
    int x, y, width, height;
};
AnmfArea AreaOf(const std::vector<std::uint8_t>& b, const RiffChunk& anmf) {
    return {static_cast<int>(Le(b, anmf.at, 3)) * 2, static_cast<int>(Le(b, anmf.at + 3, 3)) * 2,
            static_cast<int>(Le(b, anmf.at + 6, 3)) + 1, static_cast<int>(Le(b, anmf.at + 9, 3)) + 1};
}

// Lossy frames blended over the ones before keep their quality: a pixel left
// to show through keeps what it looked like, and what is encoded again is as
// close as in the first frame. A grainy picture whose grain changes each frame
// in a checkerboard of blocks in the bottom half, as a motion mask of patches
// keeps the rest still: every frame's area is the bottom half, half of it
// still, and every frame as hard to encode as the first.
TEST_F(AnimationWriterTest, LossyWebPFramesBlendedOverTheOnesBeforeKeepTheirQuality) {
    constexpr int kCount = 24;
    const FastDIB smooth = Smooth(kWidth, kHeight);
    const auto grainy = [&](std::uint32_t seed) {
        FastDIB p = Copy(smooth);
        const FastDIB noise = NoisePicture(kWidth, kHeight, seed);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < 3 * kWidth; ++x)
                p.Row(y)[x] = static_cast<std::uint8_t>(std::clamp(p.Row(y)[x] + noise.Row(y)[x] % 41 - 20, 0, 255));
        return p;
    };
    std::vector<FastDIB> frames;
    frames.push_back(grainy(0));
    for (int i = 1; i < kCount; ++i) {
        frames.push_back(Copy(frames[0]));
        const FastDIB grain = grainy(static_cast<std::uint32_t>(i));
        for (int y = kHeight / 2; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if ((x / 8 + y / 8) % 2 == 0) std::memcpy(frames.back().Row(y) + 3 * x, grain.Row(y) + 3 * x, 3);
    }
    for (const int quality : {30, 75}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        ListFrames source(frames);
        AnimationOptions options = Options(AnimationFormat::WebP);
        options.quality = quality;
        ASSERT_TRUE(WriteAnimation(File("g.webp"), options, source, kCount));
        const WebPAnimation webp = ReadWebPAnimation(File("g.webp"));
        ASSERT_EQ(webp.frames.size(), frames.size());
        const double first = Psnr(frames.front(), webp.frames.front());
        for (int i = 1; i < kCount; ++i) EXPECT_GE(Psnr(frames[i], webp.frames[i]), first - 0.5) << "frame " << i + 1;
        const std::vector<std::uint8_t> b = Bytes(File("g.webp"));
        std::size_t end = 0;
        const std::vector<RiffChunk> chunks = RiffChunks(b, end);
        ASSERT_EQ(chunks.size(), 2u + kCount);
        int blended = 0;
        for (int i = 1; i < kCount; ++i) blended += (b[chunks[2 + static_cast<std::size_t>(i)].at + 15] & 0x02) == 0;
        EXPECT_EQ(blended, kCount - 1);
    }
}

// The encoding speeds are a ladder on every kind of picture: Small's file is
// smaller than Balanced's, and for the lossy formats at least as close to
// the frames (mean PSNR; MP4 within a tenth of a dB); a speed a format does not
// offer writes the same bytes as the one it stands for. A grainy picture, a
// smooth one and one of four flat colours, each panned a little every frame
// so that every frame moves everywhere.
TEST_F(AnimationWriterTest, SmallGivesASmallerFileThanBalancedOnEveryKindOfPicture) {
    constexpr int kW = 320, kH = 240, kCount = 8;
    const FastDIB smooth = Smooth(kW, kH);
    FastDIB grainy = Copy(smooth);
    const FastDIB noise = NoisePicture(kW, kH, 5);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < 3 * kW; ++x)
            grainy.Row(y)[x] = static_cast<std::uint8_t>(std::clamp(grainy.Row(y)[x] + noise.Row(y)[x] % 25 - 12, 0, 255));
    constexpr std::uint8_t kColours[4][3] = {{160, 64, 32}, {40, 200, 240}, {250, 250, 250}, {50, 30, 200}};
    FastDIB flat(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            std::memcpy(flat.Row(y) + 3 * x,
                        kColours[(x / 53 + y / 41 + ((x - 150) * (x - 150) + (y - 110) * (y - 110) < 4900)) % 4], 3);
    const auto panned = [&](const FastDIB& picture) {
        std::vector<FastDIB> frames;
        for (int i = 0; i < kCount; ++i) {
            FastDIB f(kW, kH);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    std::memcpy(f.Row(y) + 3 * x, picture.Row((y + i) % kH) + 3 * ((x + 2 * i) % kW), 3);
            frames.push_back(std::move(f));
        }
        return frames;
    };
    struct Kind {
        const char* name;
        std::vector<FastDIB> frames;
    };
    const Kind kinds[] = {{"grain", panned(grainy)}, {"smooth", panned(smooth)}, {"flat", panned(flat)}};
    struct Case {
        AnimationFormat format;
        int quality;  // 0: the format's default
        // How much further from the frames (PSNR, dB) Small may be: MP4 only
        // promises about as close, WebM and lossy WebP no further.
        double slack;
    };
    const Case cases[] = {{AnimationFormat::Mp4, 0, 0.1},
                          {AnimationFormat::WebM, 0, 0.0},
                          {AnimationFormat::WebP, 0, 0.0},
                          {AnimationFormat::WebP, 100, 0.0},
                          {AnimationFormat::Apng, 0, 0.0}};
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            const AnimationFormatInfo& info = FormatInfo(c.format);
            SCOPED_TRACE(std::string(kind.name) + ", " + info.name + " at quality " + std::to_string(c.quality));
            const bool lossy = c.format == AnimationFormat::Mp4 || c.format == AnimationFormat::WebM ||
                               (c.format == AnimationFormat::WebP && c.quality < 100);
            std::map<EncodingSpeed, std::vector<std::uint8_t>> files;
            std::map<EncodingSpeed, double> psnr;
            for (const EncodingSpeed speed : {EncodingSpeed::Balanced, EncodingSpeed::Small}) {
                const std::string name = std::string("l") + std::to_string(static_cast<int>(speed)) + "." + info.extension;
                ListFrames source(kind.frames);
                AnimationOptions options;
                options.format = c.format;
                options.size.width = kW;
                options.size.height = kH;
                options.rate = FrameRate{25, 1};
                options.quality = c.quality;
                options.speed = speed;
                ASSERT_TRUE(WriteAnimation(File(name.c_str()), options, source, kCount));
                files[speed] = Bytes(File(name.c_str()));
                if (!lossy) continue;
                const std::vector<FastDIB> decoded = c.format == AnimationFormat::WebP
                                                         ? ReadWebPAnimation(File(name.c_str())).frames
                                                         : DecodeAnimation(File(name.c_str()), kW, kH).frames;
                ASSERT_EQ(decoded.size(), kind.frames.size());
                double sum = 0;
                for (int i = 0; i < kCount; ++i) sum += Psnr(kind.frames[i], decoded[i]);
                psnr[speed] = sum / kCount;
            }
            if (!EncodingSpeeds(c.format, c.quality, std::int64_t{kW} * kH).small) {
                EXPECT_EQ(files[EncodingSpeed::Small], files[EncodingSpeed::Balanced]);
                continue;
            }
            EXPECT_LT(files[EncodingSpeed::Small].size(), files[EncodingSpeed::Balanced].size());
            if (lossy) {
                EXPECT_GE(psnr[EncodingSpeed::Small], psnr[EncodingSpeed::Balanced] - c.slack);
            }
        }
    }
}

TEST_F(AnimationWriterTest, WebPIsOneRiffFileOfAnAnimationHeaderAndAnAnmfChunkPerFrame) {
    // The picture's odd sides; lossless frames, whose data is often of odd
    // size, and lossy ones.
    for (const auto& [count, quality, data] : {std::tuple{1, 0, "VP8 "}, {2, 100, "VP8L"}, {7, 0, "VP8 "}}) {
        SCOPED_TRACE(std::to_string(count) + " frames at quality " + std::to_string(quality));
        AnimationOptions options = Options(AnimationFormat::WebP);
        options.quality = quality;
        ASSERT_TRUE(WriteAnimation(File("c.webp"), options, *frames, count));
        const std::vector<std::uint8_t> b = Bytes(File("c.webp"));
        ASSERT_GE(b.size(), 12u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WEBP");
        EXPECT_EQ(Le(b, 4, 4), b.size() - 8);
        std::size_t end = 0;
        const std::vector<RiffChunk> chunks = RiffChunks(b, end);
        EXPECT_EQ(end, b.size());
        std::string order;
        for (const RiffChunk& c : chunks) order += c.tag + " ";
        std::string expected = "VP8X ANIM ";
        for (int i = 0; i < count; ++i) expected += "ANMF ";
        ASSERT_EQ(order, expected);

        EXPECT_EQ(chunks[0].size, 10u);
        EXPECT_EQ(b[chunks[0].at], 0x02);  // an animation, no alpha
        EXPECT_EQ(Le(b, chunks[0].at + 4, 3) + 1, static_cast<std::uint32_t>(kWidth));
        EXPECT_EQ(Le(b, chunks[0].at + 7, 3) + 1, static_cast<std::uint32_t>(kHeight));
        for (std::size_t i = 2; i < chunks.size(); ++i) {
            const RiffChunk& anmf = chunks[i];
            const AnmfArea area = AreaOf(b, anmf);
            EXPECT_TRUE(area.x + area.width <= kWidth && area.y + area.height <= kHeight) << "frame " << i - 1;
            EXPECT_EQ(b[anmf.at + 15], 0x02) << "frame " << i - 1;  // not blended, not disposed
            // The frame's data: one chunk filling the rest of the ANMF chunk.
            ASSERT_GE(anmf.size, 24u);
            EXPECT_EQ(std::string(b.begin() + static_cast<std::ptrdiff_t>(anmf.at + 16),
                                  b.begin() + static_cast<std::ptrdiff_t>(anmf.at + 20)),
                      data);
            const std::uint32_t inner = Le(b, anmf.at + 20, 4);
            EXPECT_EQ(16 + 8 + inner + (inner & 1), anmf.size) << "frame " << i - 1;
        }
    }
}

TEST_F(AnimationWriterTest, WebPFramesStartAtTheirTimeRoundedDownToTheMillisecond) {
    struct Case {
        FrameRate rate;
        std::vector<int> durations;
    };
    const Case cases[] = {{{24, 1}, {41, 42, 42, 41, 42}},
                          {{30000, 1001}, {33, 33, 34, 33, 33}},
                          {{80, 1}, {12, 13, 12, 13, 12}},
                          {{1000, 7}, {7, 7, 7, 7, 7}},
                          {{3, 1}, {333, 333, 334, 333, 333}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate.num) + "/" + std::to_string(c.rate.den));
        AnimationOptions options = Options(AnimationFormat::WebP);
        options.rate = c.rate;
        ASSERT_TRUE(WriteAnimation(File("d.webp"), options, *frames, 5));
        EXPECT_EQ(ReadWebPAnimation(File("d.webp")).durations, c.durations);
    }
}

// A still picture with two patches of noise far apart that move a few pixels
// a frame, as where a motion mask keeps the rest still: the first alone, then
// both, then neither, then each alone.
class PatchFrames : public FrameSource {
public:
    static constexpr int kFrames = 6;
    void Rewind() override { made_ = 0; }
    const FastDIB& NextFrame() override {
        static constexpr int kStepA[kFrames] = {0, 1, 2, 2, 2, 3}, kStepB[kFrames] = {0, 0, 1, 1, 2, 2};
        frame_.CopyFrom(background_);
        patch_.DrawTo(frame_.Surface(), 31 + 3 * kStepA[made_], 17 + kStepA[made_]);
        patch_.DrawTo(frame_.Surface(), 110 + 2 * kStepB[made_], 70 + kStepB[made_]);
        ++made_;
        return frame_;
    }

private:
    FastDIB background_ = Smooth(kWidth, kHeight);
    FastDIB patch_ = NoisePicture(9, 5, 7);
    FastDIB frame_;
    int made_ = 0;
};

TEST_F(AnimationWriterTest, WebPFramesCoverWhatChangedAndStillDecodeToTheFrames) {
    PatchFrames patch;
    std::vector<FastDIB> expected;
    for (int i = 0; i < PatchFrames::kFrames; ++i) expected.push_back(Copy(patch.NextFrame()));
    for (const auto& [quality, psnr] : {std::pair{100, 0.0}, {0, 30.0}}) {  // noise: lossy keeps less of it
        SCOPED_TRACE("quality " + std::to_string(quality));
        AnimationOptions options = Options(AnimationFormat::WebP);
        options.quality = quality;
        ASSERT_TRUE(WriteAnimation(File("p.webp"), options, patch, PatchFrames::kFrames));
        const WebPAnimation webp = ReadWebPAnimation(File("p.webp"));
        ASSERT_EQ(webp.frames.size(), expected.size());
        for (int i = 0; i < PatchFrames::kFrames; ++i) {
            if (psnr == 0) {
                EXPECT_TRUE(SameFrame(webp.frames[i], expected[i])) << "frame " << i + 1;
            } else {
                EXPECT_GE(Psnr(expected[i], webp.frames[i]), psnr) << "frame " << i + 1;
            }
        }
        const std::vector<std::uint8_t> b = Bytes(File("p.webp"));
        std::size_t end = 0;
        const std::vector<RiffChunk> chunks = RiffChunks(b, end);
        ASSERT_EQ(chunks.size(), 2u + PatchFrames::kFrames);
        const AnmfArea first = AreaOf(b, chunks[2]);
        EXPECT_TRUE(first.x == 0 && first.y == 0 && first.width == kWidth && first.height == kHeight);
        bool blends = false;
        for (int i = 1; i < PatchFrames::kFrames; ++i) {
            const RiffChunk& anmf = chunks[2 + static_cast<std::size_t>(i)];
            const AnmfArea area = AreaOf(b, anmf);
            if (i == 2) {
                // Both patches: what lies between them stays, transparent.
                EXPECT_EQ(b[anmf.at + 15] & 0x02, 0) << "frame " << i + 1;
            } else {
                // One patch and where it was, or a frame like the one before.
                EXPECT_LE(area.width * area.height, 16 * 8) << "frame " << i + 1;
            }
            blends = blends || (b[anmf.at + 15] & 0x02) == 0;
        }
        // The canvas says it has alpha when a frame has transparent pixels.
        EXPECT_EQ((b[chunks[0].at] & 0x10) != 0, blends);
    }
}

// Frames of blocks of a few colours far apart, moving a block a frame.
class BlockFrames : public FrameSource {
public:
    explicit BlockFrames(int width = kWidth, int height = kHeight, int colours = 6)
        : width_(width), height_(height), colours_(colours) {}
    void Rewind() override { made_ = 0; }
    const FastDIB& NextFrame() override {
        static constexpr std::uint32_t kColours[] = {0x000000, 0xFFFFFF, 0x2040C0, 0xC04020, 0x30B050, 0x808080};
        frame_.Resize(width_, height_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) frame_.WritePixel(y, x, kColours[(x / 8 + y / 8 + made_) % colours_]);
        ++made_;
        return frame_;
    }

private:
    int width_, height_, colours_;
    FastDIB frame_;
    int made_ = 0;
};

// The colour table holds the colours and the transparent entry, rounded up
// to a power of two (at least 2), written once: no image has a table of its
// own, and each image's LZW starts at the table's width (at least 2).
TEST_F(AnimationWriterTest, GifOfFewerColoursThanItsPaletteKeepsThemExactly) {
    struct Case {
        int colours, tableEntries, codeSize;
    };
    for (const Case c : {Case{1, 2, 2}, Case{3, 4, 2}, Case{4, 8, 3}, Case{6, 8, 3}}) {
        BlockFrames blocks(kWidth, kHeight, c.colours);
        for (const int quality : {100, 4}) {  // 255 entries; 9, still more than the colours
            SCOPED_TRACE(std::to_string(c.colours) + " colours, quality " + std::to_string(quality));
            AnimationOptions options = Options(AnimationFormat::Gif);
            options.quality = quality;
            ASSERT_TRUE(WriteAnimation(File("b.gif"), options, blocks, 4));
            const GifBlocks gif = ReadGifBlocks(File("b.gif"));
            EXPECT_EQ(gif.globalEntries, c.tableEntries);
            EXPECT_EQ(gif.localEntries, std::vector<int>(4, 0));
            EXPECT_EQ(gif.codeSizes, std::vector<int>(4, c.codeSize));
            const DecodedAnimation decoded = DecodeAnimation(File("b.gif"), kWidth, kHeight);
            ASSERT_EQ(decoded.frames.size(), 4u);
            blocks.Rewind();
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(SameFrame(decoded.frames[i], blocks.NextFrame())) << "frame " << i + 1;
        }
    }
}

// The threads the process runs now.
int ThreadsOfProcess() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// The options' thread bound reaches the encoders, not only the frames.
// Bound to one, no format runs a thread beside the writer's: the frames are
// made and compressed on the writer's thread. Bound to more than there are
// cores, the formats that
// compress frames side by side run as many as they are allowed, so the bound
// and not the core count sizes their queue.
TEST_F(AnimationWriterTest, TheThreadBoundReachesEveryEncoder) {
    Expected(2);  // the frames' own threads run before the count starts
    const int before = ThreadsOfProcess();
    ASSERT_GT(before, 0);
    const int many = CoreCount() + 2;
    for (const AnimationFormatInfo& info : AnimationFormats()) {
        for (const int threads : {1, many}) {
            SCOPED_TRACE(std::string(info.name) + " on " + std::to_string(threads) + " threads");
            AnimationOptions options = Options(info.format);
            options.threads = threads;
            int most = 0;
            const std::string target = File("t.") + info.extension;
            ASSERT_TRUE(WriteAnimation(target, options, *frames, 8, [&](std::int64_t, std::int64_t) {
                most = std::max(most, ThreadsOfProcess() - before);
                return true;
            }));
            const bool queued = info.format == AnimationFormat::Gif || info.format == AnimationFormat::Apng ||
                                info.format == AnimationFormat::WebP;
            if (threads == 1) {
                EXPECT_EQ(most, 0);
            } else if (queued) {
                EXPECT_GE(most, many);
            }
        }
    }
}

// Pixels of 200 colours in no order, each colour in a cell of its own, so
// that the palette keeps them all: the LZW table fills and starts again
// several times a frame. The second frame changes a rectangle, the third
// nothing, the fourth one pixel at the top left.
class NoiseFrames : public FrameSource {
public:
    NoiseFrames() {
        std::uint32_t seed = 12345;
        const auto colour = [&] {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t i = (seed >> 16) % 200;
            return (i % 50 * 5) << 16 | (i / 50 * 60) << 8 | 0x80;
        };
        frames_.resize(4);
        frames_[0].Resize(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) frames_[0].WritePixel(y, x, colour());
        frames_[1].CopyFrom(frames_[0]);
        for (int y = 10; y < 60; ++y)
            for (int x = 30; x < 121; ++x) frames_[1].WritePixel(y, x, colour());
        frames_[2].CopyFrom(frames_[1]);
        frames_[3].CopyFrom(frames_[2]);
        frames_[3].WritePixel(0, 0, 0xF00080);
    }
    void Rewind() override { made_ = 0; }
    const FastDIB& NextFrame() override { return frames_[made_++ % frames_.size()]; }

private:
    std::vector<FastDIB> frames_;
    std::size_t made_ = 0;
};

TEST_F(AnimationWriterTest, GifOfManyColoursInNoOrderDecodesExactly) {
    NoiseFrames noise;
    AnimationOptions options = Options(AnimationFormat::Gif);
    options.quality = 100;
    ASSERT_TRUE(WriteAnimation(File("n.gif"), options, noise, 4));
    const DecodedAnimation decoded = DecodeAnimation(File("n.gif"), kWidth, kHeight);
    ASSERT_EQ(decoded.frames.size(), 4u);
    noise.Rewind();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameFrame(decoded.frames[i], noise.NextFrame())) << "frame " << i + 1;
}

// A frame source that fails like an effect at frame k.
class FailingFrames : public FrameSource {
public:
    FailingFrames(FrameSource& inner, int failAt) : inner_(inner), failAt_(failAt) {}
    void Rewind() override {
        inner_.Rewind();
        made_ = 0;
    }
    const FastDIB& NextFrame() override {
        if (++made_ == failAt_) throw EffectError("Floating point division by zero");
        return inner_.NextFrame();
    }

private:
    FrameSource& inner_;
    int failAt_;
    int made_ = 0;
};

// Frames of more than 3 million pixels are encoded one at a time by another
// method, each made while the one before is encoded: still exactly the frames.
TEST_F(AnimationWriterTest, LargeLosslessWebPStillDecodesToTheFrames) {
    constexpr int kLargeWidth = 2002, kLargeHeight = 1501, kFrames = 3;
    BlockFrames blocks(kLargeWidth, kLargeHeight);
    std::vector<FastDIB> expected;
    for (int i = 0; i < kFrames; ++i) expected.push_back(Copy(blocks.NextFrame()));
    AnimationOptions options = Options(AnimationFormat::WebP);
    options.size.width = kLargeWidth;
    options.size.height = kLargeHeight;
    options.quality = 100;
    ASSERT_TRUE(WriteAnimation(File("large.webp"), options, blocks, kFrames));
    const WebPAnimation webp = ReadWebPAnimation(File("large.webp"));
    ASSERT_EQ(webp.frames.size(), expected.size());
    for (int i = 0; i < kFrames; ++i) EXPECT_TRUE(SameFrame(webp.frames[i], expected[i])) << "frame " << i + 1;
    // Made on the writer's thread rather than ahead: a cancel or a failing
    // frame still leaves nothing behind.
    EXPECT_FALSE(WriteAnimation(File("gone.webp"), options, blocks, kFrames,
                                [](std::int64_t done, std::int64_t) { return done < 2; }));
    FailingFrames failing(blocks, 2);
    EXPECT_THROW(WriteAnimation(File("gone.webp"), options, failing, kFrames), EffectError);
    EXPECT_FALSE(fs::exists(File("gone.webp")));
}

// A frame source whose frame k is wider than the others.
class ResizingFrames : public FrameSource {
public:
    ResizingFrames(FrameSource& inner, int wideAt) : inner_(inner), wideAt_(wideAt) {}
    void Rewind() override {
        inner_.Rewind();
        made_ = 0;
    }
    const FastDIB& NextFrame() override {
        const FastDIB& frame = inner_.NextFrame();
        if (++made_ != wideAt_) return frame;
        wide_.Resize(frame.Width() + 2, frame.Height());
        return wide_;
    }

private:
    FrameSource& inner_;
    int wideAt_;
    int made_ = 0;
    FastDIB wide_;
};

TEST_F(AnimationWriterTest, CancelErrorsAndFailedWritesLeaveTheOldFileAlone) {
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    for (const AnimationFormatInfo& info : AnimationFormats()) {
        SCOPED_TRACE(info.name);
        const std::string target = File((std::string("x.") + info.extension).c_str());
        const auto restore = [&] { std::ofstream(target, std::ios::binary).write("old", 3); };
        const auto untouched = [&] {
            EXPECT_EQ(Bytes(target), old);
            EXPECT_EQ(folder.Names(), std::vector<std::string>{fs::path(target).filename().string()});
        };
        restore();
        EXPECT_FALSE(WriteAnimation(target, Options(info.format), *frames, 6,
                                    [](std::int64_t done, std::int64_t) { return done < 4; }));
        untouched();

        FailingFrames failing(*frames, 4);
        EXPECT_THROW(WriteAnimation(target, Options(info.format), failing, 6), EffectError);
        untouched();

        // Whichever thread meets the wrong frame, the error comes at it: no
        // frame from it on is ever finished.
        ResizingFrames resizing(*frames, 4);
        std::int64_t given = 0;
        try {
            WriteAnimation(target, Options(info.format), resizing, 6, [&](std::int64_t done, std::int64_t) {
                given = done;
                return true;
            });
            ADD_FAILURE() << "a frame of another size was taken";
        } catch (const AnimationError& e) {
            EXPECT_NE(std::string(e.what()).find("Every frame of an animation has the same size"), std::string::npos)
                << e.what();
        }
        EXPECT_LE(given, 3);
        untouched();

        for (const std::size_t after : {std::size_t{0}, std::size_t{200}}) {
            SetWriteFaultForTesting(WriteFault{after, ENOSPC});
            try {
                WriteAnimation(target, Options(info.format), *frames, 6);
                ADD_FAILURE() << "no error after " << after << " bytes";
            } catch (const AtomicWriteError& e) {
                // The file was made: it is the writing that failed.
                EXPECT_EQ(e.ErrorNumber(), ENOSPC);
                EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + target + "\". No space left on device");
            }
            SetWriteFaultForTesting(std::nullopt);
            untouched();
        }
        // Then it works, replacing the file.
        ASSERT_TRUE(WriteAnimation(target, Options(info.format), *frames, 6));
        EXPECT_NE(Bytes(target), old);
        EXPECT_EQ(folder.Names().size(), 1u);
        fs::remove(target);
    }
}

// The frames complete in a file as far as it is written: APNG's fcTL chunks,
// WebP's ANMF chunks, GIF's images. A piece cut short counts for nothing.
std::int64_t FramesIn(const std::vector<std::uint8_t>& b, AnimationFormat format) {
    std::int64_t frames = 0;
    const auto le32 = [&](std::size_t at) {
        return std::size_t{b[at]} | std::size_t{b[at + 1]} << 8 | std::size_t{b[at + 2]} << 16 |
               std::size_t{b[at + 3]} << 24;
    };
    const auto be32 = [&](std::size_t at) {
        return std::size_t{b[at]} << 24 | std::size_t{b[at + 1]} << 16 | std::size_t{b[at + 2]} << 8 | b[at + 3];
    };
    if (format == AnimationFormat::Apng) {
        for (std::size_t at = 8; at + 8 <= b.size() && at + 12 + be32(at) <= b.size(); at += 12 + be32(at))
            frames += std::memcmp(&b[at + 4], "fcTL", 4) == 0;
    } else if (format == AnimationFormat::WebP) {
        for (std::size_t at = 12; at + 8 <= b.size() && at + 8 + le32(at + 4) <= b.size();
             at += 8 + le32(at + 4) + le32(at + 4) % 2)
            frames += std::memcmp(&b[at], "ANMF", 4) == 0;
    } else if (format == AnimationFormat::Gif) {
        if (b.size() < 13) return 0;
        std::size_t at = 13 + (b[10] & 0x80 ? 3u << ((b[10] & 7) + 1) : 0);
        // Sub-blocks up to the empty one; the place after it, or nothing.
        const auto skipBlocks = [&](std::size_t from) -> std::optional<std::size_t> {
            while (from < b.size() && b[from] != 0) from += 1 + b[from];
            if (from >= b.size()) return std::nullopt;
            return from + 1;
        };
        while (at < b.size()) {
            std::optional<std::size_t> next;
            if (b[at] == 0x21 && at + 2 < b.size()) {
                next = skipBlocks(at + 2);
            } else if (b[at] == 0x2C && at + 10 < b.size()) {
                const std::size_t table = b[at + 9] & 0x80 ? 3u << ((b[at + 9] & 7) + 1) : 0;
                next = skipBlocks(at + 10 + table + 1);
                if (next) ++frames;
            }
            if (!next) break;
            at = *next;
        }
    }
    return frames;
}

// The progress counts what the encoder has finished, not what it was handed:
// never more frames than the new file holds, one at a time, and the total
// only once the file is in place.
TEST_F(AnimationWriterTest, ProgressCountsTheFramesWrittenAndReachesTheTotalOnlyWhenTheFileIsInPlace) {
    constexpr std::int64_t kCount = 7;
    for (const AnimationFormatInfo& info : AnimationFormats()) {
        SCOPED_TRACE(info.name);
        const std::string target = File((std::string("p.") + info.extension).c_str());
        const std::string hidden = "." + fs::path(target).filename().string() + ".tmp-";
        const bool countable = info.format != AnimationFormat::Mp4 && info.format != AnimationFormat::WebM;
        std::vector<std::int64_t> told;
        ASSERT_TRUE(
            WriteAnimation(target, Options(info.format), *frames, kCount, [&](std::int64_t done, std::int64_t total) {
                told.push_back(done);
                EXPECT_EQ(total, kCount * info.passes);
                EXPECT_EQ(fs::exists(target), done == total) << done;
                // Frames of the pass that writes them: in the file by now.
                const std::int64_t written = done - (total - kCount);
                if (done == total || !countable || written <= 0) return true;
                for (const std::string& name : folder.Names()) {
                    if (name.starts_with(hidden)) {
                        EXPECT_LE(written, FramesIn(Bytes(folder / name), info.format)) << done;
                    }
                }
                return true;
            }));
        std::vector<std::int64_t> each(static_cast<std::size_t>(kCount * info.passes));
        std::iota(each.begin(), each.end(), 1);
        EXPECT_EQ(told, each);
        if (countable) {
            EXPECT_EQ(FramesIn(Bytes(target), info.format), kCount);
        }
        fs::remove(target);
    }
}

TEST(AnimationOptionsTest, SizesAndRatesBeyondAFormatGetAClearMessage) {
    struct Case {
        AnimationFormat format;
        int width, height;
        FrameRate rate;
        const char* message;  // empty: accepted
    };
    const Case cases[] = {
        {AnimationFormat::Gif, 65535, 2, {25, 1}, ""},
        {AnimationFormat::Gif,
         65536,
         2,
         {25, 1},
         "GIF takes pictures of at most 65535 pixels a side; this one is 65536 x 2"},
        {AnimationFormat::WebP, 16384, 16, {25, 1}, "WebP takes pictures of at most 16383 pixels a side"},
        {AnimationFormat::Mp4, 8192, 4352, {25, 1}, ""},
        {AnimationFormat::Mp4,
         16384,
         16384,
         {25, 1},
         "MP4 takes pictures of at most 16384 pixels a side and 35651584 pixels in all"},
        {AnimationFormat::Mp4, 16383, 2, {25, 1}, ""},  // padded to 16384
        {AnimationFormat::WebM, 16384, 2176, {25, 1}, ""},
        {AnimationFormat::WebM,
         16384,
         2178,
         {25, 1},
         "WebM takes pictures of at most 16384 pixels a side and 35651584 pixels in all"},
        // GIF and APNG are written by writers of their own: FFmpeg's bound on
        // a picture's memory is no limit of theirs.
        {AnimationFormat::Apng, 16384, 16384, {25, 1}, ""},
        {AnimationFormat::Gif, 16384, 16384, {25, 1}, ""},
        {AnimationFormat::Apng, 65535, 65535, {25, 1}, ""},
        {AnimationFormat::WebP, 16383, 16383, {25, 1}, "WebP cannot take a picture of 16383 x 16383 pixels"},
        {AnimationFormat::Gif, 64, 64, {50, 1}, ""},
        {AnimationFormat::Gif, 64, 64, {51, 1}, "GIF plays at most 50 frames per second"},
        {AnimationFormat::Apng, 64, 64, {1001, 1}, "APNG plays at most 1000 frames per second"},
    };
    for (const Case& c : cases) {
        AnimationOptions o;
        o.format = c.format;
        o.size.width = c.width;
        o.size.height = c.height;
        o.rate = c.rate;
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The message is ours alone: no library prints its own beside it.
        ::testing::internal::CaptureStderr();
        if (*c.message == '\0') {
            EXPECT_NO_THROW(CheckAnimationOptions(o));
        } else {
            try {
                CheckAnimationOptions(o);
                ADD_FAILURE() << "accepted";
            } catch (const AnimationError& e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST(AnimationOptionsTest, FrameRatesAndExtensions) {
    const auto rate = [](const char* text) {
        const auto r = ParseFrameRate(text);
        return r ? std::to_string(r->num) + "/" + std::to_string(r->den) : std::string("none");
    };
    EXPECT_EQ(rate("25"), "25/1");
    EXPECT_EQ(rate("29.97"), "2997/100");
    EXPECT_EQ(rate("30000/1001"), "30000/1001");
    EXPECT_EQ(rate("12.50"), "25/2");
    EXPECT_EQ(rate(".5"), "1/2");
    for (const char* bad : {"", "0", "-5", "1/0", "abc", "25fps", "1001", "1e3", "3/", "."})
        EXPECT_EQ(rate(bad), "none") << bad;
    EXPECT_EQ(FrameRateOfInterval(33)->num, 1000);
    EXPECT_EQ(FrameRateOfInterval(40)->num, 25);
    EXPECT_FALSE(FrameRateOfInterval(0));

    EXPECT_EQ(AnimationFormatOf("a/b.GIF"), AnimationFormat::Gif);
    EXPECT_EQ(AnimationFormatOf("x.apng"), AnimationFormat::Apng);
    EXPECT_EQ(AnimationFormatOf("x.WebM"), AnimationFormat::WebM);
    EXPECT_FALSE(AnimationFormatOf("x.png"));
    EXPECT_FALSE(AnimationFormatOf("dir.mp4/x"));
}

}  // namespace
}  // namespace ondulix::testing
