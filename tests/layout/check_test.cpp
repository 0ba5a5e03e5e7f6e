// The consistency check notices each kind of disagreement between the ports
// and the cells.
#include "layout_fixture.h"
#include <functional>

namespace {

struct Damage {
    const char* name;
    std::function<void(Project&)> apply;
};

// gtest finds this by argument-dependent lookup and prints the name for a failing parameter
// instead of its raw bytes.
void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.name;
}

Port& port0(Project& p)
{
    return p.controllers[0]->ports[0];
}

// The entries rely on the 3 x 3 grid wired in the test below: cells 0 to 5 hold a point and port 0
// has four of the six, so the cell and point indices used here exist.
const Damage kDamage[] = {
    {"point carries another address", [](Project& p) { port0(p).points.edit(1, [](CellRecord& r) { r.address.position = 2; }); }},
    {"cell layer off by one", [](Project& p) { p.engine->gridCells.records[0].layer = 2; }},
    {"cell top is not its last assignment",
     [](Project& p) { p.engine->gridCells.records[1].address = {0, 0, 0}; }},
    {"address listed by two cells", [](Project& p) { p.engine->cellAssignments(2).push_back({0, 0, 0}); }},
    {"cell forgets its point",
     [](Project& p) {
         // The list and the record are emptied together, so the cell agrees with itself and the
         // disagreement that remains is with the port's point.
         p.engine->cellAssignments(5).clear();
         auto& c = p.engine->gridCells.records[5];
         c.layer = 0;
         c.hasPoint = false;
         c.address = {};
     }},
    {"point names another layer of its cell", [](Project& p) { port0(p).points.edit(0, [](CellRecord& r) { r.layer = 2; }); }},
    {"selected point outside the selection", [](Project& p) { port0(p).points.edit(0, [](CellRecord& r) { r.selected = true; }); }},
    {"render and logic lists differ", [](Project& p) { port0(p).sprites.pop_back(); }},
    {"point lies off the grid", [](Project& p) { port0(p).points.edit(0, [](CellRecord& r) { r.cellPos.x = 99; }); }},
    {"cursor names a missing port", [](Project& p) { p.controllerType.cursorPort = 5; }},
    {"point drawn off its cell", [](Project& p) { port0(p).sprites[2].pos.x += 1; }},
};

class LayoutCheck : public ::testing::TestWithParam<Damage> {};

TEST_P(LayoutCheck, ReportsTheDamage)
{
    Project p;
    make_grid(p, 3, 3, 2, 4);
    p.engine->wireAreaRange(wiring::SAcross, wiring::TopLeft, {0, 0}, {3, 2});
    // Were the report not empty before the damage, an earlier disagreement would satisfy the last
    // expectation whatever the damage did.
    ASSERT_TRUE(check_layout(p).isEmpty());
    GetParam().apply(p);
    EXPECT_FALSE(check_layout(p).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, LayoutCheck, ::testing::ValuesIn(kDamage), [](const auto& info) {
    // gtest accepts letters, digits and underscores in these names, so "cell layer off by one"
    // becomes cell_layer_off_by_one. The names must still differ from each other after the
    // replacement.
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

}  // namespace
