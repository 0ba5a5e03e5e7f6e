// Test patterns checked point by point against the wiring: which cells are
// lit, in which colour, in which frame.
#include "commission/TestPatterns.h"
#include "sd_fixture.h"
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// These values go straight into the project's lamp type, and shown() switches on the same numbers.
enum { kRGB = 0, kRGBW = 1, kW = 2 };
// Each value is used as an index into kControllerModels, so the order here has to follow that
// table.
enum { QX_W, QX_A, QX_B, QX_C, QX_D, QX_E };

// One wired dot as the tests expect it: pos counts from 0 within its port, cell is the row-major
// index into a frame.
struct Point {
    int controller, port, pos, cell;
};

// Controllers of the model on a 5 x 12 grid; port B of controller q gets
// 2 + (B + q) % 4 points, so ports differ in length; cells in a row-major walk.
std::unique_ptr<Project> wired(int modelIndex, int lamp, int controllers, std::vector<Point>* points)
{
    auto p = sd_project(modelIndex, lamp, 16, 5, 12);
    // The count runs on across ports and controllers, so no two points share a cell and a cell's
    // colour belongs to exactly one port. The total must stay within the grid's 60 cells, because
    // the tests index frames with these cells unchecked.
    int cell = 0;
    for (int q = 0; q < controllers; ++q) {
        Controller& c = add_controller(*p);
        for (int B = 0; B < int(p->controllerType.portsPerController); ++B)
            for (int k = 0; k < 2 + (B + q) % 4; ++k, ++cell) {
                // Every other row runs backwards, so order and cell index disagree.
                const int row = cell / 12, col = row % 2 ? 11 - cell % 12 : cell % 12;
                add_dot(c, B, float(col), float(row));
                // Records the mirrored cell, not the walk's count: count 12 falls on row 1, column
                // 11, which is cell 23.
                points->push_back({q, B, k, row * 12 + col});
            }
    }
    return p;
}

// What a lamp shows of a colour: W lamps only the fourth byte, RGB lamps r, g, b.
uint32_t shown(Colour c, int lamp)
{
    // A result of 0 means the lamp stays dark, even if the colour has other bytes set: pure red
    // gives 0 on a W lamp.
    switch (lamp) {
    case kRGB: return c.value() & 0x00FFFFFF;
    case kW: return c.w;
    default: return c.value();
    }
}

struct Wiring {
    const char* name;
    int modelIndex, lamp, controllers;
};
// Every wiring has a port of 2 points and at least one longer port, and none fills the grid, so
// wrapping and unwired cells both get tested.
const Wiring kWirings[] = {
    {"QX-B RGB", QX_B, kRGB, 3},  {"QX-C RGBW", QX_C, kRGBW, 2}, {"QX-D W", QX_D, kW, 2},
    {"QX-E RGB", QX_E, kRGB, 1},  {"QX-E W", QX_E, kW, 1},       {"QX-W RGBW", QX_W, kRGBW, 2},
};

TEST(TestPatterns, PortsLightEveryPointInItsPortsColour)
{
    for (const Wiring& w : kWirings) {
        SCOPED_TRACE(w.name);
        std::vector<Point> points;
        auto p = wired(w.modelIndex, w.lamp, w.controllers, &points);
        const auto frames = testpattern::make_frames(*p, testpattern::Kind::Ports);
        ASSERT_EQ(frames.size(), 1u);
        const Frame& f = frames[0];
        ASSERT_EQ(f.size(), 60u);
        std::set<int> lit;
        std::map<std::pair<int, int>, uint32_t> colourOf;  // (controller, port)
        for (const Point& pt : points) {
            const uint32_t c = shown(f[size_t(pt.cell)], w.lamp);
            EXPECT_NE(c, 0u) << "controller " << pt.controller << " port " << pt.port << " pos " << pt.pos;
            // emplace keeps the first colour seen for a port, so each later point of that port is
            // compared with its first point.
            auto [it, fresh] = colourOf.emplace(std::make_pair(pt.controller, pt.port), c);
            EXPECT_EQ(it->second, c) << "one port, one colour";
            lit.insert(pt.cell);
        }
        for (size_t i = 0; i < f.size(); ++i) {
            if (!lit.count(int(i))) {
                // Compares the raw value instead of shown(), so an unwired cell must be zero even
                // in bytes the lamp ignores.
                EXPECT_EQ(f[i].value(), 0u) << "unwired cell " << i;
            }
        }
        // Ports of one controller all differ.
        for (int q = 0; q < w.controllers; ++q) {
            // Equal colours collapse in the set, so its size matches the port count only if all
            // differ. Two controllers may use the same colours.
            std::set<uint32_t> colours;
            int ports = 0;
            for (const auto& [key, c] : colourOf)
                if (key.first == q) {
                    colours.insert(c);
                    ++ports;
                }
            EXPECT_EQ(int(colours.size()), ports);
        }
    }
}

TEST(TestPatterns, WalkLightsTheKthPointOfEveryPort)
{
    for (const Wiring& w : kWirings) {
        SCOPED_TRACE(w.name);
        std::vector<Point> points;
        auto p = wired(w.modelIndex, w.lamp, w.controllers, &points);
        std::map<std::pair<int, int>, int> length;
        // Points are listed by rising pos within a port, so the last write leaves the port's
        // length.
        for (const Point& pt : points)
            length[{pt.controller, pt.port}] = pt.pos + 1;
        int longest = 0;
        for (const auto& [key, n] : length)
            longest = std::max(longest, n);
        // Without unequal lengths the modulo below would never wrap.
        ASSERT_LT(2, longest);  // some port is shorter than the longest

        const auto frames = testpattern::make_frames(*p, testpattern::Kind::Walk);
        ASSERT_EQ(int(frames.size()), longest);
        for (int k = 0; k < longest; ++k) {
            SCOPED_TRACE(k);
            std::set<int> want;
            // A port shorter than the longest starts over: with 2 points and 5 frames it lights
            // positions 0, 1, 0, 1, 0.
            for (const Point& pt : points)
                if (pt.pos == k % length[{pt.controller, pt.port}])
                    want.insert(pt.cell);
            for (size_t i = 0; i < frames[size_t(k)].size(); ++i)
                EXPECT_EQ(shown(frames[size_t(k)][i], w.lamp) != 0, want.count(int(i)) == 1) << "cell " << i;
        }
    }
}

TEST(TestPatterns, RgbwGivesEachChannelAlone)
{
    struct Row {
        int lamp;
        std::vector<Colour> want;
    };
    // Colours are r, g, b, w. The number of entries is also the expected number of frames, so a W
    // lamp gets a single one.
    const Row rows[] = {
        {kRGB, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}}},
        {kRGBW, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 255}}},
        {kW, {{0, 0, 0, 255}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lamp);
        std::vector<Point> points;
        auto p = wired(QX_C, row.lamp, 2, &points);
        const auto frames = testpattern::make_frames(*p, testpattern::Kind::Rgbw);
        ASSERT_EQ(frames.size(), row.want.size());
        std::set<int> wiredCells;
        for (const Point& pt : points)
            wiredCells.insert(pt.cell);
        // Whole colours are compared here, so a stray white byte on an RGB lamp fails too.
        for (size_t k = 0; k < frames.size(); ++k)
            for (size_t i = 0; i < frames[k].size(); ++i)
                EXPECT_EQ(frames[k][i], wiredCells.count(int(i)) ? row.want[k] : Colour{}) << "frame " << k << " cell " << i;
    }
}

TEST(TestPatterns, AppendedToTheCurrentSceneAfterItsFrames)
{
    std::vector<Point> points;
    auto p = wired(QX_C, kRGB, 1, &points);
    p->currentScene().frames.assign(2, Frame(60, Colour{1, 2, 3, 4}));
    p->appendScene();
    // The appended scene becomes the current one, so scene 0 must be selected again before the
    // pattern is added.
    p->setCurrentScene(0);
    EXPECT_EQ(testpattern::append(*p, testpattern::Kind::Rgbw), 3);
    ASSERT_EQ(p->scenes[0].frames.size(), 5u);
    EXPECT_EQ(p->scenes[0].frames[1][0], (Colour{1, 2, 3, 4}));
    // Frames 0 and 1 were there before, so index 2 is the first pattern frame, red alone.
    EXPECT_EQ(p->scenes[0].frames[2][size_t(points[0].cell)], (Colour{255, 0, 0, 0}));
    EXPECT_TRUE(p->scenes[1].frames.empty());
    // One edit: undo takes the three frames away again.
    EXPECT_EQ(p->history().count(), 1);
    p->undo();
    EXPECT_EQ(p->scenes[0].frames, std::vector<Frame>(2, Frame(60, Colour{1, 2, 3, 4})));

    // Nothing wired: nothing to show, no frames.
    auto empty = sd_project(QX_B, kRGB, 16, 4, 4);
    add_controller(*empty);
    EXPECT_EQ(testpattern::append(*empty, testpattern::Kind::Walk), 0);
    // Ports makes its one frame whatever the port lengths, whereas Walk has as many frames as the
    // longest port has points, here 0.
    EXPECT_EQ(testpattern::append(*empty, testpattern::Kind::Ports), 1);

    testpattern::Kind k;
    // Names match exactly, in lower case, and k is read only after a successful lookup.
    EXPECT_TRUE(testpattern::kind_from_name(QStringLiteral("walk"), &k));
    EXPECT_EQ(k, testpattern::Kind::Walk);
    EXPECT_FALSE(testpattern::kind_from_name(QStringLiteral("Walk"), &k));
    EXPECT_FALSE(testpattern::kind_from_name(QStringLiteral("rgb"), &k));
}

}  // namespace
