// A GIF's frames mapped onto its palette: the nearest entry of every colour,
// and whole frames against the plain definition of the error diffusion, one
// row at a time, on both the vector and the portable paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/files/gif_mapper.h"

namespace ondulix::testing {
namespace {

// The first of the opaque entries nearest to a colour, the slow way.
int NearestByHand(const GifPalette& palette, int r, int g, int b) {
    int best = -1, bestDistance = 0;
    for (int k = 0; k < 256; ++k) {
        const std::uint32_t c = palette[static_cast<std::size_t>(k)];
        if (c >> 24 < 128) continue;
        const int dr = r - static_cast<int>(c >> 16 & 0xFF), dg = g - static_cast<int>(c >> 8 & 0xFF),
                  db = b - static_cast<int>(c & 0xFF);
        const int d = dr * dr + dg * dg + db * db;
        if (best < 0 || d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

struct NamedPalette {
    std::string name;
    GifPalette palette;
};

std::vector<NamedPalette> Palettes() {
    std::mt19937 random(7);
    const auto level = [&](int from, int to) {
        return static_cast<std::uint32_t>(std::uniform_int_distribution<int>(from, to)(random));
    };
    const auto colour = [&](int from, int to) {
        return 0xFF000000 | level(from, to) << 16 | level(from, to) << 8 | level(from, to);
    };
    std::vector<NamedPalette> palettes;
    // As a GIF's own: 255 entries spread out, the last transparent.
    GifPalette spread{};
    for (std::size_t k = 0; k < 255; ++k) spread[k] = colour(0, 255);
    palettes.push_back({"spread", spread});
    // Crowded into one corner, so that the far cells have many candidates at
    // nearly the same distance, and with repeats, whose first must win.
    GifPalette corner{};
    for (std::size_t k = 0; k < 200; ++k) corner[k] = colour(200, 215);
    for (std::size_t k = 200; k < 255; ++k) corner[k] = corner[k - 200];
    palettes.push_back({"corner", corner});
    // One opaque entry among transparent ones.
    GifPalette one{};
    one[9] = 0xFF102030;
    palettes.push_back({"one", one});
    // Every entry opaque, 255 too.
    GifPalette full{};
    for (std::size_t k = 0; k < 256; ++k) full[k] = colour(0, 255);
    full[255] = 0xFF000000;  // black, which the others are unlikely to be nearer to
    palettes.push_back({"full", full});
    // A grey ramp: equal distances everywhere between two neighbours.
    GifPalette ramp{};
    for (std::uint32_t k = 0; k < 16; ++k) ramp[k] = 0xFF000000 | (k * 17) * 0x010101u;
    palettes.push_back({"ramp", ramp});
    return palettes;
}

TEST(GifMapperTest, NearestIsTheFirstOfTheClosestEntries) {
    for (const auto& [name, palette] : Palettes()) {
        SCOPED_TRACE(name);
        const GifMapper mapper(palette);
        int wrong = 0;
        for (int r = 0; r < 256; r += 7)
            for (int g = 0; g < 256; g += 7)
                for (int b = 0; b < 256; b += 7)
                    if (mapper.Nearest(r, g, b) != NearestByHand(palette, r, g, b) && ++wrong <= 5)
                        ADD_FAILURE() << "colour " << r << "," << g << "," << b;
        for (int r : {0, 1, 254, 255})
            for (int g : {0, 128, 255})
                for (int b : {0, 3, 255}) EXPECT_EQ(mapper.Nearest(r, g, b), NearestByHand(palette, r, g, b));
    }
}

TEST(GifMapperTest, APaletteWithNoOpaqueEntryIsRefused) {
    GifPalette clear{};
    clear[0] = 0x7FFFFFFF;
    EXPECT_THROW(GifMapper{clear}, std::invalid_argument);
}

// The definition: one row at a time, left to right; half a pixel's error to
// the right, a quarter below-left and below, each part rounded toward zero
// and each sum kept within 0..255.
std::vector<std::uint8_t> MapByHand(const FastDIB& picture, const GifPalette& palette) {
    const int w = picture.Width(), h = picture.Height();
    std::vector<int> colours(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i) colours[static_cast<std::size_t>(y) * w * 3 + i] = picture.Row(y)[i];
    const auto spread = [&](int x, int y, int channel, int amount) {
        if (x < 0 || x >= w || y >= h) return;
        int& to = colours[(static_cast<std::size_t>(y) * w + x) * 3 + channel];
        to = std::clamp(to + amount, 0, 255);
    };
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int* c = &colours[(static_cast<std::size_t>(y) * w + x) * 3];
            const int k = NearestByHand(palette, c[2], c[1], c[0]);
            indices[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(k);
            const std::uint32_t entry = palette[static_cast<std::size_t>(k)];
            const int error[3] = {c[0] - static_cast<int>(entry & 0xFF), c[1] - static_cast<int>(entry >> 8 & 0xFF),
                                  c[2] - static_cast<int>(entry >> 16 & 0xFF)};
            for (int i = 0; i < 3; ++i) {
                spread(x + 1, y, i, error[i] / 2);
                spread(x - 1, y + 1, i, error[i] / 4);
                spread(x, y + 1, i, error[i] / 4);
            }
        }
    return indices;
}

// Gradients under noise, with flat black and white patches whose errors
// reach the clamps.
FastDIB TestPicture(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    FastDIB p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = p.Row(y) + 3 * x;
            const int n = static_cast<int>(random() % 41) - 20;
            const bool patch = (x / 5 + y / 3) % 7 == 0;
            for (int i = 0; i < 3; ++i)
                px[i] = patch ? static_cast<std::uint8_t>((x / 5) % 2 * 255)
                              : static_cast<std::uint8_t>(std::clamp((x * 7 + y * 3 * (i + 1)) % 256 + n, 0, 255));
        }
    return p;
}

TEST(GifMapperTest, FramesAreTheDefinitionsOnEveryPathAndSize) {
    const std::vector<NamedPalette> palettes = Palettes();
    GifMapper::Rows rows;  // one set for every size, as a thread keeps them
    // Sizes around the rows mapped side by side (eight) and the columns each
    // trails the one above (two).
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 13}, {13, 1}, {2, 9}, {3, 8}, {7, 5}, {31, 17}, {97, 61}};
    for (const std::size_t p : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}}) {
        const GifMapper mapper(palettes[p].palette);
        for (const bool portable : {false, true})
            for (const auto& [w, h] : sizes) {
                SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + palettes[p].name +
                             (portable ? " portable" : ""));
                const FastDIB picture = TestPicture(w, h, static_cast<unsigned>(w * 131 + h));
                std::vector<std::uint8_t> indices(static_cast<std::size_t>(w) * h, 0xEE);
                if (portable)
                    mapper.MapPortable(picture, indices.data(), rows);
                else
                    mapper.Map(picture, indices.data(), rows);
                EXPECT_EQ(indices, MapByHand(picture, palettes[p].palette));
            }
    }
}

}  // namespace
}  // namespace ondulix::testing
