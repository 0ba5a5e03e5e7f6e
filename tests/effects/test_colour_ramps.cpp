// Colour ramps, the two-colour gradient and the custom colour.
#include "effects_util.h"
#include "model/errors.h"
#include <algorithm>

using namespace effects;

namespace {

// Checks the generated colours against levels worked out by hand: single-colour ramps, ramps
// around the hue circle, gradients between two colours and the custom colour. Both ramp functions
// return the same layout, ramps 0 to 6 followed by their reversals at 7 to 13. The fineness N sets
// the step between entries as 256 / N rounded down, and the cases with 24, which does not divide
// 256, show what that rounding leaves.
TEST(SingleColourRamps, LevelsRiseByTheStepAndFallingRampsAreReversed)
{
    // A rising ramp starts at 0, so its last level is (N - 1) * step: 23 * 10 = 230 for N = 24. It
    // never passes 255, so the cast to a byte below loses nothing.
    struct Case {
        int N;
        int step;
        int top;  // level of the last rising entry
    } cases[] = {{8, 32, 224}, {32, 8, 248}, {24, 10, 230}, {256, 1, 255}};
    // Which of r, g, b carry the level for ramps 0..6.
    const std::array<std::array<bool, 3>, 7> mask{{
        {true, false, false}, {false, true, false}, {false, false, true}, {true, true, false},
        {true, false, true}, {false, true, true}, {true, true, true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.N);
        const Ramps ramps = rampStartColour(c.N);
        for (int k = 0; k < 7; ++k) {
            SCOPED_TRACE(k);
            const ColourList& up = ramps[size_t(k)];
            const ColourList& down = ramps[size_t(k) + 7];
            ASSERT_EQ(up.size(), size_t(c.N));
            ASSERT_EQ(down.size(), size_t(c.N));
            for (int e = 0; e < c.N; ++e) {
                const uint8_t L = uint8_t(e * c.step);
                const auto& m = mask[size_t(k)];
                const Colour want{m[0] ? L : uint8_t(0), m[1] ? L : uint8_t(0), m[2] ? L : uint8_t(0), 0};
                EXPECT_EQ(up[size_t(e)], want) << "entry " << e;
                EXPECT_EQ(down[size_t(c.N - 1 - e)], want) << "entry " << c.N - 1 - e;
            }
            // The largest channel is taken because which channels carry the level depends on the
            // ramp.
            EXPECT_EQ(std::max({up.back().r, up.back().g, up.back().b}), c.top);
            EXPECT_EQ(std::max({down.front().r, down.front().g, down.front().b}), c.top);  // falls from its top
        }
    }
}

TEST(FullColourRamps, WalkTheHueCircleWithCarriedValues)
{
    const Ramps r32 = rampEndColour(32);
    for (const ColourList& ramp : r32)
        ASSERT_EQ(ramp.size(), 32u);
    EXPECT_EQ(r32[0].front(), (Colour{255, 0, 0, 0}));
    // G has risen 31 steps of 8 to 248. The next step would give 256 and is held at 255, where
    // ramp 1 starts; R then falls to 255 - 248 = 7.
    EXPECT_EQ(r32[0].back(), (Colour{255, 248, 0, 0}));
    EXPECT_EQ(r32[1].front(), (Colour{255, 255, 0, 0}));
    EXPECT_EQ(r32[1].back(), (Colour{7, 255, 0, 0}));
    // Ramp 6 fades from white to red in 15 steps of 17, then stays red.
    for (int e = 0; e < 32; ++e) {
        const uint8_t gb = uint8_t(std::max(0, 255 - 17 * e));
        EXPECT_EQ(r32[6][size_t(e)], (Colour{255, gb, gb, 0})) << e;
    }
    EXPECT_EQ(r32[6][15], (Colour{255, 0, 0, 0}));
    EXPECT_EQ(r32[6][14], (Colour{255, 17, 17, 0}));

    // Fineness 8: ramp 6 takes seven steps of 17 whatever the step is.
    const Ramps r8 = rampEndColour(8);
    for (int e = 0; e < 8; ++e) {
        // No lower limit is needed here: the last entry is 255 - 7 * 17 = 136.
        const uint8_t gb = uint8_t(255 - 17 * e);
        EXPECT_EQ(r8[6][size_t(e)], (Colour{255, gb, gb, 0})) << e;
    }

    // Fineness 24 (step 10) does not reach 255 inside ramp 0, so ramp 1
    // starts from what ramp 0 left: G = 240, and R falls to 25.
    const Ramps r24 = rampEndColour(24);
    EXPECT_EQ(r24[0].back(), (Colour{255, 230, 0, 0}));
    EXPECT_EQ(r24[1].front(), (Colour{255, 240, 0, 0}));
    EXPECT_EQ(r24[1].back(), (Colour{25, 240, 0, 0}));

    for (int N : kFineness) {
        const Ramps r = rampEndColour(N);
        for (int k = 0; k < 7; ++k) {
            ColourList reversed(r[size_t(k)].rbegin(), r[size_t(k)].rend());
            EXPECT_EQ(r[size_t(k) + 7], reversed) << "N " << N << " ramp " << k;
            for (const Colour& c : r[size_t(k)])
                EXPECT_EQ(c.w, 0);
        }
    }
}

TEST(Ramps, FinenessOutsideOneTo256IsRefused)
{
    // Values just outside both ends of the range, and a negative one.
    for (int N : {0, -8, 257}) {
        EXPECT_THROW(rampStartColour(N), TavrinoError) << N;
        EXPECT_THROW(rampEndColour(N), TavrinoError) << N;
        EXPECT_THROW(gradient({}, {255, 0, 0, 0}, N), TavrinoError) << N;
    }
}

TEST(Gradient, EndsExactlyAtTheEndColourOneStepAfterTheStart)
{
    // The count is the largest channel distance divided by the step, rounded down, plus one: 200 /
    // 32 + 1 = 7, and 16 / 8 + 1 = 3 although two steps already reach 16. A channel that would
    // pass its end is held there, as b is when 50 + 32 exceeds 60.
    struct Case {
        const char* name;
        Colour start, end;
        int N;
        size_t count;
        Colour first;
    } cases[] = {
        {"black to red", {0, 0, 0, 0}, {255, 0, 0, 0}, 32, 32, {8, 0, 0, 0}},
        {"to itself", {40, 50, 60, 0}, {40, 50, 60, 0}, 32, 1, {40, 50, 60, 0}},
        // D = 200, step 32; g equal counts as falling, b rises past its end.
        {"mixed directions", {200, 100, 50, 0}, {0, 100, 60, 0}, 8, 7, {168, 100, 60, 0}},
        {"one step covers all", {0, 0, 0, 0}, {255, 255, 255, 0}, 1, 1, {255, 255, 255, 0}},
        {"w bytes ignored", {0, 0, 0, 9}, {0, 16, 0, 77}, 32, 3, {0, 8, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColourList g = gradient(c.start, c.end, c.N);
        // Stops the test on a wrong count, so front() and back() are not called on an empty list.
        ASSERT_EQ(g.size(), c.count);
        EXPECT_EQ(g.front(), c.first);
        EXPECT_EQ(g.back(), (Colour{c.end.r, c.end.g, c.end.b, 0}));
    }
    // Every entry of the black-to-red case is 8 higher than the one before.
    const ColourList g = gradient({0, 0, 0, 0}, {255, 0, 0, 0}, 32);
    // The last entry is left out because 8 * 32 = 256 is held at 255.
    for (size_t e = 0; e + 1 < g.size(); ++e)
        EXPECT_EQ(g[e], (Colour{uint8_t(8 * (e + 1)), 0, 0, 0})) << e;
}

TEST(CustomColour, RgbTakenModulo256AndWFromGreyShapeOnly)
{
    // Channel 0 uses the three numbers and ignores the shape; channel 1 does the reverse. There a
    // shape with unequal r, g and b, such as 77, 77, 78, gives w = 0 rather than an average.
    struct Case {
        const char* name;
        int r, g, b;
        Colour shape;
        uint8_t channel;
        Colour want;
    } cases[] = {
        {"rgb", 12, 34, 56, {}, 0, {12, 34, 56, 0}},
        {"rgb modulo", 300, 256, 511, {}, 0, {44, 0, 255, 0}},
        {"w from grey", 1, 2, 3, {77, 77, 77, 0}, 1, {0, 0, 0, 77}},
        {"w from colour", 1, 2, 3, {77, 77, 78, 0}, 1, {0, 0, 0, 0}},
        {"w from white", 0, 0, 0, {255, 255, 255, 0}, 1, {0, 0, 0, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(custom_colour(c.r, c.g, c.b, c.shape, c.channel), c.want) << c.name;
}

}  // namespace
