#pragma once

// Multi-byte numbers in byte buffers: read from bytes at hand (get*), and for the writers that
// lay out a file field by field put at an offset of a buffer already sized (put*) or appended
// in order (append*).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tintwell {

inline uint16_t getU16le(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t getU32le(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t getU16be(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t getU32be(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void putU16le(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
inline void putU32le(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    putU16le(out, at, v & 0xFFFF);
    putU16le(out, at + 2, v >> 16);
}
inline void putU16be(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}
inline void putU32be(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    putU16be(out, at, v >> 16);
    putU16be(out, at + 2, v & 0xFFFF);
}

// One byte at a time: gcc 12 at -O3 takes an initializer-list insert into a vector that may be
// empty for an overflow (-Wstringop-overflow, -Warray-bounds); push_back keeps every size plain.
inline void appendU16le(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void appendU32le(std::vector<uint8_t>& out, uint32_t v) {
    appendU16le(out, v & 0xFFFF);
    appendU16le(out, v >> 16);
}
inline void appendU16be(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
inline void appendU32be(std::vector<uint8_t>& out, uint32_t v) {
    appendU16be(out, v >> 16);
    appendU16be(out, v & 0xFFFF);
}

}  // namespace tintwell
