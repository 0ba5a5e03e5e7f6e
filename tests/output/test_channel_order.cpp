// Channel order of the SD output: what choosing a colour on a channel does to
// the order, the order text, and the colour lists per lamp type.
#include "output/ChannelOrder.h"
#include "output/SdOutput.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <ostream>
#include <vector>

using namespace channel_order;

namespace {

enum Lamp { kRGB = 0, kRGBW = 1, kW = 2 };

struct Choice {
    const char* colour;
    int channel;
};

struct OrderCase {
    const char* name;
    int lamp;
    std::vector<Choice> choices;
    const char* text;
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChannelOrderChoices : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ChannelOrderChoices, GiveTheOrderText)
{
    const OrderCase& c = GetParam();
    Order ord = sdout::default_order();
    for (const Choice& ch : c.choices)
        setChannelOrderEntry(ord, QLatin1String(ch.colour), ch.channel, c.lamp);
    EXPECT_EQ(order_text(ord, c.lamp), QLatin1String(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelOrderChoices,
    ::testing::Values(OrderCase{"RgbDefault", kRGB, {}, "RGB"},
                      OrderCase{"RgbwDefault", kRGBW, {}, "RGBW"},
                      OrderCase{"GreenOnChannel1", kRGB, {{"G", 0}}, "GRB"},
                      OrderCase{"WhiteOnChannel1MovesRedToChannel4", kRGBW, {{"W", 0}}, "WGBR"},
                      OrderCase{"RedOnChannel4", kRGBW, {{"R", 3}}, "WGBR"},
                      OrderCase{"TwoChoicesGiveBRG", kRGB, {{"B", 0}, {"R", 1}}, "BRG"},
                      OrderCase{"ColourAlreadyOnItsChannel", kRGB, {{"B", 2}}, "RGB"},
                      OrderCase{"ChoosingBackRestores", kRGB, {{"G", 0}, {"R", 0}}, "RGB"},
                      // White sits on the hidden fourth channel, which never
                      // matches: the swap falls back to channel 1.
                      OrderCase{"WhiteOnWLampFallsBackToChannel1", kW, {{"W", 1}}, "GRB"}),
    [](const auto& info) { return std::string(info.param.name); });

// From every order, any colour a channel's list offers ends up on that
// channel when it is shown on another one, and the order stays a permutation.
TEST(ChannelOrder, EveryChoiceKeepsAPermutationAndLandsWhereShown)
{
    std::array<int, 4> ids{0, 1, 2, 3};
    do {
        for (int lamp : {kRGB, kRGBW, kW})
            for (int j = 0; j < 4; ++j)
                for (int s = 0; s < list_size(lamp, j); ++s) {
                    Order ord;
                    for (size_t k = 0; k < 4; ++k)
                        ord[k] = {ids[k], colour_name(ids[k])};
                    bool shownSomewhere = false;
                    for (int c = 0; c < 4; ++c)
                        shownSomewhere = shownSomewhere || (ord[size_t(c)].ID == s && s < list_size(lamp, c));
                    const Order before = ord;
                    const int d = setChannelOrderEntry(ord, colour_name(s), j, lamp);
                    std::array<int, 4> after{};
                    for (size_t k = 0; k < 4; ++k) {
                        after[k] = ord[k].ID;
                        EXPECT_EQ(ord[k].name, colour_name(ord[k].ID));
                    }
                    std::array<int, 4> sorted = after;
                    std::sort(sorted.begin(), sorted.end());
                    EXPECT_EQ(sorted, (std::array<int, 4>{0, 1, 2, 3}));
                    if (shownSomewhere) {
                        EXPECT_EQ(ord[size_t(j)].ID, s) << "lamp " << lamp << " channel " << j << " colour " << s;
                        EXPECT_EQ(before[size_t(d)].ID, s);
                    } else {
                        EXPECT_EQ(d, 0);
                    }
                    EXPECT_EQ(ord[size_t(d)].ID, before[size_t(j)].ID);
                }
    } while (std::next_permutation(ids.begin(), ids.end()));
}

TEST(ChannelOrder, ListsPerLampType)
{
    struct Row {
        int lamp;
        std::array<int, 4> sizes;
        int shown;
    };
    // RGB: no white and no fourth channel; RGBW: all four everywhere; W:
    // white on the three channels, fourth channel hidden.
    for (const Row& r : {Row{kRGB, {3, 3, 3, 0}, 3}, Row{kRGBW, {4, 4, 4, 4}, 4}, Row{kW, {4, 4, 4, 0}, 3}}) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(list_size(r.lamp, c), r.sizes[size_t(c)]) << "lamp " << r.lamp << " channel " << c;
        EXPECT_EQ(shown_channels(r.lamp), r.shown);
    }
    EXPECT_EQ(order_text(sdout::default_order(), kW), QStringLiteral("RGB"));
}

TEST(ChannelOrder, ColourNamesById)
{
    const char* names[] = {"R", "G", "B", "W"};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(colour_name(k), QLatin1String(names[k]));
    EXPECT_TRUE(colour_name(4).isEmpty());
    EXPECT_TRUE(colour_name(-1).isEmpty());
}

}  // namespace
