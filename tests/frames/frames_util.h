#pragma once
// Scenes written as letters: frame 'A' has two cells whose eight bytes all
// differ, so a frame that lost or mixed a channel no longer reads as a letter.
#include "frames/FrameOps.h"
#include <string>

namespace ft {

inline Frame frame(char c)
{
    const uint8_t b = uint8_t(c);
    return {{b, uint8_t(b + 1), uint8_t(b + 2), uint8_t(b + 3)}, {uint8_t(b + 4), uint8_t(b + 5), uint8_t(b + 6), uint8_t(b + 7)}};
}

inline frames::FrameList scene(const std::string& letters)
{
    frames::FrameList s;
    for (char c : letters)
        s.push_back(frame(c));
    return s;
}

inline std::string letters(const frames::FrameList& s)
{
    std::string out;
    for (const Frame& f : s)
        out += !f.empty() && f == frame(char(f[0].r)) ? char(f[0].r) : '?';
    return out;
}

}  // namespace ft
