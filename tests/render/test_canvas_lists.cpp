// Gathering the wired points, the wiring segments and the labels (no OpenGL).
#include "render/CanvasLists.h"
#include <gtest/gtest.h>

namespace {

// Points are told apart by x; y is fixed.
struct Layout {
    ControllerList list;
    // Appends points to one port of controller c, first creating the controllers up to that index,
    // so add(1, ...) on an empty list makes two. A second call for the same port carries on behind
    // its existing points.
    void add(int c, int port, std::initializer_list<float> xs, float y = 100)
    {
        while (int(list.size()) <= c) {
            list.push_back(std::make_unique<Controller>(2, 512, 512, QStringLiteral("QX-B")));
            list.back()->moveCursor(int(list.size()) - 1, 0, 0);
        }
        Controller& ctl = *list[size_t(c)];
        // The cursor goes to the port's current point count, one past its last point, so that the
        // new points follow the old ones.
        ctl.moveCursor(c, port, ctl.pointCount(port));
        for (float x : xs) {
            CellRecord rec;
            rec.canvasPos = {x, y, 0.5f};
            ctl.item(rec);
        }
    }
};

// Keeps the order of the sprites, so comparing the result checks the sequence as well as the
// contents.
std::vector<float> xs(const std::vector<Sprite>& v)
{
    std::vector<float> out;
    for (const auto& r : v)
        out.push_back(r.pos.x);
    return out;
}

class GatherPoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        // x runs from 1 to 8 with no value used twice, so each entry of an expected list can be
        // traced to its port.
        l.add(0, 0, {1, 2, 3});
        l.add(0, 1, {4, 5});
        l.add(1, 0, {6, 7});
        l.add(1, 1, {8});  // a lone point has no segment
    }
    Layout l;
};

TEST_F(GatherPoints, DesignPageTakesControllersLastToFirstWithSegmentsPerPort)
{
    std::vector<Sprite> dots, lines;
    // Only the controllers are reversed; ports and points inside each stay ascending. The lines
    // list holds two sprites a segment, so points 1, 2, 3 give 1-2 and 2-3, with 2 stored twice.
    gather_points(l.list, true, dots, &lines);
    EXPECT_EQ(xs(dots), (std::vector<float>{6, 7, 8, 1, 2, 3, 4, 5}));
    // No segment joins the end of one port to the start of the next.
    EXPECT_EQ(xs(lines), (std::vector<float>{6, 7, 1, 2, 2, 3, 4, 5}));
}

TEST_F(GatherPoints, OverviewTakesControllersFirstToLastAndKeepsColours)
{
    std::vector<Sprite> dots;
    gather_points(l.list, false, dots);
    EXPECT_EQ(xs(dots), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(dots[0].color, kFirstPointColor);
    EXPECT_EQ(dots[1].color, controller_color(0));
    // Index 3 is x = 4, the start of port 1 on controller 0: the first-point colour marks each
    // port, not just each controller.
    EXPECT_EQ(dots[3].color, kFirstPointColor);
    EXPECT_EQ(dots[6].color, controller_color(1));
}

TEST(CollectLabels, PortStartsNameControllerAndPortOthersTheirPosition)
{
    Layout l;
    l.add(0, 0, {100, 200});
    l.add(1, 0, {300, 400, 500});
    l.add(1, 1, {600, 700});
    std::vector<PointLabel> out;
    collect_labels(l.list, 800, 600, out);
    // A port start is labelled 32 pixels left of its point (100 gives 68), the others 20 left (200
    // gives 180). Controllers and positions count from 1, ports from 0.
    const std::vector<PointLabel> want = {
        {QStringLiteral("C1P0"), 68, 100}, {QStringLiteral("2"), 180, 100},
        {QStringLiteral("C2P0"), 268, 100}, {QStringLiteral("2"), 380, 100}, {QStringLiteral("3"), 480, 100},
        {QStringLiteral("C2P1"), 568, 100}, {QStringLiteral("2"), 680, 100},
    };
    EXPECT_EQ(out, want);
}

struct EdgeCase {
    const char* name;
    float x, y;
    bool labelled;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.x << ", " << c.y << ")";
}

class LabelMargin : public ::testing::TestWithParam<EdgeCase> {};

// Only points strictly more than 40 pixels inside the panel are labelled.
TEST_P(LabelMargin, KeepsFortyPixelsFromEveryEdge)
{
    Layout l;
    l.add(0, 0, {GetParam().x}, GetParam().y);
    std::vector<PointLabel> out;
    // On a 400 x 300 panel this leaves x between 40 and 360 and y between 40 and 260, both ends
    // excluded.
    collect_labels(l.list, 400, 300, out);
    EXPECT_EQ(out.size(), GetParam().labelled ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(CollectLabels, LabelMargin,
                         ::testing::Values(EdgeCase{"left_on_margin", 40, 150, false},
                                           EdgeCase{"left_inside", 40.5f, 150, true},
                                           EdgeCase{"right_on_margin", 360, 150, false},
                                           EdgeCase{"right_inside", 359.5f, 150, true},
                                           EdgeCase{"top_on_margin", 200, 40, false},
                                           EdgeCase{"bottom_on_margin", 200, 260, false},
                                           EdgeCase{"bottom_inside", 200, 259, true}),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
