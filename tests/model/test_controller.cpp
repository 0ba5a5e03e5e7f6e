// A controller's ports and its wiring cursor: where each appended point lands,
// how a full port hands over to the next one, and the colours drawn.
#include "model/TController_Class.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

z_back_Tcontroller cell(float col, float row)
{
    z_back_Tcontroller r;
    r.dot_t = {col, row, 0};
    r.pix = {col * 10, row * 10, 0.5f};
    return r;
}

TEST(Records, TColorBytesAndLittleEndianValue)
{
    const t_color c{0x11, 0x22, 0x33, 0x44};
    unsigned char bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x44);
    EXPECT_EQ(c.value(), 0x44332211u);
    EXPECT_EQ(t_color::fromValue(0x44332211u), c);

    // A frame is a contiguous run of such records.
    const Frame f{{1, 2, 3, 4}, {5, 6, 7, 8}};
    unsigned char raw[8];
    std::memcpy(raw, f.data(), 8);
    EXPECT_EQ(raw[4], 5);
    EXPECT_EQ(raw[7], 8);
}

TEST(Records, BlankCellHasNoAssignment)
{
    const z_back_Tcontroller r;
    EXPECT_EQ(r.t_array, (Tcontroll_pix{-1, -1, -1}));
    EXPECT_TRUE(r.t_array.isNone());
    EXPECT_EQ(r.layer, 0);
    EXPECT_FALSE(r.has_cir);
}

TEST(Records, ControllerColourCyclesEveryFour)
{
    const gl_color red{0.5f, 0, 0, 0.5f}, green{0, 0.5f, 0, 0.5f}, blue{0, 0, 0.5f, 0.5f},
        yellow{0.5f, 0.5f, 0, 0.5f};
    const gl_color expected[] = {red, green, blue, yellow, red, green, blue, yellow, red};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(controller_color(c), expected[c]) << "controller " << c;
}

TEST(Controller, CreateMakesEmptyPortsAndZeroCursor)
{
    const TController_Class c(4, 1024, 600, "QX-D");
    ASSERT_EQ(c.portlist.size(), 4u);
    EXPECT_EQ(c.port_n, 4);
    EXPECT_EQ(c.port_nmax, 1024);
    EXPECT_EQ(c.port_nmax_t, 600);
    EXPECT_EQ(c.t_name, QStringLiteral("QX-D"));
    EXPECT_EQ(c.get_now(), (Tcontroll_pix{0, 0, 0}));
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(c.get_dot_count(p), 0);
        EXPECT_EQ(c.portlist[size_t(p)].color, (gl_color{0, 0, 0, 0.5f}));
        EXPECT_EQ(c.port_count[size_t(p)], 0);
    }
    EXPECT_THROW(TController_Class(9, 512, 512, "x"), std::out_of_range);
}

// Wiring through the cursor: ports may start partly filled, the cursor may
// start anywhere; each call's result and landing place are checked.
struct OverflowCase {
    const char* name;
    int ports;
    int capacity;
    std::vector<int> prefilled;  // points already on each port
    Tcontroll_pix start;
    std::vector<Tcontroll_pix> landed;  // where each successful append lands
    int calls;                          // the call after the last landing fails
    Tcontroll_pix end;
};

void PrintTo(const OverflowCase& k, std::ostream* os)
{
    *os << k.name << " (" << k.ports << " ports of " << k.capacity << ", " << k.calls << " calls)";
}

class Overflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(Overflow, AppendsWhereTheCursorLeadsThenRefuses)
{
    const OverflowCase& k = GetParam();
    TController_Class c(k.ports, 2048, k.capacity, "QX");
    for (int p = 0; p < k.ports; ++p)
        for (int i = 0; i < k.prefilled[size_t(p)]; ++i) {
            c.set_now(k.start.tcontoller_n, p, i);
            ASSERT_TRUE(c.item(cell(float(i), 0)));
        }
    c.set_now(k.start.tcontoller_n, k.start.port_n, k.start.pix);

    for (int i = 0; i < k.calls; ++i) {
        const bool ok = c.item(cell(float(i), 5));
        if (size_t(i) < k.landed.size()) {
            ASSERT_TRUE(ok) << "call " << i;
            const Tcontroll_pix at = k.landed[size_t(i)];
            const z_back_Tcontroller got = c.get_item(at.port_n, at.pix);
            EXPECT_EQ(got.t_array, at) << "call " << i;
            EXPECT_EQ(got.dot_t.x, float(i));
            EXPECT_EQ(got.dot_t.y, 5.f);
            EXPECT_EQ(c.port_count[size_t(at.port_n)], at.pix + 1);
        } else {
            EXPECT_FALSE(ok) << "call " << i;
        }
    }
    EXPECT_EQ(c.get_now(), k.end);
    for (const tcontroller_cc& port : c.portlist) {
        EXPECT_EQ(port.dot.size(), port.dot_cs.size());
        EXPECT_LE(int64_t(port.dot.size()), c.port_nmax_t);
    }
}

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
        gl_color colour;
    };
    for (const Case& k : {Case{5, {0, 0.5f, 0, 0.5f}}, Case{6, {0, 0, 0.5f, 0.5f}}, Case{0, {0.5f, 0, 0, 0.5f}}}) {
        SCOPED_TRACE(k.controller);
        TController_Class c(2, 512, 2, "QX-C");
        c.set_now(k.controller, 0, 0);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(c.item(cell(float(i), 0)));
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(c.portlist[size_t(p)].dot[0].color, kFirstPointColor);
            EXPECT_EQ(c.portlist[size_t(p)].dot[1].color, k.colour);
            // The port takes the colour of its last point.
            EXPECT_EQ(c.portlist[size_t(p)].color, k.colour);
        }
    }
    TController_Class one(1, 512, 5, "QX-B");
    ASSERT_TRUE(one.item(cell(0, 0)));
    EXPECT_EQ(one.portlist[0].color, kFirstPointColor);
    EXPECT_EQ(kFirstPointColor, (gl_color{1, 0, 1, 0.5f}));
}

TEST(Controller, AppendStoresTheCursorsAddressAndLayer)
{
    TController_Class c(1, 512, 10, "QX-B");
    c.set_now(2, 0, 4);
    z_back_Tcontroller rec = cell(1, 1);
    rec.layer = 2;
    ASSERT_TRUE(c.item(rec));
    const z_back_Tcontroller stored = c.get_item(0, 0);
    EXPECT_EQ(stored.t_array, (Tcontroll_pix{2, 0, 4}));
    EXPECT_EQ(stored.layer, 2);
    EXPECT_EQ(c.portlist[0].dot[0].pix.x, rec.pix.x);
}

TEST(Controller, AddPort)
{
    TController_Class c(2, 512, 8, "QX-C");
    c.set_now(0, 0, 5);
    c.port_count[1] = 3;
    EXPECT_TRUE(c.add_port(false));
    EXPECT_EQ(c.get_now(), (Tcontroll_pix{0, 1, 0}));
    EXPECT_EQ(c.port_count[1], 0);

    c.set_now(0, 1, 6);
    EXPECT_FALSE(c.add_port(true));
    EXPECT_EQ(c.get_now(), (Tcontroll_pix{0, 1, 0}));
}

TEST(Controller, SetPort)
{
    TController_Class c(3, 512, 8, "QX");
    c.set_now(1, 1, 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(c.item(cell(float(i), 0)));
    c.set_now(1, 0, 2);
    EXPECT_TRUE(c.set_port(1));
    EXPECT_EQ(c.get_now(), (Tcontroll_pix{1, 1, 3}));

    // From the last port nothing moves.
    c.set_now(1, 2, 1);
    EXPECT_FALSE(c.set_port(0));
    EXPECT_EQ(c.get_now(), (Tcontroll_pix{1, 2, 1}));
}

TEST(Controller, IndexOutsideTheListsIsAnError)
{
    const TController_Class c(1, 512, 8, "QX");
    EXPECT_THROW(c.get_dot_count(1), std::out_of_range);
    EXPECT_THROW(c.get_item(0, 0), std::out_of_range);
}

}  // namespace
