// The editor input state: tool mode and the two gesture slots.
#include "model/ToolState.h"
#include <gtest/gtest.h>

namespace {

// The reset values differ: slot 2 goes back to a first number of 1, not 0, so a reset slot 2 is
// not all zeros.
const GestureSlot kSlot1Reset{0, 0, 0}, kSlot2Reset{1, 0, 0};

TEST(InputState, StartsWithNoToolAndResetSlots)
{
    const ToolState s;
    EXPECT_EQ(s.currentMode(), ToolNone);
    EXPECT_EQ(s.gestureSlot(1), kSlot1Reset);
    EXPECT_EQ(s.gestureSlot(2), kSlot2Reset);
}

// The first number of a call picks the slot: 1 and 2 store the whole triple, 0 resets both slots
// whatever else it carries, and others such as 3 or -1 are ignored without throwing.
TEST(InputState, SetMouseByKey)
{
    struct Case {
        const char* name;
        std::vector<GestureSlot> calls;
        GestureSlot slot1, slot2;
    };
    const Case cases[] = {
        {"left button", {{1, 1, 2}}, {1, 1, 2}, kSlot2Reset},
        {"middle button leaves the left slot", {{1, 1, 1}, {2, 1, 2}}, {1, 1, 1}, {2, 1, 2}},
        {"key 0 resets both", {{1, 1, 1}, {2, 1, 2}, {0, 1, 1}}, kSlot1Reset, kSlot2Reset},
        {"unknown key changes nothing", {{1, 1, 1}, {3, 1, 1}, {-1, 0, 0}}, {1, 1, 1}, kSlot2Reset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolState s;
        for (const GestureSlot& m : c.calls)
            s.setGestureSlot(m);
        EXPECT_EQ(s.gestureSlot(1), c.slot1);
        EXPECT_EQ(s.gestureSlot(2), c.slot2);
    }
}

TEST(InputState, OnlyTwoSlots)
{
    const ToolState s;
    // Slots are numbered from 1. Key 0 is valid when setting but names no slot to read.
    EXPECT_THROW(s.gestureSlot(0), std::out_of_range);
    EXPECT_THROW(s.gestureSlot(3), std::out_of_range);
}

TEST(InputState, ToolModeNumbers)
{
    // The stored numbers of the modes are part of the project's vocabulary.
    EXPECT_EQ(int(ToolArea1), 10);
    // Literal numbers make a renumbered mode fail here.
    EXPECT_EQ(int(ToolModule), 14);
    EXPECT_EQ(int(ToolSelect), 15);
    EXPECT_EQ(int(ToolAreaBlink), 19);
    EXPECT_EQ(int(ToolLayer), 20);
}

}  // namespace
