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
    const Tp_back_dot& e = *p.z_pbackdot;
    ASSERT_EQ(e.cellCount(), 1024u);
    ASSERT_EQ(e.z_back_dot.dot.size(), 1024u);
    const z_back_Tcontroller& c = e.z_back_dot.dot_cs[67];
    EXPECT_FLOAT_EQ(c.pix.x, 58);
    EXPECT_FLOAT_EQ(c.pix.y, 52);
    EXPECT_FLOAT_EQ(c.pix.z, 0.5f);
    EXPECT_FLOAT_EQ(c.dot_t.x, 3);
    EXPECT_FLOAT_EQ(c.dot_t.y, 2);
    EXPECT_FLOAT_EQ(e.z_back_dot.dot[67].pix.x, 58);
    EXPECT_EQ(c.t_array, Tcontroll_pix{});
    EXPECT_EQ(c.layer, 0);
    EXPECT_FALSE(c.has_cir);
    EXPECT_TRUE(e.cellAssignments(67).empty());
    EXPECT_EQ(c.d_color, (gl_color{1, 1, 1, 1}));

    ASSERT_EQ(e.z_back_line.size(), 5u);
    EXPECT_FLOAT_EQ(e.z_back_line[0].x, -6);
    EXPECT_FLOAT_EQ(e.z_back_line[0].y, 4);
    EXPECT_FLOAT_EQ(e.z_back_line[2].x, 522);
    EXPECT_FLOAT_EQ(e.z_back_line[2].y, 532);
    EXPECT_FLOAT_EQ(e.z_back_line[4].x, e.z_back_line[0].x);
    EXPECT_FLOAT_EQ(e.z_back_line[0].z, 1.0f);
}

TEST(Grid, PictureGridTakesPixelColours)
{
    ViewedProject p;
    QImage img(2, 3, QImage::Format_RGB888);
    img.fill(Qt::black);
    img.setPixelColor(1, 2, QColor(255, 0, 0));
    p.p_grid.h = 3;
    p.p_grid.w = 2;
    p.viewed.p_canvas.h = 3;
    p.viewed.p_canvas.w = 2;
    p.z_pbackdot->set_p_zcanvas(p.viewed.p_canvas);
    p.z_pbackdot->create_dot(p.viewed.p_canvas, img);
    ASSERT_EQ(p.z_pbackdot->cellCount(), 6u);
    EXPECT_EQ(cell(p, 2, 1).d_color, (gl_color{1, 0, 0, 0}));
    EXPECT_EQ(cell(p, 0, 0).d_color, (gl_color{0, 0, 0, 0}));
    EXPECT_EQ(p.z_pbackdot->z_back_dot.dot[5].color, (gl_color{1, 0, 0, 0}));
}

TEST(Grid, AccessorsTestOnlyTheFlatIndex)
{
    ViewedProject p;
    make_grid(p, 3, 4, 1, 8);
    const Tp_back_dot& e = *p.z_pbackdot;
    z_back_Tcontroller out;
    out.layer = 77;
    e.get_arrayback_dot_cs(2, 4, out);  // index 12 = count: untouched
    EXPECT_EQ(out.layer, 77);
    e.get_arrayback_dot_cs(-1, 3, out);
    EXPECT_EQ(out.layer, 77);
    e.get_arrayback_dot_cs(0, 4, out);  // past the row end: next row's first cell
    EXPECT_FLOAT_EQ(out.dot_t.y, 1);
    EXPECT_FLOAT_EQ(out.dot_t.x, 0);
    z_back_array_class d;
    d.color.r = 0.25f;
    e.get_arrayback_dot(3, 0, d);
    EXPECT_FLOAT_EQ(d.color.r, 0.25f);
}

TEST(Grid, SetItemKeepsTheCellsOwnList)
{
    ViewedProject p;
    make_grid(p, 2, 2, 1, 8);
    z_back_Tcontroller foreign = cell(p, 0, 0);
    foreign.layer = 0;
    p.z_pbackdot->set_item(1, 1, foreign);
    EXPECT_THROW(p.z_pbackdot->set_item(2, 0, foreign), std::out_of_range);
}

struct RecordingSink : ViewSink {
    int dots = 0, lines = 0, bands = 0;
    void updat_vabo_dot(const std::vector<z_back_array_class>&) override { ++dots; }
    void updat_vabo_line(const std::vector<m_Tpoint>&) override { ++lines; }
    void creat_vabo_sectline(const std::vector<m_Tpoint>&) override { ++bands; }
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
        if (k.picture)
            p.bmp_dat = p.z_pbackdot->z_back_dot.dot;
        p.tools().p_canvas.jiange = k.spacing;
        EXPECT_TRUE(p.z_pbackdot->rsize(p.tools().p_canvas));
        for (const auto& d : p.z_pbackdot->z_back_dot.dot)
            EXPECT_EQ(d.color == (gl_color{0, 0, 0, 0}), k.hidden);
    }
}

TEST(Grid, RefreshMovesCellsPointsAndFrameAndUploads)
{
    ViewedProject p;
    RecordingSink sink;
    p.view = &sink;
    make_grid(p, 4, 5, 2, 8);
    p.z_pbackdot->set_auto_h_ltaddcir_s({1, 1}, {4, 3});
    p.tools().p_canvas.left_top = {-40, 7};
    p.tools().p_canvas.jiange = 32;
    ASSERT_TRUE(p.z_pbackdot->rsize(p.tools().p_canvas));
    EXPECT_EQ(sink.dots, 1);
    EXPECT_EQ(sink.lines, 1);
    EXPECT_FLOAT_EQ(cell(p, 2, 3).pix.x, -40 + 3 * 32);
    EXPECT_FLOAT_EQ(cell(p, 2, 3).pix.y, 7 + 2 * 32);
    for (const auto& ctl : p.Tcontroller)
        for (const auto& port : ctl->portlist)
            for (size_t k = 0; k < port.dot_cs.size(); ++k) {
                const z_back_Tcontroller& c = cell(p, int(port.dot_cs[k].dot_t.y), int(port.dot_cs[k].dot_t.x));
                EXPECT_FLOAT_EQ(port.dot_cs[k].pix.x, c.pix.x);
                EXPECT_FLOAT_EQ(port.dot[k].pix.y, c.pix.y);
            }
    EXPECT_FLOAT_EQ(p.z_pbackdot->z_back_line[0].x, -72);
    p.view = nullptr;
}

TEST(Grid, RefreshOfNothingIsFalse)
{
    ViewedProject p;
    EXPECT_FALSE(p.z_pbackdot->rsize(p.tools().p_canvas));
}

TEST(Grid, PanRefreshTakesPictureColoursFromTheArray)
{
    ViewedProject p;
    make_grid(p, 2, 2, 1, 8);
    std::vector<z_back_array_class> colours(4);
    colours[3].color = {0.1f, 0.2f, 0.3f, 0};
    p.tools().p_canvas.left_top = {100, 200};
    p.z_pbackdot->updat_bakdot(p.tools().p_canvas, colours);
    EXPECT_FLOAT_EQ(p.z_pbackdot->z_back_dot.dot[3].pix.x, 116);
    EXPECT_EQ(p.z_pbackdot->z_back_dot.dot[3].color, colours[3].color);
    p.z_pbackdot->updat_bakdot(p.tools().p_canvas);
    EXPECT_EQ(p.z_pbackdot->z_back_dot.dot[3].color, (gl_color{1, 1, 1, 1}));
}

TEST(Grid, RubberBandIsFivePointsAtTheClick)
{
    ViewedProject p;
    RecordingSink sink;
    p.view = &sink;
    p.z_pbackdot->sec_clear();
    p.z_pbackdot->add_secline({33, 44});
    ASSERT_EQ(p.z_pbackdot->select_line.size(), 5u);
    for (const auto& pt : p.z_pbackdot->select_line) {
        EXPECT_FLOAT_EQ(pt.x, 33);
        EXPECT_FLOAT_EQ(pt.y, 44);
        EXPECT_FLOAT_EQ(pt.z, 1.0f);
    }
    EXPECT_EQ(sink.bands, 1);
    p.view = nullptr;
}

// Mapping examples: top 20, spacing 16, 4 rows (rows via y, columns via x).
struct MapCase {
    int at;
    int nearest;
    int boundary;
};
const MapCase kMapCases[] = {
    {12, -1, 0}, {13, 1, 0}, {19, 1, 0}, {20, 1, 0}, {21, 1, 1}, {44, 3, 2},
    {67, 4, 3},  {68, 4, 4}, {75, 4, 4}, {76, -1, 4}, {500, -1, 4}, {-300, -1, 0},
};

TEST(MouseMapping, RowsAndColumnsFollowTheDefinedTable)
{
    ViewedProject p;
    make_grid(p, 4, 4, 1, 8, 16, 20, 20);
    const Tp_back_dot& e = *p.z_pbackdot;
    for (const MapCase& k : kMapCases) {
        SCOPED_TRACE(k.at);
        const QPoint rowProbe(30, k.at), colProbe(k.at, 30);
        EXPECT_EQ(Tp_back_dot::get_mouse_info(rowProbe, p.tools().p_canvas).y(), k.nearest);
        EXPECT_EQ(Tp_back_dot::get_mouse_info(colProbe, p.tools().p_canvas).x(), k.nearest);
        EXPECT_EQ(e.get_select_mouse_info(rowProbe, p.tools().p_canvas).y(), k.boundary);
        EXPECT_EQ(e.get_select_mouse_info(colProbe, p.tools().p_canvas).x(), k.boundary);
    }
}

TEST(MouseMapping, NoGridMeansOutsideOrBoundary)
{
    ViewedProject p;
    make_grid(p, 0, 0, 1, 8);
    EXPECT_EQ(Tp_back_dot::get_mouse_info({20, 30}, p.tools().p_canvas), QPoint(-1, -1));
    EXPECT_EQ(p.z_pbackdot->get_select_mouse_info({20, 30}, p.tools().p_canvas), QPoint(0, 0));
}

// The definitions, literally: the strict truncated band with Round half to
// even, and the first render record at or below the point within one spacing.
int reference_nearest(int P, float T, float g, int n)
{
    const double lo = std::trunc(double(T) - double(g) / 2), hi = std::trunc(double(T) + n * double(g) - double(g) / 2);
    if (!(lo < P && P < hi))
        return -1;
    std::fesetround(FE_TONEAREST);
    return int(std::nearbyint(std::abs(P - double(T)) / double(g))) + 1;
}

int reference_boundary(const std::vector<z_back_array_class>& dots, const std::vector<z_back_Tcontroller>& cs,
                       int P, float T, float g, int n, bool rows)
{
    if (P < double(T))
        return 0;
    if (P >= double(T) + (n - 1) * double(g))
        return n;
    for (size_t k = 0; k < dots.size(); ++k) {
        const double y = rows ? dots[k].pix.y : dots[k].pix.x;
        if (std::abs(P - y) <= double(g) && y >= P)
            return int(rows ? cs[k].dot_t.y : cs[k].dot_t.x);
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
        const auto& dots = p.z_pbackdot->z_back_dot.dot;
        const auto& cs = p.z_pbackdot->z_back_dot.dot_cs;
        const z_canvas_class& c = p.tools().p_canvas;
        for (int v = int(std::min(L, T)) - 2 * int(g) - 3; v < int(std::max(L, T)) + 11 * int(g) + 3; ++v) {
            const QPoint P(v, v);
            const QPoint near = Tp_back_dot::get_mouse_info(P, c);
            const QPoint bound = p.z_pbackdot->get_select_mouse_info(P, c);
            ASSERT_EQ(near.y(), reference_nearest(v, T, g, c.h)) << "trial " << trial << " y " << v;
            ASSERT_EQ(near.x(), reference_nearest(v, L, g, c.w)) << "trial " << trial << " x " << v;
            ASSERT_EQ(bound.y(), reference_boundary(dots, cs, v, T, g, c.h, true)) << "trial " << trial << " y " << v;
            ASSERT_EQ(bound.x(), reference_boundary(dots, cs, v, L, g, c.w, false)) << "trial " << trial << " x " << v;
        }
    }
}

}  // namespace

namespace {

TEST(Grid, RefreshStopsWithAnErrorOnAMissingPoint)
{
    ViewedProject p;
    make_grid(p, 3, 3, 1, 8);
    p.z_pbackdot->add_onedot({1, 1});
    p.Tcontroller[0]->portlist[0].dot_cs.clear();
    p.Tcontroller[0]->portlist[0].dot.clear();
    EXPECT_THROW(p.z_pbackdot->rsize(p.tools().p_canvas), TavrinoError);
}

}  // namespace
