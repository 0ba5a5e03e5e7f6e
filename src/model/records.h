#pragma once
// Plain value records shared by the whole show model. Field order and widths
// follow the stored layouts: a t_color is 4 bytes, a render record 28 bytes.
#include "model/Frame.h"
#include "model/PackedPoints.h"
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// Render record: what the view draws for a cell or a point.
struct z_back_array_class {
    m_Tpoint pix;
    gl_color color;
};
static_assert(sizeof(z_back_array_class) == 28);

struct g_tclass {
    z_back_Tcontroller dot_cs;
    z_back_array_class dot;
};

// The grid of the document: its size and the deepest stack of points on a
// cell. Saved, undone and compared with the layout.
struct z_grid_class {
    int32_t h = 0;
    int32_t w = 0;
    uint8_t layer_max = 0;
};

// How the canvas shows the grid (panel size, spacing = zoom, position = pan,
// point size), the channel being edited and the selection tool's flags. View
// state: never saved, never undone. h and w are the size of the grid it lays
// out, copied from the document's grid whenever a grid is built.
struct z_canvas_class {
    float w_width = 0;
    float w_height = 0;
    int32_t can_h = 0;
    int32_t can_w = 0;
    int32_t h = 0;
    int32_t w = 0;
    struct { float x = 0, y = 0; } left_top;
    int32_t cir_size = 5;
    double suofang = 0;
    float jiange = 10;
    uint8_t list_RGBWY_p = 0;
    uint8_t select_type = 0;
    bool m_layer_down = false;
};

struct tcontrooler_type {
    QString t_name;
    int32_t t_num = 0;
    int32_t RGB_Class = 0;
    int64_t port_n = 0;
    int64_t port_nmax = 0;
    int64_t port_nmax_t = 0;
    QString beiz;
    int32_t d_point = 0;
    int32_t d_port = 0;
    int32_t pix = 0;
};

struct mouse_state_class {
    int32_t key = 0;
    int32_t key_count = 0;
    int32_t key_type = 0;
    bool operator==(const mouse_state_class&) const = default;
};

// One port of a controller: its points' logic records, packed, and render records.
class tcontroller_cc {
public:
    gl_color color{0, 0, 0, 0.5f};
    PackedPoints dot_cs;
    std::vector<z_back_array_class> dot;
};

// The grid's records, one per cell.
struct grid_cells {
    std::vector<z_back_Tcontroller> dot_cs;
    std::vector<z_back_array_class> dot;
};

// One scene: its frames in play order.
struct tcolor_list_class {
    int32_t zt_n = 0;
    std::vector<Frame> ZTcolor;
};

struct ic_class {
    int32_t ID = 0;
    QString com_name;
    QString dedescribe;
    int32_t controllerID = 0;
    int32_t ff_chip = 0;
    bool operator==(const ic_class&) const = default;
};

struct ord_color {
    int32_t ID = 0;
    QString name;
};

struct out_class {
    uint8_t pwm_bool = 0;
    std::array<uint8_t, 4> color_max{100, 100, 100, 100};
    std::array<ord_color, 4> rgb_ord{};
};

enum key_lock : uint8_t {
    k_null, k_sys, k_dandian, k_home, k_copy, k_cut, k_pase, k_cx, k_cz, k_cad,
    k_add_m1, k_add_m2, k_add_m3, k_add_m4, k_mk, k_select, k_aselect, k_zl, k_del,
    m_mk, m_layer
};

// Display colour of controller c: cycles red, green, blue, yellow at half strength.
gl_color controller_color(int c);
// First point of every port.
inline constexpr gl_color kFirstPointColor{1, 0, 1, 0.5f};
