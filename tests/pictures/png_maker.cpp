/*
 * Builds PNG files for tests along with the picture a reader should get from them. MakePng draws
 * random samples, packs them into raw rows and at the same time works out the 8-bit colour each
 * pixel shows, then has libspng encode the rows. File and picture thus come from the same samples,
 * with no decoder involved. Two more functions name and enumerate the layouts to make, and the
 * last two find a chunk in a finished file and renew its checksum after an edit.
 */
#include "png_maker.h"

#include <spng.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace ondulix::test {
namespace {

// The default covers grey and palette, where a pixel is one sample: a grey level or a palette
// index.
int ChannelsOf(int colourType) {
    switch (colourType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

// A small generator of its own, so that the pictures are the same everywhere.
class Samples {
public:
    explicit Samples(unsigned seed) : state_(seed * 2654435761u + 12345u) {}
    unsigned Next(unsigned bound) {
        state_ = state_ * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped. The 24 left still cover the largest bound used, 65536. A bound of 0 would
        // divide by zero.
        return (state_ >> 8) % bound;
    }

private:
    std::uint32_t state_;
};

// Packs samples of bitDepth bits, most significant first, as PNG rows hold them.
class RowWriter {
public:
    RowWriter(std::uint8_t* row, int bitDepth) : row_(row), bitDepth_(bitDepth) {}
    void Put(unsigned sample) {
        if (bitDepth_ == 16) {
            // Host order: libspng's encoder takes 16-bit samples as native numbers.
            const std::uint16_t value = static_cast<std::uint16_t>(sample);
            std::memcpy(row_ + bit_ / 8, &value, 2);
        } else if (bitDepth_ == 8) {
            row_[bit_ / 8] = static_cast<std::uint8_t>(sample);
        } else {
            // With 2-bit samples the second one has bit_ = 2, so shift = 8 - 2 - 2 = 4 and it
            // lands just below the first.
            const int shift = 8 - bitDepth_ - bit_ % 8;
            // The OR keeps the samples already in this byte, so the row must be zeroed before the
            // first Put.
            row_[bit_ / 8] = static_cast<std::uint8_t>(row_[bit_ / 8] | sample << shift);
        }
        bit_ += bitDepth_;
    }

private:
    std::uint8_t* row_;
    int bitDepth_;
    int bit_ = 0;
};

}  // namespace

std::string NameOf(const PngLayout& layout) {
    // Indexed by colour type, so the "?" entries hold the places of 1 and 5, which PNG does not
    // use. Palette, 4 bits, interlaced gives "palette-4-interlaced".
    static const char* const kinds[] = {"grey", "?", "rgb", "palette", "grey-alpha", "?", "rgba"};
    return std::string(kinds[layout.colourType]) + "-" + std::to_string(layout.bitDepth) +
           (layout.interlaced ? "-interlaced" : "") + (layout.transparency ? "-trns" : "");
}

MadePng MakePng(const PngLayout& layout, int width, int height, unsigned seed) {
    Samples samples(seed);
    const int channels = ChannelsOf(layout.colourType);
    const int depth = layout.bitDepth;
    // The number of values a sample can take, used as the exclusive bound for draws: 4 for 2 bits.
    const unsigned top = depth == 16 ? 65536u : 1u << depth;
    // Each row is rounded up to whole bytes: 5 grey pixels of 2 bits are 10 bits, (10 + 7) / 8 = 2
    // bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * channels * depth + 7) / 8;
    std::vector<std::uint8_t> raw(rowBytes * static_cast<std::size_t>(height));

    MadePng made{{}, FastDIB(width, height)};
    spng_plte palette{};
    if (layout.colourType == 3) {
        // The palette is as large as the depth allows, so any index drawn below has an entry.
        palette.n_entries = top;
        // Braces evaluate from left to right, which fixes the order in which red, green and blue
        // take their draws.
        for (unsigned i = 0; i < top; ++i)
            palette.entries[i] = {static_cast<std::uint8_t>(samples.Next(256)),
                                  static_cast<std::uint8_t>(samples.Next(256)),
                                  static_cast<std::uint8_t>(samples.Next(256)), 255};
    }
    // What a stored sample shows as an 8-bit channel.
    const auto shown = [&](unsigned sample) {
        // The division leaves no remainder, as 255 is a multiple of 1, 3, 15 and 255: a 4-bit 7
        // gives 7 * 255 / 15 = 119. A 16-bit 0xABCD gives 0xAB.
        return static_cast<std::uint8_t>(depth == 16 ? sample >> 8 : sample * 255 / (top - 1));
    };
    for (int y = 0; y < height; ++y) {
        RowWriter row(&raw[static_cast<std::size_t>(y) * rowBytes], depth);
        for (int x = 0; x < width; ++x) {
            unsigned s[4];
            for (int c = 0; c < channels; ++c) {
                s[c] = samples.Next(top);
                row.Put(s[c]);
            }
            Bgr colour{};
            if (layout.colourType == 3) {
                const spng_plte_entry& e = palette.entries[s[0]];
                colour = {e.blue, e.green, e.red};
            } else if (channels <= 2) {
                // For grey with alpha, s[1] is in the file but not in the picture.
                colour = {shown(s[0]), shown(s[0]), shown(s[0])};
            } else {
                colour = {shown(s[2]), shown(s[1]), shown(s[0])};
            }
            made.picture.WritePixel(y, x,
                                    static_cast<std::uint32_t>(colour.blue) | colour.green << 8 | colour.red << 16);
        }
    }

    // The deleter frees the encoder also when a check below throws.
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
    const auto check = [](int status) {
        if (status != 0) throw std::runtime_error(std::string("libspng: ") + spng_strerror(status));
    };
    check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1));
    spng_ihdr header{static_cast<std::uint32_t>(width),
                     static_cast<std::uint32_t>(height),
                     static_cast<std::uint8_t>(depth),
                     static_cast<std::uint8_t>(layout.colourType),
                     0,
                     0,
                     static_cast<std::uint8_t>(layout.interlaced ? 1 : 0)};
    check(spng_set_ihdr(ctx.get(), &header));
    if (layout.colourType == 3) check(spng_set_plte(ctx.get(), &palette));
    // Drawn after the pixels, so one seed gives the same picture with and without transparency.
    if (layout.transparency) {
        spng_trns trns{};
        if (layout.colourType == 0) {
            trns.gray = static_cast<std::uint16_t>(samples.Next(top));
        } else if (layout.colourType == 2) {
            trns.red = static_cast<std::uint16_t>(samples.Next(top));
            trns.green = static_cast<std::uint16_t>(samples.Next(top));
            trns.blue = static_cast<std::uint16_t>(samples.Next(top));
        } else {
            trns.n_type3_entries = palette.n_entries;
            // The alpha wraps at 256, so entry 37 gets 259 - 256 = 3.
            for (unsigned i = 0; i < palette.n_entries; ++i) trns.type3_alpha[i] = static_cast<std::uint8_t>(i * 7);
        }
        check(spng_set_trns(ctx.get(), &trns));
    }
    // SPNG_FMT_PNG says that the rows are already in the header's own layout. They are passed
    // top-down even for an interlaced file, as libspng does the reordering.
    check(spng_encode_image(ctx.get(), raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE));
    std::size_t size = 0;
    int status = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &size, &status);
    check(status);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    made.file.assign(bytes, bytes + size);
    // The buffer belongs to the caller once libspng has handed it out, so it is released after the
    // copy.
    std::free(buffer);
    return made;
}

// The table has 15 pairs of type and depth, 30 layouts with interlacing. The 11 pairs that may
// carry tRNS add 22 more, 52 in total.
std::vector<PngLayout> AllPngLayouts() {
    const std::vector<std::pair<int, std::vector<int>>> depths = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    std::vector<PngLayout> layouts;
    for (const auto& [type, list] : depths)
        for (int depth : list)
            for (bool interlaced : {false, true}) {
                layouts.push_back({type, depth, interlaced, false});
                if (type == 0 || type == 2 || type == 3) layouts.push_back({type, depth, interlaced, true});
            }
    return layouts;
}

std::size_t PngChunkAt(const std::vector<std::uint8_t>& file, const char* type) {
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        const std::size_t length =
            static_cast<std::size_t>(file[pos]) << 24 | file[pos + 1] << 16 | file[pos + 2] << 8 | file[pos + 3];
        if (std::memcmp(&file[pos + 4], type, 4) == 0) return pos;
        // The 12 bytes are the length, type and CRC fields around the data. IHDR at 8 with 13 data
        // bytes puts the next chunk at 33.
        pos += 12 + length;
    }
    throw std::runtime_error(std::string("no ") + type + " chunk");
}

// The offset must be that of a length field, as PngChunkAt returns it, and the chunk must lie
// wholly inside the file.
void FixPngChunkCrc(std::vector<std::uint8_t>& file, std::size_t offset) {
    const std::size_t length = static_cast<std::size_t>(file[offset]) << 24 | file[offset + 1] << 16 |
                               file[offset + 2] << 8 | file[offset + 3];
    // The CRC covers the type and the data but not the length field, hence the start at 4 and the
    // 4 extra bytes.
    const uLong crc = crc32(0, &file[offset + 4], static_cast<uInt>(length + 4));
    for (int i = 0; i < 4; ++i)
        file[offset + 8 + length + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

}  // namespace ondulix::test
