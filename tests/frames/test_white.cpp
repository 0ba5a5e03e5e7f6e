// White-channel conversions: the rules on single cells, over a range of
// frames, against a plain per-field version on random cells, and the undo.
#include "frames/WhiteChannel.h"
#include "frames_util.h"
#include <gtest/gtest.h>
#include <random>

using namespace frames;

namespace {

// One row of the table: a cell before and after one rule, with each colour written red, green,
// blue, white.
struct CellCase {
    const char* name;
    WhiteRule rule;
    Colour in, out;
};

// The three rows made of 7s and an 8 each break grey in a different channel, so a grey test that
// compares just two channels fails one of them: {7, 7, 8} catches a check of red against green
// alone.
const CellCase kCells[] = {
    {"RgbToWGrey", WhiteRule::RgbToW, {200, 200, 200, 0}, {0, 0, 0, 200}},
    {"RgbToWColourUnchanged", WhiteRule::RgbToW, {200, 100, 200, 50}, {200, 100, 200, 50}},
    {"RgbToWBlackClearsW", WhiteRule::RgbToW, {0, 0, 0, 120}, {0, 0, 0, 0}},
    {"RgbToWBlueDiffers", WhiteRule::RgbToW, {7, 7, 8, 9}, {7, 7, 8, 9}},
    {"RgbToWGreenDiffers", WhiteRule::RgbToW, {7, 8, 7, 9}, {7, 8, 7, 9}},
    {"RgbToWRedDiffers", WhiteRule::RgbToW, {8, 7, 7, 9}, {8, 7, 7, 9}},
    {"RgbToWGreyReplacesW", WhiteRule::RgbToW, {30, 30, 30, 250}, {0, 0, 0, 30}},
    {"RgbToWKeepFullWhite", WhiteRule::RgbToWKeep, {255, 255, 255, 0}, {255, 255, 255, 255}},
    {"RgbToWKeepBlackClearsW", WhiteRule::RgbToWKeep, {0, 0, 0, 120}, {0, 0, 0, 0}},
    {"RgbToWKeepColourUnchanged", WhiteRule::RgbToWKeep, {200, 100, 200, 50}, {200, 100, 200, 50}},
    {"WToRgbLosesRed", WhiteRule::WToRgb, {255, 0, 0, 0}, {0, 0, 0, 0}},
    {"WToRgbColour", WhiteRule::WToRgb, {10, 20, 30, 90}, {90, 90, 90, 0}},
    {"WToRgbFull", WhiteRule::WToRgb, {1, 2, 3, 255}, {255, 255, 255, 0}},
    {"WToRgbKeepColour", WhiteRule::WToRgbKeep, {10, 20, 30, 90}, {90, 90, 90, 90}},
    {"WToRgbKeepLosesRed", WhiteRule::WToRgbKeep, {255, 0, 0, 0}, {0, 0, 0, 0}},
};

// googletest finds this overload through the argument's namespace and prints the name for a
// failing case, where it would otherwise dump the struct's bytes.
void PrintTo(const CellCase& c, std::ostream* os)
{
    *os << c.name;
}

class WhiteCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(WhiteCell, Rule)
{
    const CellCase& c = GetParam();
    Frame f{c.in};
    apply_white(f, c.rule);
    EXPECT_EQ(f[0], c.out);
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cells, WhiteCell, ::testing::ValuesIn(kCells),
                         [](const auto& info) { return std::string(info.param.name); });

// The rules written field by field.
Colour reference(Colour c, WhiteRule r)
{
    // Black counts as grey, so {0, 0, 0, 120} gives {0, 0, 0, 0} under RgbToW: the old w is
    // dropped, not kept.
    const bool grey = c.r == c.g && c.g == c.b;
    switch (r) {
    case WhiteRule::RgbToW:
        return grey ? Colour{0, 0, 0, c.r} : c;
    case WhiteRule::RgbToWKeep:
        return grey ? Colour{c.r, c.g, c.b, c.r} : c;
    case WhiteRule::WToRgb:
        return {c.w, c.w, c.w, 0};
    case WhiteRule::WToRgbKeep:
        return {c.w, c.w, c.w, c.w};
    }
    return c;
}

TEST(White, MatchesTheFieldRulesOnRandomCells)
{
    std::mt19937 rng(7);
    // Odd length, so the tail after any vector block is covered; a third of
    // the cells grey and some near-grey.
    Frame cells(4099);
    for (Colour& c : cells) {
        // One draw gives both the colour and its kind: remainder 0 makes it grey, 1 copies red to
        // green so that blue alone decides, and 2 leaves it as drawn.
        const uint32_t v = rng();
        c = Colour::fromValue(v);
        if (v % 3 == 0)
            c.g = c.b = c.r;
        else if (v % 3 == 1)
            c.g = c.r;
    }
    for (WhiteRule r : {WhiteRule::RgbToW, WhiteRule::RgbToWKeep, WhiteRule::WToRgb, WhiteRule::WToRgbKeep}) {
        Frame f = cells;
        apply_white(f, r);
        for (size_t i = 0; i < f.size(); ++i)
            ASSERT_EQ(f[i], reference(cells[i], r)) << "rule " << int(r) << " cell " << i;
    }
}

TEST(White, ConvertsOnlyTheRangeAndUndoes)
{
    FrameList s;
    // The second cell's green is one above its red, so RgbToW must leave it and its 77 alone even
    // inside the range.
    for (uint8_t k = 0; k < 5; ++k)
        s.push_back(Frame{{k, k, k, 0}, {k, uint8_t(k + 1), k, 77}});
    const FrameList original = s;
    // Both bounds are included and count from 0: frames 1, 2 and 3 change, while 0 and 4 stay.
    WhiteChange c = convert_white(s, WhiteRule::RgbToW, 1, 3, true);
    for (size_t k = 0; k < 5; ++k) {
        const uint8_t b = uint8_t(k);
        const bool in = k >= 1 && k <= 3;
        const Colour want = in ? Colour{0, 0, 0, b} : Colour{b, b, b, 0};
        EXPECT_EQ(s[k][0], want) << k;
        EXPECT_EQ(s[k][1], original[k][1]) << k;
    }
    undo_white(s, std::move(c));
    EXPECT_EQ(s, original);
}

TEST(White, RefusesFramesOutsideTheScene)
{
    FrameList s = ft::scene("ABC");
    const FrameList original = s;
    for (auto [first, last] : {std::pair<int64_t, int64_t>{-1, 1}, {0, 3}, {5, 6}}) {
        EXPECT_THROW(convert_white(s, WhiteRule::WToRgb, first, last, false), FrameRefusal);
        // The pair {-1, 1} also covers frames 0 and 1, and a refusal must leave those unconverted
        // too.
        EXPECT_EQ(s, original);
    }
    FrameList empty;
    EXPECT_THROW(convert_white(empty, WhiteRule::WToRgb, 0, 0, false), FrameRefusal);
}

}  // namespace
