#pragma once
// Shared by the colour-effect tests.
#include "document/ProjectOutputs.h"
#include "effects/ColourEffects.h"
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const Colour& c, std::ostream* os)
{
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.w) << ")";
}

namespace efftest {

// Distinct colours, every byte different, w included.
inline Colour colour(int k)
{
    return {uint8_t(10 + k * 7), uint8_t(100 + k * 3), uint8_t(200 - k * 5), uint8_t(1 + k)};
}

inline effects::ColourList colours(int n, int first = 0)
{
    effects::ColourList out;
    for (int k = 0; k < n; ++k)
        out.push_back(colour(first + k));
    return out;
}

}  // namespace efftest
