/*
 * Holds two gesture slots at index key - 1: setGestureSlot fills one for key 1 or 2, restores both
 * for key 0 and ignores other keys.
 */
#include "model/ToolState.h"
#include <stdexcept>

ToolState::ToolState()
{
    gestureSlots = {{0, 0, 0}, {1, 0, 0}};
}

void ToolState::setGestureSlot(const GestureSlot& m)
{
    if (m.key == 1 || m.key == 2) {
        gestureSlots[size_t(m.key - 1)] = m;
    } else if (m.key == 0) {
        gestureSlots[0] = {0, 0, 0};
        gestureSlots[1] = {1, 0, 0};
    }
}

GestureSlot ToolState::gestureSlot(int slot) const
{
    if (slot != 1 && slot != 2)
        throw std::out_of_range("gesture slot must be 1 or 2");
    return gestureSlots[size_t(slot - 1)];
}
