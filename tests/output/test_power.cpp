// Current and power per port for hand-made frames, worked by hand.
#include "commission/PowerEstimate.h"
#include "sd_fixture.h"
#include <gtest/gtest.h>

namespace {

enum { kRGB = 0, kRGBW = 1, kW = 2 };

// QX-C (two ports) on a 2 x 4 grid: port 0 has 3 points, port 1 has 2, one of
// them off the grid; one more controller with port 0 on cell 0 again.
std::unique_ptr<Project> layout(int lamp)
{
    auto p = sd_project(3, lamp, 8, 2, 4);
    Controller& c = add_controller(*p);
    add_dot(c, 0, 0, 0);
    add_dot(c, 0, 1, 0);
    add_dot(c, 0, 2, 0);
    add_dot(c, 1, 0, 1);
    add_dot(c, 1, 9, 9);  // off the grid: wired, but no frame lights it
    Controller& d = add_controller(*p);
    add_dot(d, 0, 0, 0);
    return p;
}

TEST(Power, HandMadeFramesPerLampType)
{
    const Colour red{255, 0, 0, 0}, yellow{255, 255, 0, 0}, white{0, 0, 0, 255}, dim{51, 51, 51, 51};
    struct Row {
        const char* name;
        int lamp;
        std::vector<Colour> frames;
        double mA, volts;
        // controller 0 port 0 (3 points), port 1 (2 points, 1 on the grid), controller 1 port 0 (1 point)
        double full0, full1, full2;
        double peak0, peak1, peak2;
        int peakFrame0;
    };
    const Row rows[] = {
        // RGB: 3 channels; red 1 channel, yellow 2, W none.
        {"RGB red", kRGB, {red}, 20, 5, 180, 120, 60, 60, 20, 20, 0},
        {"RGB red yellow W", kRGB, {red, yellow, white}, 20, 5, 180, 120, 60, 120, 40, 40, 1},
        {"RGB dim", kRGB, {dim}, 20, 5, 180, 120, 60, 3 * 3 * 4, 3 * 4, 3 * 4, 0},
        // RGBW: 4 channels; W counts.
        {"RGBW red yellow W", kRGBW, {red, white, yellow}, 20, 5, 240, 160, 80, 120, 40, 40, 2},
        {"RGBW dim", kRGBW, {dim}, 20, 5, 240, 160, 80, 3 * 4 * 4, 4 * 4, 4 * 4, 0},
        // W: one channel, the fourth byte only.
        {"W red yellow W", kW, {red, yellow, white}, 20, 5, 60, 40, 20, 60, 20, 20, 2},
        {"W 12 mA 12 V", kW, {white}, 12, 12, 36, 24, 12, 36, 12, 12, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto p = layout(r.lamp);
        for (const Colour& c : r.frames)
            p->currentScene().frames.push_back(Frame(8, c));
        const auto v = power::per_port(*p, r.mA, r.volts);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0].points, 3);
        EXPECT_EQ(v[1].points, 2);
        EXPECT_EQ(v[3].points, 0);
        EXPECT_DOUBLE_EQ(v[0].fullWhite_mA, r.full0);
        EXPECT_DOUBLE_EQ(v[1].fullWhite_mA, r.full1);
        EXPECT_DOUBLE_EQ(v[2].fullWhite_mA, r.full2);
        EXPECT_NEAR(v[0].peak_mA, r.peak0, 1e-9);
        EXPECT_NEAR(v[1].peak_mA, r.peak1, 1e-9);
        EXPECT_NEAR(v[2].peak_mA, r.peak2, 1e-9);
        EXPECT_NEAR(v[0].peak_W, r.peak0 / 1000 * r.volts, 1e-9);
        EXPECT_NEAR(v[0].fullWhite_W, r.full0 / 1000 * r.volts, 1e-9);
        EXPECT_EQ(v[0].peakFrame, r.peakFrame0);
        EXPECT_EQ(v[3].peak_mA, 0);
    }
}

TEST(Power, PeakOverEveryScene)
{
    auto p = layout(kRGB);
    // Scene 0: cell 1 at full red; scene 1: a longer run, long enough for the vector loop.
    auto big = sd_project(1, kRGB, 64, 3, 11);
    Controller& c = add_controller(*big);
    for (int i = 0; i < 33; ++i)
        add_dot(c, 0, float(i % 11), float(i / 11));
    Frame a(33), b(33);
    a[5] = {255, 255, 255, 0};  // one point at full white
    for (int i = 0; i < 33; ++i)
        b[size_t(i)] = {uint8_t(i), 0, 0, 200};  // W ignored on RGB lamps
    big->currentScene().frames.push_back(a);
    big->appendScene();
    big->currentScene().frames.push_back(b);
    const auto v = power::per_port(*big, 20, 5);
    ASSERT_EQ(v.size(), 1u);
    // Σ i for i < 33 = 528 against 765.
    EXPECT_NEAR(v[0].peak_mA, 765.0 / 255 * 20, 1e-9);
    EXPECT_EQ(v[0].peakScene, 0);
    big->scenes[1].frames[0][0] = {255, 255, 255, 0};
    const auto w = power::per_port(*big, 20, 5);
    EXPECT_NEAR(w[0].peak_mA, (528.0 + 765) / 255 * 20, 1e-9);
    EXPECT_EQ(w[0].peakScene, 1);
    EXPECT_EQ(w[0].peakFrame, 0);

    std::vector<power::PortPower> sorted = power::per_port(*p, 20, 5);
    for (auto& pp : sorted)
        pp.peak_mA = pp.port == 1 ? 50 : 10;
    power::sort_by_peak(sorted);
    // Ties keep controller and port order.
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(std::make_pair(sorted[0].controller, sorted[0].port), std::make_pair(0, 1));
    EXPECT_EQ(std::make_pair(sorted[1].controller, sorted[1].port), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(sorted[2].controller, sorted[2].port), std::make_pair(0, 0));
}

}  // namespace
