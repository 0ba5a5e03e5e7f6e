#pragma once
// Canvas tool state: the tool mode, module pattern and corner, and the two
// gesture slots (left and middle button) that let a tool span two clicks.
#include "model/records.h"
#include <vector>

class Tc_state {
public:
    Tc_state();

    key_lock d_keyState = k_null;
    int32_t auto_layer_type = 0;
    int32_t mk_port_dir = 0;
    mouse_state_class mouse_state;
    std::vector<mouse_state_class> mouse_state_list;

    void set_key_down(key_lock mode) { d_keyState = mode; }
    key_lock get_key_value() const { return d_keyState; }
    void set_mouse(const mouse_state_class& m);
    mouse_state_class get_mouse(int slot) const;  // slot 1 or 2; anything else throws
    void set_auto_layer_type_fx(int n) { auto_layer_type = n; }
    int get_auto_layer_type_fx() const { return auto_layer_type; }
    void set_mk_port_dir(int n) { mk_port_dir = n; }
    int get_mk_port_dir() const { return mk_port_dir; }
};
