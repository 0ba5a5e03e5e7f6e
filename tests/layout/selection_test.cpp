// Selecting, moving, deleting and renumbering wired points.
#include "layout_fixture.h"
#include "layout/LayoutChanges.h"
#include <functional>

namespace {

// Selected points and blank cells are both drawn in this colour.
constexpr GlColour kWhite{1, 1, 1, 1};

class Editing : public ::testing::Test {
protected:
    ViewedProject p;
    LayoutEngine& e() { return *p.engine; }
    PointEditor& ed() { return p.engine->editor(); }

    // A 5 x 6 grid, 2 ports of 4 points; rows 0 and 1 wired in Z order:
    // C0P0 = (0,0..3), C0P1 = (0,4),(0,5),(1,0),(1,1), C1P0 = (1,2..5).
    void SetUp() override
    {
        make_grid(p, 5, 6, 2, 4);
        e().wireAreaRange(wiring::ZAcross, wiring::TopLeft, {0, 0}, {6, 2});
        p.tools().toolState.setMode(ToolSelect);
        // Scope 1 selects through all layers while stacking is on; scope 2 takes the top layer
        // alone.
        p.tools().canvas.selectScope = 1;
    }

    // The select tool's first click at P, as the canvas makes it.
    void click(QPoint P)
    {
        // selectAtClick answers through the buttonKind of this slot: the tests below see 0 after
        // it selects a new point, 1 when the click lands on a point already selected, and 2 when a
        // rubber band starts.
        GestureSlot& slot = p.tools().toolState.gestureSlots[0];
        slot = {1, 1, 0};
        ed().pp1 = P;
        ed().pp2 = P;
        ed().startCell = e().selectCellAt(P, p.tools().canvas);
        ed().selectAtClick(P);
    }

    // Colours in address order, so index 1 is C0P0#1 and a snapshot can be compared as a whole.
    std::vector<GlColour> point_colours() const
    {
        std::vector<GlColour> out;
        for (const auto& c : p.controllers)
            for (const auto& port : c->ports)
                for (const auto& d : port.sprites)
                    out.push_back(d.color);
        return out;
    }
};

TEST_F(Editing, RubberBandOverUnwiredCellsSelectsNothing)
{
    // One point is selected first so that the empty selection afterwards proves the rubber band
    // cleared it.
    click(centre(p, 0, 0));
    ASSERT_EQ(p.selection.size(), 1u);
    e().selectRect({0, 2}, {6, 5});
    EXPECT_TRUE(p.selection.empty());
    EXPECT_LAYOUT_OK(p);
}

TEST_F(Editing, RubberBandWithACornerOutsideTheGridChangesNothing)
{
    click(centre(p, 0, 0));
    // Valid corners run from 0 to 6 across and 0 to 5 down. Each pair has one coordinate outside
    // that range, and the gesture is then ignored as a whole, not clipped, leaving the earlier
    // selection in place.
    for (const auto& [s, t] : {std::pair{QPoint(-1, 0), QPoint(3, 3)}, std::pair{QPoint(0, 0), QPoint(7, 2)},
                               std::pair{QPoint(0, 0), QPoint(2, -1)}}) {
        e().selectRect(s, t);
        ASSERT_EQ(p.selection.size(), 1u);
        EXPECT_EQ(p.selection[0].cell.address, (PointAddress{0, 0, 0}));
    }
}

TEST_F(Editing, RubberBandPicksLayersByScope)
{
    p.tools().canvas.stackedPlacement = true;
    e().addSinglePoint({0, 0});  // cell (0,0) now holds C0P0#0 below C1P1#0
    // The twelve points of the fixture fill C0P0, C0P1 and C1P0, so the thirteenth opens C1P1.
    const PointAddress bottom{0, 0, 0}, top{1, 1, 0};
    struct Case {
        const char* name;
        uint8_t scope;
        bool multi;
        std::vector<PointAddress> picked;
    };
    // The switch matters for scope 1 alone in these cases: with it off, the same rectangle yields
    // just the top point. When both layers are picked, the lower address comes first.
    const Case cases[] = {
        {"per layer", 2, true, {top}},
        {"all layers, multi-layer on", 1, true, {bottom, top}},
        {"all layers, multi-layer off", 1, false, {top}},
        {"tool off", 0, true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        p.tools().canvas.selectScope = k.scope;
        p.tools().canvas.stackedPlacement = k.multi;
        e().selectRect({0, 0}, {1, 1});
        std::vector<PointAddress> got;
        for (const auto& g : p.selection)
            got.push_back(g.cell.address);
        EXPECT_EQ(got, k.picked);
        EXPECT_LAYOUT_OK(p);
        ed().select_clear();
    }
}

TEST_F(Editing, SelectionDrawsWhiteAndClearingRestoresTheColours)
{
    const std::vector<GlColour> before = point_colours();
    // Row 0 crosses a port end: four points belong to C0P0 and two to C0P1.
    e().selectRect({0, 0}, {6, 1});
    ASSERT_EQ(p.selection.size(), 6u);
    for (const auto& g : p.selection)
        EXPECT_EQ(p.controllers[size_t(g.cell.address.controller)]
                      ->ports[size_t(g.cell.address.port)]
                      .sprites[size_t(g.cell.address.position)]
                      .color,
                  kWhite);
    EXPECT_TRUE(cell(p, 0, 3).selected);
    EXPECT_LAYOUT_OK(p);
    ed().select_clear();
    EXPECT_TRUE(p.selection.empty());
    // The comparison is with the colours taken before selecting, so each point must get its own
    // colour back, not a common default.
    EXPECT_EQ(point_colours(), before);
    EXPECT_FALSE(cell(p, 0, 3).selected);
    // The cell's own colour is separate from that of its point and is white again here.
    EXPECT_EQ(cell(p, 0, 3).colour, kWhite);
    EXPECT_LAYOUT_OK(p);
}

TEST_F(Editing, ClickOnAPointSelectsItAndOffCentreStartsARubberBand)
{
    struct Case {
        const char* name;
        QPoint offset;
        bool selects;
    };
    // pointSize 8: a click is on the point closer than 4 on both axes.
    const Case cases[] = {
        {"centre", {0, 0}, true},
        {"3 right", {3, 0}, true},
        {"4 right", {4, 0}, false},
        {"4 down", {0, 4}, false},
        {"-3,-3", {-3, -3}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Drops what the previous case selected. Otherwise this click could land on a point
        // already selected and grab it, giving buttonKind 1.
        ed().selectAtClick(PointEditor::kNoClick);
        click(centre(p, 0, 2) + k.offset);
        EXPECT_EQ(p.selection.size(), k.selects ? 1u : 0u);
        EXPECT_EQ(p.tools().toolState.gestureSlots[0].buttonKind, k.selects ? 0 : 2);
        EXPECT_EQ(e().rubberBand.size(), k.selects ? 0u : 5u);
        // The next case may expect an empty band, so the five points of this one must go.
        e().clearRubberBand();
    }
    click(centre(p, 3, 3));  // an unwired cell
    EXPECT_TRUE(p.selection.empty());
    EXPECT_EQ(p.tools().toolState.gestureSlots[0].buttonKind, 2);
}

TEST_F(Editing, ClickElsewhereClearsAndRightClickClears)
{
    click(centre(p, 0, 2));
    ASSERT_EQ(p.selection.size(), 1u);
    click(centre(p, 0, 3));  // another point: it replaces the selection
    ASSERT_EQ(p.selection.size(), 1u);
    EXPECT_EQ(p.selection[0].cell.address, (PointAddress{0, 0, 3}));
    click(centre(p, 3, 3));  // unwired: clears
    EXPECT_TRUE(p.selection.empty());
    click(centre(p, 0, 2));
    click({-500, -500});  // outside the grid: clears
    EXPECT_TRUE(p.selection.empty());
    click(centre(p, 0, 2));
    ed().selectAtClick(PointEditor::kNoClick);
    EXPECT_TRUE(p.selection.empty());
    EXPECT_LAYOUT_OK(p);
}

TEST_F(Editing, TreeSelectsAControllerAndPicksAPort)
{
    const std::vector<GlColour> before = point_colours();
    ed().TreeView1Click(1);
    // Controller 1 has the four points of C1P0 and nothing else.
    ASSERT_EQ(p.selection.size(), 4u);
    for (const auto& d : p.controllers[1]->ports[0].sprites)
        EXPECT_EQ(d.color, kWhite);
    // before[1] is C0P0#1, a point of the other controller; selecting controller 1 must not
    // recolour it.
    EXPECT_EQ(p.controllers[0]->ports[0].sprites[1].color, before[1]);
    EXPECT_LAYOUT_OK(p);
    ed().selectAtClick(PointEditor::kNoClick);
    EXPECT_EQ(point_colours(), before);

    ed().TreeView1Click(0, 0);
    EXPECT_EQ(p.controllerType.cursorController, 0);
    EXPECT_EQ(p.controllerType.cursorPort, 0);
    e().addSinglePoint({0, 3});
    // Ports 0 and 1 of controller 0 are full: the point goes after the points
    // of controller 1.
    EXPECT_EQ(cell(p, 3, 0).address, (PointAddress{1, 1, 0}));
    EXPECT_LAYOUT_OK(p);
}

TEST_F(Editing, PortNodeMakesWiringContinueAfterItsLastPoint)
{
    // With a limit of 10, the six points of row 0 leave C0P0 room for more. That lets the test
    // tell continuing in the chosen port from moving on to another one.
    make_grid(p, 5, 6, 2, 10);
    e().wireAreaRange(wiring::ZAcross, wiring::TopLeft, {0, 0}, {6, 1});  // C0P0 #0..5
    e().new_port();
    e().addSinglePoint({0, 1});  // C0P1 #0
    ed().TreeView1Click(0, 0);
    e().addSinglePoint({1, 1});
    // Choosing port 0 moved the cursor back from C0P1, so the new point follows #5 as #6 instead
    // of becoming C0P1#1.
    EXPECT_EQ(cell(p, 1, 1).address, (PointAddress{0, 0, 6}));
    EXPECT_LAYOUT_OK(p);
}

TEST_F(Editing, DeleteTopLayerLeavesTheOneBelow)
{
    p.tools().canvas.stackedPlacement = true;
    e().addSinglePoint({0, 0});
    p.tools().canvas.selectScope = 2;
    // Scope 2 picks C1P1#0 alone, the top of the two points stacked on this cell.
    e().selectRect({0, 0}, {1, 1});
    ASSERT_TRUE(ed().delcirClick());
    const CellRecord& c = cell(p, 0, 0);
    EXPECT_EQ(c.layer, 1);
    EXPECT_EQ(c.address, (PointAddress{0, 0, 0}));
    // The list of the cell must shrink together with its layer count; the remaining address is the
    // one the cell now shows.
    EXPECT_EQ(p.engine->cellAssignments(0).size(), 1u);
    EXPECT_TRUE(c.hasPoint);
    EXPECT_LAYOUT_OK(p);
}

TEST_F(Editing, DeleteBottomLayerKeepsTheTopOneAndRenumbers)
{
    p.tools().canvas.stackedPlacement = true;
    e().addSinglePoint({0, 0});  // C1P1#0 on top of C0P0#0
    ed().TreeView1Click(0);  // every point of controller 0, bottom layer of (0,0) included
    // Four points in each of the two ports of controller 0. C1P1#0 isn't among them, although it
    // shares cell (0,0) with one that is.
    ASSERT_EQ(p.selection.size(), 8u);
    ASSERT_TRUE(ed().delcirClick());
    // Controller 0 is gone; controller 1 becomes 0.
    ASSERT_EQ(p.controllers.size(), 1u);
    const CellRecord& c = cell(p, 0, 0);
    EXPECT_EQ(c.layer, 1);
    // The former C1P1#0: its controller number drops from 1 to 0, while port and position stay.
    EXPECT_EQ(c.address, (PointAddress{0, 1, 0}));
    EXPECT_FALSE(cell(p, 0, 1).hasPoint);
    // An unwired cell goes back to size code 1 and the default address.
    EXPECT_EQ(cell(p, 0, 1).pointSizeCode, 1);
    EXPECT_EQ(cell(p, 0, 1).address, PointAddress{});
    EXPECT_LAYOUT_OK(p);
}

TEST_F(Editing, DeleteInTheMiddleRenumbersInOrder)
{
    e().selectRect({1, 0}, {3, 1});  // C0P0 #1, #2
    ASSERT_TRUE(ed().delcirClick());
    const std::vector<Cell> expect{{0, 0}, {0, 3}, {0, 4}, {0, 5}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}};
    EXPECT_EQ(wiring_order(p), expect);
    // Deleting #1 and #2 closes the gap inside C0P0, so old #3 becomes #1. Later ports aren't
    // pulled forward: cell (1,5) keeps C1P0#3.
    EXPECT_EQ(cell(p, 0, 3).address, (PointAddress{0, 0, 1}));
    EXPECT_EQ(cell(p, 1, 5).address, (PointAddress{1, 0, 3}));
    EXPECT_EQ(p.controllerType.cursorController, 1);
    EXPECT_TRUE(p.selection.empty());
    EXPECT_TRUE(ed().controllerTreeStale);
    EXPECT_LAYOUT_OK(p);
    // Wiring goes on after the last point of the last controller.
    e().addSinglePoint({0, 4});
    // C1P0 already has its 4 points, so the new one opens C1P1, although C0P0 now has two free
    // places.
    EXPECT_EQ(cell(p, 4, 0).address, (PointAddress{1, 1, 0}));
    EXPECT_LAYOUT_OK(p);
}

TEST_F(Editing, DeletingEverythingRemovesEveryController)
{
    // With nothing selected there is nothing to delete, and the call says so with false.
    EXPECT_FALSE(ed().delcirClick());
    e().selectRect({0, 0}, {6, 5});
    ASSERT_TRUE(ed().delcirClick());
    EXPECT_TRUE(p.controllers.empty());
    EXPECT_EQ(p.controllerType.cursorController, 0);
    EXPECT_LAYOUT_OK(p);
    e().addSinglePoint({2, 2});
    // With no controller left, the next point starts the numbering again at C0P0#0.
    EXPECT_EQ(cell(p, 2, 2).address, (PointAddress{0, 0, 0}));
    EXPECT_LAYOUT_OK(p);
}

TEST_F(Editing, DelselectUnwiresSelectedCells)
{
    p.tools().canvas.stackedPlacement = true;
    e().addSinglePoint({0, 0});
    p.tools().canvas.selectScope = 2;
    e().selectRect({0, 0}, {2, 1});  // top of (0,0) and the single (0,1)
    // Called directly here, without delcirClick, and judged by the cells alone: (0,0) falls from
    // two layers to one, and (0,1) from one to none.
    e().deleteSelected();
    EXPECT_EQ(cell(p, 0, 0).layer, 1);
    EXPECT_EQ(cell(p, 0, 0).address, (PointAddress{0, 0, 0}));
    EXPECT_FALSE(cell(p, 0, 0).selected);
    EXPECT_EQ(cell(p, 0, 1).layer, 0);
    EXPECT_EQ(cell(p, 0, 1).pointSizeCode, 1);
    EXPECT_TRUE(p.engine->cellAssignments(1).empty());
}

// Moves: select points, grab one, drag by whole cells, commit.
class Moving : public Editing {
protected:
    // Grabs the point of cell (r, c) and drops it dr, dc cells away.
    bool drag(int r, int c, int dr, int dc, QPoint grip = {})
    {
        const QPoint from = centre(p, r, c) + grip;
        click(from);
        // If the click missed the selected points it would change the selection, and the drag
        // would test something else.
        EXPECT_EQ(p.tools().toolState.gestureSlots[0].buttonKind, 1) << "the click lands on a selected point";
        const int g = int(p.tools().canvas.spacing);
        // QPoint takes x first, so the column step comes before the row step. The grip offset is
        // in both ends of the drag, which leaves a move by whole cells.
        const QPoint to = from + QPoint(dc * g, dr * g);
        ed().selec_move(to);
        return ed().select_movecir_ok(to);
    }
};

TEST_F(Moving, CommitMovesTheSelectionAndKeepsItSelected)
{
    e().selectRect({0, 0}, {2, 1});  // C0P0 #0, #1 at (0,0), (0,1)
    // The grabbed point goes from (0,1) to (3,3); #0 keeps its place one cell to the left and
    // lands on (3,2).
    ASSERT_TRUE(drag(0, 1, 3, 2));
    EXPECT_FALSE(cell(p, 0, 0).hasPoint);
    EXPECT_FALSE(cell(p, 0, 1).hasPoint);
    EXPECT_EQ(cell(p, 3, 2).address, (PointAddress{0, 0, 0}));
    EXPECT_EQ(cell(p, 3, 3).address, (PointAddress{0, 0, 1}));
    EXPECT_TRUE(cell(p, 3, 2).selected);
    // The point's record in the port must move too, not just the cell: its canvas position and its
    // cellPos both name the new place.
    const CellRecord moved = p.controllers[0]->pointRecord(0, 1);
    EXPECT_FLOAT_EQ(moved.canvasPos.x, cell(p, 3, 3).canvasPos.x);
    EXPECT_FLOAT_EQ(moved.cellPos.y, 3);
    EXPECT_LAYOUT_OK(p);
    ed().select_clear();
    EXPECT_LAYOUT_OK(p);
}

TEST_F(Moving, WhileDraggingThePointsFollowTheMouse)
{
    // The grabbed point's centre goes under the mouse; the others keep their
    // distance to it.
    e().selectRect({0, 0}, {2, 1});
    // The grip is off centre on purpose: the expected positions below contain no trace of the -3
    // and 2.
    click(centre(p, 0, 1) + QPoint(-3, 2));
    const QPoint mouse = centre(p, 0, 1) + QPoint(20, 7);
    ed().selec_move(mouse);
    const auto& port = p.controllers[0]->ports[0];
    EXPECT_FLOAT_EQ(port.sprites[1].pos.x, float(mouse.x()));
    EXPECT_FLOAT_EQ(port.sprites[1].pos.y, float(mouse.y()));
    // Point #0 was one cell to the left and stays one spacing away from the grabbed point, in the
    // sprite and in the logic record alike.
    EXPECT_FLOAT_EQ(port.sprites[0].pos.x, float(mouse.x()) - p.tools().canvas.spacing);
    EXPECT_FLOAT_EQ(port.points[0].canvasPos.y, float(mouse.y()));
    EXPECT_EQ(port.sprites[0].color, kWhite);
}

TEST_F(Moving, AbandonedOnOccupiedOrOutsideTargets)
{
    struct Case {
        const char* name;
        int dr, dc;
    };
    // One selected point without a valid target is enough to abandon the move. In the last case
    // the grabbed point would land on (2,0), inside the grid, but its neighbour would end up in
    // column -1.
    for (const Case& k : {Case{"onto wired row 1", 1, 0}, Case{"past the bottom", 5, 0}, Case{"past the right", 0, 5},
                          Case{"past the left", 2, -1}}) {
        SCOPED_TRACE(k.name);
        e().selectRect({0, 0}, {2, 1});
        const std::vector<Cell> before = wiring_order(p);
        EXPECT_FALSE(drag(0, 1, k.dr, k.dc));
        // An abandoned move leaves wiring and selection as they were.
        EXPECT_EQ(wiring_order(p), before);
        EXPECT_TRUE(cell(p, 0, 0).selected);
        // Abandoned points sit on their cells again.
        const CellRecord pt = p.controllers[0]->pointRecord(0, 0);
        EXPECT_FLOAT_EQ(pt.canvasPos.x, cell(p, 0, 0).canvasPos.x);
        EXPECT_LAYOUT_OK(p);
        // The next case selects the same two points again and must start from nothing.
        ed().select_clear();
    }
}

TEST_F(Moving, OccupiedTargetTakesTheSelectionWithMultiLayer)
{
    e().selectRect({0, 0}, {2, 1});
    p.tools().canvas.stackedPlacement = true;
    ASSERT_TRUE(drag(0, 1, 1, 1));  // lands on (1,1), (1,2)
    // C0P1#3 was on this cell already; the moved point becomes layer 2 and the cell shows its
    // address.
    EXPECT_EQ(cell(p, 1, 1).layer, 2);
    EXPECT_EQ(cell(p, 1, 1).address, (PointAddress{0, 0, 0}));
    EXPECT_EQ(cell(p, 1, 2).address, (PointAddress{0, 0, 1}));
    EXPECT_GE(p.grid.deepestLayer, 2);
    EXPECT_LAYOUT_OK(p);
}

TEST_F(Moving, ShiftOverItsOwnCellsIsAllowed)
{
    make_grid(p, 5, 6, 2, 4);
    e().wireAreaRange(wiring::ZAcross, wiring::TopLeft, {0, 0}, {4, 1});  // row 0, columns 0..3
    e().selectRect({0, 0}, {4, 1});
    // The targets are columns 1 to 4. Columns 1 to 3 are still held by the selection itself, so
    // the occupancy test has to disregard the points being moved; stacking is off here.
    ASSERT_TRUE(drag(0, 2, 0, 1));
    EXPECT_FALSE(cell(p, 0, 0).hasPoint);
    EXPECT_EQ(cell(p, 0, 1).address, (PointAddress{0, 0, 0}));
    EXPECT_EQ(cell(p, 0, 4).address, (PointAddress{0, 0, 3}));
    EXPECT_LAYOUT_OK(p);
}

TEST_F(Moving, TheGrabbedCellAnchorsTheDragWhereverThePointIsGripped)
{
    // Gripped above-left or below-right of its centre (boundary index 0 or
    // 1), the point lands where the mouse takes it.
    for (const QPoint grip : {QPoint(-3, -3), QPoint(3, 3)}) {
        SCOPED_TRACE(grip.x());
        make_grid(p, 5, 6, 2, 4);
        e().addSinglePoint({0, 0});
        e().selectRect({0, 0}, {1, 1});
        ASSERT_TRUE(drag(0, 0, 2, 0, grip));
        EXPECT_EQ(cell(p, 2, 0).address, (PointAddress{0, 0, 0}));
        // The drag is measured from the centre of the grabbed point, so pp1 holds that centre and
        // not the place that was clicked.
        EXPECT_EQ(ed().pp1, centre(p, 0, 0));
        EXPECT_LAYOUT_OK(p);
    }
}

TEST_F(Moving, RefreshWhileDraggingResnapshots)
{
    e().selectRect({0, 0}, {1, 1});
    click(centre(p, 0, 0));
    // Takes the point well away from its cell, so the refresh has something to undo.
    ed().selec_move({300, 300});
    // Cell (0,0) sits exactly at the origin, which makes 50 and 60 the expected coordinates below.
    p.tools().canvas.origin = {50, 60};
    e().relayout(p.tools().canvas);
    // The points are back on their (moved) cells and the snapshot follows.
    EXPECT_FLOAT_EQ(p.selection[0].sprite.pos.x, 50);
    EXPECT_FLOAT_EQ(p.controllers[0]->ports[0].sprites[0].pos.y, 60);
    EXPECT_EQ(ed().pp1, QPoint(50, 60));
}

TEST_F(Editing, RenumberRepairsAddressesFromPlaces)
{
    // Scramble every stored address; renumbering gives them back.
    for (auto& c : p.controllers)
        for (auto& port : c->ports)
            for (size_t k = 0; k < port.points.size(); ++k)
                port.points.edit(k, [](CellRecord& rec) { rec.address = {9, 9, 9}; });
    // The cells' lists are scrambled as well, so neither side can restore the other. What remains
    // is each point's index in its port and the cell it sits on: (1,3) holds the second point of
    // C1P0, hence #1.
    for (size_t k = 0; k < e().cellCount(); ++k)
        for (auto& a : e().cellAssignments(k))
            a = {7, 7, 7};
    ed().readdressPoints();
    EXPECT_EQ(cell(p, 1, 3).address, (PointAddress{1, 0, 1}));
    EXPECT_LAYOUT_OK(p);
}

// What the journal makes of each kind of gesture: selecting alone is told
// apart from an edit, and an edit's delta swaps back to the selection it
// began with.
TEST_F(Moving, AJournalTellsSelectingFromEditing)
{
    // An empty delta counts as selection-only too, so Nothing and OnlySelection differ in empty()
    // alone.
    enum Kind { Nothing, OnlySelection, Edit };
    struct Case {
        const char* name;
        std::function<void()> before, act;
        Kind kind;
    };
    // For cases that start without a selection.
    const auto none = [] {};
    const auto firstTwo = [this] { e().selectRect({0, 0}, {2, 1}); };
    const Case cases[] = {
        {"rubber band", none, firstTwo, OnlySelection},
        {"click on a point", none, [this] { click(centre(p, 1, 3)); }, OnlySelection},
        {"tree", none, [this] { ed().TreeView1Click(1); }, OnlySelection},
        {"clearing", firstTwo, [this] { ed().select_clear(); }, OnlySelection},
        {"the same selection again", firstTwo, firstTwo, Nothing},
        {"move", firstTwo, [this] { ASSERT_TRUE(drag(0, 1, 3, 2)); }, Edit},
        // The drag left its mark on the selected points' logic colour only.
        {"abandoned move", firstTwo, [this] { ASSERT_FALSE(drag(0, 1, 0, 9)); }, OnlySelection},
        {"delete", firstTwo, [this] { ASSERT_TRUE(ed().delcirClick()); }, Edit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the grid and wiring for each case, because a move or delete in one case would
        // change the starting point of the next.
        SetUp();
        c.before();
        const size_t selected = p.selection.size();
        const std::vector<GlColour> colours = point_colours();
        // The journal is created after the preparation, so its starting state includes the
        // selection made there.
        LayoutJournal journal(p);
        e().set_journal(&journal);
        c.act();
        // Detached before the delta is built and swapped, so the journal covers the gesture alone.
        e().set_journal(nullptr);
        LayoutDelta delta = journal.finish(p);
        EXPECT_EQ(delta.empty(), c.kind == Nothing);
        EXPECT_EQ(delta.onlySelection(), c.kind != Edit);
        if (c.kind == Edit) {
            // The current selection is dropped first, so whatever is selected after the swap came
            // from the delta.
            ed().drop_selection();
            delta.swap(p);
            // The count and colours were taken just before the gesture; swapping the delta once
            // must bring both back, with the layout still in agreement.
            EXPECT_EQ(p.selection.size(), selected);
            EXPECT_EQ(point_colours(), colours);
            EXPECT_LAYOUT_OK(p);
        }
    }
}

}  // namespace
