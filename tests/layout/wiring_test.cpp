// Area wiring, module placement, single points and the wiring cursor.
#include "layout_fixture.h"
#include "model/errors.h"

namespace {

using Op = void (Tp_back_dot::*)(QPoint, QPoint);

struct OrderCase {
    const char* name;
    Op area;
    Op module;
    int mode, corner;
    std::vector<Cell> order;  // rows 1..2, columns 2..4
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.name << " (mode " << c.mode << ", corner " << c.corner << ")";
}

const OrderCase kOrders[] = {
    {"h_lt_s", &Tp_back_dot::set_auto_h_ltaddcir_s, &Tp_back_dot::set_mk_h_ltaddcir_s, 1, 1,
     {{1, 2}, {1, 3}, {1, 4}, {2, 4}, {2, 3}, {2, 2}}},
    {"h_rt_s", &Tp_back_dot::set_auto_h_rtaddcir_s, &Tp_back_dot::set_mk_h_rtaddcir_s, 1, 2,
     {{1, 4}, {1, 3}, {1, 2}, {2, 2}, {2, 3}, {2, 4}}},
    {"h_lb_s", &Tp_back_dot::set_auto_h_lbaddcir_s, &Tp_back_dot::set_mk_h_lbaddcir_s, 1, 3,
     {{2, 2}, {2, 3}, {2, 4}, {1, 4}, {1, 3}, {1, 2}}},
    {"h_rb_s", &Tp_back_dot::set_auto_h_rbaddcir_s, &Tp_back_dot::set_mk_h_rbaddcir_s, 1, 4,
     {{2, 4}, {2, 3}, {2, 2}, {1, 2}, {1, 3}, {1, 4}}},
    {"l_lt_s", &Tp_back_dot::set_auto_l_ltaddcir_s, &Tp_back_dot::set_mk_l_ltaddcir_s, 2, 1,
     {{1, 2}, {2, 2}, {2, 3}, {1, 3}, {1, 4}, {2, 4}}},
    {"l_rt_s", &Tp_back_dot::set_auto_l_rtaddcir_s, &Tp_back_dot::set_mk_l_rtaddcir_s, 2, 2,
     {{1, 4}, {2, 4}, {2, 3}, {1, 3}, {1, 2}, {2, 2}}},
    {"l_lb_s", &Tp_back_dot::set_auto_l_lbaddcir_s, &Tp_back_dot::set_mk_l_lbaddcir_s, 2, 3,
     {{2, 2}, {1, 2}, {1, 3}, {2, 3}, {2, 4}, {1, 4}}},
    {"l_rb_s", &Tp_back_dot::set_auto_l_rbaddcir_s, &Tp_back_dot::set_mk_l_rbaddcir_s, 2, 4,
     {{2, 4}, {1, 4}, {1, 3}, {2, 3}, {2, 2}, {1, 2}}},
    {"h_lt_z", &Tp_back_dot::set_auto_h_ltaddcir_z, &Tp_back_dot::set_mk_h_ltaddcir_z, 3, 1,
     {{1, 2}, {1, 3}, {1, 4}, {2, 2}, {2, 3}, {2, 4}}},
    {"h_rt_z", &Tp_back_dot::set_auto_h_rtaddcir_z, &Tp_back_dot::set_mk_h_rtaddcir_z, 3, 2,
     {{1, 4}, {1, 3}, {1, 2}, {2, 4}, {2, 3}, {2, 2}}},
    {"h_lb_z", &Tp_back_dot::set_auto_h_lbaddcir_z, &Tp_back_dot::set_mk_h_lbaddcir_z, 3, 3,
     {{2, 2}, {2, 3}, {2, 4}, {1, 2}, {1, 3}, {1, 4}}},
    {"h_rb_z", &Tp_back_dot::set_auto_h_rbaddcir_z, &Tp_back_dot::set_mk_h_rbaddcir_z, 3, 4,
     {{2, 4}, {2, 3}, {2, 2}, {1, 4}, {1, 3}, {1, 2}}},
    {"l_lt_z", &Tp_back_dot::set_auto_l_ltaddcir_z, &Tp_back_dot::set_mk_l_ltaddcir_z, 4, 1,
     {{1, 2}, {2, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}}},
    {"l_rt_z", &Tp_back_dot::set_auto_l_rtaddcir_z, &Tp_back_dot::set_mk_l_rtaddcir_z, 4, 2,
     {{1, 4}, {2, 4}, {1, 3}, {2, 3}, {1, 2}, {2, 2}}},
    {"l_lb_z", &Tp_back_dot::set_auto_l_lbaddcir_z, &Tp_back_dot::set_mk_l_lbaddcir_z, 4, 3,
     {{2, 2}, {1, 2}, {2, 3}, {1, 3}, {2, 4}, {1, 4}}},
    {"l_rb_z", &Tp_back_dot::set_auto_l_rbaddcir_z, &Tp_back_dot::set_mk_l_rbaddcir_z, 4, 4,
     {{2, 4}, {1, 4}, {2, 3}, {1, 3}, {2, 2}, {1, 2}}},
};

class VisitingOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VisitingOrder, AreaAndModuleVisitTheSameOrderAndRecordTheChoice)
{
    const OrderCase& k = GetParam();
    for (const bool module : {false, true}) {
        SCOPED_TRACE(module ? "module" : "area");
        ViewedProject p;
        make_grid(p, 5, 6, 2, 100);
        // The area takes boundary indices; the module its top-left cell and
        // top-left + size. Both name rows 1..2 and columns 2..4 here.
        (p.z_pbackdot.get()->*(module ? k.module : k.area))({2, 1}, {5, 3});
        ASSERT_EQ(p.Tcontroller.size(), 1u) << "the first controller is created on demand";
        EXPECT_EQ(wiring_order(p), k.order);
        EXPECT_EQ(p.tools().p_state.get_auto_layer_type_fx(), k.mode);
        EXPECT_EQ(p.tools().p_state.get_mk_port_dir(), k.corner);
        EXPECT_EQ(p.Tcontroller[0]->auto_layer_type, k.mode);
        EXPECT_LAYOUT_OK(p);
    }
}

INSTANTIATE_TEST_SUITE_P(AllSixteen, VisitingOrder, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return std::string(info.param.name); });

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
        EXPECT_EQ(Tp_back_dot::drag_corner(k.s, k.e), k.corner);
        p.z_pbackdot->set_auto_m(1, k.s, k.e);
        EXPECT_EQ(wiring_order(p), k.order);
        EXPECT_EQ(p.tools().p_state.get_mk_port_dir(), k.corner);
    }
}

TEST(AreaWiring, EmptyOrOutsideRectanglesWireNothing)
{
    struct Case {
        const char* name;
        QPoint s, e;
        bool createsController;
    };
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
        p.z_pbackdot->set_auto_h_ltaddcir_s(k.s, k.e);
        EXPECT_TRUE(wiring_order(p).empty());
        EXPECT_EQ(p.Tcontroller.size(), k.createsController ? 1u : 0u);
        EXPECT_LAYOUT_OK(p);
    }
}

TEST(AreaWiring, SkippedCellsKeepTheOrderOfTheOthers)
{
    ViewedProject p;
    make_grid(p, 3, 3, 1, 100);
    p.z_pbackdot->add_onedot({1, 1});  // the centre is wired first
    p.z_pbackdot->set_auto_h_ltaddcir_s({0, 0}, {3, 3});
    const std::vector<Cell> expect{{1, 1}, {0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
    EXPECT_EQ(wiring_order(p), expect);
    EXPECT_LAYOUT_OK(p);
}

TEST(AreaWiring, ColumnSnakeFromLeftBottom)
{
    ViewedProject p;
    make_grid(p, 5, 5, 1, 100);
    p.z_pbackdot->set_auto_l_lbaddcir_s({0, 1}, {2, 4});
    const std::vector<Cell> expect{{3, 0}, {2, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}};
    EXPECT_EQ(wiring_order(p), expect);
}

TEST(Overflow, PortsFillInTurnThenANewController)
{
    ViewedProject p;
    make_grid(p, 4, 4, 3, 4);
    p.z_pbackdot->set_auto_h_ltaddcir_z({0, 0}, {4, 3});  // 12 cells
    p.z_pbackdot->add_onedot({0, 3});                      // the 13th
    ASSERT_EQ(p.Tcontroller.size(), 2u);
    for (int port = 0; port < 3; ++port) {
        ASSERT_EQ(p.Tcontroller[0]->get_dot_count(port), 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(p.Tcontroller[0]->get_item(port, k).t_array, (Tcontroll_pix{0, port, k}));
    }
    EXPECT_EQ(cell(p, 3, 0).t_array, (Tcontroll_pix{1, 0, 0}));
    EXPECT_EQ(p.Tcontroller_t.d_point, 1);
    EXPECT_EQ(p.Tcontroller_t.d_port, 0);
    EXPECT_EQ(p.Tcontroller_t.pix, 0);
    EXPECT_EQ(p.Tcontroller[0]->portlist[0].dot[0].color, kFirstPointColor);
    EXPECT_EQ(p.Tcontroller[0]->portlist[0].dot[1].color, controller_color(0));
    EXPECT_EQ(p.Tcontroller[1]->portlist[0].dot[0].color, kFirstPointColor);
    EXPECT_LAYOUT_OK(p);
}

TEST(Overflow, IntoAnExistingControllerContinuesAfterItsPoints)
{
    ViewedProject p;
    make_grid(p, 6, 6, 2, 3);
    p.z_pbackdot->set_auto_h_ltaddcir_z({0, 0}, {6, 2});  // 12 points: two full controllers
    ASSERT_EQ(p.Tcontroller.size(), 2u);
    // Controller 1 loses its last two points, then the user goes back to
    // controller 0 and wires on.
    auto& ed = p.z_pbackdot->editor();
    p.tools().p_canvas.select_type = 1;
    p.z_pbackdot->set_select_cir({4, 1}, {6, 2});
    ASSERT_EQ(p.select_dot.size(), 2u);
    ed.delcirClick();
    ASSERT_EQ(p.Tcontroller[1]->get_dot_count(1), 1);
    ed.TreeView1Click(0, 1);
    p.z_pbackdot->set_auto_h_ltaddcir_z({0, 3}, {4, 4});
    // Controller 0 is full: the points go after controller 1's, then on.
    EXPECT_EQ(p.Tcontroller[1]->get_dot_count(1), 3);
    EXPECT_EQ(cell(p, 3, 0).t_array, (Tcontroll_pix{1, 1, 1}));
    EXPECT_EQ(cell(p, 3, 1).t_array, (Tcontroll_pix{1, 1, 2}));
    EXPECT_EQ(cell(p, 3, 2).t_array, (Tcontroll_pix{2, 0, 0}));
    EXPECT_LAYOUT_OK(p);
}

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
        EXPECT_THROW(p.z_pbackdot->set_auto_h_ltaddcir_s({0, 0}, {3, 3}), TavrinoError);
        EXPECT_TRUE(p.Tcontroller.empty());
        EXPECT_TRUE(wiring_order(p).empty());
        EXPECT_LAYOUT_OK(p);
    }
    // The model turns bad once the first controller is full: the cells before
    // stay wired, the rest untouched.
    ViewedProject p;
    make_grid(p, 3, 3, 1, 4);
    p.z_pbackdot->add_onedot({0, 0});
    p.Tcontroller_t.port_nmax_t = 0;
    EXPECT_THROW(p.z_pbackdot->set_auto_h_ltaddcir_z({0, 0}, {3, 3}), TavrinoError);
    EXPECT_EQ(wiring_order(p).size(), 4u);
    EXPECT_FALSE(cell(p, 1, 1).has_cir);
    EXPECT_LAYOUT_OK(p);
}

TEST(MultiLayer, OnlyWithMultiLayerPlacementDoesACellTakeASecondPoint)
{
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        ViewedProject p;
        make_grid(p, 3, 3, 2, 10);
        p.tools().p_canvas.m_layer_down = multi;
        p.z_pbackdot->add_onedot({1, 2});
        p.z_pbackdot->add_onedot({1, 2});
        const z_back_Tcontroller& c = cell(p, 2, 1);
        EXPECT_EQ(c.layer, multi ? 2 : 1);
        const auto list = p.z_pbackdot->cellAssignments(2 * 3 + 1);
        ASSERT_EQ(list.size(), multi ? 2u : 1u);
        EXPECT_EQ(list.front(), (Tcontroll_pix{0, 0, 0}));
        EXPECT_EQ(c.t_array, multi ? (Tcontroll_pix{0, 0, 1}) : (Tcontroll_pix{0, 0, 0}));
        EXPECT_GE(p.p_grid.layer_max, multi ? 2 : 1);
        EXPECT_LAYOUT_OK(p);
    }
}

TEST(MultiLayer, ModulesStackOverWiredCells)
{
    ViewedProject p;
    make_grid(p, 4, 4, 2, 100);
    p.tools().p_canvas.m_layer_down = true;
    p.z_pbackdot->set_mk_h_ltaddcir_z({0, 0}, {3, 3});
    p.z_pbackdot->set_mk_l_rbaddcir_s({1, 1}, {4, 4});
    EXPECT_EQ(cell(p, 2, 2).layer, 2);
    EXPECT_EQ(cell(p, 0, 0).layer, 1);
    EXPECT_EQ(cell(p, 3, 3).layer, 1);
    EXPECT_EQ(p.p_grid.layer_max, 2);
    EXPECT_LAYOUT_OK(p);
}

TEST(SinglePoint, FirstPointCreatesControllerZero)
{
    ViewedProject p;
    make_grid(p, 3, 3, 2, 10);
    p.tools().p_state.set_mk_port_dir(4);
    p.z_pbackdot->add_onedot({2, 1});
    ASSERT_EQ(p.Tcontroller.size(), 1u);
    EXPECT_EQ(cell(p, 1, 2).t_array, (Tcontroll_pix{0, 0, 0}));
    EXPECT_EQ(p.tools().p_state.get_auto_layer_type_fx(), 1);
    EXPECT_EQ(p.tools().p_state.get_mk_port_dir(), 4);
    p.z_pbackdot->add_onedot({-1, 0});
    p.z_pbackdot->add_onedot({3, 0});
    EXPECT_EQ(wiring_order(p).size(), 1u);
}

TEST(Modules, BlockOutsideTheGridIsNotPlaced)
{
    ViewedProject p;
    make_grid(p, 4, 4, 2, 100);
    p.z_pbackdot->set_mk_h_ltaddcir_s({2, 2}, {5, 4});
    p.z_pbackdot->set_mk_h_ltaddcir_s({-1, 0}, {1, 1});
    EXPECT_TRUE(wiring_order(p).empty());
    EXPECT_FALSE(p.z_pbackdot->place_module({3, 0}, {2, 2}, 1, 1, false));
    EXPECT_TRUE(wiring_order(p).empty());
}

TEST(Modules, FreeTestRefusesWiredCellsUnlessMultiLayer)
{
    ViewedProject p;
    make_grid(p, 4, 4, 2, 100);
    p.z_pbackdot->add_onedot({1, 1});
    EXPECT_TRUE(p.z_pbackdot->has_cir_bool({0, 0}, {2, 2}));
    EXPECT_FALSE(p.z_pbackdot->has_cir_bool({2, 0}, {2, 2}));
    EXPECT_TRUE(p.z_pbackdot->has_cir_bool({3, 0}, {2, 2}));
    EXPECT_FALSE(p.z_pbackdot->place_module({0, 0}, {2, 2}, 1, 1, false));
    EXPECT_EQ(wiring_order(p).size(), 1u);
    p.tools().p_canvas.m_layer_down = true;
    EXPECT_TRUE(p.z_pbackdot->place_module({0, 0}, {2, 2}, 3, 4, false));
    EXPECT_EQ(wiring_order(p).size(), 5u);
    EXPECT_EQ(p.tools().p_state.get_auto_layer_type_fx(), 3);
    EXPECT_EQ(p.tools().p_state.get_mk_port_dir(), 4);
    EXPECT_LAYOUT_OK(p);
}

TEST(Modules, OwnPortStartsEveryBlockOnAnEmptyPort)
{
    ViewedProject p;
    make_grid(p, 6, 6, 2, 512);
    Tp_back_dot& e = *p.z_pbackdot;
    ASSERT_TRUE(e.place_module({0, 0}, {2, 2}, 1, 1, true));
    ASSERT_TRUE(e.place_module({2, 0}, {2, 2}, 1, 1, true));
    EXPECT_EQ(cell(p, 0, 0).t_array, (Tcontroll_pix{0, 0, 0}));
    EXPECT_EQ(cell(p, 1, 0).t_array, (Tcontroll_pix{0, 0, 3}));
    EXPECT_EQ(cell(p, 0, 2).t_array, (Tcontroll_pix{0, 1, 0}));
    EXPECT_EQ(cell(p, 1, 2).t_array, (Tcontroll_pix{0, 1, 3}));
    // No port left: the third block opens a controller.
    ASSERT_TRUE(e.place_module({4, 0}, {2, 2}, 1, 1, true));
    EXPECT_EQ(cell(p, 0, 4).t_array, (Tcontroll_pix{1, 0, 0}));
    EXPECT_EQ(p.Tcontroller_t.d_point, 1);
    // Back on controller 0, port 0: the next port holds points, so the block
    // goes on to the first empty port after it (controller 1, port 1).
    e.editor().TreeView1Click(0, 0);
    ASSERT_TRUE(e.place_module({0, 2}, {2, 2}, 1, 1, true));
    EXPECT_EQ(cell(p, 2, 0).t_array, (Tcontroll_pix{1, 1, 0}));
    EXPECT_LAYOUT_OK(p);
}

TEST(Modules, PreviewPoints)
{
    const auto pts = Tp_back_dot::mk_create({32, 32}, 16);
    ASSERT_EQ(pts.size(), 1024u);
    EXPECT_FLOAT_EQ(pts.back().pix.x, 496);
    EXPECT_FLOAT_EQ(pts.back().pix.y, 496);
    EXPECT_FLOAT_EQ(pts.back().pix.z, 0.7f);
    const auto strip = Tp_back_dot::mk_create({3, 2}, 10);
    ASSERT_EQ(strip.size(), 6u);
    EXPECT_FLOAT_EQ(strip[2].pix.x, 20);  // row 0, column 2
    EXPECT_FLOAT_EQ(strip[3].pix.y, 10);  // row 1, column 0
}

TEST(Cursor, NewPortMovesToTheNextPortThenTheNextController)
{
    ViewedProject p;
    make_grid(p, 4, 4, 2, 100);
    Tp_back_dot& e = *p.z_pbackdot;
    e.add_onedot({0, 0});
    e.new_port();
    e.add_onedot({1, 0});
    EXPECT_EQ(cell(p, 0, 1).t_array, (Tcontroll_pix{0, 1, 0}));
    e.new_port();
    e.add_onedot({2, 0});
    EXPECT_EQ(cell(p, 0, 2).t_array, (Tcontroll_pix{1, 0, 0}));
    EXPECT_LAYOUT_OK(p);
}

TEST(Cursor, AddPortNeverLandsOverExistingPoints)
{
    ViewedProject p;
    make_grid(p, 4, 4, 3, 100);
    Tp_back_dot& e = *p.z_pbackdot;
    e.add_onedot({0, 0});
    e.new_port();
    e.add_onedot({1, 0});
    e.add_onedot({2, 0});
    e.editor().TreeView1Click(0, 0);
    EXPECT_TRUE(e.add_port());
    EXPECT_EQ(p.Tcontroller[0]->get_now(), (Tcontroll_pix{0, 1, 2}));
    EXPECT_TRUE(e.add_port());
    EXPECT_FALSE(e.add_port());
    EXPECT_EQ(p.Tcontroller[0]->get_now().port_n, 2);
}

}  // namespace
