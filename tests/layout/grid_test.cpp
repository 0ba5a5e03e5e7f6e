// Grid building, positions, refresh and the two mouse-to-cell mappings.
#include "layout_fixture.h"
#include "model/ViewSink.h"
#include "model/errors.h"
#include <cfenv>
#include <cmath>
#include <random>

namespace {

TEST(Grid, BlankGridPositionsIndexAndFrameLoop)
{
    ViewedProject p;
    make_grid(p, 32, 32, 1, 512, 16, 10, 20);
    const LayoutEngine& e = *p.engine;
    ASSERT_EQ(e.cellCount(), 1024u);
    ASSERT_EQ(e.gridCells.sprites.size(), 1024u);
    // Index 67 is row 2, column 3 of 32 columns (2 * 32 + 3), so its centre is x = 10 + 3 * 16 =
    // 58 and y = 20 + 2 * 16 = 52.
    const CellRecord& c = e.gridCells.records[67];
    EXPECT_FLOAT_EQ(c.canvasPos.x, 58);
    EXPECT_FLOAT_EQ(c.canvasPos.y, 52);
    EXPECT_FLOAT_EQ(c.canvasPos.z, 0.5f);
    EXPECT_FLOAT_EQ(c.cellPos.x, 3);
    EXPECT_FLOAT_EQ(c.cellPos.y, 2);
    EXPECT_FLOAT_EQ(e.gridCells.sprites[67].pos.x, 58);
    EXPECT_EQ(c.address, PointAddress{});
    EXPECT_EQ(c.layer, 0);
    EXPECT_FALSE(c.hasPoint);
    EXPECT_TRUE(e.cellAssignments(67).empty());
    EXPECT_EQ(c.colour, (GlColour{1, 1, 1, 1}));

    // Four corners and the first one again to close the loop. The frame runs one spacing outside
    // the outer cell centres: 10 - 16 = -6 on the left and 10 + 32 * 16 = 522 on the right.
    ASSERT_EQ(e.frameLoop.size(), 5u);
    EXPECT_FLOAT_EQ(e.frameLoop[0].x, -6);
    EXPECT_FLOAT_EQ(e.frameLoop[0].y, 4);
    EXPECT_FLOAT_EQ(e.frameLoop[2].x, 522);
    EXPECT_FLOAT_EQ(e.frameLoop[2].y, 532);
    EXPECT_FLOAT_EQ(e.frameLoop[4].x, e.frameLoop[0].x);
    EXPECT_FLOAT_EQ(e.frameLoop[0].z, 1.0f);
}

TEST(Grid, PictureGridTakesPixelColours)
{
    ViewedProject p;
    QImage img(2, 3, QImage::Format_RGB888);
    img.fill(Qt::black);
    // QImage takes x before y, so this pixel is row 2, column 1, which is cell 2 * 2 + 1 = 5.
    // Picture colours carry alpha 0, while the cells of a blank grid carry alpha 1.
    img.setPixelColor(1, 2, QColor(255, 0, 0));
    p.grid.rows = 3;
    p.grid.columns = 2;
    p.viewed.canvas.rows = 3;
    p.viewed.canvas.columns = 2;
    p.engine->setLayoutGeometry(p.viewed.canvas);
    p.engine->buildGrid(p.viewed.canvas, img);
    ASSERT_EQ(p.engine->cellCount(), 6u);
    EXPECT_EQ(cell(p, 2, 1).colour, (GlColour{1, 0, 0, 0}));
    EXPECT_EQ(cell(p, 0, 0).colour, (GlColour{0, 0, 0, 0}));
    EXPECT_EQ(p.engine->gridCells.sprites[5].color, (GlColour{1, 0, 0, 0}));
}

TEST(Grid, AccessorsTestOnlyTheFlatIndex)
{
    ViewedProject p;
    make_grid(p, 3, 4, 1, 8);
    const LayoutEngine& e = *p.engine;
    CellRecord out;
    // A marker value: the accessor reports a bad index by leaving its output alone, so the marker
    // surviving is the evidence.
    out.layer = 77;
    e.cellRecordAt(2, 4, out);  // index 12 = count: untouched
    EXPECT_EQ(out.layer, 77);
    // The flat index is -1 * 4 + 3 = -1, below the first cell.
    e.cellRecordAt(-1, 3, out);
    EXPECT_EQ(out.layer, 77);
    e.cellRecordAt(0, 4, out);  // past the row end: next row's first cell
    EXPECT_FLOAT_EQ(out.cellPos.y, 1);
    EXPECT_FLOAT_EQ(out.cellPos.x, 0);
    Sprite d;
    d.color.r = 0.25f;
    e.spriteAt(3, 0, d);
    EXPECT_FLOAT_EQ(d.color.r, 0.25f);
}

TEST(Grid, SetItemKeepsTheCellsOwnList)
{
    ViewedProject p;
    make_grid(p, 2, 2, 1, 8);
    CellRecord foreign = cell(p, 0, 0);
    foreign.layer = 0;
    // Cell (1,1) has flat index 3, the last of four. Row 2 gives index 4, and there the setter
    // throws, unlike the reading accessors, which return without a word.
    p.engine->setCellRecord(1, 1, foreign);
    EXPECT_THROW(p.engine->setCellRecord(2, 0, foreign), std::out_of_range);
}

// Counts the uploads of each kind and drops their contents; the tests read the geometry from the
// engine instead.
struct RecordingSink : ViewSink {
    int dots = 0, lines = 0, bands = 0;
    void updateSprites(const std::vector<Sprite>&) override { ++dots; }
    void updateFrameLoop(const std::vector<Point3>&) override { ++lines; }
    void uploadRubberBand(const std::vector<Point3>&) override { ++bands; }
};

TEST(Grid, RefreshHidesCellsOnlyAtSpacingOneWithoutPicture)
{
    struct Case {
        const char* name;
        float spacing;
        bool picture;
        bool hidden;
    };
    for (const Case& k : {Case{"spacing 1", 1, false, true}, Case{"spacing 2", 2, false, false},
                          Case{"spacing 1 with picture", 1, true, false}}) {
        SCOPED_TRACE(k.name);
        ViewedProject p;
        make_grid(p, 3, 3, 1, 8);
        // Any non-empty picture will do. The sprites copied here are white, so a cell that keeps
        // its colour can't be mistaken for a hidden one, whose four colour components are all
        // zero.
        if (k.picture)
            p.pictureColours = p.engine->gridCells.sprites;
        p.tools().canvas.spacing = k.spacing;
        EXPECT_TRUE(p.engine->relayout(p.tools().canvas));
        for (const auto& d : p.engine->gridCells.sprites)
            EXPECT_EQ(d.color == (GlColour{0, 0, 0, 0}), k.hidden);
    }
}

TEST(Grid, RefreshMovesCellsPointsAndFrameAndUploads)
{
    ViewedProject p;
    RecordingSink sink;
    // The sink is attached before the grid is built, so the single uploads expected below cover
    // building, wiring and refreshing together.
    p.view = &sink;
    make_grid(p, 4, 5, 2, 8);
    p.engine->wireAreaRange(wiring::SAcross, wiring::TopLeft, {1, 1}, {4, 3});
    p.tools().canvas.origin = {-40, 7};
    p.tools().canvas.spacing = 32;
    ASSERT_TRUE(p.engine->relayout(p.tools().canvas));
    EXPECT_EQ(sink.dots, 1);
    EXPECT_EQ(sink.lines, 1);
    EXPECT_FLOAT_EQ(cell(p, 2, 3).canvasPos.x, -40 + 3 * 32);
    EXPECT_FLOAT_EQ(cell(p, 2, 3).canvasPos.y, 7 + 2 * 32);
    for (const auto& ctl : p.controllers)
        for (const auto& port : ctl->ports)
            for (size_t k = 0; k < port.points.size(); ++k) {
                // A point finds its cell through cellPos, with y as the row and x as the column.
                // Both the logic record and the sprite must have followed the cell to its new
                // place.
                const CellRecord& c = cell(p, int(port.points[k].cellPos.y), int(port.points[k].cellPos.x));
                EXPECT_FLOAT_EQ(port.points[k].canvasPos.x, c.canvasPos.x);
                EXPECT_FLOAT_EQ(port.sprites[k].pos.y, c.canvasPos.y);
            }
    EXPECT_FLOAT_EQ(p.engine->frameLoop[0].x, -72);
    // The sink is declared after the project and so destroyed before it; the pointer must not
    // outlive the sink.
    p.view = nullptr;
}

TEST(Grid, RefreshOfNothingIsFalse)
{
    ViewedProject p;
    EXPECT_FALSE(p.engine->relayout(p.tools().canvas));
}

TEST(Grid, PanRefreshTakesPictureColoursFromTheArray)
{
    ViewedProject p;
    make_grid(p, 2, 2, 1, 8);
    std::vector<Sprite> colours(4);
    // The array has one entry per cell. Entry 3 is cell (1,1), whose x becomes 100 + 16 = 116.
    // Refreshing again without an array turns the cell white.
    colours[3].color = {0.1f, 0.2f, 0.3f, 0};
    p.tools().canvas.origin = {100, 200};
    p.engine->refreshSprites(p.tools().canvas, colours);
    EXPECT_FLOAT_EQ(p.engine->gridCells.sprites[3].pos.x, 116);
    EXPECT_EQ(p.engine->gridCells.sprites[3].color, colours[3].color);
    p.engine->refreshSprites(p.tools().canvas);
    EXPECT_EQ(p.engine->gridCells.sprites[3].color, (GlColour{1, 1, 1, 1}));
}

TEST(Grid, RubberBandIsFivePointsAtTheClick)
{
    ViewedProject p;
    RecordingSink sink;
    p.view = &sink;
    p.engine->clearRubberBand();
    p.engine->extendRubberBand({33, 44});
    ASSERT_EQ(p.engine->rubberBand.size(), 5u);
    for (const auto& pt : p.engine->rubberBand) {
        EXPECT_FLOAT_EQ(pt.x, 33);
        EXPECT_FLOAT_EQ(pt.y, 44);
        EXPECT_FLOAT_EQ(pt.z, 1.0f);
    }
    EXPECT_EQ(sink.bands, 1);
    p.view = nullptr;
}

// Mapping examples: top 20, spacing 16, 4 rows (rows via y, columns via x).
struct MapCase {
    // A mouse coordinate and its two answers: nearest counts cells from 1 and is -1 outside the
    // grid, boundary runs from 0 to the number of cells.
    int at;
    int nearest;
    int boundary;
};
// The centres are 20, 36, 52 and 68, and the nearest-cell band lies strictly between 12 and 76. At
// 44 the distance is 24 / 16 = 1.5, which rounds to the even 2 and gives cell 3; the first centre
// at or past 44 is 52, hence boundary 2.
const MapCase kMapCases[] = {
    {12, -1, 0}, {13, 1, 0}, {19, 1, 0}, {20, 1, 0}, {21, 1, 1}, {44, 3, 2},
    {67, 4, 3},  {68, 4, 4}, {75, 4, 4}, {76, -1, 4}, {500, -1, 4}, {-300, -1, 0},
};

TEST(MouseMapping, RowsAndColumnsFollowTheDefinedTable)
{
    ViewedProject p;
    // Left and top are both 20 so that one table serves columns and rows.
    make_grid(p, 4, 4, 1, 8, 16, 20, 20);
    const LayoutEngine& e = *p.engine;
    for (const MapCase& k : kMapCases) {
        SCOPED_TRACE(k.at);
        // The fixed coordinate 30 lies inside the grid on its own axis, so the probed axis alone
        // decides the result.
        const QPoint rowProbe(30, k.at), colProbe(k.at, 30);
        EXPECT_EQ(LayoutEngine::cellAt(rowProbe, p.tools().canvas).y(), k.nearest);
        EXPECT_EQ(LayoutEngine::cellAt(colProbe, p.tools().canvas).x(), k.nearest);
        EXPECT_EQ(e.selectCellAt(rowProbe, p.tools().canvas).y(), k.boundary);
        EXPECT_EQ(e.selectCellAt(colProbe, p.tools().canvas).x(), k.boundary);
    }
}

TEST(MouseMapping, NoGridMeansOutsideOrBoundary)
{
    ViewedProject p;
    make_grid(p, 0, 0, 1, 8);
    EXPECT_EQ(LayoutEngine::cellAt({20, 30}, p.tools().canvas), QPoint(-1, -1));
    EXPECT_EQ(p.engine->selectCellAt({20, 30}, p.tools().canvas), QPoint(0, 0));
}

// The definitions, literally: the strict truncated band with Round half to
// even, and the first render record at or below the point within one spacing.
int reference_nearest(int P, float T, float g, int n)
{
    // Truncation goes toward zero, which matters for negative origins: T = -3.5 with g = 16 gives
    // lo = trunc(-11.5) = -11, where rounding down would give -12. Both limits are exclusive.
    const double lo = std::trunc(double(T) - double(g) / 2), hi = std::trunc(double(T) + n * double(g) - double(g) / 2);
    if (!(lo < P && P < hi))
        return -1;
    // nearbyint follows the current rounding mode, so half-to-even has to be set for the ties to
    // come out as defined: 1.5 and 2.5 both round to 2.
    std::fesetround(FE_TONEAREST);
    return int(std::nearbyint(std::abs(P - double(T)) / double(g))) + 1;
}

int reference_boundary(const std::vector<Sprite>& dots, const std::vector<CellRecord>& cs,
                       int P, float T, float g, int n, bool rows)
{
    if (P < double(T))
        return 0;
    // At the last centre itself the answer is already n, not n - 1: with T = 20, g = 16 and n = 4,
    // the coordinate 68 gives 4.
    if (P >= double(T) + (n - 1) * double(g))
        return n;
    // Centres ascend along a row and from row to row, so the first record that qualifies is also
    // the closest one at or past P.
    for (size_t k = 0; k < dots.size(); ++k) {
        const double y = rows ? dots[k].pos.y : dots[k].pos.x;
        if (std::abs(P - y) <= double(g) && y >= P)
            return int(rows ? cs[k].cellPos.y : cs[k].cellPos.x);
    }
    return -1;
}

TEST(MouseMapping, ArithmeticAgreesWithTheDefinitionsOnRandomGeometries)
{
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> size(1, 9);
    std::uniform_int_distribution<int> spacingPick(0, 6);
    std::uniform_real_distribution<float> origin(-60, 60);
    const float spacings[] = {1, 2, 5, 10, 16, 33, 128};
    for (int trial = 0; trial < 200; ++trial) {
        ViewedProject p;
        const float g = spacings[spacingPick(rng)];
        // Half-unit origins hit the rounding ties.
        const float L = std::round(origin(rng) * 2) / 2, T = std::round(origin(rng) * 2) / 2;
        make_grid(p, size(rng), size(rng), 1, 8, g, L, T);
        const auto& dots = p.engine->gridCells.sprites;
        const auto& cs = p.engine->gridCells.records;
        const CanvasGeometry& c = p.tools().canvas;
        // The sweep starts two spacings before the smaller origin and ends eleven past the larger
        // one. With at most nine cells a side, it crosses both ends of the grid on both axes. Each
        // probe has equal coordinates and so tests a row and a column at once.
        for (int v = int(std::min(L, T)) - 2 * int(g) - 3; v < int(std::max(L, T)) + 11 * int(g) + 3; ++v) {
            const QPoint P(v, v);
            const QPoint near = LayoutEngine::cellAt(P, c);
            const QPoint bound = p.engine->selectCellAt(P, c);
            ASSERT_EQ(near.y(), reference_nearest(v, T, g, c.rows)) << "trial " << trial << " y " << v;
            ASSERT_EQ(near.x(), reference_nearest(v, L, g, c.columns)) << "trial " << trial << " x " << v;
            ASSERT_EQ(bound.y(), reference_boundary(dots, cs, v, T, g, c.rows, true)) << "trial " << trial << " y " << v;
            ASSERT_EQ(bound.x(), reference_boundary(dots, cs, v, L, g, c.columns, false)) << "trial " << trial << " x " << v;
        }
    }
}

}  // namespace

namespace {

TEST(Grid, RefreshStopsWithAnErrorOnAMissingPoint)
{
    ViewedProject p;
    make_grid(p, 3, 3, 1, 8);
    p.engine->addSinglePoint({1, 1});
    // The cell still lists the point's address while the port no longer has such a point; the
    // refresh must throw rather than read past the end of the port.
    p.controllers[0]->ports[0].points.clear();
    p.controllers[0]->ports[0].sprites.clear();
    EXPECT_THROW(p.engine->relayout(p.tools().canvas), TavrinoError);
}

}  // namespace
