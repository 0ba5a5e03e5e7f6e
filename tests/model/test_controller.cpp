// A controller's ports and its wiring cursor: where each appended point lands,
// how a full port hands over to the next one, and the colours drawn.
#include "model/Controller.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// The canvas position is ten times the grid position, so cell(1, 1) lies at canvas (10, 10) and a
// test can tell which of the two was stored. The other fields keep their defaults.
CellRecord cell(float col, float row)
{
    CellRecord r;
    r.cellPos = {col, row, 0};
    r.canvasPos = {col * 10, row * 10, 0.5f};
    return r;
}

TEST(Records, TColorBytesAndLittleEndianValue)
{
    const Colour c{0x11, 0x22, 0x33, 0x44};
    // The raw copy checks the order of the fields in memory. value() then counts the first byte as
    // the lowest: 0x11, 0x22 << 8, 0x33 << 16 and 0x44 << 24 add up to 0x44332211.
    unsigned char bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x44);
    EXPECT_EQ(c.value(), 0x44332211u);
    EXPECT_EQ(Colour::fromValue(0x44332211u), c);

    // A frame is a contiguous run of such records.
    const Frame f{{1, 2, 3, 4}, {5, 6, 7, 8}};
    unsigned char raw[8];
    std::memcpy(raw, f.data(), 8);
    // Byte 4 is the first byte of the second colour, which holds only if there is no padding
    // between records.
    EXPECT_EQ(raw[4], 5);
    EXPECT_EQ(raw[7], 8);
}

TEST(Records, BlankCellHasNoAssignment)
{
    const CellRecord r;
    // An unassigned address is -1 throughout, because {0, 0, 0} is a real place: the one where a
    // new controller's cursor stands.
    EXPECT_EQ(r.address, (PointAddress{-1, -1, -1}));
    EXPECT_TRUE(r.address.isNone());
    EXPECT_EQ(r.layer, 0);
    EXPECT_FALSE(r.hasPoint);
}

TEST(Records, ControllerColourCyclesEveryFour)
{
    const GlColour red{0.5f, 0, 0, 0.5f}, green{0, 0.5f, 0, 0.5f}, blue{0, 0, 0.5f, 0.5f},
        yellow{0.5f, 0.5f, 0, 0.5f};
    // Nine entries cover two full rounds and one step more, so controllers 4 and 8 must both come
    // back to red.
    const GlColour expected[] = {red, green, blue, yellow, red, green, blue, yellow, red};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(controller_color(c), expected[c]) << "controller " << c;
}

TEST(Controller, CreateMakesEmptyPortsAndZeroCursor)
{
    const Controller c(4, 1024, 600, "QX-D");
    ASSERT_EQ(c.ports.size(), 4u);
    EXPECT_EQ(c.portsPerController, 4);
    EXPECT_EQ(c.pointsPerPort, 1024);
    EXPECT_EQ(c.pointsPerPortTyped, 600);
    EXPECT_EQ(c.modelName, QStringLiteral("QX-D"));
    EXPECT_EQ(c.cursorAddress(), (PointAddress{0, 0, 0}));
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(c.pointCount(p), 0);
        EXPECT_EQ(c.ports[size_t(p)].color, (GlColour{0, 0, 0, 0.5f}));
        EXPECT_EQ(c.portStarts[size_t(p)], 0);
    }
    // The constructor itself throws for nine ports, so no half-made controller is left behind.
    EXPECT_THROW(Controller(9, 512, 512, "x"), std::out_of_range);
}

// Wiring through the cursor: ports may start partly filled, the cursor may
// start anywhere; each call's result and landing place are checked.
struct OverflowCase {
    const char* name;
    int ports;
    int capacity;
    // Indexed by port, so it needs an entry for each of the case's ports, including the empty
    // ones.
    std::vector<int> prefilled;  // points already on each port
    // The position may equal the capacity, which puts the cursor just behind the last point of a
    // full port.
    PointAddress start;
    std::vector<PointAddress> landed;  // where each successful append lands
    int calls;                          // the call after the last landing fails
    PointAddress end;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter when a
// case fails.
void PrintTo(const OverflowCase& k, std::ostream* os)
{
    *os << k.name << " (" << k.ports << " ports of " << k.capacity << ", " << k.calls << " calls)";
}

class Overflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(Overflow, AppendsWhereTheCursorLeadsThenRefuses)
{
    const OverflowCase& k = GetParam();
    // The limit under test is the third argument, not the 2048: with a capacity of 3 the fourth
    // append is already refused.
    Controller c(k.ports, 2048, k.capacity, "QX");
    for (int p = 0; p < k.ports; ++p)
        for (int i = 0; i < k.prefilled[size_t(p)]; ++i) {
            // An appended point takes its address from the cursor, so the cursor is set before
            // each one to make the address match the point's index in the port.
            c.moveCursor(k.start.controller, p, i);
            ASSERT_TRUE(c.item(cell(float(i), 0)));
        }
    // Prefilling has left the cursor on some other place, so it is put back to the case's start.
    c.moveCursor(k.start.controller, k.start.port, k.start.position);

    for (int i = 0; i < k.calls; ++i) {
        // Row 5 tells these points from the prefilled ones in row 0, and the column tells which
        // call made them.
        const bool ok = c.item(cell(float(i), 5));
        if (size_t(i) < k.landed.size()) {
            ASSERT_TRUE(ok) << "call " << i;
            const PointAddress at = k.landed[size_t(i)];
            const CellRecord got = c.pointRecord(at.port, at.position);
            EXPECT_EQ(got.address, at) << "call " << i;
            EXPECT_EQ(got.cellPos.x, float(i));
            EXPECT_EQ(got.cellPos.y, 5.f);
            // After a landing the port's entry in portStarts is the next free position: a point at
            // 1 leaves 2.
            EXPECT_EQ(c.portStarts[size_t(at.port)], at.position + 1);
        } else {
            EXPECT_FALSE(ok) << "call " << i;
        }
    }
    // A refused call can still move the cursor: in OnePortCapacityThree it goes from behind
    // position 2 back to 0. In CursorBeyondLastPort it stays on port 2, which does not exist.
    EXPECT_EQ(c.cursorAddress(), k.end);
    for (const Port& port : c.ports) {
        EXPECT_EQ(port.sprites.size(), port.points.size());
        EXPECT_LE(int64_t(port.sprites.size()), c.pointsPerPortTyped);
    }
}

// In SkipsFullNextPort, ports 0 and 1 hold two points each and are full. The first call therefore
// passes over port 1 and lands at {0, 2, 0}, the second at {0, 2, 1}, and the third finds no port
// left.
INSTANTIATE_TEST_SUITE_P(
    Cases, Overflow,
    ::testing::Values(
        OverflowCase{"OnePortCapacityThree", 1, 3, {0}, {0, 0, 0}, {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, 4, {0, 0, 0}},
        OverflowCase{"ContinuesPartlyFilledNextPort", 2, 2, {2, 1}, {0, 0, 2}, {{0, 1, 1}}, 2, {0, 1, 0}},
        OverflowCase{"SkipsFullNextPort", 3, 2, {2, 2, 0}, {0, 0, 2}, {{0, 2, 0}, {0, 2, 1}}, 3, {0, 2, 0}},
        OverflowCase{"FillsPortsInTurn", 2, 2, {0, 0}, {3, 0, 0}, {{3, 0, 0}, {3, 0, 1}, {3, 1, 0}, {3, 1, 1}}, 5,
                     {3, 1, 0}},
        OverflowCase{"CursorBeyondLastPort", 2, 4, {0, 0}, {0, 2, 0}, {}, 1, {0, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Controller, FirstPointOfEachPortIsMagentaOthersTheControllerColour)
{
    struct Case {
        int controller;
        GlColour colour;
    };
    // The colours repeat every four controllers, so 5 gives index 1, green, 6 gives index 2, blue,
    // and 0 gives red.
    for (const Case& k : {Case{5, {0, 0.5f, 0, 0.5f}}, Case{6, {0, 0, 0.5f, 0.5f}}, Case{0, {0.5f, 0, 0, 0.5f}}}) {
        SCOPED_TRACE(k.controller);
        // With two points per port, four appends fill both ports, and each has one first point and
        // one other.
        Controller c(2, 512, 2, "QX-C");
        c.moveCursor(k.controller, 0, 0);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(c.item(cell(float(i), 0)));
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(c.ports[size_t(p)].sprites[0].color, kFirstPointColor);
            EXPECT_EQ(c.ports[size_t(p)].sprites[1].color, k.colour);
            // The port takes the colour of its last point.
            EXPECT_EQ(c.ports[size_t(p)].color, k.colour);
        }
    }
    Controller one(1, 512, 5, "QX-B");
    ASSERT_TRUE(one.item(cell(0, 0)));
    // The only point is both first and last, so here the port itself turns magenta.
    EXPECT_EQ(one.ports[0].color, kFirstPointColor);
    EXPECT_EQ(kFirstPointColor, (GlColour{1, 0, 1, 0.5f}));
}

TEST(Controller, AppendStoresTheCursorsAddressAndLayer)
{
    Controller c(1, 512, 10, "QX-B");
    c.moveCursor(2, 0, 4);
    CellRecord rec = cell(1, 1);
    rec.layer = 2;
    ASSERT_TRUE(c.item(rec));
    // The record is found by its index in the port's list, 0, although its address says position
    // 4: the address is copied from the cursor and not derived from the list.
    const CellRecord stored = c.pointRecord(0, 0);
    EXPECT_EQ(stored.address, (PointAddress{2, 0, 4}));
    EXPECT_EQ(stored.layer, 2);
    // Sprites are placed by the canvas position, 10 here, not by the grid column, 1.
    EXPECT_EQ(c.ports[0].sprites[0].pos.x, rec.canvasPos.x);
}

TEST(Controller, AddPort)
{
    Controller c(2, 512, 8, "QX-C");
    c.moveCursor(0, 0, 5);
    // A leftover value on the next port, to show that moving there sets it back to 0.
    c.portStarts[1] = 3;
    EXPECT_TRUE(c.addPort(false));
    EXPECT_EQ(c.cursorAddress(), (PointAddress{0, 1, 0}));
    EXPECT_EQ(c.portStarts[1], 0);

    c.moveCursor(0, 1, 6);
    // On the last port the call returns false, yet the position still goes from 6 to 0.
    EXPECT_FALSE(c.addPort(true));
    EXPECT_EQ(c.cursorAddress(), (PointAddress{0, 1, 0}));
}

TEST(Controller, SetPort)
{
    Controller c(3, 512, 8, "QX");
    c.moveCursor(1, 1, 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(c.item(cell(float(i), 0)));
    c.moveCursor(1, 0, 2);
    EXPECT_TRUE(c.choosePort(1));
    // The cursor lands behind the three points already on port 1, so the next append continues
    // there instead of starting at 0.
    EXPECT_EQ(c.cursorAddress(), (PointAddress{1, 1, 3}));

    // From the last port nothing moves.
    c.moveCursor(1, 2, 1);
    EXPECT_FALSE(c.choosePort(0));
    EXPECT_EQ(c.cursorAddress(), (PointAddress{1, 2, 1}));
}

TEST(Controller, IndexOutsideTheListsIsAnError)
{
    const Controller c(1, 512, 8, "QX");
    EXPECT_THROW(c.pointCount(1), std::out_of_range);
    // Port 0 exists but holds no points, so here it is the point index that is out of range.
    EXPECT_THROW(c.pointRecord(0, 0), std::out_of_range);
}

}  // namespace
