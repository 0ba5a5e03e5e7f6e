/*
 * Keeps two gesture slots at index key - 1: set_mouse stores keys 1 and 2, resets both slots on
 * key 0 and ignores any other key.
 */
#include "model/Tc_state.h"
#include <stdexcept>

Tc_state::Tc_state()
{
    mouse_state_list = {{0, 0, 0}, {1, 0, 0}};
}

void Tc_state::set_mouse(const mouse_state_class& m)
{
    if (m.key == 1 || m.key == 2) {
        mouse_state_list[size_t(m.key - 1)] = m;
    } else if (m.key == 0) {
        mouse_state_list[0] = {0, 0, 0};
        mouse_state_list[1] = {1, 0, 0};
    }
}

mouse_state_class Tc_state::get_mouse(int slot) const
{
    if (slot != 1 && slot != 2)
        throw std::out_of_range("gesture slot must be 1 or 2");
    return mouse_state_list[size_t(slot - 1)];
}
