// The editor input state: tool mode and the two gesture slots.
#include "model/Tc_state.h"
#include <gtest/gtest.h>

namespace {

const mouse_state_class kSlot1Reset{0, 0, 0}, kSlot2Reset{1, 0, 0};

TEST(InputState, StartsWithNoToolAndResetSlots)
{
    const Tc_state s;
    EXPECT_EQ(s.get_key_value(), k_null);
    EXPECT_EQ(s.get_mouse(1), kSlot1Reset);
    EXPECT_EQ(s.get_mouse(2), kSlot2Reset);
}

TEST(InputState, SetMouseByKey)
{
    struct Case {
        const char* name;
        std::vector<mouse_state_class> calls;
        mouse_state_class slot1, slot2;
    };
    const Case cases[] = {
        {"left button", {{1, 1, 2}}, {1, 1, 2}, kSlot2Reset},
        {"middle button leaves the left slot", {{1, 1, 1}, {2, 1, 2}}, {1, 1, 1}, {2, 1, 2}},
        {"key 0 resets both", {{1, 1, 1}, {2, 1, 2}, {0, 1, 1}}, kSlot1Reset, kSlot2Reset},
        {"unknown key changes nothing", {{1, 1, 1}, {3, 1, 1}, {-1, 0, 0}}, {1, 1, 1}, kSlot2Reset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tc_state s;
        for (const mouse_state_class& m : c.calls)
            s.set_mouse(m);
        EXPECT_EQ(s.get_mouse(1), c.slot1);
        EXPECT_EQ(s.get_mouse(2), c.slot2);
    }
}

TEST(InputState, OnlyTwoSlots)
{
    const Tc_state s;
    EXPECT_THROW(s.get_mouse(0), std::out_of_range);
    EXPECT_THROW(s.get_mouse(3), std::out_of_range);
}

TEST(InputState, ToolModeNumbers)
{
    // The stored numbers of the modes are part of the project's vocabulary.
    EXPECT_EQ(int(k_add_m1), 10);
    EXPECT_EQ(int(k_mk), 14);
    EXPECT_EQ(int(k_select), 15);
    EXPECT_EQ(int(m_mk), 19);
    EXPECT_EQ(int(m_layer), 20);
}

}  // namespace
