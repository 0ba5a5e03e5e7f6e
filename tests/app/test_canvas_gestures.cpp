// Gesture logic of the canvas without a window: tool clicks, painting,
// rubber bands, modules, selection drags, zoom and pan.
#include "canvas_setup.h"
#include "layout/CanvasGestures.h"
#include "layout/LayoutEngine.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "viewed_project.h"
#include "model/ViewSink.h"
#include "render/CanvasLists.h"
#include <gtest/gtest.h>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using Cells = std::vector<std::pair<int, int>>;  // (row, column)

// Adds uploadSprites and updateSprites calls into one number, so a count of zero shows that
// neither way of refreshing the points was used.
struct CountingSink : ViewSink {
    int dotUploads = 0;
    void uploadSprites(const std::vector<Sprite>&) override { ++dotUploads; }
    void updateSprites(const std::vector<Sprite>&) override { ++dotUploads; }
};

// Drives CanvasGestures by direct calls on a project that has no window. A test calls start()
// first, because cell() and port() read the grid and the controllers it builds, then sets a tool
// mode and sends moves, presses and releases.
class GestureTest : public ::testing::Test {
protected:
    // A fresh h x w canvas at spacing 16 in an 800 x 600 panel with one
    // controller of `ports` ports taking `perPort` points each.
    void start(int h, int w, int perPort = 512, int ports = 1)
    {
        const ControllerType t = canvasController(perPort, ports);
        Chip chip;
        chip.name = QStringLiteral("UCS1903");
        CanvasGeometry panel;
        // A fixed panel size keeps positions independent of a real window. The label test passes
        // the same 800 x 600 to collect_labels, so the two must change together.
        panel.panelWidth = 800;
        panel.panelHeight = 600;
        panel.rows = h;
        panel.columns = w;
        new_blank_project(p, t, chip, QString(), panel);
        p.viewNewGrid();
        g.resetSlots();
    }

    // A position `off` pixels right of and below the centre of cell (row, col).
    QPoint at(int row, int col, int off = 4) const
    {
        // Takes (row, column) but returns (x, y). The centre is truncated to whole pixels before
        // the offset is added: with origin (100, 100) and spacing 16, at(1, 2) is x = 100 + 32 + 4
        // = 136 and y = 100 + 16 + 4 = 120. It reads the current origin and spacing, so a position
        // kept across a zoom or pan no longer names the same cell.
        const auto& c = p.tools().canvas;
        return {int(std::trunc(c.origin.x + float(col) * c.spacing)) + off,
                int(std::trunc(c.origin.y + float(row) * c.spacing)) + off};
    }
    // A position just before grid line (row, col): its boundary index.
    QPoint line(int row, int col) const { return at(row, col, -1); }

    void click(QPoint pos, CanvasGestures::Button b = CanvasGestures::Left)
    {
        // The move comes first, as with a real mouse, so the gesture already knows the cell under
        // the mouse when the press arrives. While a stroke or drag is running, a click elsewhere
        // therefore also counts as a move to that place.
        g.move(pos);
        g.press(b, pos);
        g.release(b, pos);
    }

    // The cells of a port's points, in wiring order.
    Cells port(int c, int portIndex) const
    {
        // cellPos holds the column in x and the row in y, so the two are swapped to give (row,
        // column). at() throws for a controller or port that does not exist, which fails the test
        // instead of reading past the end.
        Cells out;
        for (const auto& rec : p.controllers.at(size_t(c))->ports.at(size_t(portIndex)).points)
            out.emplace_back(int(rec.cellPos.y), int(rec.cellPos.x));
        return out;
    }

    const CellRecord& cell(int row, int col) const
    {
        // Records lie row after row: with 8 columns, cell (2, 3) is record 2 * 8 + 3 = 19. A
        // column past the right edge would land in the next row, so callers keep col below the
        // column count.
        return p.engine->gridCells.records.at(size_t(row * p.grid.columns + col));
    }

    // Must stay declared before g: g is built from p, and members are constructed in declaration
    // order and destroyed in reverse, so p outlives the gestures that refer to it.
    ViewedProject p;
    CanvasGestures g{p};
};

// ---- zoom and pan ------------------------------------------------------------

struct ZoomCase {
    const char* name;
    float start;
    bool in;
    // The spacing expected after each successive zoom call. A repeated last value stands for a
    // call at the limit that must change nothing.
    std::vector<float> steps;
};

// GoogleTest finds this overload through the type's namespace and uses it to describe the
// parameter in its messages, instead of dumping the struct's bytes.
void PrintTo(const ZoomCase& z, std::ostream* os)
{
    *os << z.name << " (zoom " << (z.in ? "in" : "out") << " from " << z.start << ")";
}

class ZoomSteps : public GestureTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomSteps, HalveOrDoubleTheSpacingWithinOneTo128)
{
    start(8, 8);
    const ZoomCase& z = GetParam();
    // Written straight into the canvas so that a case can begin at a spacing other than the one
    // start() leaves, such as 10 or 128.
    p.tools().canvas.spacing = z.start;
    std::vector<float> seen;
    for (size_t i = 0; i < z.steps.size(); ++i) {
        const float was = p.tools().canvas.spacing;
        const bool changed = z.in ? g.zoomIn() : g.zoomOut();
        seen.push_back(p.tools().canvas.spacing);
        // The return value must agree with what happened to the spacing. Zooming out from 16 gives
        // 8, 4, 2, 1 with true, then 1 again with false.
        EXPECT_EQ(changed, seen.back() != was);
        if (changed) {
            // The derived sizes are checked just after a real change. Both are cut to whole
            // numbers: spacing 5 gives a point size of 2, and spacing 1 gives 0. For the 8
            // columns, spacing 32 gives 256.
            EXPECT_EQ(p.tools().canvas.pointSize, int(p.tools().canvas.spacing / 2));
            EXPECT_EQ(p.tools().canvas.canvasColumns, int(8 * p.tools().canvas.spacing));
        }
    }
    EXPECT_EQ(seen, z.steps);
}

// Halving drops the fraction, so 10 goes 5, 2, 1. Going up, the limit is compared with the spacing
// before it doubles: 80 is still below 128 and becomes 160, while 128 and 160 stay as they are.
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
    // The mouse at (300, 200) is (200, 100) away from the origin (100, 100). Doubling the spacing
    // doubles that distance to (400, 200), so the origin has to move to (-100, 0) for the same
    // spot to stay under the mouse. Zooming back reverses it exactly.
    start(8, 8);
    p.tools().canvas.origin = {100, 100};
    p.tools().canvas.spacing = 16;
    g.move({300, 200});
    g.wheel(120);
    EXPECT_EQ(p.tools().canvas.spacing, 32);
    EXPECT_FLOAT_EQ(p.tools().canvas.origin.x, -100);
    EXPECT_FLOAT_EQ(p.tools().canvas.origin.y, 0);
    // The cells moved with the zoom: cell (0, 1) sits one new spacing right of the corner.
    EXPECT_FLOAT_EQ(cell(0, 1).canvasPos.x, -100 + 32);
    EXPECT_FLOAT_EQ(cell(0, 1).canvasPos.y, 0);
    g.wheel(-120);
    EXPECT_EQ(p.tools().canvas.spacing, 16);
    EXPECT_FLOAT_EQ(p.tools().canvas.origin.x, 100);
    EXPECT_FLOAT_EQ(p.tools().canvas.origin.y, 100);
    g.wheel(0);  // a delta below 1 zooms out
    EXPECT_EQ(p.tools().canvas.spacing, 8);
}

TEST_F(GestureTest, MiddleButtonPansUntilReleased)
{
    start(8, 8);
    const auto before = p.tools().canvas.origin;
    const Point3 cell0 = cell(0, 0).canvasPos;
    // No tool is chosen here: the middle button pans by itself, and moves shift the origin and the
    // stored cell positions together until the release.
    g.press(CanvasGestures::Middle, {400, 300});
    EXPECT_TRUE(g.panning());
    const auto out = g.move({430, 310});
    EXPECT_TRUE(out.panned);
    // This status text gives y before x: the mouse at (430, 310) reads [310,430].
    EXPECT_EQ(out.status[3], QStringLiteral("[310,430]"));
    EXPECT_FLOAT_EQ(p.tools().canvas.origin.x, before.x + 30);
    EXPECT_FLOAT_EQ(p.tools().canvas.origin.y, before.y + 10);
    EXPECT_FLOAT_EQ(cell(0, 0).canvasPos.x, cell0.x + 30);
    g.move({440, 310});
    // Ten pixels beyond the previous move makes 40 from the press. Adding the whole distance on
    // each move would give 70 instead.
    EXPECT_FLOAT_EQ(p.tools().canvas.origin.x, before.x + 40);
    g.release(CanvasGestures::Middle, {440, 310});
    EXPECT_FALSE(g.panning());
    EXPECT_FALSE(g.move({500, 400}).panned);
    EXPECT_FLOAT_EQ(p.tools().canvas.origin.x, before.x + 40);
}

TEST_F(GestureTest, HoverOnlyMapsTheMouseAndNeverRefreshesTheGrid)
{
    start(64, 64);
    // Attached after start(), so refreshes made while the grid is built are not counted.
    CountingSink sink;
    p.view = &sink;
    for (ToolMode mode : {ToolNone, ToolSinglePoint, ToolSelect, ToolArea1}) {
        p.tools().toolState.setMode(mode);
        // Walks down one row at a time while jumping seven columns, wrapping at 64: step 10 is row
        // 10, column 70 % 64 = 6. Successive moves thus enter new cells, where a needless refresh
        // would show.
        for (int i = 0; i < 50; ++i)
            g.move(at(i % 64, (i * 7) % 64));
    }
    EXPECT_EQ(sink.dotUploads, 0);
    const auto out = g.move(at(2, 4, 1));
    EXPECT_EQ(out.status[1], QStringLiteral("[3Row5Col]"));
    EXPECT_EQ(g.endCell, QPoint(5, 3));  // boundary index after the move
    EXPECT_FALSE(g.move({1, 1}).status[1].has_value());  // outside the grid
    // The sink is local to this test while p lives on until the fixture is destroyed, so the
    // pointer is cleared before the sink goes away.
    p.view = nullptr;
}

// ---- single points -----------------------------------------------------------

TEST_F(GestureTest, SinglePointToolPaintsBetweenTwoClicks)
{
    start(8, 8);
    p.tools().toolState.setMode(ToolSinglePoint);
    click(at(2, 3));
    // The first click wires its own cell at once; the moves that follow add the cells they enter.
    EXPECT_EQ(port(0, 0), (Cells{{2, 3}}));
    g.move(at(2, 4));
    g.move(at(3, 4));
    EXPECT_EQ(port(0, 0), (Cells{{2, 3}, {2, 4}, {3, 4}}));
    EXPECT_TRUE(g.controllerTreeStale);
    // The second click stops painting; moving afterwards adds nothing.
    click(at(3, 4));
    g.move(at(5, 5));
    g.move(at(6, 6));
    EXPECT_EQ(port(0, 0).size(), 3u);
    EXPECT_FALSE(cell(5, 5).hasPoint);
}

TEST_F(GestureTest, PaintingWithMultiLayerAddsOnePointPerCellVisited)
{
    start(8, 8);
    // With stacking on, a wired cell accepts further points, so the gesture itself has to tell a
    // new visit from a wiggle inside the same cell.
    p.tools().canvas.stackedPlacement = true;
    p.tools().toolState.setMode(ToolSinglePoint);
    click(at(1, 1));
    for (int off : {2, 3, 5, 6})
        g.move(at(1, 1, off));  // wiggling inside the cell
    g.move(at(1, 2));
    g.move(at(1, 1));  // back onto the first cell: a second layer there
    EXPECT_EQ(port(0, 0), (Cells{{1, 1}, {1, 2}, {1, 1}}));
    // The layer counts the points stacked on the cell: the click gave the first and the return
    // from (1, 2) the second.
    EXPECT_EQ(cell(1, 1).layer, 2);
}

TEST_F(GestureTest, SinglePointOutsideTheGridOrOnAWiredCellAddsNothing)
{
    start(8, 8);
    p.tools().toolState.setMode(ToolSinglePoint);
    // A click outside the grid still opens a painting gesture although it wires nothing, so a
    // second one is needed to close it. Without that pair the clicks on (0, 0) below would swap
    // their roles of starting and ending.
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
    ToolMode mode;
    QPoint from, to;  // grid lines (column, row) of the two clicks
    // The cells in the order they must be wired, as (row, column), the reverse of the (column,
    // row) used by from and to.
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
    p.tools().toolState.setMode(a.mode);
    // from and to hold the column in x and the row in y, while line() takes the row first, hence
    // the swap.
    click(line(a.from.y(), a.from.x()));
    ASSERT_EQ(p.engine->rubberBand.size(), 5u);
    const QPoint mid = line(a.to.y(), a.to.x());
    const auto out = g.move(mid);
    // Point 2 of the five-point outline is the corner opposite the first click, the one that
    // follows the mouse.
    EXPECT_EQ(p.engine->rubberBand[2].x, float(mid.x()));
    EXPECT_EQ(p.engine->rubberBand[2].y, float(mid.y()));
    EXPECT_EQ(out.status[2], QStringLiteral("ADD {[%1Row%2Col][%3Row%4Col]}")
                                 .arg(a.from.y())
                                 .arg(a.from.x())
                                 .arg(a.to.y())
                                 .arg(a.to.x()));
    EXPECT_TRUE(port(0, 0).empty());  // nothing before the second click
    click(mid);
    EXPECT_EQ(port(0, 0), a.order);
    EXPECT_TRUE(p.engine->rubberBand.empty());
    EXPECT_TRUE(g.controllerTreeStale);
    // The second click closes the gesture, so the next click begins a new rectangle with the same
    // tool.
    EXPECT_EQ(p.tools().toolState.gestureSlot(1).clicks, 0);
}

// Grid lines bound the cells: lines (1, 1) to (3, 4) enclose columns 1 to 2 and rows 1 to 3. The S
// orders turn round at the end of each row or column, the Z order begins each row from the same
// side, and the first cell is the one at the corner clicked first.
INSTANTIATE_TEST_SUITE_P(
    Canvas, AreaDrag,
    ::testing::Values(
        AreaCase{"S_across_from_left_top", ToolArea1, {1, 1}, {3, 4}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {3, 1}, {3, 2}}},
        AreaCase{"S_across_from_right_bottom", ToolArea1, {3, 4}, {1, 1}, {{3, 2}, {3, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}},
        AreaCase{"S_down_from_left_top", ToolArea2, {1, 1}, {3, 4}, {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {2, 2}, {1, 2}}},
        AreaCase{"Z_across_from_right_top", ToolArea3, {3, 1}, {1, 3}, {{1, 2}, {1, 1}, {2, 2}, {2, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame editor's area drags the same rectangle; its second click starts
// the blink instead of wiring, and the rectangle stays for the blink to read.
TEST_F(GestureTest, FrameEditorAreaDragsARectangleAndItsSecondClickStartsTheBlink)
{
    start(8, 8);
    p.tools().toolState.setMode(ToolAreaBlink);
    // The first press just opens the rectangle; the timer is requested by the second one.
    EXPECT_FALSE(g.press(CanvasGestures::Left, line(1, 1)).startAreaTimer);
    ASSERT_EQ(p.engine->rubberBand.size(), 5u);
    EXPECT_EQ(g.startCell, QPoint(1, 1));
    const QPoint end = line(3, 4);
    EXPECT_EQ(g.move(end).status[2], QStringLiteral("ADD {[1Row1Col][3Row4Col]}"));
    EXPECT_EQ(p.engine->rubberBand[2].x, float(end.x()));
    const auto out = g.press(CanvasGestures::Left, end);
    EXPECT_TRUE(out.startAreaTimer);
    EXPECT_TRUE(out.repaint);
    EXPECT_EQ(g.startCell, QPoint(1, 1));
    // The outline is emptied, but both corners remain in startCell and dragEndCell as (column,
    // row).
    EXPECT_EQ(g.dragEndCell, QPoint(4, 3));
    EXPECT_TRUE(p.engine->rubberBand.empty());
    EXPECT_EQ(p.tools().toolState.gestureSlot(1), (GestureSlot{1, 0, 0}));
    for (const CellRecord& c : p.engine->gridCells.records)
        ASSERT_FALSE(c.hasPoint);
}

// ---- modules -------------------------------------------------------------------

TEST_F(GestureTest, ModulePreviewFollowsTheMouseAndAClickPlacesOneBlock)
{
    start(8, 8);
    // The first preview point lies at the origin until the mouse moves, so the last of 3 x 2
    // points is at (2 * 16, 1 * 16).
    g.prepareModule({3, 2});  // 3 columns, 2 rows
    ASSERT_EQ(g.modulePreview.size(), 6u);
    EXPECT_EQ(g.modulePreview.back().pos.x, 2 * 16.0f);
    EXPECT_EQ(g.modulePreview.back().pos.y, 16.0f);
    p.tools().toolState.setMode(ToolModule);
    p.tools().toolState.setModulePortDirection(1);
    p.tools().toolState.setStackedLayerMode(1);
    const QPoint pos = at(1, 2);
    EXPECT_TRUE(g.move(pos).repaint);
    EXPECT_EQ(g.modulePreview[0].pos.x, float(pos.x()));
    EXPECT_EQ(g.modulePreview[5].pos.x, float(pos.x() + 32));
    EXPECT_EQ(g.modulePreview[5].pos.y, float(pos.y() + 16));
    EXPECT_EQ(g.modulePreview[5].pos.z, 0.7f);
    g.press(CanvasGestures::Left, pos);
    // With direction 1 and layer mode 1 the block begins at its left top cell, the one under the
    // mouse, and turns back on its second row.
    EXPECT_EQ(port(0, 0), (Cells{{1, 2}, {1, 3}, {1, 4}, {2, 4}, {2, 3}, {2, 2}}));
    EXPECT_TRUE(g.controllerTreeStale);
    EXPECT_EQ(p.tools().toolState.gestureSlot(1).clicks, 0);  // each click is a whole gesture
    // Overlapping the block, or reaching past the grid, places nothing.
    click(at(2, 1));
    // The block at (2, 1) would cover (2, 2) and (2, 3), which are wired; the one at (6, 6) would
    // need column 8 of a grid that ends at 7. Neither is placed in part: the cells that were free
    // stay empty too.
    click(at(6, 6));
    EXPECT_EQ(port(0, 0).size(), 6u);
    // With multi-layer placement the overlap is wired again.
    p.tools().canvas.stackedPlacement = true;
    click(at(2, 1));
    EXPECT_EQ(port(0, 0).size(), 12u);
}

TEST_F(GestureTest, IndependentPortStartsEachBlockOnAnEmptyPort)
{
    start(8, 8, 512, 2);
    g.prepareModule({2, 2});
    // Four points nearly leave a 512-point port empty, so it is this flag, not a full port, that
    // sends each block to a fresh one.
    g.ownPort = true;
    p.tools().toolState.setMode(ToolModule);
    p.tools().toolState.setModulePortDirection(1);
    p.tools().toolState.setStackedLayerMode(1);
    click(at(0, 0));
    click(at(0, 2));
    click(at(0, 4));  // no port left: the next controller
    EXPECT_EQ(port(0, 0), (Cells{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
    EXPECT_EQ(port(0, 1), (Cells{{0, 2}, {0, 3}, {1, 3}, {1, 2}}));
    ASSERT_EQ(p.controllers.size(), 2u);
    EXPECT_EQ(port(1, 0), (Cells{{0, 4}, {0, 5}, {1, 5}, {1, 4}}));
}

// ---- selection, drag and cancel -----------------------------------------------

TEST_F(GestureTest, ClickSelectsAPointAndASecondClickOnItDragsItToAnotherCell)
{
    start(8, 8);
    // addSinglePoint takes (column, row): {3, 2} is row 2, column 3, which port() reports as {2,
    // 3}.
    p.engine->addSinglePoint({2, 2});
    p.engine->addSinglePoint({3, 2});
    p.tools().toolState.setMode(ToolSelect);
    const QPoint centre = at(2, 2, 1);
    click(centre);
    ASSERT_EQ(p.selection.size(), 1u);
    EXPECT_TRUE(cell(2, 2).selected);
    g.press(CanvasGestures::Left, centre);  // grabs the selection
    EXPECT_EQ(p.tools().toolState.gestureSlot(1).buttonKind, 1);
    // Three columns right and one row down, which takes the point from cell (2, 2) to (3, 5).
    const QPoint there = centre + QPoint(3 * 16, 16);
    g.move(there);
    // The point follows the mouse from where it was grabbed.
    EXPECT_FLOAT_EQ(p.controllers[0]->ports[0].sprites[0].pos.x, cell(3, 5).canvasPos.x + 1);
    g.press(CanvasGestures::Left, there);  // commits
    EXPECT_FALSE(cell(2, 2).hasPoint);
    EXPECT_TRUE(cell(3, 5).hasPoint);
    // The moved point keeps its place at the head of the wiring; a removal followed by an addition
    // would have put it last.
    EXPECT_EQ(port(0, 0), (Cells{{3, 5}, {2, 3}}));
    EXPECT_EQ(p.tools().toolState.gestureSlot(1).clicks, 0);
}

TEST_F(GestureTest, RubberBandSelectsThePointsInsideIt)
{
    start(8, 8);
    for (int c = 0; c < 6; ++c)
        p.engine->addSinglePoint({c, 4});
    p.tools().toolState.setMode(ToolSelect);
    p.tools().canvas.selectScope = 1;
    // The band spans rows 3 to 4 and columns 1 to 3, so of the six points on row 4 it takes those
    // in columns 1, 2 and 3.
    click(line(3, 1));  // not on a point: a rubber band starts
    EXPECT_EQ(p.tools().toolState.gestureSlot(1).buttonKind, 2);
    EXPECT_EQ(p.engine->rubberBand.size(), 5u);
    g.move(line(5, 4));
    click(line(5, 4));
    EXPECT_EQ(p.selection.size(), 3u);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(cell(4, c).selected, c >= 1 && c < 4) << c;
}

TEST_F(GestureTest, RightClickClearsTheSelectionAndRestoresTheColours)
{
    start(8, 8);
    p.engine->addSinglePoint({1, 1});
    p.engine->addSinglePoint({2, 1});
    // Selecting overwrites the sprite's own colour with white, so the earlier value is kept here
    // to check that cancelling brings it back.
    const GlColour before = p.controllers[0]->ports[0].sprites[1].color;
    p.tools().toolState.setMode(ToolSelect);
    click(at(1, 2, 1));
    ASSERT_EQ(p.selection.size(), 1u);
    EXPECT_EQ(p.controllers[0]->ports[0].sprites[1].color, (GlColour{1, 1, 1, 1}));
    // Right-clicking on the selected point itself must not start a drag.
    const auto out = g.press(CanvasGestures::Right, at(1, 2, 1));
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(p.tools().toolState.currentMode(), ToolNone);
    EXPECT_TRUE(p.selection.empty());
    EXPECT_FALSE(cell(1, 2).selected);
    EXPECT_EQ(p.controllers[0]->ports[0].sprites[1].color, before);
    EXPECT_EQ(p.tools().toolState.gestureSlot(1), (GestureSlot{0, 0, 0}));
}

TEST_F(GestureTest, RightClickEndsBandPreviewAndMultiLayer)
{
    start(8, 8);
    p.tools().toolState.setMode(ToolArea1);
    click(line(1, 1));
    ASSERT_EQ(p.engine->rubberBand.size(), 5u);
    // Opens several unfinished states at once, a half-drawn area, a module preview, stacking and a
    // selection scope, because one right click has to end them together.
    g.prepareModule({2, 2});
    p.tools().canvas.stackedPlacement = true;
    p.tools().canvas.selectScope = 1;
    g.press(CanvasGestures::Right, at(5, 5));
    EXPECT_EQ(p.tools().toolState.currentMode(), ToolNone);
    EXPECT_TRUE(p.engine->rubberBand.empty());
    EXPECT_TRUE(g.modulePreview.empty());
    EXPECT_FALSE(p.tools().canvas.stackedPlacement);
    EXPECT_EQ(p.tools().canvas.selectScope, 0);
    EXPECT_EQ(p.tools().toolState.gestureSlot(1), (GestureSlot{0, 0, 0}));
    EXPECT_EQ(p.tools().toolState.gestureSlot(2), (GestureSlot{1, 0, 0}));
    EXPECT_EQ(p.tools().toolState.stackedLayerMode(), 0);
    EXPECT_EQ(p.controllers[0]->layerMode, 0);
    // With the tool gone, the second click of the area wires nothing.
    click(line(4, 4));
    EXPECT_TRUE(port(0, 0).empty());
}

// ---- labels of a layout wired through the tools ----------------------------------

TEST_F(GestureTest, LabelsNameEachPortsFirstPointAndNumberTheOthers)
{
    start(8, 8, 3, 1);  // three points per controller
    p.tools().toolState.setMode(ToolArea1);
    // Row 1, columns 1 to 6. With one port of three points, the first three cells fill controller
    // 1 and the other three go to controller 2.
    click(line(1, 1));
    click(line(2, 7));  // six cells: two controllers
    ASSERT_EQ(p.controllers.size(), 2u);
    std::vector<PointLabel> labels;
    collect_labels(p.controllers, 800, 600, labels);
    const auto& first2 = p.controllers[1]->ports[0].sprites[0].pos;
    const auto& second2 = p.controllers[1]->ports[0].sprites[1].pos;
    EXPECT_NE(std::find(labels.begin(), labels.end(), PointLabel{QStringLiteral("C2P0"), first2.x - 32, first2.y}),
              labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), PointLabel{QStringLiteral("2"), second2.x - 20, second2.y}),
              labels.end());
    // Numbering starts again in each controller, so the second point of both carries the text 2.
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [](const PointLabel& l) { return l.text == "2"; }), 2);
}

}  // namespace
