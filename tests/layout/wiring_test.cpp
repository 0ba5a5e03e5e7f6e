// Area wiring, module placement, single points and the wiring cursor.
#include "layout_fixture.h"
#include "model/errors.h"

namespace {

// One way to wire the same block of six cells. The order is spelled out by hand as row and column
// pairs, so the engine's result is compared with a list and not with a second calculation.
struct OrderCase {
    const char* name;
    int mode, corner;
    std::vector<Cell> order;  // rows 1..2, columns 2..4
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OrderCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.name << " (mode " << c.mode << ", corner " << c.corner << ")";
}

// Modes 1 and 2 snake, turning round after each row (1) or column (2); modes 3 and 4 start each
// row (3) or column (4) from the same side. Corners 1 to 4 are top left, top right, bottom left
// and bottom right. For example mode 2, corner 3 starts at {2, 2}, goes up to {1, 2}, steps to {1,
// 3}, goes down to {2, 3}, then takes {2, 4} and {1, 4}.
const OrderCase kOrders[] = {
    {"h_lt_s", 1, 1, {{1, 2}, {1, 3}, {1, 4}, {2, 4}, {2, 3}, {2, 2}}},
    {"h_rt_s", 1, 2, {{1, 4}, {1, 3}, {1, 2}, {2, 2}, {2, 3}, {2, 4}}},
    {"h_lb_s", 1, 3, {{2, 2}, {2, 3}, {2, 4}, {1, 4}, {1, 3}, {1, 2}}},
    {"h_rb_s", 1, 4, {{2, 4}, {2, 3}, {2, 2}, {1, 2}, {1, 3}, {1, 4}}},
    {"l_lt_s", 2, 1, {{1, 2}, {2, 2}, {2, 3}, {1, 3}, {1, 4}, {2, 4}}},
    {"l_rt_s", 2, 2, {{1, 4}, {2, 4}, {2, 3}, {1, 3}, {1, 2}, {2, 2}}},
    {"l_lb_s", 2, 3, {{2, 2}, {1, 2}, {1, 3}, {2, 3}, {2, 4}, {1, 4}}},
    {"l_rb_s", 2, 4, {{2, 4}, {1, 4}, {1, 3}, {2, 3}, {2, 2}, {1, 2}}},
    {"h_lt_z", 3, 1, {{1, 2}, {1, 3}, {1, 4}, {2, 2}, {2, 3}, {2, 4}}},
    {"h_rt_z", 3, 2, {{1, 4}, {1, 3}, {1, 2}, {2, 4}, {2, 3}, {2, 2}}},
    {"h_lb_z", 3, 3, {{2, 2}, {2, 3}, {2, 4}, {1, 2}, {1, 3}, {1, 4}}},
    {"h_rb_z", 3, 4, {{2, 4}, {2, 3}, {2, 2}, {1, 4}, {1, 3}, {1, 2}}},
    {"l_lt_z", 4, 1, {{1, 2}, {2, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}}},
    {"l_rt_z", 4, 2, {{1, 4}, {2, 4}, {1, 3}, {2, 3}, {1, 2}, {2, 2}}},
    {"l_lb_z", 4, 3, {{2, 2}, {1, 2}, {2, 3}, {1, 3}, {2, 4}, {1, 4}}},
    {"l_rb_z", 4, 4, {{2, 4}, {1, 4}, {2, 3}, {1, 3}, {2, 2}, {1, 2}}},
};

class VisitingOrder : public ::testing::TestWithParam<OrderCase> {};

// Runs each table row through both entry points. Each pass builds its own project, since cells
// wired by the first pass would be skipped or refused in the second.
TEST_P(VisitingOrder, AreaAndModuleVisitTheSameOrderAndRecordTheChoice)
{
    const OrderCase& k = GetParam();
    for (const bool module : {false, true}) {
        SCOPED_TRACE(module ? "module" : "area");
        ViewedProject p;
        make_grid(p, 5, 6, 2, 100);
        // The area takes boundary indices; the module its top-left cell and
        // top-left + size. Both name rows 1..2 and columns 2..4 here.
        if (module)
            p.engine->placeModuleRange(k.mode, k.corner, {2, 1}, {5, 3});
        else
            p.engine->wireAreaRange(k.mode, k.corner, {2, 1}, {5, 3});
        ASSERT_EQ(p.controllers.size(), 1u) << "the first controller is created on demand";
        EXPECT_EQ(wiring_order(p), k.order);
        EXPECT_EQ(p.tools().toolState.stackedLayerMode(), k.mode);
        EXPECT_EQ(p.tools().toolState.modulePortDirection(), k.corner);
        // The mode is kept in two places, the tool state and the controller that received the
        // points, and the two have to agree.
        EXPECT_EQ(p.controllers[0]->layerMode, k.mode);
        EXPECT_LAYOUT_OK(p);
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(AllSixteen, VisitingOrder, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return std::string(info.param.name); });

// The point where the drag begins is the corner where wiring begins. The four drags cover the same
// rectangle, so only the direction can change the order: from {5, 1} to {2, 3} runs left and down,
// which gives corner 2, top right.
TEST(AreaWiring, DragDirectionChoosesTheCorner)
{
    struct Case {
        QPoint s, e;
        int corner;
        std::vector<Cell> order;  // mode 1
    };
    const Case cases[] = {
        {{2, 1}, {5, 3}, 1, {{1, 2}, {1, 3}, {1, 4}, {2, 4}, {2, 3}, {2, 2}}},
        {{5, 3}, {2, 1}, 4, {{2, 4}, {2, 3}, {2, 2}, {1, 2}, {1, 3}, {1, 4}}},
        {{5, 1}, {2, 3}, 2, {{1, 4}, {1, 3}, {1, 2}, {2, 2}, {2, 3}, {2, 4}}},
        {{2, 3}, {5, 1}, 3, {{2, 2}, {2, 3}, {2, 4}, {1, 4}, {1, 3}, {1, 2}}},
    };
    for (const Case& k : cases) {
        ViewedProject p;
        make_grid(p, 5, 6, 2, 100);
        // The static function is checked by itself first, so a wrong corner can be told from a
        // wrong order in the wiring below.
        EXPECT_EQ(LayoutEngine::drag_corner(k.s, k.e), k.corner);
        p.engine->wireAreaDragged(1, k.s, k.e);
        EXPECT_EQ(wiring_order(p), k.order);
        EXPECT_EQ(p.tools().toolState.modulePortDirection(), k.corner);
    }
}

// Separates two kinds of nothing. A rectangle inside the grid but without width or height still
// gets as far as creating the first controller, while one that leaves the grid is turned away
// before that.
TEST(AreaWiring, EmptyOrOutsideRectanglesWireNothing)
{
    struct Case {
        const char* name;
        QPoint s, e;
        bool createsController;
    };
    // The grid has 5 rows and 6 columns, so boundary indices run from 0 to 6 across and 0 to 5
    // down. An x of 7 or a y of 6 is therefore the first value outside.
    const Case cases[] = {
        {"same column", {3, 1}, {3, 4}, true},
        {"same row", {1, 2}, {5, 2}, true},
        {"corner -1", {-1, 1}, {3, 3}, false},
        {"past the right boundary", {1, 1}, {7, 3}, false},
        {"past the bottom boundary", {1, 1}, {3, 6}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ViewedProject p;
        make_grid(p, 5, 6, 2, 100);
        p.engine->wireAreaRange(wiring::SAcross, wiring::TopLeft, k.s, k.e);
        EXPECT_TRUE(wiring_order(p).empty());
        EXPECT_EQ(p.controllers.size(), k.createsController ? 1u : 0u);
        EXPECT_LAYOUT_OK(p);
    }
}

// A cell that already has a point is passed over without disturbing the path. The snake would
// cross row 1 as {1, 2}, {1, 1}, {1, 0}; with the centre taken it goes straight from {1, 2} to {1,
// 0}, and the centre keeps its earlier place at the front.
TEST(AreaWiring, SkippedCellsKeepTheOrderOfTheOthers)
{
    ViewedProject p;
    make_grid(p, 3, 3, 1, 100);
    p.engine->addSinglePoint({1, 1});  // the centre is wired first
    p.engine->wireAreaRange(wiring::SAcross, wiring::TopLeft, {0, 0}, {3, 3});
    const std::vector<Cell> expect{{1, 1}, {0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
    EXPECT_EQ(wiring_order(p), expect);
    EXPECT_LAYOUT_OK(p);
}

TEST(AreaWiring, ColumnSnakeFromLeftBottom)
{
    ViewedProject p;
    make_grid(p, 5, 5, 1, 100);
    // Points are given as x, y but cells as row, column. Boundaries {0, 1} to {2, 4} mean columns
    // 0 and 1 and rows 1 to 3, so the path climbs column 0 and comes down column 1.
    p.engine->wireAreaRange(wiring::SDown, wiring::BottomLeft, {0, 1}, {2, 4});
    const std::vector<Cell> expect{{3, 0}, {2, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}};
    EXPECT_EQ(wiring_order(p), expect);
}

// With 3 ports of 4 points a controller holds 12, so the area fills it exactly and the next single
// point must open controller 1.
TEST(Overflow, PortsFillInTurnThenANewController)
{
    ViewedProject p;
    make_grid(p, 4, 4, 3, 4);
    p.engine->wireAreaRange(wiring::ZAcross, wiring::TopLeft, {0, 0}, {4, 3});  // 12 cells
    p.engine->addSinglePoint({0, 3});  // the 13th
    ASSERT_EQ(p.controllers.size(), 2u);
    for (int port = 0; port < 3; ++port) {
        ASSERT_EQ(p.controllers[0]->pointCount(port), 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(p.controllers[0]->pointRecord(port, k).address, (PointAddress{0, port, k}));
    }
    EXPECT_EQ(cell(p, 3, 0).address, (PointAddress{1, 0, 0}));
    // The cursor stands on the point just placed, not on the next free place: after the 13th point
    // it reads controller 1, port 0, point 0.
    EXPECT_EQ(p.controllerType.cursorController, 1);
    EXPECT_EQ(p.controllerType.cursorPort, 0);
    EXPECT_EQ(p.controllerType.cursorPoint, 0);
    // The first point of a port has a colour of its own, and the points after it take the colour
    // of their controller.
    EXPECT_EQ(p.controllers[0]->ports[0].sprites[0].color, kFirstPointColor);
    EXPECT_EQ(p.controllers[0]->ports[0].sprites[1].color, controller_color(0));
    EXPECT_EQ(p.controllers[1]->ports[0].sprites[0].color, kFirstPointColor);
    EXPECT_LAYOUT_OK(p);
}

TEST(Overflow, IntoAnExistingControllerContinuesAfterItsPoints)
{
    ViewedProject p;
    make_grid(p, 6, 6, 2, 3);
    // Each controller holds 2 × 3 points, so row 0 goes to controller 0 and row 1 to controller 1,
    // whose port 1 covers columns 3 to 5.
    p.engine->wireAreaRange(wiring::ZAcross, wiring::TopLeft, {0, 0}, {6, 2});  // 12 points: two full controllers
    ASSERT_EQ(p.controllers.size(), 2u);
    // Controller 1 loses its last two points, then the user goes back to
    // controller 0 and wires on.
    auto& ed = p.engine->editor();
    p.tools().canvas.selectScope = 1;
    // Columns 4 and 5 of row 1 are the last two points of controller 1, port 1. Deleting from the
    // end leaves point 0 in place and two free places behind it.
    p.engine->selectRect({4, 1}, {6, 2});
    ASSERT_EQ(p.selection.size(), 2u);
    ed.delcirClick();
    ASSERT_EQ(p.controllers[1]->pointCount(1), 1);
    ed.TreeView1Click(0, 1);
    p.engine->wireAreaRange(wiring::ZAcross, wiring::TopLeft, {0, 3}, {4, 4});
    // Controller 0 is full: the points go after controller 1's, then on.
    EXPECT_EQ(p.controllers[1]->pointCount(1), 3);
    // Four cells are wired here. The first two take the free places 1 and 2 of controller 1, port
    // 1, and the third opens controller 2.
    EXPECT_EQ(cell(p, 3, 0).address, (PointAddress{1, 1, 1}));
    EXPECT_EQ(cell(p, 3, 1).address, (PointAddress{1, 1, 2}));
    EXPECT_EQ(cell(p, 3, 2).address, (PointAddress{2, 0, 0}));
    EXPECT_LAYOUT_OK(p);
}

// An unusable controller model must raise an error before anything is created, so that no empty
// controller or half-made point stays in the project.
TEST(Overflow, ModelWithoutPortsOrCapacityStopsWithAClearError)
{
    struct Case {
        const char* name;
        int ports, limit;
    };
    for (const Case& k : {Case{"no ports", 0, 4}, Case{"limit 0", 2, 0}, Case{"nine ports", 9, 4}}) {
        SCOPED_TRACE(k.name);
        ViewedProject p;
        make_grid(p, 3, 3, k.ports, k.limit);
        EXPECT_THROW(p.engine->wireAreaRange(wiring::SAcross, wiring::TopLeft, {0, 0}, {3, 3}), TavrinoError);
        EXPECT_TRUE(p.controllers.empty());
        EXPECT_TRUE(wiring_order(p).empty());
        EXPECT_LAYOUT_OK(p);
    }
    // The model turns bad once the first controller is full: the cells before
    // stay wired, the rest untouched.
    ViewedProject p;
    make_grid(p, 3, 3, 1, 4);
    p.engine->addSinglePoint({0, 0});
    // Changing the type does not shrink the controller that exists: it still takes points up to
    // its 4. The area skips {0, 0}, wires {0, 1}, {0, 2} and {1, 0}, and fails at {1, 1}, where a
    // second controller would be needed.
    p.controllerType.pointsPerPortTyped = 0;
    EXPECT_THROW(p.engine->wireAreaRange(wiring::ZAcross, wiring::TopLeft, {0, 0}, {3, 3}), TavrinoError);
    EXPECT_EQ(wiring_order(p).size(), 4u);
    EXPECT_FALSE(cell(p, 1, 1).hasPoint);
    EXPECT_LAYOUT_OK(p);
}

// Adds a point to the same cell twice. Without stacking the second call changes nothing; with it
// the cell gets layer 2, and both addresses stay on record.
TEST(MultiLayer, OnlyWithMultiLayerPlacementDoesACellTakeASecondPoint)
{
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        ViewedProject p;
        make_grid(p, 3, 3, 2, 10);
        p.tools().canvas.stackedPlacement = multi;
        p.engine->addSinglePoint({1, 2});
        p.engine->addSinglePoint({1, 2});
        const CellRecord& c = cell(p, 2, 1);
        EXPECT_EQ(c.layer, multi ? 2 : 1);
        // Cells are numbered row by row, so row 2, column 1 of a grid 3 wide is 2 × 3 + 1 = 7. The
        // list runs from the oldest point to the newest, while the cell record itself shows the
        // newest.
        const auto list = p.engine->cellAssignments(2 * 3 + 1);
        ASSERT_EQ(list.size(), multi ? 2u : 1u);
        EXPECT_EQ(list.front(), (PointAddress{0, 0, 0}));
        EXPECT_EQ(c.address, multi ? (PointAddress{0, 0, 1}) : (PointAddress{0, 0, 0}));
        EXPECT_GE(p.grid.deepestLayer, multi ? 2 : 1);
        EXPECT_LAYOUT_OK(p);
    }
}

// The blocks cover rows and columns 0 to 2 and 1 to 3, so they overlap only in rows and columns 1
// and 2. Only cells in the overlap may reach layer 2.
TEST(MultiLayer, ModulesStackOverWiredCells)
{
    ViewedProject p;
    make_grid(p, 4, 4, 2, 100);
    p.tools().canvas.stackedPlacement = true;
    p.engine->placeModuleRange(wiring::ZAcross, wiring::TopLeft, {0, 0}, {3, 3});
    p.engine->placeModuleRange(wiring::SDown, wiring::BottomRight, {1, 1}, {4, 4});
    EXPECT_EQ(cell(p, 2, 2).layer, 2);
    EXPECT_EQ(cell(p, 0, 0).layer, 1);
    EXPECT_EQ(cell(p, 3, 3).layer, 1);
    EXPECT_EQ(p.grid.deepestLayer, 2);
    EXPECT_LAYOUT_OK(p);
}

TEST(SinglePoint, FirstPointCreatesControllerZero)
{
    ViewedProject p;
    make_grid(p, 3, 3, 2, 10);
    // A single point sets the mode to 1 but must leave the chosen corner alone, so the corner is
    // set to something other than 1 beforehand.
    p.tools().toolState.setModulePortDirection(4);
    p.engine->addSinglePoint({2, 1});
    ASSERT_EQ(p.controllers.size(), 1u);
    EXPECT_EQ(cell(p, 1, 2).address, (PointAddress{0, 0, 0}));
    EXPECT_EQ(p.tools().toolState.stackedLayerMode(), 1);
    EXPECT_EQ(p.tools().toolState.modulePortDirection(), 4);
    // Points left of the grid and just past its last column, 2, are ignored without an error.
    p.engine->addSinglePoint({-1, 0});
    p.engine->addSinglePoint({3, 0});
    EXPECT_EQ(wiring_order(p).size(), 1u);
}

// A block that sticks out is refused whole and not clipped: columns 2 to 4 do not fit a grid whose
// last column is 3, and not even the cells inside are wired.
TEST(Modules, BlockOutsideTheGridIsNotPlaced)
{
    ViewedProject p;
    make_grid(p, 4, 4, 2, 100);
    p.engine->placeModuleRange(wiring::SAcross, wiring::TopLeft, {2, 2}, {5, 4});
    p.engine->placeModuleRange(wiring::SAcross, wiring::TopLeft, {-1, 0}, {1, 1});
    EXPECT_TRUE(wiring_order(p).empty());
    EXPECT_FALSE(p.engine->place_module({3, 0}, {2, 2}, 1, 1, false));
    EXPECT_TRUE(wiring_order(p).empty());
}

TEST(Modules, FreeTestRefusesWiredCellsUnlessMultiLayer)
{
    ViewedProject p;
    make_grid(p, 4, 4, 2, 100);
    p.engine->addSinglePoint({1, 1});
    EXPECT_TRUE(p.engine->moduleBlocked({0, 0}, {2, 2}));
    EXPECT_FALSE(p.engine->moduleBlocked({2, 0}, {2, 2}));
    // A block that leaves the grid counts as blocked too, although no wired cell is in its way.
    EXPECT_TRUE(p.engine->moduleBlocked({3, 0}, {2, 2}));
    EXPECT_FALSE(p.engine->place_module({0, 0}, {2, 2}, 1, 1, false));
    EXPECT_EQ(wiring_order(p).size(), 1u);
    p.tools().canvas.stackedPlacement = true;
    EXPECT_TRUE(p.engine->place_module({0, 0}, {2, 2}, 3, 4, false));
    // The order lists points and not cells: the block adds 4 to the one there, although cell {1,
    // 1} now holds two of them.
    EXPECT_EQ(wiring_order(p).size(), 5u);
    EXPECT_EQ(p.tools().toolState.stackedLayerMode(), 3);
    EXPECT_EQ(p.tools().toolState.modulePortDirection(), 4);
    EXPECT_LAYOUT_OK(p);
}

// The last argument asks for a port of its own for each block. The ports have room for 512 points,
// so it is this argument and not a full port that moves the cursor on.
TEST(Modules, OwnPortStartsEveryBlockOnAnEmptyPort)
{
    ViewedProject p;
    make_grid(p, 6, 6, 2, 512);
    LayoutEngine& e = *p.engine;
    ASSERT_TRUE(e.place_module({0, 0}, {2, 2}, 1, 1, true));
    ASSERT_TRUE(e.place_module({2, 0}, {2, 2}, 1, 1, true));
    EXPECT_EQ(cell(p, 0, 0).address, (PointAddress{0, 0, 0}));
    // The snake through a 2 × 2 block ends below its start, so the lower left cell holds point 3.
    EXPECT_EQ(cell(p, 1, 0).address, (PointAddress{0, 0, 3}));
    EXPECT_EQ(cell(p, 0, 2).address, (PointAddress{0, 1, 0}));
    EXPECT_EQ(cell(p, 1, 2).address, (PointAddress{0, 1, 3}));
    // No port left: the third block opens a controller.
    ASSERT_TRUE(e.place_module({4, 0}, {2, 2}, 1, 1, true));
    EXPECT_EQ(cell(p, 0, 4).address, (PointAddress{1, 0, 0}));
    EXPECT_EQ(p.controllerType.cursorController, 1);
    // Back on controller 0, port 0: the next port holds points, so the block
    // goes on to the first empty port after it (controller 1, port 1).
    e.editor().TreeView1Click(0, 0);
    ASSERT_TRUE(e.place_module({0, 2}, {2, 2}, 1, 1, true));
    EXPECT_EQ(cell(p, 2, 0).address, (PointAddress{1, 1, 0}));
    EXPECT_LAYOUT_OK(p);
}

// Points come row by row at the given spacing, counted from 0: the last of 32 columns lies at 31 ×
// 16 = 496.
TEST(Modules, PreviewPoints)
{
    const auto pts = LayoutEngine::moduleSprites({32, 32}, 16);
    ASSERT_EQ(pts.size(), 1024u);
    EXPECT_FLOAT_EQ(pts.back().pos.x, 496);
    EXPECT_FLOAT_EQ(pts.back().pos.y, 496);
    EXPECT_FLOAT_EQ(pts.back().pos.z, 0.7f);
    const auto strip = LayoutEngine::moduleSprites({3, 2}, 10);
    ASSERT_EQ(strip.size(), 6u);
    EXPECT_FLOAT_EQ(strip[2].pos.x, 20);  // row 0, column 2
    EXPECT_FLOAT_EQ(strip[3].pos.y, 10);  // row 1, column 0
}

// With 2 ports, the first move goes from port 0 to port 1 and the second leaves the controller for
// port 0 of the next.
TEST(Cursor, NewPortMovesToTheNextPortThenTheNextController)
{
    ViewedProject p;
    make_grid(p, 4, 4, 2, 100);
    LayoutEngine& e = *p.engine;
    e.addSinglePoint({0, 0});
    e.new_port();
    e.addSinglePoint({1, 0});
    EXPECT_EQ(cell(p, 0, 1).address, (PointAddress{0, 1, 0}));
    e.new_port();
    e.addSinglePoint({2, 0});
    EXPECT_EQ(cell(p, 0, 2).address, (PointAddress{1, 0, 0}));
    EXPECT_LAYOUT_OK(p);
}

// Unlike new_port, addPort stays within the controller and returns false when there is no further
// port.
TEST(Cursor, AddPortNeverLandsOverExistingPoints)
{
    ViewedProject p;
    make_grid(p, 4, 4, 3, 100);
    LayoutEngine& e = *p.engine;
    e.addSinglePoint({0, 0});
    e.new_port();
    e.addSinglePoint({1, 0});
    e.addSinglePoint({2, 0});
    e.editor().TreeView1Click(0, 0);
    EXPECT_TRUE(e.addPort());
    // Port 1 already holds points 0 and 1, so the cursor goes to point 2, behind them.
    EXPECT_EQ(p.controllers[0]->cursorAddress(), (PointAddress{0, 1, 2}));
    EXPECT_TRUE(e.addPort());
    EXPECT_FALSE(e.addPort());
    // The refused call leaves the cursor on the last port.
    EXPECT_EQ(p.controllers[0]->cursorAddress().port, 2);
}

}  // namespace
