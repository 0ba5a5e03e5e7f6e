// Gesture logic of the canvas without a window: tool clicks, painting,
// rubber bands, modules, selection drags, zoom and pan.
#include "canvas_setup.h"
#include "layout/CanvasGestures.h"
#include "layout/Tp_back_dot.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "viewed_project.h"
#include "model/ViewSink.h"
#include "render/canvas_lists.h"
#include <gtest/gtest.h>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using Cells = std::vector<std::pair<int, int>>;  // (row, column)

struct CountingSink : ViewSink {
    int dotUploads = 0;
    void creat_vabo_dot(const std::vector<z_back_array_class>&) override { ++dotUploads; }
    void updat_vabo_dot(const std::vector<z_back_array_class>&) override { ++dotUploads; }
};

class GestureTest : public ::testing::Test {
protected:
    // A fresh h x w canvas at spacing 16 in an 800 x 600 panel with one
    // controller of `ports` ports taking `perPort` points each.
    void start(int h, int w, int perPort = 512, int ports = 1)
    {
        const tcontrooler_type t = canvasController(perPort, ports);
        ic_class chip;
        chip.com_name = QStringLiteral("UCS1903");
        z_canvas_class panel;
        panel.w_width = 800;
        panel.w_height = 600;
        panel.h = h;
        panel.w = w;
        new_blank_project(p, t, chip, QString(), panel);
        p.viewNewGrid();
        g.resetSlots();
    }

    // A position `off` pixels right of and below the centre of cell (row, col).
    QPoint at(int row, int col, int off = 4) const
    {
        const auto& c = p.tools().p_canvas;
        return {int(std::trunc(c.left_top.x + float(col) * c.jiange)) + off,
                int(std::trunc(c.left_top.y + float(row) * c.jiange)) + off};
    }
    // A position just before grid line (row, col): its boundary index.
    QPoint line(int row, int col) const { return at(row, col, -1); }

    void click(QPoint pos, CanvasGestures::Button b = CanvasGestures::Left)
    {
        g.move(pos);
        g.press(b, pos);
        g.release(b, pos);
    }

    // The cells of a port's points, in wiring order.
    Cells port(int c, int portIndex) const
    {
        Cells out;
        for (const auto& rec : p.Tcontroller.at(size_t(c))->portlist.at(size_t(portIndex)).dot_cs)
            out.emplace_back(int(rec.dot_t.y), int(rec.dot_t.x));
        return out;
    }

    const z_back_Tcontroller& cell(int row, int col) const
    {
        return p.z_pbackdot->z_back_dot.dot_cs.at(size_t(row * p.p_grid.w + col));
    }

    ViewedProject p;
    CanvasGestures g{p};
};

// ---- zoom and pan ------------------------------------------------------------

struct ZoomCase {
    const char* name;
    float start;
    bool in;
    std::vector<float> steps;
};

void PrintTo(const ZoomCase& z, std::ostream* os)
{
    *os << z.name << " (zoom " << (z.in ? "in" : "out") << " from " << z.start << ")";
}

class ZoomSteps : public GestureTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomSteps, HalveOrDoubleTheSpacingWithinOneTo128)
{
    start(8, 8);
    const ZoomCase& z = GetParam();
    p.tools().p_canvas.jiange = z.start;
    std::vector<float> seen;
    for (size_t i = 0; i < z.steps.size(); ++i) {
        const float was = p.tools().p_canvas.jiange;
        const bool changed = z.in ? g.fangda() : g.suoxiao();
        seen.push_back(p.tools().p_canvas.jiange);
        EXPECT_EQ(changed, seen.back() != was);
        if (changed) {
            EXPECT_EQ(p.tools().p_canvas.cir_size, int(p.tools().p_canvas.jiange / 2));
            EXPECT_EQ(p.tools().p_canvas.can_w, int(8 * p.tools().p_canvas.jiange));
        }
    }
    EXPECT_EQ(seen, z.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, ZoomSteps,
    ::testing::Values(ZoomCase{"out_from_10", 10, false, {5, 2, 1, 1}},
                      ZoomCase{"out_from_16", 16, false, {8, 4, 2, 1, 1}},
                      ZoomCase{"in_from_16", 16, true, {32, 64, 128, 128}},
                      ZoomCase{"in_from_10", 10, true, {20, 40, 80, 160, 160}},
                      ZoomCase{"in_from_128", 128, true, {128}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GestureTest, ZoomKeepsThePointUnderTheMouse)
{
    start(8, 8);
    p.tools().p_canvas.left_top = {100, 100};
    p.tools().p_canvas.jiange = 16;
    g.move({300, 200});
    g.wheel(120);
    EXPECT_EQ(p.tools().p_canvas.jiange, 32);
    EXPECT_FLOAT_EQ(p.tools().p_canvas.left_top.x, -100);
    EXPECT_FLOAT_EQ(p.tools().p_canvas.left_top.y, 0);
    // The cells moved with the zoom: cell (0, 1) sits one new spacing right of the corner.
    EXPECT_FLOAT_EQ(cell(0, 1).pix.x, -100 + 32);
    EXPECT_FLOAT_EQ(cell(0, 1).pix.y, 0);
    g.wheel(-120);
    EXPECT_EQ(p.tools().p_canvas.jiange, 16);
    EXPECT_FLOAT_EQ(p.tools().p_canvas.left_top.x, 100);
    EXPECT_FLOAT_EQ(p.tools().p_canvas.left_top.y, 100);
    g.wheel(0);  // a delta below 1 zooms out
    EXPECT_EQ(p.tools().p_canvas.jiange, 8);
}

TEST_F(GestureTest, MiddleButtonPansUntilReleased)
{
    start(8, 8);
    const auto before = p.tools().p_canvas.left_top;
    const m_Tpoint cell0 = cell(0, 0).pix;
    g.press(CanvasGestures::Middle, {400, 300});
    EXPECT_TRUE(g.panning());
    const auto out = g.move({430, 310});
    EXPECT_TRUE(out.panned);
    EXPECT_EQ(out.status[3], QStringLiteral("[310,430]"));
    EXPECT_FLOAT_EQ(p.tools().p_canvas.left_top.x, before.x + 30);
    EXPECT_FLOAT_EQ(p.tools().p_canvas.left_top.y, before.y + 10);
    EXPECT_FLOAT_EQ(cell(0, 0).pix.x, cell0.x + 30);
    g.move({440, 310});
    EXPECT_FLOAT_EQ(p.tools().p_canvas.left_top.x, before.x + 40);
    g.release(CanvasGestures::Middle, {440, 310});
    EXPECT_FALSE(g.panning());
    EXPECT_FALSE(g.move({500, 400}).panned);
    EXPECT_FLOAT_EQ(p.tools().p_canvas.left_top.x, before.x + 40);
}

TEST_F(GestureTest, HoverOnlyMapsTheMouseAndNeverRefreshesTheGrid)
{
    start(64, 64);
    CountingSink sink;
    p.view = &sink;
    for (key_lock mode : {k_null, k_dandian, k_select, k_add_m1}) {
        p.tools().p_state.set_key_down(mode);
        for (int i = 0; i < 50; ++i)
            g.move(at(i % 64, (i * 7) % 64));
    }
    EXPECT_EQ(sink.dotUploads, 0);
    const auto out = g.move(at(2, 4, 1));
    EXPECT_EQ(out.status[1], QStringLiteral("[3Row5Col]"));
    EXPECT_EQ(g.m_info_e, QPoint(5, 3));  // boundary index after the move
    EXPECT_FALSE(g.move({1, 1}).status[1].has_value());  // outside the grid
    p.view = nullptr;
}

// ---- single points -----------------------------------------------------------

TEST_F(GestureTest, SinglePointToolPaintsBetweenTwoClicks)
{
    start(8, 8);
    p.tools().p_state.set_key_down(k_dandian);
    click(at(2, 3));
    EXPECT_EQ(port(0, 0), (Cells{{2, 3}}));
    g.move(at(2, 4));
    g.move(at(3, 4));
    EXPECT_EQ(port(0, 0), (Cells{{2, 3}, {2, 4}, {3, 4}}));
    EXPECT_TRUE(g.tree_chang_bool);
    // The second click stops painting; moving afterwards adds nothing.
    click(at(3, 4));
    g.move(at(5, 5));
    g.move(at(6, 6));
    EXPECT_EQ(port(0, 0).size(), 3u);
    EXPECT_FALSE(cell(5, 5).has_cir);
}

TEST_F(GestureTest, PaintingWithMultiLayerAddsOnePointPerCellVisited)
{
    start(8, 8);
    p.tools().p_canvas.m_layer_down = true;
    p.tools().p_state.set_key_down(k_dandian);
    click(at(1, 1));
    for (int off : {2, 3, 5, 6})
        g.move(at(1, 1, off));  // wiggling inside the cell
    g.move(at(1, 2));
    g.move(at(1, 1));  // back onto the first cell: a second layer there
    EXPECT_EQ(port(0, 0), (Cells{{1, 1}, {1, 2}, {1, 1}}));
    EXPECT_EQ(cell(1, 1).layer, 2);
}

TEST_F(GestureTest, SinglePointOutsideTheGridOrOnAWiredCellAddsNothing)
{
    start(8, 8);
    p.tools().p_state.set_key_down(k_dandian);
    click({5, 5});
    EXPECT_TRUE(port(0, 0).empty());
    click({5, 5});  // ends the gesture
    click(at(0, 0));
    click(at(0, 0));
    click(at(0, 0));  // a new gesture on the wired cell
    EXPECT_EQ(port(0, 0), (Cells{{0, 0}}));
}

// ---- area wiring and the rubber band -------------------------------------------

struct AreaCase {
    const char* name;
    key_lock mode;
    QPoint from, to;  // grid lines (column, row) of the two clicks
    Cells order;
};

void PrintTo(const AreaCase& a, std::ostream* os)
{
    *os << a.name << " (mode " << int(a.mode) << ")";
}

class AreaDrag : public GestureTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(AreaDrag, WiresTheRectangleInTheToolsOrderFromTheStartingCorner)
{
    start(8, 8);
    const AreaCase& a = GetParam();
    p.tools().p_state.set_key_down(a.mode);
    click(line(a.from.y(), a.from.x()));
    ASSERT_EQ(p.z_pbackdot->select_line.size(), 5u);
    const QPoint mid = line(a.to.y(), a.to.x());
    const auto out = g.move(mid);
    EXPECT_EQ(p.z_pbackdot->select_line[2].x, float(mid.x()));
    EXPECT_EQ(p.z_pbackdot->select_line[2].y, float(mid.y()));
    EXPECT_EQ(out.status[2], QStringLiteral("ADD {[%1Row%2Col][%3Row%4Col]}")
                                 .arg(a.from.y())
                                 .arg(a.from.x())
                                 .arg(a.to.y())
                                 .arg(a.to.x()));
    EXPECT_TRUE(port(0, 0).empty());  // nothing before the second click
    click(mid);
    EXPECT_EQ(port(0, 0), a.order);
    EXPECT_TRUE(p.z_pbackdot->select_line.empty());
    EXPECT_TRUE(g.tree_chang_bool);
    EXPECT_EQ(p.tools().p_state.get_mouse(1).key_count, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, AreaDrag,
    ::testing::Values(
        AreaCase{"S_across_from_left_top", k_add_m1, {1, 1}, {3, 4}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {3, 1}, {3, 2}}},
        AreaCase{"S_across_from_right_bottom", k_add_m1, {3, 4}, {1, 1}, {{3, 2}, {3, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}},
        AreaCase{"S_down_from_left_top", k_add_m2, {1, 1}, {3, 4}, {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {2, 2}, {1, 2}}},
        AreaCase{"Z_across_from_right_top", k_add_m3, {3, 1}, {1, 3}, {{1, 2}, {1, 1}, {2, 2}, {2, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- modules -------------------------------------------------------------------

TEST_F(GestureTest, ModulePreviewFollowsTheMouseAndAClickPlacesOneBlock)
{
    start(8, 8);
    g.prepareModule({3, 2});  // 3 columns, 2 rows
    ASSERT_EQ(g.gl_MKdot.size(), 6u);
    EXPECT_EQ(g.gl_MKdot.back().pix.x, 2 * 16.0f);
    EXPECT_EQ(g.gl_MKdot.back().pix.y, 16.0f);
    p.tools().p_state.set_key_down(k_mk);
    p.tools().p_state.set_mk_port_dir(1);
    p.tools().p_state.set_auto_layer_type_fx(1);
    const QPoint pos = at(1, 2);
    EXPECT_TRUE(g.move(pos).repaint);
    EXPECT_EQ(g.gl_MKdot[0].pix.x, float(pos.x()));
    EXPECT_EQ(g.gl_MKdot[5].pix.x, float(pos.x() + 32));
    EXPECT_EQ(g.gl_MKdot[5].pix.y, float(pos.y() + 16));
    EXPECT_EQ(g.gl_MKdot[5].pix.z, 0.7f);
    g.press(CanvasGestures::Left, pos);
    EXPECT_EQ(port(0, 0), (Cells{{1, 2}, {1, 3}, {1, 4}, {2, 4}, {2, 3}, {2, 2}}));
    EXPECT_TRUE(g.tree_chang_bool);
    EXPECT_EQ(p.tools().p_state.get_mouse(1).key_count, 0);  // each click is a whole gesture
    // Overlapping the block, or reaching past the grid, places nothing.
    click(at(2, 1));
    click(at(6, 6));
    EXPECT_EQ(port(0, 0).size(), 6u);
    // With multi-layer placement the overlap is wired again.
    p.tools().p_canvas.m_layer_down = true;
    click(at(2, 1));
    EXPECT_EQ(port(0, 0).size(), 12u);
}

TEST_F(GestureTest, IndependentPortStartsEachBlockOnAnEmptyPort)
{
    start(8, 8, 512, 2);
    g.prepareModule({2, 2});
    g.ownPort = true;
    p.tools().p_state.set_key_down(k_mk);
    p.tools().p_state.set_mk_port_dir(1);
    p.tools().p_state.set_auto_layer_type_fx(1);
    click(at(0, 0));
    click(at(0, 2));
    click(at(0, 4));  // no port left: the next controller
    EXPECT_EQ(port(0, 0), (Cells{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
    EXPECT_EQ(port(0, 1), (Cells{{0, 2}, {0, 3}, {1, 3}, {1, 2}}));
    ASSERT_EQ(p.Tcontroller.size(), 2u);
    EXPECT_EQ(port(1, 0), (Cells{{0, 4}, {0, 5}, {1, 5}, {1, 4}}));
}

// ---- selection, drag and cancel -----------------------------------------------

TEST_F(GestureTest, ClickSelectsAPointAndASecondClickOnItDragsItToAnotherCell)
{
    start(8, 8);
    p.z_pbackdot->add_onedot({2, 2});
    p.z_pbackdot->add_onedot({3, 2});
    p.tools().p_state.set_key_down(k_select);
    const QPoint centre = at(2, 2, 1);
    click(centre);
    ASSERT_EQ(p.select_dot.size(), 1u);
    EXPECT_TRUE(cell(2, 2).sel_bool);
    g.press(CanvasGestures::Left, centre);  // grabs the selection
    EXPECT_EQ(p.tools().p_state.get_mouse(1).key_type, 1);
    const QPoint there = centre + QPoint(3 * 16, 16);
    g.move(there);
    // The point follows the mouse from where it was grabbed.
    EXPECT_FLOAT_EQ(p.Tcontroller[0]->portlist[0].dot[0].pix.x, cell(3, 5).pix.x + 1);
    g.press(CanvasGestures::Left, there);  // commits
    EXPECT_FALSE(cell(2, 2).has_cir);
    EXPECT_TRUE(cell(3, 5).has_cir);
    EXPECT_EQ(port(0, 0), (Cells{{3, 5}, {2, 3}}));
    EXPECT_EQ(p.tools().p_state.get_mouse(1).key_count, 0);
}

TEST_F(GestureTest, RubberBandSelectsThePointsInsideIt)
{
    start(8, 8);
    for (int c = 0; c < 6; ++c)
        p.z_pbackdot->add_onedot({c, 4});
    p.tools().p_state.set_key_down(k_select);
    p.tools().p_canvas.select_type = 1;
    click(line(3, 1));  // not on a point: a rubber band starts
    EXPECT_EQ(p.tools().p_state.get_mouse(1).key_type, 2);
    EXPECT_EQ(p.z_pbackdot->select_line.size(), 5u);
    g.move(line(5, 4));
    click(line(5, 4));
    EXPECT_EQ(p.select_dot.size(), 3u);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(cell(4, c).sel_bool, c >= 1 && c < 4) << c;
}

TEST_F(GestureTest, RightClickClearsTheSelectionAndRestoresTheColours)
{
    start(8, 8);
    p.z_pbackdot->add_onedot({1, 1});
    p.z_pbackdot->add_onedot({2, 1});
    const gl_color before = p.Tcontroller[0]->portlist[0].dot[1].color;
    p.tools().p_state.set_key_down(k_select);
    click(at(1, 2, 1));
    ASSERT_EQ(p.select_dot.size(), 1u);
    EXPECT_EQ(p.Tcontroller[0]->portlist[0].dot[1].color, (gl_color{1, 1, 1, 1}));
    // Right-clicking on the selected point itself must not start a drag.
    const auto out = g.press(CanvasGestures::Right, at(1, 2, 1));
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(p.tools().p_state.get_key_value(), k_null);
    EXPECT_TRUE(p.select_dot.empty());
    EXPECT_FALSE(cell(1, 2).sel_bool);
    EXPECT_EQ(p.Tcontroller[0]->portlist[0].dot[1].color, before);
    EXPECT_EQ(p.tools().p_state.get_mouse(1), (mouse_state_class{0, 0, 0}));
}

TEST_F(GestureTest, RightClickEndsBandPreviewAndMultiLayer)
{
    start(8, 8);
    p.tools().p_state.set_key_down(k_add_m1);
    click(line(1, 1));
    ASSERT_EQ(p.z_pbackdot->select_line.size(), 5u);
    g.prepareModule({2, 2});
    p.tools().p_canvas.m_layer_down = true;
    p.tools().p_canvas.select_type = 1;
    g.press(CanvasGestures::Right, at(5, 5));
    EXPECT_EQ(p.tools().p_state.get_key_value(), k_null);
    EXPECT_TRUE(p.z_pbackdot->select_line.empty());
    EXPECT_TRUE(g.gl_MKdot.empty());
    EXPECT_FALSE(p.tools().p_canvas.m_layer_down);
    EXPECT_EQ(p.tools().p_canvas.select_type, 0);
    EXPECT_EQ(p.tools().p_state.get_mouse(1), (mouse_state_class{0, 0, 0}));
    EXPECT_EQ(p.tools().p_state.get_mouse(2), (mouse_state_class{1, 0, 0}));
    EXPECT_EQ(p.tools().p_state.get_auto_layer_type_fx(), 0);
    EXPECT_EQ(p.Tcontroller[0]->auto_layer_type, 0);
    // With the tool gone, the second click of the area wires nothing.
    click(line(4, 4));
    EXPECT_TRUE(port(0, 0).empty());
}

// ---- labels of a layout wired through the tools ----------------------------------

TEST_F(GestureTest, LabelsNameEachPortsFirstPointAndNumberTheOthers)
{
    start(8, 8, 3, 1);  // three points per controller
    p.tools().p_state.set_key_down(k_add_m1);
    click(line(1, 1));
    click(line(2, 7));  // six cells: two controllers
    ASSERT_EQ(p.Tcontroller.size(), 2u);
    std::vector<PointLabel> labels;
    collect_labels(p.Tcontroller, 800, 600, labels);
    const auto& first2 = p.Tcontroller[1]->portlist[0].dot[0].pix;
    const auto& second2 = p.Tcontroller[1]->portlist[0].dot[1].pix;
    EXPECT_NE(std::find(labels.begin(), labels.end(), PointLabel{QStringLiteral("C2P0"), first2.x - 32, first2.y}),
              labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), PointLabel{QStringLiteral("2"), second2.x - 20, second2.y}),
              labels.end());
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [](const PointLabel& l) { return l.text == "2"; }), 2);
}

}  // namespace
