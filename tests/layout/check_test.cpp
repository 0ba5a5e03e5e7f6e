// The consistency check notices each kind of disagreement between the ports
// and the cells.
#include "layout_fixture.h"
#include <functional>

namespace {

struct Damage {
    const char* name;
    std::function<void(Project&)> apply;
};

void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.name;
}

tcontroller_cc& port0(Project& p)
{
    return p.Tcontroller[0]->portlist[0];
}

const Damage kDamage[] = {
    {"point carries another address", [](Project& p) { port0(p).dot_cs.edit(1, [](z_back_Tcontroller& r) { r.t_array.pix = 2; }); }},
    {"cell layer off by one", [](Project& p) { p.z_pbackdot->z_back_dot.dot_cs[0].layer = 2; }},
    {"cell top is not its last assignment",
     [](Project& p) { p.z_pbackdot->z_back_dot.dot_cs[1].t_array = {0, 0, 0}; }},
    {"address listed by two cells", [](Project& p) { p.z_pbackdot->cellAssignments(2).push_back({0, 0, 0}); }},
    {"cell forgets its point",
     [](Project& p) {
         p.z_pbackdot->cellAssignments(5).clear();
         auto& c = p.z_pbackdot->z_back_dot.dot_cs[5];
         c.layer = 0;
         c.has_cir = false;
         c.t_array = {};
     }},
    {"point names another layer of its cell", [](Project& p) { port0(p).dot_cs.edit(0, [](z_back_Tcontroller& r) { r.layer = 2; }); }},
    {"selected point outside the selection", [](Project& p) { port0(p).dot_cs.edit(0, [](z_back_Tcontroller& r) { r.sel_bool = true; }); }},
    {"render and logic lists differ", [](Project& p) { port0(p).dot.pop_back(); }},
    {"point lies off the grid", [](Project& p) { port0(p).dot_cs.edit(0, [](z_back_Tcontroller& r) { r.dot_t.x = 99; }); }},
    {"cursor names a missing port", [](Project& p) { p.Tcontroller_t.d_port = 5; }},
    {"point drawn off its cell", [](Project& p) { port0(p).dot[2].pix.x += 1; }},
};

class LayoutCheck : public ::testing::TestWithParam<Damage> {};

TEST_P(LayoutCheck, ReportsTheDamage)
{
    Project p;
    make_grid(p, 3, 3, 2, 4);
    p.z_pbackdot->set_auto_h_ltaddcir_s({0, 0}, {3, 2});
    ASSERT_TRUE(check_layout(p).isEmpty());
    GetParam().apply(p);
    EXPECT_FALSE(check_layout(p).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, LayoutCheck, ::testing::ValuesIn(kDamage), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

}  // namespace
