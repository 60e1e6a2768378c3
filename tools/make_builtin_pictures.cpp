// Makes the two built-in 256 x 256 start pictures and writes them, as 32-bit
// BMP files (rows bottom-up, fourth byte 0), into a C++ source file:
//   - the Viewer's: a seamless, brightly coloured pattern of soft round blobs
//     in all hues;
//   - the Buffer's: the word "Buffer" in blurred white letters on black,
//     repeated in rows so that the picture tiles.
// Both are computed on a torus, so either tiles without a seam.
//
// Usage: make_builtin_pictures OUTPUT.cpp
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;

struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb Hue(double h) {  // h in [0, 1): a fully saturated colour
    const double x = h * 6.0;
    const int sector = static_cast<int>(x) % 6;
    const double f = x - std::floor(x);
    switch (sector) {
        case 0:
            return {1, f, 0};
        case 1:
            return {1 - f, 1, 0};
        case 2:
            return {0, 1, f};
        case 3:
            return {0, 1 - f, 1};
        case 4:
            return {f, 0, 1};
        default:
            return {1, 0, 1 - f};
    }
}

// A small fixed generator, so the pictures are the same on every build.
struct Lcg {
    std::uint32_t state = 20261215u;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    }
};

double TorusDistance(double a, double b) {
    double d = std::fabs(a - b);
    return std::min(d, kSize - d);
}

std::vector<Rgb> Blobs() {
    struct Blob {
        double x, y, radius;
        Rgb colour;
    };
    Lcg rng;
    std::vector<Blob> blobs;
    for (int i = 0; i < 28; ++i) {
        blobs.push_back({rng.Next() * kSize, rng.Next() * kSize, 18 + rng.Next() * 34,
                         Hue((i * 0.381966) - std::floor(i * 0.381966))});
    }
    std::vector<Rgb> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            Rgb sum;
            double weight = 0;
            for (const Blob& blob : blobs) {
                const double dx = TorusDistance(x, blob.x), dy = TorusDistance(y, blob.y);
                const double w = std::exp(-(dx * dx + dy * dy) / (blob.radius * blob.radius));
                sum.r += w * blob.colour.r;
                sum.g += w * blob.colour.g;
                sum.b += w * blob.colour.b;
                weight += w;
            }
            // Each pixel takes the weighted mix of the blobs' hues, lit a
            // little less far from every blob, so the blobs stay soft and bright.
            const double light = 0.55 + 0.45 * std::min(1.0, weight);
            const double norm = light / (weight + 0.02);
            pixels[y * kSize + x] = {sum.r * norm, sum.g * norm, sum.b * norm};
        }
    }
    return pixels;
}

// 5 x 7 glyphs of the letters of "Buffer", top row first, most significant bit left.
const std::array<std::array<std::uint8_t, 7>, 5> kGlyphs{{
    {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110},  // B
    {0b00000, 0b00000, 0b10001, 0b10001, 0b10001, 0b10011, 0b01101},  // u
    {0b00110, 0b01001, 0b01000, 0b11100, 0b01000, 0b01000, 0b01000},  // f
    {0b00000, 0b00000, 0b01110, 0b10001, 0b11111, 0b10000, 0b01110},  // e
    {0b00000, 0b00000, 0b10110, 0b11001, 0b10000, 0b10000, 0b10000},  // r
}};

std::vector<Rgb> BufferWords() {
    std::vector<double> ink(kSize * kSize, 0.0);
    const int word[] = {0, 1, 2, 2, 3, 4};
    constexpr int scale = 3;
    const auto plot = [&](int x, int y) {
        ink[((y % kSize + kSize) % kSize) * kSize + ((x % kSize + kSize) % kSize)] = 1.0;
    };
    for (int row = 0; row < 8; ++row) {
        const int top = row * 32 + 5;
        for (int copy = 0; copy < 2; ++copy) {
            const int left = copy * 128 + (row % 2) * 64 + 10;
            for (int letter = 0; letter < 6; ++letter) {
                const auto& glyph = kGlyphs[static_cast<std::size_t>(word[letter])];
                for (int gy = 0; gy < 7; ++gy)
                    for (int gx = 0; gx < 5; ++gx)
                        if (glyph[static_cast<std::size_t>(gy)] & (1 << (4 - gx)))
                            for (int sy = 0; sy < scale; ++sy)
                                for (int sx = 0; sx < scale; ++sx)
                                    plot(left + letter * 6 * scale + gx * scale + sx, top + gy * scale + sy);
            }
        }
    }
    // Two passes of a wrapping box blur soften the letters.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<double> blurred(ink.size());
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                double s = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        s += ink[((y + dy + kSize) % kSize) * kSize + (x + dx + kSize) % kSize];
                blurred[y * kSize + x] = s / 9.0;
            }
        ink.swap(blurred);
    }
    std::vector<Rgb> pixels(kSize * kSize);
    for (std::size_t i = 0; i < ink.size(); ++i) pixels[i] = {ink[i], ink[i], ink[i]};
    return pixels;
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(v & 255);
    out.push_back((v >> 8) & 255);
}
void Put32(std::vector<std::uint8_t>& out, unsigned v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

std::vector<std::uint8_t> Bmp32(const std::vector<Rgb>& pixels) {
    std::vector<std::uint8_t> out;
    const unsigned imageBytes = kSize * kSize * 4;
    out.push_back('B');
    out.push_back('M');
    Put32(out, 14 + 40 + imageBytes);
    Put32(out, 0);
    Put32(out, 14 + 40);
    Put32(out, 40);
    Put32(out, kSize);
    Put32(out, kSize);  // positive height: rows bottom-up
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);  // no compression
    Put32(out, imageBytes);
    Put32(out, 3780);
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; ++x) {
            const Rgb& p = pixels[static_cast<std::size_t>(y * kSize + x)];
            out.push_back(byte(p.b));
            out.push_back(byte(p.g));
            out.push_back(byte(p.r));
            out.push_back(0);
        }
    return out;
}

void WriteArray(std::ofstream& out, const char* name, const std::vector<std::uint8_t>& bytes) {
    out << "extern const unsigned char " << name << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n";
        out << static_cast<unsigned>(bytes[i]) << ",";
    }
    out << "\n};\nextern const std::size_t " << name << "Size = " << bytes.size() << ";\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_builtin_pictures OUTPUT.cpp\n");
        return 2;
    }
    std::ofstream out(argv[1]);
    out << "// Made by tools/make_builtin_pictures.cpp; do not edit.\n#include <cstddef>\n"
           "namespace ondulix {\n";
    WriteArray(out, "kBuiltinViewBmp", Bmp32(Blobs()));
    WriteArray(out, "kBuiltinBufferBmp", Bmp32(BufferWords()));
    out << "}  // namespace ondulix\n";
    return out.good() ? 0 : 1;
}
