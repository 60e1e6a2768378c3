// Whole numbers as file formats store them: least significant byte first
// (GIF, WebP's RIFF, BMP) or most significant first (PNG). Every writer of
// a binary header packs its fields through these.
#pragma once

#include <cstdint>
#include <vector>

namespace ondulix {

// The low `bytes` bytes of v at to, least significant first.
inline void PutLe(std::uint8_t* to, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) to[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The low `bytes` bytes of v at to, most significant first.
inline void PutBe(std::uint8_t* to, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) to[i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
}

// The low `bytes` bytes of v appended to out, least significant first.
inline void AppendLe(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace ondulix
