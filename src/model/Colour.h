#pragma once
#include <cstdint>

struct Colour {
    uint8_t r = 0, g = 0, b = 0, w = 0;
    bool operator==(const Colour&) const = default;
    // Little-endian 32-bit view: r is the lowest byte, w the highest.
    uint32_t value() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(w) << 24; }
    static Colour fromValue(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
};
static_assert(sizeof(Colour) == 4);
