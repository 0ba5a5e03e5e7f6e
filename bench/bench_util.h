#pragma once
// Shared by the benchmark programs: the clock and frames of varied colours.
#include "document/Project.h"
#include <chrono>
#include <random>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Appends `count` frames to the current scene, each with a different colour
// pattern, so no frame compresses or repeats another.
inline void add_varied_frames(Project& p, int count, unsigned seed)
{
    std::mt19937 rng(seed);
    const size_t n = size_t(p.frame_size());
    auto& frames = p.currentScene().ZTcolor;
    frames.reserve(frames.size() + size_t(count));
    for (int k = 0; k < count; ++k) {
        Frame f(n);
        const uint32_t s = rng();
        for (size_t i = 0; i < n; ++i)
            f[i] = t_color::fromValue(s ^ uint32_t(i * 2654435761u));
        frames.push_back(std::move(f));
    }
}

}  // namespace bench
