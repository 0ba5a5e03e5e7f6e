/*
 * Carries out select-tool gestures and controller-tree clicks on wired points. A selected point is
 * recorded in several places that must agree: its record and sprite in the port, the cell record
 * of the grid, and the entry in the project's selection, which keeps the state to go back to. A
 * drag runs in order: selectAtClick grabs a point and takes the snapshot, selec_move shifts
 * positions from that snapshot, and select_movecir_ok either rewires the points to new cells or
 * puts them back. Deletion removes points from cells and ports, then renumbers what is left. The
 * engine's note calls come ahead of the direct writes they cover.
 */
#include "layout/PointEditor.h"
#include "layout/LayoutEngine.h"
#include "layout/point_access.h"
#include "layout/LayoutData.h"
#include <algorithm>
#include <cmath>
#include <unordered_map>

using layout_detail::point_at;

namespace {
constexpr GlColour kWhite{1, 1, 1, 1};
}

PointEditor::PointEditor(LayoutData& project, LayoutEngine& engine) : m_project(project), m_engine(engine) {}

// Marks one point as selected in its port and its cell, and saves its earlier state in the
// selection. The position comes from the cell, so a point that had drifted from its cell snaps
// back onto it.
void PointEditor::select_point(const PointAddress& a, size_t cell, const GlColour& colour)
{
    const auto pt = point_at(m_project, a);
    const CellRecord rec = pt.record();
    if (rec.selected)
        return;  // already in the selection
    m_engine.note_cell(cell);
    m_engine.note_port(a);
    // Saved before the edits below, because drop_selection later restores the sprite colour from
    // this copy.
    m_project.selection.push_back({rec, pt.sprite});
    CellRecord& c = m_engine.gridCells.records[cell];
    c.selected = true;
    pt.edit([&](CellRecord& r) {
        r.selected = true;
        r.colour = colour;
        r.canvasPos = c.canvasPos;
    });
    // Must stay after the edit above: colour is a reference, and TreeView1Click passes a sprite's
    // own colour, which would already be white if this line ran first.
    pt.sprite.color = kWhite;
    pt.sprite.pos = c.canvasPos;
}

// Drops an earlier band and starts a new one with P as its first point. Kind 2 keeps snapshotDrag
// from treating the gesture as a drag.
void PointEditor::start_rubber_band(QPoint P, GestureSlot& ms)
{
    m_engine.clearRubberBand();
    m_engine.extendRubberBand(P);
    ms.buttonKind = 2;
}

void PointEditor::selectAtClick(QPoint P)
{
    GestureSlot& slot = m_project.tools().toolState.gestureSlots.at(0);
    // The work is done on a copy that replaces slot 0 at the end. What select_clear writes to slot
    // 0 in between is overwritten, which is why the other overload also resets ms.clicks after
    // clearing.
    GestureSlot ms = slot;
    selectAtClick(P, ms);
    m_project.tools().toolState.gestureSlots.at(0) = ms;
}

// Decides by the cell nearest to P and by whether a selection exists: clear, start a rubber band,
// grab the selection for a drag, or select one point. Relayout runs first because the hit test
// compares P with stored canvas positions.
void PointEditor::selectAtClick(QPoint P, GestureSlot& ms)
{
    auto& sel = m_project.selection;
    m_engine.relayout(m_project.tools().canvas);
    if (P == kNoClick) {
        endCell = {-1, -1};
        if (!sel.empty()) {
            select_clear();
            ms.clicks = 0;
        }
        return;
    }
    endCell = LayoutEngine::cellAt(P, m_project.tools().canvas);
    // Cells are 1-based here, so 0 and -1 both count as outside.
    const bool inside = endCell.x() >= 1 && endCell.y() >= 1 && endCell.x() <= m_engine.cols() &&
                        endCell.y() <= m_engine.rows();
    if (!inside) {
        if (!sel.empty()) {
            select_clear();
            ms.clicks = 0;
        } else {
            start_rubber_band(P, ms);
        }
        return;
    }
    // Converts the 1-based cell to a row-by-row index. With 10 columns, cell (3, 2) gives 1 * 10 +
    // 2 = 12.
    const size_t k = size_t(endCell.y() - 1) * size_t(m_engine.cols()) + size_t(endCell.x() - 1);
    const auto& cells = m_engine.gridCells.records;
    const double half = m_project.tools().canvas.pointSize / 2.0;
    // The hit area is a square around the cell's position, edges excluded: with a pointSize of 8,
    // P must be less than 4 away on both axes.
    const auto on = [&](const CellRecord& R) {
        return std::abs(P.x() - double(R.canvasPos.x)) < half && std::abs(P.y() - double(R.canvasPos.y)) < half;
    };

    if (!sel.empty()) {
        const CellRecord R = cells[k];
        // An empty cell ends the selection and begins a band with the same click.
        if (!R.hasPoint) {
            select_clear();
            ms.clicks = 0;
            start_rubber_band(P, ms);
            return;
        }
        // The hit square is not tested here, so a click anywhere nearest to a selected cell grabs
        // the whole selection.
        if (R.selected) {
            // The drag is anchored on the grabbed point's cell, so the points
            // follow the mouse without a jump.
            startCell = endCell;
            ms.buttonKind = 1;
            ms.clicks = 1;
            // Called directly because snapshotDrag looks at slot 0, which may not have received
            // the new buttonKind from ms yet.
            drag_snapshot();
            return;
        }
        select_clear();
        ms.clicks = 0;
        // A near miss beside another point just clears the selection; no band starts.
        if (!on(cells[k]))
            return;
    } else if (!on(cells[k]) || !cells[k].hasPoint) {
        start_rubber_band(P, ms);
        return;
    }
    // The cell's record carries the address of its top assignment, so in a stacked cell a click
    // selects the uppermost point.
    select_point(cells[k].address, k, kWhite);
    ms.clicks = 0;
}

void PointEditor::snapshotDrag()
{
    if (m_project.tools().toolState.currentMode() != ToolSelect || m_project.tools().toolState.gestureSlots.at(0).buttonKind != 1)
        return;
    drag_snapshot();
}

// Refreshes the positions that selec_move adds its offset to and that an abandoned move returns
// to. It has to run again whenever the layout changes during a drag, or the points would move from
// outdated positions.
void PointEditor::drag_snapshot()
{
    auto& sel = m_project.selection;
    if (sel.empty())
        return;
    for (SelectedPoint& g : sel) {
        const auto pt = point_at(m_project, g.cell.address);
        g.cell.canvasPos = pt.record().canvasPos;
        g.sprite.pos = pt.sprite.pos;
    }
    // Anchor cell (1-based in startCell), kept inside the grid.
    const int rows = m_engine.rows(), cols = m_engine.cols();
    if (rows < 1 || cols < 1)
        return;
    // startCell may lie on or beyond the border. With 10 columns, x = 0 becomes column 0 and x =
    // 12 becomes column 9.
    const int r = std::clamp(startCell.y() - 1, 0, rows - 1);
    const int c = std::clamp(startCell.x() - 1, 0, cols - 1);
    const Point3 pos = m_engine.gridCells.records[size_t(r) * size_t(cols) + size_t(c)].canvasPos;
    pp1 = QPoint(int(std::trunc(pos.x)), int(std::trunc(pos.y)));
}

// Shifts by the distance from the anchor, added to the snapshot and not to the current position,
// so repeated calls do not add up. With pp1 at (40, 40) and P at (55, 38), the points sit 15 right
// and 2 up from their start. Cells and assignments stay as they are until the move is committed.
void PointEditor::selec_move(QPoint P)
{
    const float dx = float(P.x() - pp1.x()), dy = float(P.y() - pp1.y());
    for (const SelectedPoint& g : m_project.selection) {
        const auto pt = point_at(m_project, g.cell.address);
        m_engine.note_port(g.cell.address);
        const Point3 o = g.cell.canvasPos;
        const Point3 moved{o.x + dx, o.y + dy, o.z};
        pt.edit([&](CellRecord& r) {
            r.colour = kWhite;
            r.canvasPos = moved;
        });
        pt.sprite.pos = moved;
    }
}

// Works in two stages. All targets are computed and checked while cells and assignments are
// untouched, so one bad target rejects the whole move and only positions need restoring. After
// that the points are lifted and placed.
bool PointEditor::select_movecir_ok(QPoint P)
{
    auto& sel = m_project.selection;
    if (sel.empty())
        return false;
    auto& cells = m_engine.gridCells.records;
    const int cols = m_engine.cols(), rows = m_engine.rows();
    const double dx = P.x() - pp1.x(), dy = P.y() - pp1.y();

    const auto abandon = [&] {
        // Back onto their cells.
        for (const SelectedPoint& g : sel) {
            const auto pt = point_at(m_project, g.cell.address);
            m_engine.note_port(g.cell.address);
            pt.edit([&](CellRecord& r) { r.canvasPos = g.cell.canvasPos; });
            pt.sprite.pos = g.sprite.pos;
        }
        return false;
    };

    std::vector<size_t> src(sel.size()), dst(sel.size());
    for (size_t i = 0; i < sel.size(); ++i) {
        const auto pt = point_at(m_project, sel[i].cell.address);
        const int64_t from = m_engine.cellIndex(pt.record());
        const Point3 o = sel[i].cell.canvasPos;
        // The target is the cell nearest to the shifted snapshot position, cut to whole pixels
        // like the anchor.
        const QPoint q(int(std::trunc(o.x + dx)), int(std::trunc(o.y + dy)));
        const QPoint t = LayoutEngine::cellAt(q, m_project.tools().canvas);
        if (from < 0 || t.x() < 1 || t.y() < 1 || t.x() > cols || t.y() > rows)
            return abandon();
        src[i] = size_t(from);
        dst[i] = size_t(t.y() - 1) * size_t(cols) + size_t(t.x() - 1);
    }

    if (!m_project.tools().canvas.stackedPlacement) {
        // A target must be free once the moving points have left it, and take
        // the points of one cell only.
        std::unordered_map<size_t, int> leaving;
        std::unordered_map<size_t, size_t> arriving;
        for (size_t i = 0; i < sel.size(); ++i)
            ++leaving[src[i]];
        for (size_t i = 0; i < sel.size(); ++i) {
            const auto [it, fresh] = arriving.emplace(dst[i], src[i]);
            // Points stacked in one source cell may land together, but two different source cells
            // may not share a target.
            if (!fresh && it->second != src[i])
                return abandon();
            const auto l = leaving.find(dst[i]);
            // layer counts the points in the target. If A moves from cell 5 to 6 while B leaves 6,
            // the count is 1 - 1 = 0 and the cell is free; with two points there and one leaving,
            // 1 remains and the move is abandoned.
            if (cells[dst[i]].layer - (l == leaving.end() ? 0 : l->second) > 0)
                return abandon();
        }
    }

    std::vector<std::pair<size_t, PointAddress>> lifted;
    lifted.reserve(sel.size());
    for (size_t i = 0; i < sel.size(); ++i)
        lifted.push_back({src[i], sel[i].cell.address});
    // All points come off their old cells before any is placed, since a target can also be the
    // source of another moving point.
    m_engine.unwire(lifted, false);

    for (size_t i = 0; i < sel.size(); ++i) {
        const PointAddress a = sel[i].cell.address;
        m_engine.note_cell(dst[i]);
        m_engine.note_port(a);
        const CellLists::List list = m_engine.cellAssignments(dst[i]);
        CellRecord& T = cells[dst[i]];
        list.push_back(a);
        // Layers are 1-based list positions, so the point just appended has a layer equal to the
        // list's size. readdressPoints relies on this.
        T.layer = int32_t(list.size());
        T.address = a;
        T.hasPoint = true;
        T.display = true;
        T.selected = true;
        // The stored value is a byte: a depth of 300 is kept as 255. A move never lowers it.
        m_project.grid.deepestLayer = uint8_t(std::clamp<int>(std::max<int>(m_project.grid.deepestLayer, T.layer), 0, 255));
        const auto pt = point_at(m_project, a);
        // The port takes over the whole cell record, which ties the point to its new cell.
        pt.points.set(pt.k, T);
        pt.sprite.pos = T.canvasPos;
        // The saved sprite colour is left alone so that clearing the selection can still restore
        // it.
        sel[i].cell = T;
        sel[i].sprite.pos = T.canvasPos;
    }
    return true;
}

void PointEditor::select_clear()
{
    drop_selection();
    m_project.tools().toolState.gestureSlots.at(0).clicks = 0;
}

// The bounds are checked from the outside in, before each index is used. The sprites must match
// the points in number because both are addressed by the same position.
bool PointEditor::names_selected_point(const PointAddress& a) const
{
    const auto& ctls = m_project.controllers;
    if (a.controller < 0 || size_t(a.controller) >= ctls.size() || a.port < 0 ||
        size_t(a.port) >= ctls[size_t(a.controller)]->ports.size())
        return false;
    const Port& port = ctls[size_t(a.controller)]->ports[size_t(a.port)];
    return a.position >= 0 && size_t(a.position) < port.points.size() && port.sprites.size() == port.points.size() &&
           port.points[size_t(a.position)].selected;
}

// An empty selection holds.
bool PointEditor::selection_holds() const
{
    return std::all_of(m_project.selection.begin(), m_project.selection.end(),
                       [&](const SelectedPoint& g) { return names_selected_point(g.cell.address); });
}

void PointEditor::drop_selection()
{
    auto& sel = m_project.selection;
    auto& cells = m_engine.gridCells.records;
    for (const SelectedPoint& g : sel) {
        if (!names_selected_point(g.cell.address))
            continue;
        const auto pt = point_at(m_project, g.cell.address);
        // Negative when the record lies on no cell; the point is then deselected where it is.
        const int64_t cell = m_engine.cellIndex(pt.record());
        m_engine.note_port(g.cell.address);
        if (cell >= 0)
            m_engine.note_cell(size_t(cell));
        pt.sprite.color = g.sprite.color;
        CellRecord rec = pt.record();
        rec.colour = kWhite;
        rec.selected = false;
        if (cell >= 0) {
            CellRecord& c = cells[size_t(cell)];
            c.selected = false;
            // Returning to the cell's position also undoes a drag that was never committed.
            rec.canvasPos = c.canvasPos;
            pt.sprite.pos = c.canvasPos;
        }
        pt.points.set(pt.k, rec);
    }
    sel.clear();
}

// The order matters: note what will change, unwire while addresses are valid, compact the ports,
// erase empty controllers, renumber, then set the cursor.
bool PointEditor::delcirClick()
{
    auto& sel = m_project.selection;
    if (sel.empty())
        return false;
    auto& ctls = m_project.controllers;

    // Controllers before the first that loses a point (or goes, being empty)
    // keep their points and addresses.
    size_t first = ctls.size();
    // With controllers 0 to 3 and a selected point in 2, first becomes 2. Controller 3 is covered
    // too, because its index may shift. One without ports counts as empty, matching the erase
    // below.
    for (size_t c = 0; c < ctls.size() && first == ctls.size(); ++c) {
        bool empty = true;
        for (const auto& port : ctls[c]->ports) {
            empty = empty && port.points.empty();
            for (const CellRecord& rec : port.points)
                if (rec.selected) {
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
    std::vector<std::pair<size_t, PointAddress>> removed;
    for (const auto& c : ctls)
        for (const auto& port : c->ports)
            for (const CellRecord& rec : port.points)
                if (rec.selected) {
                    const int64_t cell = m_engine.cellIndex(rec);
                    if (cell >= 0)
                        removed.push_back({size_t(cell), rec.address});
                }
    for (const SelectedPoint& g : sel) {
        const int64_t cell = m_engine.cellIndex(g.cell);
        if (cell >= 0) {
            m_engine.note_cell(size_t(cell));
            m_engine.gridCells.records[size_t(cell)].selected = false;
        }
    }
    m_engine.unwire(std::move(removed), true);

    for (auto& c : ctls)
        for (auto& port : c->ports) {
            // Closes the gaps in place and in order: if point 1 of 0, 1, 2 is selected, point 2
            // moves to place 1 and the size becomes 2. Points and sprites move together to keep
            // their indices paired.
            size_t out = 0;
            for (size_t k = 0; k < port.points.size(); ++k)
                if (!port.points[k].selected) {
                    if (out != k)
                        port.points.set(out, port.points[k]);
                    port.sprites[out] = port.sprites[k];
                    ++out;
                }
            port.points.resize(out);
            port.sprites.resize(out);
        }
    sel.clear();
    std::erase_if(ctls, [](const std::unique_ptr<Controller>& c) {
        return std::all_of(c->ports.begin(), c->ports.end(),
                           [](const Port& p) { return p.points.empty(); });
    });

    // Runs after the erase because addresses contain the controller's index.
    readdressPoints();

    // Wiring goes on after the last point of the last controller.
    ControllerType& t = m_project.controllerType;
    t.cursorController = std::max(int(ctls.size()) - 1, 0);
    t.cursorPort = 0;
    t.cursorPoint = 0;
    if (!ctls.empty()) {
        Controller& c = *ctls.back();
        int port = int(c.ports.size()) - 1;
        // Skips empty ports at the end, stopping at port 0. Ports with 5, 3 and 0 points leave the
        // cursor on port 1 at point 3.
        while (port > 0 && c.ports[size_t(port)].sprites.empty())
            --port;
        t.cursorPort = std::max(port, 0);
        t.cursorPoint = c.ports.empty() ? 0 : c.pointCount(t.cursorPort);
        c.moveCursor(t.cursorController, t.cursorPort, t.cursorPoint);
    }
    controllerTreeStale = true;
    return true;
}

// Rewrites addresses in the ports, then in the cells' lists, then in the cell records. Cells are
// noted here but port records are not; delcirClick covers those beforehand through
// note_controllers_from.
void PointEditor::readdressPoints()
{
    auto& ctls = m_project.controllers;
    for (size_t c = 0; c < ctls.size(); ++c) {
        Controller& ctl = *ctls[c];
        for (size_t p = 0; p < ctl.ports.size(); ++p) {
            auto& recs = ctl.ports[p].points;
            for (size_t k = 0; k < recs.size(); ++k) {
                CellRecord rec = recs[k];
                const PointAddress a{int32_t(c), int32_t(p), int32_t(k)};
                if (!(rec.address == a)) {
                    rec.address = a;
                    recs.set(k, rec);
                }
                const int64_t cell = m_engine.cellIndex(rec);
                if (cell < 0)
                    continue;
                const CellLists::List list = m_engine.cellAssignments(size_t(cell));
                // The record's layer finds its own entry in the list; a layer outside the list is
                // passed over.
                if (rec.layer >= 1 && size_t(rec.layer) <= list.size() && !(list[size_t(rec.layer - 1)] == a)) {
                    m_engine.note_cell(size_t(cell));
                    list[size_t(rec.layer - 1)] = a;
                }
            }
        }
        // Keep every cursor after the last point of its port.
        const PointAddress now = ctl.cursorAddress();
        const int port = std::clamp<int>(now.port, 0, std::max<int>(int(ctl.ports.size()) - 1, 0));
        ctl.moveCursor(int(c), port, ctl.ports.empty() ? 0 : ctl.pointCount(port));
    }
    // A cell's top assignment is the last of its list.
    auto& cells = m_engine.gridCells.records;
    for (size_t k = 0; k < cells.size(); ++k) {
        const CellLists::List list = m_engine.cellAssignments(k);
        CellRecord& cell = cells[k];
        const PointAddress top = list.empty() ? PointAddress{} : list.back();
        // Cells that already agree with their list are neither noted nor written.
        if (cell.layer == int32_t(list.size()) && cell.hasPoint == !list.empty() && cell.address == top)
            continue;
        m_engine.note_cell(k);
        cell.layer = int32_t(list.size());
        cell.hasPoint = !list.empty();
        cell.address = top;
    }
}

// With a port it moves the wiring cursor and leaves the selection alone; otherwise it replaces the
// selection with all points of the controller that lie on a cell. Indices out of range do nothing.
void PointEditor::TreeView1Click(int controller, int port)
{
    auto& ctls = m_project.controllers;
    if (controller < 0 || size_t(controller) >= ctls.size())
        return;
    Controller& ctl = *ctls[size_t(controller)];
    if (port >= 0) {
        if (size_t(port) >= ctl.ports.size())
            return;
        ControllerType& t = m_project.controllerType;
        t.cursorController = controller;
        t.cursorPort = port;
        t.cursorPoint = ctl.pointCount(port);
        ctl.moveCursor(controller, port, t.cursorPoint);
        return;
    }
    selectAtClick(kNoClick);
    select_clear();
    for (size_t p = 0; p < ctl.ports.size(); ++p) {
        Port& prt = ctl.ports[p];
        for (size_t k = 0; k < prt.points.size(); ++k) {
            const int64_t cell = m_engine.cellIndex(prt.points[k]);
            // Passing the sprite's colour keeps it in the record while the sprite itself turns
            // white.
            if (cell >= 0)
                select_point({controller, int32_t(p), int32_t(k)}, size_t(cell), prt.sprites[k].color);
        }
    }
}
