// Wiring: the per-cell step, the controller and port cursor, area and module
// operations, single points.
#include "layout/LayoutEngine.h"
#include "layout/LayoutChanges.h"
#include "layout/visit_order.h"
#include "layout/LayoutData.h"
#include "model/errors.h"
#include <algorithm>
#include <climits>

namespace {

// Tests one existing controller by its own limits; check_model tests the project's type, from
// which new controllers are made.
void check_controller(const Controller& c)
{
    if (c.portsPerController < 1 || c.ports.empty())
        throw TavrinoError(QStringLiteral("The controller model has no ports; wiring stopped."));
    if (c.pointsPerPortTyped < 1)
        throw TavrinoError(QStringLiteral("The port limit of the controller model is 0; wiring stopped."));
}

// The port holding the last points of a controller (0 when it is empty).
int last_used_port(const Controller& c)
{
    // Searches from the top, so gaps do not matter: ports with 5, 0, 3 and 0 points give port 2.
    for (int p = int(c.ports.size()) - 1; p > 0; --p)
        if (!c.ports[size_t(p)].sprites.empty())
            return p;
    return 0;
}

}  // namespace

void LayoutEngine::check_model() const
{
    const ControllerType& t = m_project.controllerType;
    if (t.portsPerController < 1)
        throw TavrinoError(QStringLiteral("The controller model has no ports; wiring stopped."));
    if (t.portsPerController > 8)
        throw TavrinoError(QStringLiteral("A controller has at most 8 ports; wiring stopped."));
    if (t.pointsPerPortTyped < 1)
        throw TavrinoError(QStringLiteral("The port limit of the controller model is 0; wiring stopped."));
    // addController narrows both limits to int, so larger values are refused here.
    if (t.pointsPerPortTyped > INT_MAX || t.pointsPerPort < 0 || t.pointsPerPort > INT_MAX)
        throw TavrinoError(QStringLiteral("The port limit of the controller model is too large; wiring stopped."));
}

// The controllers are held by pointer, so the reference survives growth of the list. It must be
// fetched again after addController, which moves the cursor to another controller.
Controller& LayoutEngine::current()
{
    const int d = m_project.controllerType.cursorController;
    if (d < 0 || size_t(d) >= m_project.controllers.size())
        throw TavrinoError(QStringLiteral("The wiring cursor names no controller."));
    return *m_project.controllers[size_t(d)];
}

// Throws when the cursor names no controller or port. A port with 12 points gets position 12, the
// index its next point will have.
void LayoutEngine::seat_cursor()
{
    Controller& c = current();
    check_controller(c);
    const ControllerType& t = m_project.controllerType;
    if (t.cursorPort < 0 || size_t(t.cursorPort) >= c.ports.size())
        throw TavrinoError(QStringLiteral("The wiring cursor names no port of controller %1.").arg(t.cursorController + 1));
    // Addresses equal places: the next point always goes after the port's last.
    c.moveCursor(t.cursorController, t.cursorPort, c.pointCount(t.cursorPort));
}

// Appends only when the list is empty or the cursor names no controller or the last one; otherwise
// it steps to the existing next one. With three controllers, cursor 2 creates index 3, while
// cursor 0 moves on to 1.
void LayoutEngine::addController(int)
{
    auto& list = m_project.controllers;
    ControllerType& t = m_project.controllerType;
    if (list.empty() || t.cursorController < 0 || t.cursorController >= int(list.size()) - 1) {
        // Checked before the journal and the list are touched, so a refused model changes nothing.
        check_model();
        note_controllers_from(list.size());
        list.push_back(std::make_unique<Controller>(int(t.portsPerController), int(t.pointsPerPort), int(t.pointsPerPortTyped),
                                                           t.modelName));
        t.cursorController = int(list.size()) - 1;
        t.cursorPort = 0;
        t.cursorPoint = 0;
        list.back()->moveCursor(t.cursorController, 0, 0);
        return;
    }
    // An existing controller (the user went back in the tree): continue after
    // the points it already holds.
    t.cursorController += 1;
    Controller& c = *list[size_t(t.cursorController)];
    const int port = last_used_port(c);
    t.cursorPort = port;
    t.cursorPoint = c.ports.empty() ? 0 : c.pointCount(port);
    c.moveCursor(t.cursorController, port, t.cursorPoint);
}

// Moves only the controller's own cursor. The copy in controllerType is left to the caller, as
// own_port_step shows.
bool LayoutEngine::addPort()
{
    Controller& c = current();
    const bool moved = c.addPort();
    // The cursor lands after the points of the port it is on, never over them.
    const PointAddress now = c.cursorAddress();
    if (now.port >= 0 && size_t(now.port) < c.ports.size())
        c.moveCursor(now.controller, now.port, c.pointCount(now.port));
    return moved;
}

// Works on a copy of the cell's record and writes it back at the end, so an exception on the way
// leaves the stored record unchanged. The address put in the list at first is provisional: it
// changes with each further controller and is finally read back from the port that took the point.
void LayoutEngine::wireCell(int r, int c)
{
    if (r < 0 || c < 0 || r >= m_rows || c >= m_cols)
        return;
    const size_t k = size_t(r) * size_t(m_cols) + size_t(c);
    CellRecord rec = gridCells.records[k];
    // A wired cell is passed over silently, so wiring an area without stacking fills just its free
    // cells.
    if (rec.hasPoint && !m_project.tools().canvas.stackedPlacement)
        return;

    ControllerType& t = m_project.controllerType;
    seat_cursor();
    Controller* ctl = &current();
    // Noted before the first change. All ports of the controller are noted, because the point may
    // end up on another port than the cursor's.
    note_cell(k);
    note_ports(t.cursorController);
    const PointAddress now = ctl->cursorAddress();
    // Bit 0 tells whether the cell was wired and bit 1 whether it was displayed, so a cell with
    // both gives 3.
    const uint8_t flagsBefore = uint8_t((rec.hasPoint ? 1 : 0) | (rec.display ? 2 : 0));

    // A new point starts unselected, even on a cell whose lower point is.
    const bool cellSelected = rec.selected;
    rec.selected = false;
    rec.address = {t.cursorController, t.cursorPort, now.position};
    rec.hasPoint = true;
    rec.display = true;
    rec.cellPos = {float(c), float(r), rec.cellPos.z};
    rec.layer += 1;
    // Kept in one byte and only ever raised here: layer 300 is recorded as 255.
    m_project.grid.deepestLayer = uint8_t(std::clamp<int>(std::max<int>(m_project.grid.deepestLayer, rec.layer), 0, 255));
    const CellLists::List list = m_cellLists[k];
    list.push_back(rec.address);

    try {
        while (!ctl->item(rec)) {
            // The controller is full: it keeps its cursor after its last point
            // and the next controller (existing or new) takes the point.
            const PointAddress left = ctl->cursorAddress();
            if (left.port >= 0 && size_t(left.port) < ctl->ports.size())
                ctl->moveCursor(left.controller, left.port, ctl->pointCount(left.port));
            addController();
            ctl = &current();
            note_ports(t.cursorController);
            // Keeps the loop from going on through controllers that can take no point.
            check_controller(*ctl);
            rec.address = {t.cursorController, t.cursorPort, t.cursorPoint};
            list.back() = rec.address;
            ctl->moveCursor(t.cursorController, t.cursorPort, t.cursorPoint);
        }
    } catch (...) {
        // The cell stays as it was.
        list.pop_back();
        throw;
    }

    // The stored copy carries the final address.
    const PointAddress at = ctl->cursorAddress();
    // This point opened the port, so its room is reserved now, while the number of cells still to
    // wire is known.
    if (ctl->ports[size_t(at.port)].points.size() == 1)
        reserve_port(*ctl, at.port);
    rec = ctl->ports[size_t(at.port)].points.back();
    list.back() = rec.address;
    t.cursorController = rec.address.controller;
    t.cursorPort = rec.address.port;
    t.cursorPoint = rec.address.position;
    // rec was replaced by the point's copy, which is unselected; the cell's own flag is put back.
    rec.selected = cellSelected;
    gridCells.records[k] = rec;
    // Reached only after the cell is stored. Both lists grow by one together, so entries at the
    // same index belong to the same cell.
    if (m_log) {
        m_log->cells.push_back(uint32_t(k));
        m_log->flags.push_back(flagsBefore);
    }
}

// Needs a current controller, so callers add one first when the project has none.
void LayoutEngine::record_choice(int mode, int corner)
{
    current().setLayerMode(mode);
    m_project.tools().toolState.setStackedLayerMode(mode);
    m_project.tools().toolState.setModulePortDirection(corner);
}

void LayoutEngine::reserve_port(Controller& c, int port)
{
    // m_pending is 0 outside an area or module operation, so a single point leaves growth to the
    // vectors.
    if (port < 0 || size_t(port) >= c.ports.size() || m_pending < 2)
        return;
    Port& p = c.ports[size_t(port)];
    // Never reserves past the port's limit: with a limit of 500, 120 points held and 1000 cells
    // pending, room is 380 and want is 500; with 50 pending, want is 170.
    const int64_t room = std::max<int64_t>(c.pointsPerPortTyped - int64_t(p.points.size()), 0);
    const size_t want = p.points.size() + size_t(std::min<int64_t>(room, int64_t(m_pending)));
    if (want > p.points.capacity()) {
        p.points.reserve(want);
        p.sprites.reserve(want);
    }
}

void LayoutEngine::wire_range(int mode, int corner, int R0, int R1, int C0, int C1)
{
    // An area without width or height arrives here with its end one below its start.
    if (R0 > R1 || C0 > C1)
        return;
    // The cells still to wire size the ports as they are opened, so a port
    // is allocated once instead of growing step by step.
    m_pending = size_t(R1 - R0 + 1) * size_t(C1 - C0 + 1);
    reserve_port(current(), m_project.controllerType.cursorPort);
    if (m_log) {
        m_log->cells.reserve(m_log->cells.size() + m_pending);
        m_log->flags.reserve(m_log->flags.size() + m_pending);
    }
    // Cells that wireCell passes over are counted down too, so m_pending is the number of visits
    // left, not of points to come.
    visit_cells(mode, corner, R0, R1, C0, C1, [this](int r, int c) {
        wireCell(r, c);
        --m_pending;
    });
    m_pending = 0;
}

// Corners are 1 top left, 2 top right, 3 bottom left and 4 bottom right, with y growing downwards.
// A drag from (5, 2) to (1, 6) goes down and left, so it starts in corner 2. Equal coordinates
// count as right or down.
int LayoutEngine::drag_corner(QPoint s, QPoint e)
{
    if (e.y() < s.y())
        return e.x() < s.x() ? 4 : 3;
    return e.x() < s.x() ? 2 : 1;
}

void LayoutEngine::wireAreaRange(int mode, int corner, QPoint s, QPoint e)
{
    // All tests come before a controller is added, so a refused call leaves the project as it was.
    if (mode < 1 || mode > 4 || corner < 1 || corner > 4)
        return;
    // Boundary indices run 0..w and 0..h; anything else lies outside.
    for (QPoint p : {s, e})
        if (p.x() < 0 || p.y() < 0 || p.x() > m_cols || p.y() > m_rows)
            return;
    if (m_project.controllers.empty())
        addController();
    record_choice(mode, corner);
    // The drag may run in any direction, so the boundaries are sorted first; taking 1 off the
    // larger gives the last cell: rows 6 and 2 become 2 to 5.
    wire_range(mode, corner, std::min(s.y(), e.y()), std::max(s.y(), e.y()) - 1, std::min(s.x(), e.x()),
               std::max(s.x(), e.x()) - 1);
}

// Unlike the area tool this does not sort its corners: s must be the top left, and a reversed
// block wires nothing.
void LayoutEngine::placeModuleRange(int mode, int corner, QPoint s, QPoint e)
{
    if (mode < 1 || mode > 4 || corner < 1 || corner > 4)
        return;
    if (s.x() < 0 || s.y() < 0 || e.x() > m_cols || e.y() > m_rows)
        return;
    if (m_project.controllers.empty())
        addController();
    record_choice(mode, corner);
    wire_range(mode, corner, s.y(), e.y() - 1, s.x(), e.x() - 1);
}

void LayoutEngine::own_port_step()
{
    // Nothing to step over: placeModuleRange adds the first controller, which starts empty.
    if (m_project.controllers.empty())
        return;
    // Seating makes the position equal to the port's point count, so position 0 in the loop below
    // means an empty port.
    seat_cursor();
    ControllerType& t = m_project.controllerType;
    // Move on until the cursor stands on an empty port; the next port, else
    // a further controller (a new one is empty).
    while (current().cursorAddress().position != 0) {
        if (!addPort())
            addController();
        Controller& c = current();
        check_controller(c);
        const PointAddress now = c.cursorAddress();
        // addPort leaves the type's cursor behind, so it is brought up to date after each step.
        t.cursorPort = now.port;
        t.cursorPoint = now.position;
    }
    const PointAddress now = current().cursorAddress();
    t.cursorPort = now.port;
    t.cursorPoint = now.position;
}

bool LayoutEngine::moduleBlocked(QPoint c, QPoint hw) const
{
    // Summed in 64 bits, so a huge module size cannot overflow and slip past the grid's edge.
    if (c.x() < 0 || c.y() < 0 || int64_t(c.y()) + hw.y() > m_rows || int64_t(c.x()) + hw.x() > m_cols)
        return true;
    for (int r = c.y(); r < c.y() + hw.y(); ++r)
        for (int col = c.x(); col < c.x() + hw.x(); ++col)
            if (gridCells.records[size_t(r) * size_t(m_cols) + size_t(col)].hasPoint)
                return true;
    return false;
}

// A module of 4 by 3 at (2, 1) covers columns 2 to 5 and rows 1 to 3. Every test precedes the port
// step, so a refused click does not move the cursor.
bool LayoutEngine::place_module(QPoint s, QPoint hw, int mode, int corner, bool ownPort)
{
    if (mode < 1 || mode > 4 || corner < 1 || corner > 4 || hw.x() < 1 || hw.y() < 1)
        return false;
    // Tested here as well, because stacked placement skips moduleBlocked.
    if (s.x() < 0 || s.y() < 0 || int64_t(s.y()) + hw.y() > m_rows || int64_t(s.x()) + hw.x() > m_cols)
        return false;
    if (!m_project.tools().canvas.stackedPlacement && moduleBlocked(s, hw))
        return false;
    if (ownPort)
        own_port_step();
    placeModuleRange(mode, corner, s, s + hw);
    return true;
}

// Positions are relative to the block's first cell, row by row: a size of 3 by 2 at spacing 10
// gives six points, with x at 0, 10, 20 and y at 0, then 10.
std::vector<Sprite> LayoutEngine::moduleSprites(QPoint hw, float spacing)
{
    std::vector<Sprite> out;
    if (hw.x() < 1 || hw.y() < 1)
        return out;
    out.reserve(size_t(hw.x()) * size_t(hw.y()));
    for (int j = 0; j < hw.y(); ++j)
        for (int k = 0; k < hw.x(); ++k)
            out.push_back({{float(k) * spacing, float(j) * spacing, 0.7f}, {255, 255, 255, 255}});
    return out;
}

void LayoutEngine::new_port()
{
    if (m_project.controllers.empty()) {
        addController();
        return;
    }
    seat_cursor();
    Controller& c = current();
    // When the controller does not take the next port, the cursor goes on to another controller,
    // which is why current() is asked again below.
    if (!c.choosePort(c.cursorAddress().port + 1))
        addController();
    Controller& cur = current();
    const PointAddress now = cur.cursorAddress();
    ControllerType& t = m_project.controllerType;
    t.cursorPort = now.port;
    t.cursorPoint = now.position;
    cur.moveCursor(t.cursorController, t.cursorPort, t.cursorPoint);
}

// Uses only the first position. The layer mode is set to 1 even when wireCell then passes over a
// cell that is already wired.
void LayoutEngine::addSinglePoint(QPoint s, QPoint)
{
    if (s.x() < 0 || s.y() < 0 || s.x() >= m_cols || s.y() >= m_rows)
        return;
    if (m_project.controllers.empty())
        addController();
    current().setLayerMode(1);
    m_project.tools().toolState.setStackedLayerMode(1);
    wireCell(s.y(), s.x());
}
