#include "layout/PointEditor.h"
#include "layout/Tp_back_dot.h"
#include "layout/point_access.h"
#include "layout/LayoutData.h"
#include <algorithm>
#include <cmath>
#include <unordered_map>

using layout_detail::point_at;

namespace {
constexpr gl_color kWhite{1, 1, 1, 1};
}

PointEditor::PointEditor(LayoutData& project, Tp_back_dot& engine) : m_project(project), m_engine(engine) {}

void PointEditor::select_point(const Tcontroll_pix& a, size_t cell, const gl_color& d_color)
{
    const auto pt = point_at(m_project, a);
    const z_back_Tcontroller rec = pt.cs();
    if (rec.sel_bool)
        return;  // already in the selection
    m_engine.note_cell(cell);
    m_engine.note_port(a);
    m_project.select_dot.push_back({rec, pt.dot});
    z_back_Tcontroller& c = m_engine.z_back_dot.dot_cs[cell];
    c.sel_bool = true;
    pt.edit([&](z_back_Tcontroller& r) {
        r.sel_bool = true;
        r.d_color = d_color;
        r.pix = c.pix;
    });
    pt.dot.color = kWhite;
    pt.dot.pix = c.pix;
}

void PointEditor::start_rubber_band(QPoint P, mouse_state_class& ms)
{
    m_engine.sec_clear();
    m_engine.add_secline(P);
    ms.key_type = 2;
}

void PointEditor::key_left_selectcir(QPoint P)
{
    mouse_state_class& slot = m_project.tools().p_state.mouse_state_list.at(0);
    mouse_state_class ms = slot;
    key_left_selectcir(P, ms);
    m_project.tools().p_state.mouse_state_list.at(0) = ms;
}

void PointEditor::key_left_selectcir(QPoint P, mouse_state_class& ms)
{
    auto& sel = m_project.select_dot;
    m_engine.rsize(m_project.tools().p_canvas);
    if (P == kNoClick) {
        m_info_e = {-1, -1};
        if (!sel.empty()) {
            select_clear();
            ms.key_count = 0;
        }
        return;
    }
    m_info_e = Tp_back_dot::get_mouse_info(P, m_project.tools().p_canvas);
    const bool inside = m_info_e.x() >= 1 && m_info_e.y() >= 1 && m_info_e.x() <= m_engine.cols() &&
                        m_info_e.y() <= m_engine.rows();
    if (!inside) {
        if (!sel.empty()) {
            select_clear();
            ms.key_count = 0;
        } else {
            start_rubber_band(P, ms);
        }
        return;
    }
    const size_t k = size_t(m_info_e.y() - 1) * size_t(m_engine.cols()) + size_t(m_info_e.x() - 1);
    const auto& cells = m_engine.z_back_dot.dot_cs;
    const double half = m_project.tools().p_canvas.cir_size / 2.0;
    const auto on = [&](const z_back_Tcontroller& R) {
        return std::abs(P.x() - double(R.pix.x)) < half && std::abs(P.y() - double(R.pix.y)) < half;
    };

    if (!sel.empty()) {
        const z_back_Tcontroller R = cells[k];
        if (!R.has_cir) {
            select_clear();
            ms.key_count = 0;
            start_rubber_band(P, ms);
            return;
        }
        if (R.sel_bool) {
            // The drag is anchored on the grabbed point's cell, so the points
            // follow the mouse without a jump.
            m_info_s = m_info_e;
            ms.key_type = 1;
            ms.key_count = 1;
            drag_snapshot();
            return;
        }
        select_clear();
        ms.key_count = 0;
        if (!on(cells[k]))
            return;
    } else if (!on(cells[k]) || !cells[k].has_cir) {
        start_rubber_band(P, ms);
        return;
    }
    select_point(cells[k].t_array, k, kWhite);
    ms.key_count = 0;
}

void PointEditor::tcontroller_select_array()
{
    if (m_project.tools().p_state.get_key_value() != k_select || m_project.tools().p_state.mouse_state_list.at(0).key_type != 1)
        return;
    drag_snapshot();
}

void PointEditor::drag_snapshot()
{
    auto& sel = m_project.select_dot;
    if (sel.empty())
        return;
    for (g_tclass& g : sel) {
        const auto pt = point_at(m_project, g.dot_cs.t_array);
        g.dot_cs.pix = pt.cs().pix;
        g.dot.pix = pt.dot.pix;
    }
    // Anchor cell (1-based in m_info_s), kept inside the grid.
    const int rows = m_engine.rows(), cols = m_engine.cols();
    if (rows < 1 || cols < 1)
        return;
    const int r = std::clamp(m_info_s.y() - 1, 0, rows - 1);
    const int c = std::clamp(m_info_s.x() - 1, 0, cols - 1);
    const m_Tpoint pos = m_engine.z_back_dot.dot_cs[size_t(r) * size_t(cols) + size_t(c)].pix;
    pp1 = QPoint(int(std::trunc(pos.x)), int(std::trunc(pos.y)));
}

void PointEditor::selec_move(QPoint P)
{
    const float dx = float(P.x() - pp1.x()), dy = float(P.y() - pp1.y());
    for (const g_tclass& g : m_project.select_dot) {
        const auto pt = point_at(m_project, g.dot_cs.t_array);
        m_engine.note_port(g.dot_cs.t_array);
        const m_Tpoint o = g.dot_cs.pix;
        const m_Tpoint moved{o.x + dx, o.y + dy, o.z};
        pt.edit([&](z_back_Tcontroller& r) {
            r.d_color = kWhite;
            r.pix = moved;
        });
        pt.dot.pix = moved;
    }
}

bool PointEditor::select_movecir_ok(QPoint P)
{
    auto& sel = m_project.select_dot;
    if (sel.empty())
        return false;
    auto& cells = m_engine.z_back_dot.dot_cs;
    const int cols = m_engine.cols(), rows = m_engine.rows();
    const double dx = P.x() - pp1.x(), dy = P.y() - pp1.y();

    const auto abandon = [&] {
        // Back onto their cells.
        for (const g_tclass& g : sel) {
            const auto pt = point_at(m_project, g.dot_cs.t_array);
            m_engine.note_port(g.dot_cs.t_array);
            pt.edit([&](z_back_Tcontroller& r) { r.pix = g.dot_cs.pix; });
            pt.dot.pix = g.dot.pix;
        }
        return false;
    };

    std::vector<size_t> src(sel.size()), dst(sel.size());
    for (size_t i = 0; i < sel.size(); ++i) {
        const auto pt = point_at(m_project, sel[i].dot_cs.t_array);
        const int64_t from = m_engine.cell_of(pt.cs());
        const m_Tpoint o = sel[i].dot_cs.pix;
        const QPoint q(int(std::trunc(o.x + dx)), int(std::trunc(o.y + dy)));
        const QPoint t = Tp_back_dot::get_mouse_info(q, m_project.tools().p_canvas);
        if (from < 0 || t.x() < 1 || t.y() < 1 || t.x() > cols || t.y() > rows)
            return abandon();
        src[i] = size_t(from);
        dst[i] = size_t(t.y() - 1) * size_t(cols) + size_t(t.x() - 1);
    }

    if (!m_project.tools().p_canvas.m_layer_down) {
        // A target must be free once the moving points have left it, and take
        // the points of one cell only.
        std::unordered_map<size_t, int> leaving;
        std::unordered_map<size_t, size_t> arriving;
        for (size_t i = 0; i < sel.size(); ++i)
            ++leaving[src[i]];
        for (size_t i = 0; i < sel.size(); ++i) {
            const auto [it, fresh] = arriving.emplace(dst[i], src[i]);
            if (!fresh && it->second != src[i])
                return abandon();
            const auto l = leaving.find(dst[i]);
            if (cells[dst[i]].layer - (l == leaving.end() ? 0 : l->second) > 0)
                return abandon();
        }
    }

    std::vector<std::pair<size_t, Tcontroll_pix>> lifted;
    lifted.reserve(sel.size());
    for (size_t i = 0; i < sel.size(); ++i)
        lifted.push_back({src[i], sel[i].dot_cs.t_array});
    m_engine.unwire(lifted, false);

    for (size_t i = 0; i < sel.size(); ++i) {
        const Tcontroll_pix a = sel[i].dot_cs.t_array;
        m_engine.note_cell(dst[i]);
        m_engine.note_port(a);
        const CellLists::List list = m_engine.cellAssignments(dst[i]);
        z_back_Tcontroller& T = cells[dst[i]];
        list.push_back(a);
        T.layer = int32_t(list.size());
        T.t_array = a;
        T.has_cir = true;
        T.display = true;
        T.sel_bool = true;
        m_project.p_grid.layer_max = uint8_t(std::clamp<int>(std::max<int>(m_project.p_grid.layer_max, T.layer), 0, 255));
        const auto pt = point_at(m_project, a);
        pt.points.set(pt.k, T);
        pt.dot.pix = T.pix;
        sel[i].dot_cs = T;
        sel[i].dot.pix = T.pix;
    }
    return true;
}

void PointEditor::select_clear()
{
    drop_selection();
    m_project.tools().p_state.mouse_state_list.at(0).key_count = 0;
}

bool PointEditor::names_selected_point(const Tcontroll_pix& a) const
{
    const auto& ctls = m_project.Tcontroller;
    if (a.tcontoller_n < 0 || size_t(a.tcontoller_n) >= ctls.size() || a.port_n < 0 ||
        size_t(a.port_n) >= ctls[size_t(a.tcontoller_n)]->portlist.size())
        return false;
    const tcontroller_cc& port = ctls[size_t(a.tcontoller_n)]->portlist[size_t(a.port_n)];
    return a.pix >= 0 && size_t(a.pix) < port.dot_cs.size() && port.dot.size() == port.dot_cs.size() &&
           port.dot_cs[size_t(a.pix)].sel_bool;
}

bool PointEditor::selection_holds() const
{
    return std::all_of(m_project.select_dot.begin(), m_project.select_dot.end(),
                       [&](const g_tclass& g) { return names_selected_point(g.dot_cs.t_array); });
}

void PointEditor::drop_selection()
{
    auto& sel = m_project.select_dot;
    auto& cells = m_engine.z_back_dot.dot_cs;
    for (const g_tclass& g : sel) {
        if (!names_selected_point(g.dot_cs.t_array))
            continue;
        const auto pt = point_at(m_project, g.dot_cs.t_array);
        const int64_t cell = m_engine.cell_of(pt.cs());
        m_engine.note_port(g.dot_cs.t_array);
        if (cell >= 0)
            m_engine.note_cell(size_t(cell));
        pt.dot.color = g.dot.color;
        z_back_Tcontroller rec = pt.cs();
        rec.d_color = kWhite;
        rec.sel_bool = false;
        if (cell >= 0) {
            z_back_Tcontroller& c = cells[size_t(cell)];
            c.sel_bool = false;
            rec.pix = c.pix;
            pt.dot.pix = c.pix;
        }
        pt.points.set(pt.k, rec);
    }
    sel.clear();
}

bool PointEditor::delcirClick()
{
    auto& sel = m_project.select_dot;
    if (sel.empty())
        return false;
    auto& ctls = m_project.Tcontroller;

    // Controllers before the first that loses a point (or goes, being empty)
    // keep their points and addresses.
    size_t first = ctls.size();
    for (size_t c = 0; c < ctls.size() && first == ctls.size(); ++c) {
        bool empty = true;
        for (const auto& port : ctls[c]->portlist) {
            empty = empty && port.dot_cs.empty();
            for (const z_back_Tcontroller& rec : port.dot_cs)
                if (rec.sel_bool) {
                    first = c;
                    break;
                }
        }
        if (empty)
            first = c;
    }
    m_engine.note_controllers_from(first);

    // Take the selected points off their cells while their addresses still
    // name them, then out of the ports.
    std::vector<std::pair<size_t, Tcontroll_pix>> removed;
    for (const auto& c : ctls)
        for (const auto& port : c->portlist)
            for (const z_back_Tcontroller& rec : port.dot_cs)
                if (rec.sel_bool) {
                    const int64_t cell = m_engine.cell_of(rec);
                    if (cell >= 0)
                        removed.push_back({size_t(cell), rec.t_array});
                }
    for (const g_tclass& g : sel) {
        const int64_t cell = m_engine.cell_of(g.dot_cs);
        if (cell >= 0) {
            m_engine.note_cell(size_t(cell));
            m_engine.z_back_dot.dot_cs[size_t(cell)].sel_bool = false;
        }
    }
    m_engine.unwire(std::move(removed), true);

    for (auto& c : ctls)
        for (auto& port : c->portlist) {
            size_t out = 0;
            for (size_t k = 0; k < port.dot_cs.size(); ++k)
                if (!port.dot_cs[k].sel_bool) {
                    if (out != k)
                        port.dot_cs.set(out, port.dot_cs[k]);
                    port.dot[out] = port.dot[k];
                    ++out;
                }
            port.dot_cs.resize(out);
            port.dot.resize(out);
        }
    sel.clear();
    std::erase_if(ctls, [](const std::unique_ptr<TController_Class>& c) {
        return std::all_of(c->portlist.begin(), c->portlist.end(),
                           [](const tcontroller_cc& p) { return p.dot_cs.empty(); });
    });

    tcontroller_to_z_pbackdot();

    // Wiring goes on after the last point of the last controller.
    tcontrooler_type& t = m_project.Tcontroller_t;
    t.d_point = std::max(int(ctls.size()) - 1, 0);
    t.d_port = 0;
    t.pix = 0;
    if (!ctls.empty()) {
        TController_Class& c = *ctls.back();
        int port = int(c.portlist.size()) - 1;
        while (port > 0 && c.portlist[size_t(port)].dot.empty())
            --port;
        t.d_port = std::max(port, 0);
        t.pix = c.portlist.empty() ? 0 : c.get_dot_count(t.d_port);
        c.set_now(t.d_point, t.d_port, t.pix);
    }
    tree_chang_bool = true;
    return true;
}

void PointEditor::tcontroller_to_z_pbackdot()
{
    auto& ctls = m_project.Tcontroller;
    for (size_t c = 0; c < ctls.size(); ++c) {
        TController_Class& ctl = *ctls[c];
        for (size_t p = 0; p < ctl.portlist.size(); ++p) {
            auto& recs = ctl.portlist[p].dot_cs;
            for (size_t k = 0; k < recs.size(); ++k) {
                z_back_Tcontroller rec = recs[k];
                const Tcontroll_pix a{int32_t(c), int32_t(p), int32_t(k)};
                if (!(rec.t_array == a)) {
                    rec.t_array = a;
                    recs.set(k, rec);
                }
                const int64_t cell = m_engine.cell_of(rec);
                if (cell < 0)
                    continue;
                const CellLists::List list = m_engine.cellAssignments(size_t(cell));
                if (rec.layer >= 1 && size_t(rec.layer) <= list.size() && !(list[size_t(rec.layer - 1)] == a)) {
                    m_engine.note_cell(size_t(cell));
                    list[size_t(rec.layer - 1)] = a;
                }
            }
        }
        // Keep every cursor after the last point of its port.
        const Tcontroll_pix now = ctl.get_now();
        const int port = std::clamp<int>(now.port_n, 0, std::max<int>(int(ctl.portlist.size()) - 1, 0));
        ctl.set_now(int(c), port, ctl.portlist.empty() ? 0 : ctl.get_dot_count(port));
    }
    // A cell's top assignment is the last of its list.
    auto& cells = m_engine.z_back_dot.dot_cs;
    for (size_t k = 0; k < cells.size(); ++k) {
        const CellLists::List list = m_engine.cellAssignments(k);
        z_back_Tcontroller& cell = cells[k];
        const Tcontroll_pix top = list.empty() ? Tcontroll_pix{} : list.back();
        if (cell.layer == int32_t(list.size()) && cell.has_cir == !list.empty() && cell.t_array == top)
            continue;
        m_engine.note_cell(k);
        cell.layer = int32_t(list.size());
        cell.has_cir = !list.empty();
        cell.t_array = top;
    }
}

void PointEditor::TreeView1Click(int controller, int port)
{
    auto& ctls = m_project.Tcontroller;
    if (controller < 0 || size_t(controller) >= ctls.size())
        return;
    TController_Class& ctl = *ctls[size_t(controller)];
    if (port >= 0) {
        if (size_t(port) >= ctl.portlist.size())
            return;
        tcontrooler_type& t = m_project.Tcontroller_t;
        t.d_point = controller;
        t.d_port = port;
        t.pix = ctl.get_dot_count(port);
        ctl.set_now(controller, port, t.pix);
        return;
    }
    key_left_selectcir(kNoClick);
    select_clear();
    for (size_t p = 0; p < ctl.portlist.size(); ++p) {
        tcontroller_cc& prt = ctl.portlist[p];
        for (size_t k = 0; k < prt.dot_cs.size(); ++k) {
            const int64_t cell = m_engine.cell_of(prt.dot_cs[k]);
            if (cell >= 0)
                select_point({controller, int32_t(p), int32_t(k)}, size_t(cell), prt.dot[k].color);
        }
    }
}
