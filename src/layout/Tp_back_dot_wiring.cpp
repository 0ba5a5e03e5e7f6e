// Wiring: the per-cell step, the controller and port cursor, area and module
// operations, single points.
#include "layout/Tp_back_dot.h"
#include "layout/LayoutChanges.h"
#include "layout/visit_order.h"
#include "layout/LayoutData.h"
#include "model/errors.h"
#include <algorithm>
#include <climits>

namespace {

// Turns area, module and single-cell requests into points on controller ports. set_auto and set_mk
// check their input, make sure a controller exists and pass a cell range to wire_range, which
// visits it through wire_cell; add_onedot calls wire_cell directly. Two cursors must agree:
// Tcontroller_t names the current controller and port, while each controller keeps its own
// position. seat_cursor copies the first into the second before a point is added, and wire_cell
// writes the final address back. A full controller hands over to the next through add_tcontroller.
void check_controller(const TController_Class& c)
{
    if (c.port_n < 1 || c.portlist.empty())
        throw TavrinoError(QStringLiteral("The controller model has no ports; wiring stopped."));
    if (c.port_nmax_t < 1)
        throw TavrinoError(QStringLiteral("The port limit of the controller model is 0; wiring stopped."));
}

// The port holding the last points of a controller (0 when it is empty).
int last_used_port(const TController_Class& c)
{
    // Searches from the back, so empty ports in between are passed over: with points on ports 0
    // and 3 the result is 3.
    for (int p = int(c.portlist.size()) - 1; p > 0; --p)
        if (!c.portlist[size_t(p)].dot.empty())
            return p;
    return 0;
}

}  // namespace

void Tp_back_dot::check_model() const
{
    const tcontrooler_type& t = m_project.Tcontroller_t;
    if (t.port_n < 1)
        throw TavrinoError(QStringLiteral("The controller model has no ports; wiring stopped."));
    if (t.port_n > 8)
        throw TavrinoError(QStringLiteral("A controller has at most 8 ports; wiring stopped."));
    if (t.port_nmax_t < 1)
        throw TavrinoError(QStringLiteral("The port limit of the controller model is 0; wiring stopped."));
    // add_tcontroller casts both limits to int, so larger values must be stopped here.
    if (t.port_nmax_t > INT_MAX || t.port_nmax < 0 || t.port_nmax > INT_MAX)
        throw TavrinoError(QStringLiteral("The port limit of the controller model is too large; wiring stopped."));
}

TController_Class& Tp_back_dot::current()
{
    const int d = m_project.Tcontroller_t.d_point;
    if (d < 0 || size_t(d) >= m_project.Tcontroller.size())
        throw TavrinoError(QStringLiteral("The wiring cursor names no controller."));
    return *m_project.Tcontroller[size_t(d)];
}

// The project cursor decides controller and port; its pix is ignored and taken from the port's
// point count instead. Throws when either index is out of range.
void Tp_back_dot::seat_cursor()
{
    TController_Class& c = current();
    check_controller(c);
    const tcontrooler_type& t = m_project.Tcontroller_t;
    if (t.d_port < 0 || size_t(t.d_port) >= c.portlist.size())
        throw TavrinoError(QStringLiteral("The wiring cursor names no port of controller %1.").arg(t.d_point + 1));
    // Addresses equal places: the next point always goes after the port's last.
    c.set_now(t.d_point, t.d_port, c.get_dot_count(t.d_port));
}

void Tp_back_dot::add_tcontroller(int)
{
    auto& list = m_project.Tcontroller;
    tcontrooler_type& t = m_project.Tcontroller_t;
    // A new controller is built only when the cursor is on the last one or names none. With three
    // controllers, cursor 2 appends number 3, while cursor 0 just moves on to 1.
    if (list.empty() || t.d_point < 0 || t.d_point >= int(list.size()) - 1) {
        check_model();
        // The journal has to see the list before it grows.
        note_controllers_from(list.size());
        list.push_back(std::make_unique<TController_Class>(int(t.port_n), int(t.port_nmax), int(t.port_nmax_t),
                                                           t.t_name));
        t.d_point = int(list.size()) - 1;
        t.d_port = 0;
        t.pix = 0;
        list.back()->set_now(t.d_point, 0, 0);
        return;
    }
    // An existing controller (the user went back in the tree): continue after
    // the points it already holds.
    t.d_point += 1;
    TController_Class& c = *list[size_t(t.d_point)];
    const int port = last_used_port(c);
    t.d_port = port;
    t.pix = c.portlist.empty() ? 0 : c.get_dot_count(port);
    c.set_now(t.d_point, port, t.pix);
}

// Moves only the controller's own cursor; a caller that goes on wiring must copy port and pix into
// Tcontroller_t, as own_port_step does.
bool Tp_back_dot::add_port()
{
    TController_Class& c = current();
    const bool moved = c.add_port();
    // The cursor lands after the points of the port it is on, never over them.
    const Tcontroll_pix now = c.get_now();
    if (now.port_n >= 0 && size_t(now.port_n) < c.portlist.size())
        c.set_now(now.tcontoller_n, now.port_n, c.get_dot_count(now.port_n));
    return moved;
}

// Works on a copy of the cell record and stores it in the grid only after a port has accepted the
// point. Cells outside the grid, and wired cells without multi-layer placement, are skipped
// silently.
void Tp_back_dot::wire_cell(int r, int c)
{
    if (r < 0 || c < 0 || r >= m_rows || c >= m_cols)
        return;
    const size_t k = size_t(r) * size_t(m_cols) + size_t(c);
    z_back_Tcontroller rec = z_back_dot.dot_cs[k];
    if (rec.has_cir && !m_project.tools().p_canvas.m_layer_down)
        return;

    tcontrooler_type& t = m_project.Tcontroller_t;
    seat_cursor();
    TController_Class* ctl = &current();
    note_cell(k);
    note_ports(t.d_point);
    const Tcontroll_pix now = ctl->get_now();
    // Bit 1 says the cell was wired before, bit 2 that it was displayed; taken here because both
    // are set to true below.
    const uint8_t flagsBefore = uint8_t((rec.has_cir ? 1 : 0) | (rec.display ? 2 : 0));

    // A new point starts unselected, even on a cell whose lower point is.
    const bool cellSelected = rec.sel_bool;
    rec.sel_bool = false;
    rec.t_array = {t.d_point, t.d_port, now.pix};
    rec.has_cir = true;
    rec.display = true;
    rec.dot_t = {float(c), float(r), rec.dot_t.z};
    // The new point goes on top: a cell with two points gives it layer 3.
    rec.layer += 1;
    // layer_max is stored in 8 bits, so it stops at 255 instead of wrapping round.
    m_project.p_grid.layer_max = uint8_t(std::clamp<int>(std::max<int>(m_project.p_grid.layer_max, rec.layer), 0, 255));
    const CellLists::List list = m_cellLists[k];
    // This address is provisional; it is replaced if the point ends up on another port or
    // controller, and removed again if wiring throws.
    list.push_back(rec.t_array);

    try {
        // item() returns false when the controller cannot take the point. Each round then moves to
        // the next controller, so several full ones in a row are passed over.
        while (!ctl->item(rec)) {
            // The controller is full: it keeps its cursor after its last point
            // and the next controller (existing or new) takes the point.
            const Tcontroll_pix left = ctl->get_now();
            if (left.port_n >= 0 && size_t(left.port_n) < ctl->portlist.size())
                ctl->set_now(left.tcontoller_n, left.port_n, ctl->get_dot_count(left.port_n));
            add_tcontroller();
            ctl = &current();
            note_ports(t.d_point);
            check_controller(*ctl);
            rec.t_array = {t.d_point, t.d_port, t.pix};
            list.back() = rec.t_array;
            ctl->set_now(t.d_point, t.d_port, t.pix);
        }
    } catch (...) {
        // The cell stays as it was.
        list.pop_back();
        throw;
    }

    // The stored copy carries the final address.
    const Tcontroll_pix at = ctl->get_now();
    // A count of one means this point has just opened the port, the moment to reserve room for the
    // cells still to come.
    if (ctl->portlist[size_t(at.port_n)].dot_cs.size() == 1)
        reserve_port(*ctl, at.port_n);
    rec = ctl->portlist[size_t(at.port_n)].dot_cs.back();
    list.back() = rec.t_array;
    // The project cursor stays on the point just wired; the next seat_cursor moves the position
    // past it.
    t.d_point = rec.t_array.tcontoller_n;
    t.d_port = rec.t_array.port_n;
    t.pix = rec.t_array.pix;
    // Only the cell gets its earlier selection mark back; the point stored in the port stays
    // unselected.
    rec.sel_bool = cellSelected;
    z_back_dot.dot_cs[k] = rec;
    // Written only after success, with one flag entry per cell entry, so both lists stay in step.
    if (m_log) {
        m_log->cells.push_back(uint32_t(k));
        m_log->flags.push_back(flagsBefore);
    }
}

// Needs a current controller and throws without one, which is why the callers add a controller to
// an empty project first.
void Tp_back_dot::record_choice(int mode, int corner)
{
    current().set_auto_layer_type(mode);
    m_project.tools().p_state.set_auto_layer_type_fx(mode);
    m_project.tools().p_state.set_mk_port_dir(corner);
}

// With a limit of 100, one point in the port and 250 cells pending, room is 99 and the port
// reserves 100. Fewer than two pending cells are not worth a reservation, so single-point wiring
// skips it.
void Tp_back_dot::reserve_port(TController_Class& c, int port)
{
    if (port < 0 || size_t(port) >= c.portlist.size() || m_pending < 2)
        return;
    tcontroller_cc& p = c.portlist[size_t(port)];
    const int64_t room = std::max<int64_t>(c.port_nmax_t - int64_t(p.dot_cs.size()), 0);
    const size_t want = p.dot_cs.size() + size_t(std::min<int64_t>(room, int64_t(m_pending)));
    if (want > p.dot_cs.capacity()) {
        p.dot_cs.reserve(want);
        p.dot.reserve(want);
    }
}

// Both ends of the ranges are included: rows 2 to 4 and columns 0 to 9 make 30 pending cells. An
// empty range returns before anything is reserved.
void Tp_back_dot::wire_range(int mode, int corner, int R0, int R1, int C0, int C1)
{
    if (R0 > R1 || C0 > C1)
        return;
    // The cells still to wire size the ports as they are opened, so a port
    // is allocated once instead of growing step by step.
    m_pending = size_t(R1 - R0 + 1) * size_t(C1 - C0 + 1);
    reserve_port(current(), m_project.Tcontroller_t.d_port);
    if (m_log) {
        // An upper bound, since skipped cells are not logged.
        m_log->cells.reserve(m_log->cells.size() + m_pending);
        m_log->flags.reserve(m_log->flags.size() + m_pending);
    }
    visit_cells(mode, corner, R0, R1, C0, C1, [this](int r, int c) {
        wire_cell(r, c);
        // Counts visited cells, including those wire_cell skipped.
        --m_pending;
    });
    m_pending = 0;
}

// A drag without movement along an axis counts as rightward or downward, so a plain click gives
// corner 1.
int Tp_back_dot::drag_corner(QPoint s, QPoint e)
{
    if (e.y() < s.y())
        return e.x() < s.x() ? 4 : 3;
    return e.x() < s.x() ? 2 : 1;
}

void Tp_back_dot::set_auto(int mode, int corner, QPoint s, QPoint e)
{
    if (mode < 1 || mode > 4 || corner < 1 || corner > 4)
        return;
    // Boundary indices run 0..w and 0..h; anything else lies outside.
    for (QPoint p : {s, e})
        if (p.x() < 0 || p.y() < 0 || p.x() > m_cols || p.y() > m_rows)
            return;
    if (m_project.Tcontroller.empty())
        add_tcontroller();
    record_choice(mode, corner);
    // Boundaries become cells by dropping the last one: rows 2 to 5 wire cells 2, 3 and 4. Equal
    // boundaries wire nothing, though the tool choice is still recorded.
    wire_range(mode, corner, std::min(s.y(), e.y()), std::max(s.y(), e.y()) - 1, std::min(s.x(), e.x()),
               std::max(s.x(), e.x()) - 1);
}

void Tp_back_dot::set_mk(int mode, int corner, QPoint s, QPoint e)
{
    if (mode < 1 || mode > 4 || corner < 1 || corner > 4)
        return;
    if (s.x() < 0 || s.y() < 0 || e.x() > m_cols || e.y() > m_rows)
        return;
    if (m_project.Tcontroller.empty())
        add_tcontroller();
    record_choice(mode, corner);
    wire_range(mode, corner, s.y(), e.y() - 1, s.x(), e.x() - 1);
}

void Tp_back_dot::own_port_step()
{
    if (m_project.Tcontroller.empty())
        return;
    seat_cursor();
    tcontrooler_type& t = m_project.Tcontroller_t;
    // Move on until the cursor stands on an empty port; the next port, else
    // a further controller (a new one is empty).
    while (current().get_now().pix != 0) {
        if (!add_port())
            add_tcontroller();
        TController_Class& c = current();
        check_controller(c);
        const Tcontroll_pix now = c.get_now();
        t.d_port = now.port_n;
        t.pix = now.pix;
    }
    const Tcontroll_pix now = current().get_now();
    t.d_port = now.port_n;
    t.pix = now.pix;
}

bool Tp_back_dot::has_cir_bool(QPoint c, QPoint hw) const
{
    // The sums are made in 64 bits so that a large block size cannot overflow. In a grid of 10
    // columns, a block 3 wide at column 8 ends at 11 and counts as occupied.
    if (c.x() < 0 || c.y() < 0 || int64_t(c.y()) + hw.y() > m_rows || int64_t(c.x()) + hw.x() > m_cols)
        return true;
    for (int r = c.y(); r < c.y() + hw.y(); ++r)
        for (int col = c.x(); col < c.x() + hw.x(); ++col)
            if (z_back_dot.dot_cs[size_t(r) * size_t(m_cols) + size_t(col)].has_cir)
                return true;
    return false;
}

bool Tp_back_dot::place_module(QPoint s, QPoint hw, int mode, int corner, bool ownPort)
{
    if (mode < 1 || mode > 4 || corner < 1 || corner > 4 || hw.x() < 1 || hw.y() < 1)
        return false;
    // Repeated here because multi-layer placement skips has_cir_bool and its bounds test with it.
    if (s.x() < 0 || s.y() < 0 || int64_t(s.y()) + hw.y() > m_rows || int64_t(s.x()) + hw.x() > m_cols)
        return false;
    if (!m_project.tools().p_canvas.m_layer_down && has_cir_bool(s, hw))
        return false;
    // Comes after every test, so a refused click does not use up a port.
    if (ownPort)
        own_port_step();
    set_mk(mode, corner, s, s + hw);
    return true;
}

std::vector<z_back_array_class> Tp_back_dot::mk_create(QPoint hw, float jiange)
{
    std::vector<z_back_array_class> out;
    if (hw.x() < 1 || hw.y() < 1)
        return out;
    out.reserve(size_t(hw.x()) * size_t(hw.y()));
    // Row by row from the origin: 3 by 2 with a spacing of 0.5 gives six points, the last at (1.0,
    // 0.5, 0.7).
    for (int j = 0; j < hw.y(); ++j)
        for (int k = 0; k < hw.x(); ++k)
            out.push_back({{float(k) * jiange, float(j) * jiange, 0.7f}, {255, 255, 255, 255}});
    return out;
}

// Takes one step only and, unlike own_port_step, does not go on until it finds an empty port. In
// an empty project the first controller already starts at port 0, so no further step is taken.
void Tp_back_dot::new_port()
{
    if (m_project.Tcontroller.empty()) {
        add_tcontroller();
        return;
    }
    seat_cursor();
    TController_Class& c = current();
    if (!c.set_port(c.get_now().port_n + 1))
        add_tcontroller();
    TController_Class& cur = current();
    const Tcontroll_pix now = cur.get_now();
    tcontrooler_type& t = m_project.Tcontroller_t;
    t.d_port = now.port_n;
    t.pix = now.pix;
    // Brings the controller's own cursor in line with the project cursor, including the controller
    // index.
    cur.set_now(t.d_point, t.d_port, t.pix);
}

void Tp_back_dot::add_onedot(QPoint s, QPoint)
{
    // Here s is a cell, not a boundary, so m_cols and m_rows themselves are already outside.
    if (s.x() < 0 || s.y() < 0 || s.x() >= m_cols || s.y() >= m_rows)
        return;
    if (m_project.Tcontroller.empty())
        add_tcontroller();
    current().set_auto_layer_type(1);
    m_project.tools().p_state.set_auto_layer_type_fx(1);
    wire_cell(s.y(), s.x());
}
