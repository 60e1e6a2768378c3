#include "app/files/gif_encoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/files/byte_order.h"
#include "app/files/changed_area.h"

namespace ondulix {
namespace {

void PutLe16(std::vector<std::uint8_t>& out, int v) { AppendLe(out, static_cast<std::uint16_t>(v), 2); }

void PutRgb(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 16 & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// The background and transparent index written when the palette has no
// transparent entry.
constexpr std::uint8_t kNoEntry = 0x1F;
// Pixels of 1:1 in the logical screen's aspect field: (64 * 1 / 1) - 15.
constexpr std::uint8_t kSquarePixels = 49;
// Frames are drawn over the one before, which stays where they leave it.
constexpr int kDrawInPlace = 1;

// GIF's LZW of pixels of codeSize bits (2 to 8, the colour table's width):
// codes of codeSize + 1 bits up to 12, least significant bit first, a clear
// code at the start and whenever the table reaches 4095 entries, the codes
// growing a bit once the table holds a code that needs it; at the end the
// last string, the end code and one more zero bit.
// The bytes go to the end of out, then are cut into sub-blocks of at most
// 255, each after its length, and a block of none.
class Lzw {
public:
    // At most pixels pixels will be added.
    Lzw(std::vector<std::uint8_t>& out, std::size_t pixels, int codeSize)
        : out_(out),
          start_(out.size()),
          clear_(1u << codeSize),
          end_(clear_ + 1),
          firstCode_(clear_ + 2),
          firstBits_(codeSize + 1) {
        // A code a pixel at most, 12 bits each, a clear code every 3837,
        // and the lengths of the sub-blocks.
        out_.resize(start_ + pixels + pixels / 2 + pixels / 64 + 64);
        at_ = out_.data() + start_;
        Reset();
        Put(clear_);
    }

    // count pixels more: pixel(i) gives the i-th as c | other << 8, where
    // other is a value that decodes the same (the transparent entry for a
    // pixel that stayed, or c itself). The string goes on with c when the
    // table holds that, else with other; a new string starts with c. The
    // coder's state is worked on in locals: held in the object, it would be
    // read again after every byte written, as a byte may alias it.
    template <class Pixel>
    void Add(int count, Pixel pixel) {
        int i = 0;
        if (prefix_ < 0) {
            if (count == 0) return;
            prefix_ = static_cast<int>(pixel(0) & 0xFF);
            i = 1;
        }
        auto prefix = static_cast<std::uint32_t>(prefix_);
        std::uint32_t next = next_;
        int bits = bits_, pending = pending_;
        std::uint64_t buffer = buffer_;
        std::uint8_t* at = at_;
        const auto put = [&](std::uint32_t code) { PutCode(code, bits, buffer, pending, at); };
        // Whether the table holds key; if so prefix becomes its code, if not
        // h is the empty place it would take.
        const auto find = [&](std::uint32_t key, std::uint32_t& h) {
            for (h = ((key + 1) * 0x9E3779B1u) >> (32 - kHashBits);; h = (h + 1) & (kHashSize - 1)) {
                const std::uint32_t entry = table_[h];
                if (entry >> 12 == key) {
                    prefix = entry & 0xFFF;
                    return true;
                }
                if (entry == kEmpty) return false;
            }
        };
        for (; i < count; ++i) {
            const std::uint32_t both = pixel(i);
            const std::uint32_t c = both & 0xFF, other = both >> 8;
            const std::uint32_t key = prefix << 8 | c;
            std::uint32_t h = 0, otherH = 0;
            if (find(key, h)) continue;
            if (other != c && find(prefix << 8 | other, otherH)) continue;
            put(prefix);
            table_[h] = key << 12 | next++;
            if (next >= (1u << bits) + 1) ++bits;
            prefix = c;
            if (next >= kMaxCodes - 1) {
                put(clear_);
                table_.fill(kEmpty);
                next = firstCode_;
                bits = firstBits_;
            }
        }
        prefix_ = static_cast<int>(prefix);
        next_ = next;
        bits_ = bits;
        pending_ = pending;
        buffer_ = buffer;
        at_ = at;
    }

    void Finish() {
        if (prefix_ >= 0) Put(static_cast<std::uint32_t>(prefix_));
        Put(end_);
        pending_ += 1;  // the zero bit after the end code
        for (; pending_ > 0; pending_ -= 8) {
            *at_++ = static_cast<std::uint8_t>(buffer_);
            buffer_ >>= 8;
        }
        // The sub-blocks, last first: each moves right of where it was.
        const auto bytes = static_cast<std::size_t>(at_ - (out_.data() + start_));
        const std::size_t blocks = (bytes + 254) / 255;
        std::uint8_t* const base = out_.data() + start_;
        for (std::size_t b = blocks; b-- > 0;) {
            const std::size_t size = std::min<std::size_t>(255, bytes - 255 * b);
            std::memmove(base + 256 * b + 1, base + 255 * b, size);
            base[256 * b] = static_cast<std::uint8_t>(size);
        }
        const std::size_t end = start_ + bytes + blocks;
        out_[end] = 0;  // no more sub-blocks
        out_.resize(end + 1);
    }

private:
    static constexpr std::uint32_t kMaxCodes = 4096;
    // Four places for each code at most: with the table no more than a
    // quarter full a search rarely looks past its first place, and it still
    // sits near the processor (64 KB).
    static constexpr int kHashBits = 14, kHashSize = 1 << kHashBits;
    // An entry is the string's prefix code and pixel over its code
    // (prefix << 20 | pixel << 12 | code); no entry has code 4095.
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

    void Reset() {
        table_.fill(kEmpty);
        next_ = firstCode_;
        bits_ = firstBits_;
    }
    void Put(std::uint32_t code) { PutCode(code, bits_, buffer_, pending_, at_); }
    // A code of bits bits after the pending bits of buffer; whole 32 bits go
    // to at.
    static void PutCode(std::uint32_t code, int bits, std::uint64_t& buffer, int& pending, std::uint8_t*& at) {
        buffer |= std::uint64_t{code} << pending;
        pending += bits;
        if (pending >= 32) {
            for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(buffer >> (8 * i));
            at += 4;
            buffer >>= 32;
            pending -= 32;
        }
    }

    std::vector<std::uint8_t>& out_;
    const std::size_t start_;
    const std::uint32_t clear_, end_, firstCode_;
    const int firstBits_;
    std::uint8_t* at_ = nullptr;
    std::uint64_t buffer_ = 0;
    int pending_ = 0;  // bits in buffer_
    int prefix_ = -1;  // the code of the string so far, -1 before the first pixel
    std::uint32_t next_ = 0;
    int bits_ = 0;
    std::array<std::uint32_t, kHashSize> table_{};
};

void PutControl(std::vector<std::uint8_t>& out, int delay, int transparent) {
    const std::uint8_t block[] = {0x21,
                                  0xF9,
                                  0x04,
                                  static_cast<std::uint8_t>(kDrawInPlace << 2 | (transparent >= 0)),
                                  static_cast<std::uint8_t>(delay & 0xFF),
                                  static_cast<std::uint8_t>(delay >> 8 & 0xFF),
                                  transparent < 0 ? kNoEntry : static_cast<std::uint8_t>(transparent),
                                  0x00};
    out.insert(out.end(), std::begin(block), std::end(block));
}

void PutImage(std::vector<std::uint8_t>& out, int x, int y, int w, int h) {
    out.push_back(0x2C);
    PutLe16(out, x);
    PutLe16(out, y);
    PutLe16(out, w);
    PutLe16(out, h);
}

int Log2(unsigned v) {
    int n = 0;
    while (v >>= 1) ++n;
    return n;
}

}  // namespace

int GifTableBits(const GifPalette& palette) {
    int used = 0;  // one past the last entry a frame can hold
    const int transparent = GifTransparentEntry(palette);
    for (int i = 0; i < static_cast<int>(palette.size()); ++i)
        if (palette[static_cast<std::size_t>(i)] >> 24 >= 128 || i == transparent) used = i + 1;
    return std::max(1, Log2(static_cast<unsigned>(std::max(used, 2)) - 1) + 1);
}

int GifTransparentEntry(const GifPalette& palette) {
    int entry = -1;
    std::uint32_t least = 0xFF;
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (palette[i] >> 24 < least) {
            least = palette[i] >> 24;
            entry = static_cast<int>(i);
        }
    return least < 128 ? entry : -1;
}

std::vector<std::uint8_t> GifHeader(int width, int height, const GifPalette& palette, int plays) {
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    PutLe16(out, width);
    PutLe16(out, height);
    const int transparent = GifTransparentEntry(palette);
    const int bits = GifTableBits(palette);
    // A global colour table of 2^bits entries, 8 bits a colour.
    out.push_back(static_cast<std::uint8_t>(0xF0 | (bits - 1)));
    const int background = transparent >= 0 ? transparent : kNoEntry < 1 << bits ? kNoEntry : 0;
    out.push_back(static_cast<std::uint8_t>(background));
    out.push_back(kSquarePixels);
    for (std::size_t i = 0; i < std::size_t{1} << bits; ++i) PutRgb(out, palette[i]);
    if (plays != 1) {
        const std::uint8_t block[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S',  'C',
                                      'A',  'P',  'E',  '2', '.', '0', 0x03, 0x01};
        out.insert(out.end(), std::begin(block), std::end(block));
        PutLe16(out, plays == 0 ? 0 : plays - 1);
        out.push_back(0x00);
    }
    return out;
}

void AppendGifFrame(const std::uint8_t* frame, const std::uint8_t* previous, int width, int height,
                    std::ptrdiff_t stride, const GifPalette& palette, int delay, std::vector<std::uint8_t>& out) {
    const int transparent = GifTransparentEntry(palette);
    // The table's width, and LZW's: GIF's codes start no narrower than 2 bits.
    const int codeSize = std::max(2, GifTableBits(palette));
    if (previous == nullptr) {
        // The first frame whole, on the global table.
        PutControl(out, delay, transparent);
        PutImage(out, 0, 0, width, height);
        out.push_back(0x00);  // the global colour table
        out.push_back(static_cast<std::uint8_t>(codeSize));
        Lzw lzw(out, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), codeSize);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = frame + y * stride;
            lzw.Add(width, [&](int x) { return row[x] * 0x101u; });
        }
        lzw.Finish();
        return;
    }
    // Only the rectangle that changed; a frame that did not change at all
    // gives its bottom right pixel.
    const ChangedArea area =
        FindChangedArea<1>(
            width, height, [&](int y) { return frame + y * stride; }, [&](int y) { return previous + y * stride; })
            .value_or(ChangedArea{width - 1, height - 1, 1, 1});
    const int top = area.y, bottom = area.y + area.height - 1, left = area.x, right = area.x + area.width - 1;
    PutControl(out, delay, transparent);
    PutImage(out, left, top, right + 1 - left, bottom + 1 - top);
    out.push_back(0x00);  // the global colour table
    out.push_back(static_cast<std::uint8_t>(codeSize));
    Lzw lzw(out, static_cast<std::size_t>(right + 1 - left) * static_cast<std::size_t>(bottom + 1 - top), codeSize);
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* now = frame + y * stride;
        const std::uint8_t* before = previous + y * stride;
        const auto kept = static_cast<std::uint8_t>(transparent);
        if (transparent < 0)
            lzw.Add(right + 1 - left, [&](int i) { return now[left + i] * 0x101u; });
        else
            // A pixel that stayed decodes the same as the transparent entry or
            // as its own colour: whichever goes on with the string, its colour
            // first. Trying the transparent entry first breaks the repeating
            // strings of a picture of few colours (a sixth larger on four).
            lzw.Add(right + 1 - left, [&](int i) {
                const std::uint32_t c = now[left + i];
                return c == before[left + i] ? c | std::uint32_t{kept} << 8 : c * 0x101u;
            });
    }
    lzw.Finish();
}

}  // namespace ondulix
