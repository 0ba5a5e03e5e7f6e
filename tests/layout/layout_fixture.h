#pragma once
// Small layouts for the engine tests.
#include "layout/LayoutCheck.h"
#include "layout/Tp_back_dot.h"
#include "document/Project.h"
#include "viewed_project.h"
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

struct Cell {
    int r = 0, c = 0;
    bool operator==(const Cell&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Cell& c)
{
    return os << "(" << c.r << "," << c.c << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Tcontroll_pix& a)
{
    return os << "C" << a.tcontoller_n << "P" << a.port_n << "#" << a.pix;
}

// A blank grid of rows x cols and a controller model; no controller yet.
inline void make_grid(Project& p, int rows, int cols, int ports, int limit, float spacing = 16, float left = 10,
                      float top = 20)
{
    p.Tcontroller.clear();
    p.select_dot.clear();
    p.p_grid.h = rows;
    p.p_grid.w = cols;
    z_canvas_class& c = p.tools().p_canvas;
    c.h = rows;
    c.w = cols;
    c.jiange = spacing;
    c.left_top = {left, top};
    c.cir_size = int(spacing / 2);
    c.can_w = int(cols * spacing);
    c.can_h = int(rows * spacing);
    c.w_width = 1600;
    c.w_height = 1200;
    tcontrooler_type& t = p.Tcontroller_t;
    t.t_name = QStringLiteral("QX-B");
    t.port_n = ports;
    t.port_nmax = 1024;
    t.port_nmax_t = limit;
    t.d_point = t.d_port = t.pix = 0;
    Tp_back_dot& e = *p.z_pbackdot;
    e.dot_Clear();
    e.line_Clear();
    e.set_p_zcanvas(c);
    e.create_dot(c);
    e.create_line(c);
}

inline const z_back_Tcontroller& cell(const Project& p, int r, int c)
{
    return p.z_pbackdot->z_back_dot.dot_cs.at(size_t(r) * size_t(p.z_pbackdot->cols()) + size_t(c));
}

// The cells of every point in address order: controllers, ports, positions.
inline std::vector<Cell> wiring_order(const Project& p)
{
    std::vector<Cell> out;
    for (const auto& ctl : p.Tcontroller)
        for (const auto& port : ctl->portlist)
            for (const auto& rec : port.dot_cs)
                out.push_back({int(rec.dot_t.y), int(rec.dot_t.x)});
    return out;
}

// Centre of a cell in view units.
inline QPoint centre(const Project& p, int r, int c)
{
    const m_Tpoint pos = cell(p, r, c).pix;
    return {int(pos.x), int(pos.y)};
}

#define EXPECT_LAYOUT_OK(project)                                                      \
    do {                                                                               \
        const QStringList problems_ = check_layout(project);                           \
        EXPECT_TRUE(problems_.isEmpty()) << problems_.join(QLatin1Char('\n')).toStdString(); \
    } while (0)
