#include "frames/WhiteChannel.h"
#include <bit>
#include <cstring>

namespace frames {

namespace {

static_assert(std::endian::native == std::endian::little, "cells are read as little-endian words");

// One cell as the word r | g << 8 | b << 16 | w << 24 (Colour::value()).
// Branch-free so the loop vectorises.
template <WhiteRule R>
inline uint32_t rule(uint32_t v)
{
    // r == g and g == b: bytes 0 and 1 of v ^ (v >> 8) are r ^ g and g ^ b.
    const bool grey = ((v ^ (v >> 8)) & 0xffffu) == 0;
    if constexpr (R == WhiteRule::RgbToW)
        return grey ? v << 24 : v;
    else if constexpr (R == WhiteRule::RgbToWKeep)
        return grey ? (v & 0x00ffffffu) | (v << 24) : v;
    else if constexpr (R == WhiteRule::WToRgb)
        return (v >> 24) * 0x00010101u;
    else
        return (v >> 24) * 0x01010101u;
}

template <WhiteRule R>
void convert(Colour* cells, size_t n)
{
    unsigned char* p = reinterpret_cast<unsigned char*>(cells);
    for (size_t i = 0; i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, p + 4 * i, 4);
        v = rule<R>(v);
        std::memcpy(p + 4 * i, &v, 4);
    }
}

}  // namespace

void apply_white(Frame& f, WhiteRule r)
{
    switch (r) {
    case WhiteRule::RgbToW:
        return convert<WhiteRule::RgbToW>(f.data(), f.size());
    case WhiteRule::RgbToWKeep:
        return convert<WhiteRule::RgbToWKeep>(f.data(), f.size());
    case WhiteRule::WToRgb:
        return convert<WhiteRule::WToRgb>(f.data(), f.size());
    case WhiteRule::WToRgbKeep:
        return convert<WhiteRule::WToRgbKeep>(f.data(), f.size());
    }
}

WhiteChange convert_white(FrameList& scene, WhiteRule r, int64_t first, int64_t last, bool keepBefore)
{
    for (int64_t i : {first, last})
        if (i < 0 || i >= int64_t(scene.size()))
            throw FrameRefusal(
                Refusal{.problem = Problem::FrameOutside, .value = i + 1, .count = int64_t(scene.size())});
    WhiteChange c{first, last, {}};
    if (keepBefore && last >= first)
        c.before.reserve(size_t(last - first + 1));
    try {
        for (int64_t i = first; i <= last; ++i) {
            Frame& f = scene[size_t(i)];
            if (keepBefore)
                c.before.push_back(f);
            apply_white(f, r);
        }
    } catch (...) {
        // Memory ran out copying a frame for undo: all or nothing, so put
        // back the frames already converted.
        undo_white(scene, std::move(c));
        throw;
    }
    return c;
}

void undo_white(FrameList& scene, WhiteChange&& c)
{
    for (int64_t i = c.first; i <= c.last && size_t(i - c.first) < c.before.size(); ++i)
        scene[size_t(i)] = std::move(c.before[size_t(i - c.first)]);
    c.before.clear();
}

}  // namespace frames
