#pragma once
// One controller: its ports and the wiring cursor that says where the next
// point goes.
#include "model/records.h"
#include <array>
#include <memory>

class TController_Class {
public:
    TController_Class(int pn, int pn_max, int pn_max_t, const QString& t);

    Tcontroll_pix now_port_fix{0, 0, 0};
    std::array<int32_t, 8> port_count{};
    int32_t auto_layer_type = 0;
    std::vector<tcontroller_cc> portlist;
    int64_t port_n = 0;
    int64_t port_nmax = 0;
    int64_t port_nmax_t = 0;
    QString t_name;

    void set_now(int c, int p, int x) { now_port_fix = {c, p, x}; }
    Tcontroll_pix get_now() const { return now_port_fix; }
    int get_dot_count(int p) const;
    z_back_Tcontroller get_item(int p, int k) const;
    // Appends a point at the cursor (moving on past full ports); the stored
    // record carries its final address in t_array. The grid cell's list is
    // the caller's to update.
    bool item(const z_back_Tcontroller& rec);
    bool add_port(bool unused = false);
    bool set_port(int p);
    void set_auto_layer_type(int t) { auto_layer_type = t; }
};

using ControllerList = std::vector<std::unique_ptr<TController_Class>>;

// The playback copy of a layout: controllers of the project type holding
// copies of the layout's points, port by port. Replaces `out`.
void playback_copy(const ControllerList& layout, const tcontrooler_type& t, ControllerList& out);
