// What the view paints for each page of the main window, read back as pixels.
#include "view_fixture.h"

namespace {

// Matches setClearColour(0x1E0000) below: the high byte of that value is blue, 0x1E = 30.
const QColor kDesignBackground(0, 0, 30);
const QColor kMagenta(255, 0, 255);
const QColor kRed(128, 0, 0);    // controller 0 at half strength
const QColor kGreen(0, 128, 0);  // controller 1

class PageTest : public ViewTest {
protected:
    // A 5 x 6 grid at spacing 30, cell centres on pixel centres.
    GlCanvas& designView(int pointSize = 15)
    {
        GlCanvas& v = view(240, 200);
        // Cell centres fall at 30.5, 60.5 and so on, up to 180.5 across and 150.5 down, so the
        // whole grid fits in the 240 x 200 view.
        makeGrid(pr, 5, 6, 30, 30.5f, 30.5f, &v);
        pr.tools().canvas.pointSize = pointSize;
        v.setClearColour(0x1E0000);
        // The view gets the project by address, so a test can wire points after this call and the
        // next grab() still paints them.
        v.setCanvasPaint({CanvasPaint::Design, &pr, &mk});
        return v;
    }
    QPoint at(int row, int col) const
    {
        const Point3 p = cellPos(pr, row, col);
        // Truncation turns a centre such as 30.5 into pixel 30, the one whose centre it is.
        return {int(p.x), int(p.y)};
    }
    static bool lit(const QImage& img, QPoint p, QColor bg) { return img.pixelColor(p) != bg; }

    ViewedProject pr;
    std::vector<Sprite> mk;
};

TEST_F(PageTest, DesignShowsWiredPointsInTheirColoursJoinedWithinEachPort)
{
    designView();
    wire(pr, 0, 0, {{0, 0}, {0, 1}, {0, 2}});
    wire(pr, 0, 1, {{2, 0}, {2, 1}});
    wire(pr, 1, 0, {{4, 4}, {4, 5}});
    const QImage img = grab("design_points");
    EXPECT_TRUE(colourNear(img, at(0, 0).x(), at(0, 0).y(), kMagenta));
    EXPECT_TRUE(colourNear(img, at(0, 1).x(), at(0, 1).y(), kRed));
    EXPECT_TRUE(colourNear(img, at(0, 2).x(), at(0, 2).y(), kRed));
    EXPECT_TRUE(colourNear(img, at(2, 0).x(), at(2, 0).y(), kMagenta));
    EXPECT_TRUE(colourNear(img, at(2, 1).x(), at(2, 1).y(), kRed));
    EXPECT_TRUE(colourNear(img, at(4, 4).x(), at(4, 4).y(), kMagenta));
    EXPECT_TRUE(colourNear(img, at(4, 5).x(), at(4, 5).y(), kGreen));
    // A point is a disc of pointSize pixels.
    EXPECT_TRUE(colourNear(img, at(0, 1).x() + 5, at(0, 1).y(), kRed));
    // The disc has radius 7.5. Offset (6, 6) is about 8.5 from the centre but would lie inside a
    // 15-pixel square, so this tells a disc from a square.
    EXPECT_TRUE(colourNear(img, at(0, 1).x() + 6, at(0, 1).y() + 6, kDesignBackground, 0));

    // Wiring between consecutive points of a port, in the points' colours...
    const QPoint between = (at(0, 0) + at(0, 1)) / 2;
    // Halfway is 15 pixels from both centres, outside either disc, so only the line can light it.
    // Its ends have red 255 and 128, so a blend of the two stays above 100, while the background
    // has no red.
    EXPECT_GT(img.pixelColor(between).red(), 100);
    EXPECT_TRUE(colourNear(img, between.x(), between.y() + 2, kDesignBackground, 0));
    // ...but none from the last point of port 0 to the first of port 1.
    const QPoint across(at(0, 2).x() - 15, at(0, 2).y() + 15);
    // Pixel (75, 45) lies on the straight line from (90, 30) to (30, 90), where such a segment
    // would run. The midpoint (60, 60) would not do, since cell (1, 1) has its own grid mark
    // there.
    EXPECT_TRUE(colourNear(img, across.x(), across.y(), kDesignBackground, 0));
}

struct GridCase {
    const char* name;
    int pointSize;
    bool picture;
    bool shown;
};

void PrintTo(const GridCase& c, std::ostream* os)
{
    *os << c.name << " (point size " << c.pointSize << (c.picture ? ", picture" : "") << ")";
}

class DesignGrid : public PageTest, public ::testing::WithParamInterface<GridCase> {};

// Grid cells are one-pixel marks, hidden while points are drawn at 2 pixels
// or less; a picture grid shows the picture colours.
TEST_P(DesignGrid, CellsShowAboveCirSizeTwo)
{
    GlCanvas& v = designView(GetParam().pointSize);
    if (GetParam().picture) {
        auto& dots = pr.engine->gridCells.sprites;
        for (auto& d : dots)
            d.color = {0, 1, 1, 0};  // picture colours carry alpha 0
        pr.pictureColours = dots;
        v.uploadSprites(dots);
    }
    const QImage img = grab();
    // Nothing is wired in this test, so light at this cell can come only from its grid mark.
    const QPoint cell = at(3, 3);
    if (!GetParam().shown)
        EXPECT_TRUE(colourNear(img, cell.x(), cell.y(), kDesignBackground, 0));
    else if (GetParam().picture)
        EXPECT_TRUE(colourNear(img, cell.x(), cell.y(), QColor(0, 255, 255)));
    else
        EXPECT_TRUE(lit(img, cell, kDesignBackground));
    // Only the centre pixel.
    EXPECT_TRUE(colourNear(img, cell.x() + 1, cell.y(), kDesignBackground, 0));
}

INSTANTIATE_TEST_SUITE_P(Pages, DesignGrid,
                         ::testing::Values(GridCase{"size2_hidden", 2, false, false},
                                           GridCase{"size3_blank", 3, false, true},
                                           GridCase{"size3_picture", 3, true, true},
                                           GridCase{"size2_picture_hidden", 2, true, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PageTest, FrameLoopAlwaysRubberBandOnlyWhileItExists)
{
    GlCanvas& v = designView();
    auto& loop = pr.engine->frameLoop;
    // The first point is repeated at the end to close the outline. Half coordinates put the edges
    // on pixel centres: y = 15.5 lights row 15.
    loop = {{15.5f, 15.5f, 1}, {220.5f, 15.5f, 1}, {220.5f, 180.5f, 1}, {15.5f, 180.5f, 1}, {15.5f, 15.5f, 1}};
    v.uploadFrameLoop(loop);
    auto& band = pr.engine->rubberBand;
    band = {{100.5f, 100.5f, 1}, {150.5f, 100.5f, 1}, {150.5f, 140.5f, 1}, {100.5f, 140.5f, 1}, {100.5f, 100.5f, 1}};
    v.uploadRubberBand(band);
    // bandClosing sits on the left side of the band, between its fourth and fifth points, so it is
    // lit only if the closing segment is drawn. None of the three pixels falls on a grid mark.
    const QPoint loopEdge(50, 15), bandEdge(125, 100), bandClosing(100, 125);

    QImage img = grab("design_band");
    EXPECT_TRUE(lit(img, loopEdge, kDesignBackground));
    EXPECT_TRUE(lit(img, bandEdge, kDesignBackground));
    EXPECT_TRUE(lit(img, bandClosing, kDesignBackground));

    // The band follows the mouse through an in-place update.
    band[1] = {170.5f, 100.5f, 1};
    // Together with the line above, this moves the right side from 150.5 to 170.5 and keeps the
    // count at five points. Pixel (165, 100) is on the top edge only after the update.
    band[2] = {170.5f, 140.5f, 1};
    v.updateRubberBand(band);
    img = grab();
    EXPECT_TRUE(lit(img, QPoint(165, 100), kDesignBackground));

    // Cleared by the gesture's end: its old points stay in the buffer but
    // must not be drawn.
    pr.engine->clearRubberBand();
    img = grab();
    EXPECT_TRUE(lit(img, loopEdge, kDesignBackground));
    EXPECT_TRUE(colourNear(img, bandEdge.x(), bandEdge.y(), kDesignBackground, 0));
}

TEST_F(PageTest, ModulePreviewLiesOverWiredPoints)
{
    designView();
    wire(pr, 0, 0, {{1, 1}, {1, 2}});
    const Point3 p = cellPos(pr, 1, 2);
    // The channels are 255 here, while the other sprite colours set in these tests run from 0 to
    // 1; the point must still read back as plain white.
    mk = {{{p.x, p.y, 0.7f}, {255, 255, 255, 255}}};
    const QImage img = grab();
    EXPECT_TRUE(colourNear(img, at(1, 2).x(), at(1, 2).y(), QColor(255, 255, 255)));
    EXPECT_TRUE(colourNear(img, at(1, 1).x(), at(1, 1).y(), kMagenta));
}

struct LabelCase {
    const char* name;
    float spacing;
    bool labelled;
};

void PrintTo(const LabelCase& c, std::ostream* os)
{
    *os << c.name << " (spacing " << c.spacing << ")";
}

class DesignLabels : public PageTest, public ::testing::WithParamInterface<LabelCase> {};

int whitePixels(const QImage& img, QRect r)
{
    int n = 0;
    // Clipping keeps img.pixel() inside the image; a rectangle wholly outside becomes empty and
    // counts 0. QRect's right() and bottom() are the last pixels inside, hence <= in the loops.
    r &= img.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixel(x, y) == qRgb(255, 255, 255);
    return n;
}

TEST_P(DesignLabels, PointsAreLabelledOnlyBeyondSpacing64)
{
    GlCanvas& v = view(400, 300);
    // Both wired points stay more than 40 pixels from every edge at all three spacings (the second
    // is at x = 124.5, 140.5 or 188.5), so the spacing alone decides whether labels appear.
    makeGrid(pr, 3, 4, GetParam().spacing, 60.5f, 60.5f, &v);
    v.setClearColour(0x1E0000);
    v.setCanvasPaint({CanvasPaint::Design, &pr, &mk});
    wire(pr, 0, 0, {{0, 0}, {0, 1}});
    const QImage img = grab(GetParam().labelled ? "design_labels" : nullptr);
    const QPoint first = at(0, 0), second = at(0, 1);
    // The boxes start 32 and 20 pixels left of the points, as the labels of a port start and of a
    // later point do. At spacing 80 they cover x 28 to 99 and 120 to 159, so neither counts the
    // other's text.
    const int nearFirst = whitePixels(img, QRect(first.x() - 32, first.y() - 18, 72, 22));
    const int nearSecond = whitePixels(img, QRect(second.x() - 20, second.y() - 18, 40, 22));
    if (GetParam().labelled) {
        EXPECT_GT(nearFirst, 20);
        EXPECT_GT(nearSecond, 5);
        EXPECT_GT(nearFirst, 2 * nearSecond);  // "C1P0" against "2"
    } else {
        EXPECT_EQ(whitePixels(img, img.rect()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, DesignLabels,
                         ::testing::Values(LabelCase{"spacing64", 64, false}, LabelCase{"spacing80", 80, true},
                                           LabelCase{"spacing128", 128, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PageTest, EditShowsCellsInTheirFrameColoursAtPointSize)
{
    GlCanvas& v = designView();
    wire(pr, 0, 0, {{1, 1}});
    auto& dots = pr.engine->gridCells.sprites;
    // Cells are stored row by row, six to a row: (1, 1) is index 7 and (2, 3) is index 15.
    dots[size_t(1 * 6 + 1)].color = {0, 1, 0, 1};
    dots[size_t(2 * 6 + 3)].color = {0, 0, 1, 1};
    v.updateSprites(dots);
    v.setClearColour(0);
    v.setCanvasPaint({CanvasPaint::Edit, &pr, &mk});
    const QImage img = grab("edit");
    // The cell colour, not the controller colour, and a disc of pointSize.
    EXPECT_TRUE(colourNear(img, at(1, 1).x() + 4, at(1, 1).y(), QColor(0, 255, 0)));
    EXPECT_TRUE(colourNear(img, at(2, 3).x() - 4, at(2, 3).y() + 3, QColor(0, 0, 255)));
    EXPECT_TRUE(colourNear(img, at(0, 0).x() + 4, at(0, 0).y(), QColor(255, 255, 255)));
    // 15 pixels to the right is halfway to the next cell, beyond the 7.5 radius of both discs.
    EXPECT_TRUE(colourNear(img, at(0, 0).x() + 15, at(0, 0).y(), QColor(0, 0, 0), 0));
}

struct OverviewCase {
    const char* name;
    bool playing;
    QColor first, second;
};

void PrintTo(const OverviewCase& c, std::ostream* os)
{
    *os << c.name;
}

class Overview : public PageTest, public ::testing::WithParamInterface<OverviewCase> {};

// The player shows frame colours from the playback copy; otherwise the
// points keep their controller colours.
TEST_P(Overview, PointsComeFromThePlaybackCopyWhilePlaying)
{
    GlCanvas& v = designView();
    wire(pr, 0, 0, {{1, 1}, {1, 2}});
    // Copied after wiring, since copies made earlier would have no points to recolour. The stopped
    // case gets the same recoloured copy, so it also checks that the copy is ignored then.
    for (const auto& c : pr.controllers)
        pr.playbackControllers.push_back(std::make_unique<Controller>(*c));
    auto& shown = pr.playbackControllers[0]->ports[0].sprites;
    shown[0].color = {0, 0, 1, 1};
    shown[1].color = {1, 1, 0, 1};
    v.setClearColour(0);
    v.setCanvasPaint({CanvasPaint::Overview, &pr, &mk, GetParam().playing});
    const QImage img = grab();
    EXPECT_TRUE(colourNear(img, at(1, 1).x(), at(1, 1).y(), GetParam().first));
    EXPECT_TRUE(colourNear(img, at(1, 2).x(), at(1, 2).y(), GetParam().second));
    // Grid cells are not drawn on the overview.
    EXPECT_TRUE(colourNear(img, at(3, 3).x(), at(3, 3).y(), QColor(0, 0, 0), 0));
}

INSTANTIATE_TEST_SUITE_P(Pages, Overview,
                         ::testing::Values(OverviewCase{"stopped", false, kMagenta, kRed},
                                           OverviewCase{"playing", true, QColor(0, 0, 255), QColor(255, 255, 0)}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PageTest, RepeatedPagePaintsHoldOnlyTheKeptLists)
{
    GlCanvas& v = view(400, 300);
    // Spacing 80 is above the label limit of 64, so the Design paints include label text in the
    // buffer count.
    makeGrid(pr, 3, 4, 80, 60.5f, 60.5f, &v);
    wire(pr, 0, 0, {{0, 0}, {0, 1}, {0, 2}});
    wire(pr, 1, 0, {{2, 0}, {2, 1}});
    pr.engine->frameLoop = {{1, 1, 1}, {9, 1, 1}, {9, 9, 1}, {1, 9, 1}, {1, 1, 1}};
    v.uploadFrameLoop(pr.engine->frameLoop);
    mk = {{{200, 200, 0.7f}, {255, 255, 255, 255}}};
    std::vector<int> buffers;
    // Going round the pages three times makes a buffer left behind by one paint show up as a
    // higher count in later entries. All nine must be 2.
    for (int round = 0; round < 3; ++round)
        for (int page : {CanvasPaint::Design, CanvasPaint::Edit, CanvasPaint::Overview}) {
            v.setCanvasPaint({page, &pr, &mk});
            grab();
            buffers.push_back(v.liveBuffers());
        }
    // The grid and the frame loop; wired points, preview and wiring lines
    // are released within each paint.
    EXPECT_EQ(buffers, std::vector<int>(buffers.size(), 2));
}

} // namespace
