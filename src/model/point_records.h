#pragma once
// The point records every part of the show model shares.
#include <cstdint>
#include <vector>

struct m_Tpoint {
    float x = 0, y = 0, z = 0;
};

struct gl_color {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const gl_color&) const = default;
};

// The address of a light point: controller, port, position. (-1,-1,-1) is none.
struct Tcontroll_pix {
    int32_t tcontoller_n = -1;
    int32_t port_n = -1;
    int32_t pix = -1;
    bool operator==(const Tcontroll_pix&) const = default;
    bool isNone() const { return tcontoller_n == -1 || port_n == -1 || pix == -1; }
};

using TPixList = std::vector<Tcontroll_pix>;

// Logic record of a grid cell, and (copied) of a point in a port.
struct z_back_Tcontroller {
    m_Tpoint pix;
    gl_color d_color;
    uint8_t d_size = 0;
    m_Tpoint dot_t;
    bool display = false;
    bool sel_bool = false;
    bool Invalid = false;
    bool has_cir = false;
    Tcontroll_pix t_array;
    int32_t layer = 0;
    // The cell's assignment list (t_array_dot) is not held here: it is the
    // engine's list of the cell at dot_t.
};

