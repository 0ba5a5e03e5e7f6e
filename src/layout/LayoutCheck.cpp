/*
 * Checks that the cells and the ports of a layout tell the same story and returns the
 * contradictions as text. cells() goes from each cell's list to the points it names, ports() goes
 * from each point back to its cell, and cursor() tests where wiring would continue. They share one
 * list of messages with an upper limit and hold the layout by const reference, so a check reports
 * and repairs nothing.
 */
#include "layout/LayoutCheck.h"
#include "layout/LayoutEngine.h"
#include "layout/LayoutData.h"
#include <optional>
#include <unordered_set>

namespace {

QString addr(const PointAddress& a)
{
    return QStringLiteral("(%1,%2,%3)").arg(a.controller).arg(a.port).arg(a.position);
}

// Once `out` holds max messages, further ones are dropped and the outer loops stop. A max of 0 or
// less therefore returns an empty list whatever the layout's state.
struct Checker {
    const LayoutData& p;
    const LayoutEngine& e;
    int max;
    QStringList out;

    bool full() const { return out.size() >= max; }
    void fail(const QString& s)
    {
        if (!full())
            out << s;
    }

    // Tests each index of the address before using it, so any address may be passed in; one that
    // names no point gives nullopt.
    std::optional<CellRecord> point(const PointAddress& a) const
    {
        if (a.controller < 0 || size_t(a.controller) >= p.controllers.size())
            return std::nullopt;
        const auto& ports = p.controllers[size_t(a.controller)]->ports;
        if (a.port < 0 || size_t(a.port) >= ports.size())
            return std::nullopt;
        const auto& recs = ports[size_t(a.port)].points;
        if (a.position < 0 || size_t(a.position) >= recs.size())
            return std::nullopt;
        return recs[size_t(a.position)];
    }

    // Cells are numbered row by row, with x as the column: column 3, row 2 in a grid 10 wide is
    // cell 23. Gives -1 outside the grid, which callers must test before using it as an index.
    int64_t cellIndex(const CellRecord& rec) const
    {
        const int col = int(rec.cellPos.x), row = int(rec.cellPos.y);
        if (col < 0 || row < 0 || col >= e.cols() || row >= e.rows())
            return -1;
        return int64_t(row) * e.cols() + col;
    }

    void cells()
    {
        const auto& cs = e.gridCells.records;
        if (cs.size() != e.gridCells.sprites.size() || cs.size() != size_t(e.rows()) * size_t(e.cols()))
            fail(QStringLiteral("grid lists have %1/%2 records for %3x%4 cells")
                     .arg(cs.size()).arg(e.gridCells.sprites.size()).arg(e.rows()).arg(e.cols()));
        // Every point's place in one flat list, so a point listed twice is
        // one lookup; addresses that name no point go to a set.
        std::vector<std::vector<size_t>> first(p.controllers.size());
        size_t total = 0;
        for (size_t c = 0; c < p.controllers.size(); ++c)
            for (const Port& port : p.controllers[c]->ports) {
                first[c].push_back(total);
                total += port.points.size();
            }
        std::vector<bool> listed(total);
        std::unordered_set<uint64_t> seenElsewhere;
        for (size_t k = 0; k < cs.size() && !full(); ++k) {
            const CellRecord& c = cs[k];
            const CellLists::ConstList list = e.cellAssignments(k);
            // Made only for a message: this runs for every cell of a big grid.
            const auto at = [k] { return QStringLiteral("cell %1").arg(k); };
            if (size_t(int(c.cellPos.y)) * size_t(e.cols()) + size_t(int(c.cellPos.x)) != k)
                fail(at() + QStringLiteral(" has grid coordinates of another cell"));
            if (c.layer != int(list.size()))
                fail(at() + QStringLiteral(" layer %1 with %2 assignments").arg(c.layer).arg(list.size()));
            // hasPoint should be the opposite of an empty list, so the two being equal is the
            // error.
            if (c.hasPoint == list.empty())
                fail(at() + QStringLiteral(" has_cir disagrees with its assignments"));
            // An empty cell must carry the default address, the same state WiringChange::undo
            // leaves it in.
            const PointAddress top = list.empty() ? PointAddress{} : list.back();
            if (!(c.address == top))
                fail(at() + QStringLiteral(" top assignment %1, list ends with %2").arg(addr(c.address), addr(top)));
            // deepestLayer is tested as an upper bound only; a value higher than any cell reaches
            // is not reported.
            if (c.layer > p.grid.deepestLayer)
                fail(at() + QStringLiteral(" layer %1 above layer_max %2").arg(c.layer).arg(p.grid.deepestLayer));
            bool anySelected = false;
            for (size_t j = 0; j < list.size(); ++j) {
                const PointAddress& a = list[j];
                const std::optional<CellRecord> r = point(a);
                bool twice;
                if (r) {
                    const size_t slot = first[size_t(a.controller)][size_t(a.port)] + size_t(a.position);
                    twice = listed[slot];
                    listed[slot] = true;
                } else {
                    const uint64_t key = (uint64_t(uint32_t(a.controller)) << 35) ^
                                         (uint64_t(uint32_t(a.port)) << 32) ^ uint64_t(uint32_t(a.position));
                    // insert() gives false in `second` when the key was already in the set, which
                    // makes this the second sighting.
                    twice = !seenElsewhere.insert(key).second;
                }
                if (twice)
                    fail(QStringLiteral("address %1 appears twice").arg(addr(a)));
                if (!r) {
                    fail(at() + QStringLiteral(" names missing point %1").arg(addr(a)));
                    // Without a record there is no cell, layer or selection to compare, so the
                    // remaining tests are skipped.
                    continue;
                }
                if (cellIndex(*r) != int64_t(k))
                    fail(at() + QStringLiteral(" names point %1 that lies on another cell").arg(addr(a)));
                // Layers count from 1 at the bottom: the entry at j = 0 must be a point with layer
                // 1.
                if (r->layer != int(j) + 1)
                    fail(at() + QStringLiteral(" point %1 has layer %2, listed as %3").arg(addr(a)).arg(r->layer).arg(j + 1));
                anySelected = anySelected || r->selected;
            }
            // A cell counts as selected if any point in its list is, not just the one on top.
            if (c.selected != anySelected)
                fail(at() + QStringLiteral(" sel_bool %1 but selected points: %2").arg(c.selected).arg(anySelected));
        }
    }

    void ports()
    {
        size_t points = 0, entries = 0, selected = 0;
        for (size_t k = 0; k < e.cellCount(); ++k)
            entries += e.cellAssignments(k).size();
        // Stopping early leaves the totals too low, but the list is full by then, so fail() drops
        // the mismatches they would cause below.
        for (size_t c = 0; c < p.controllers.size() && !full(); ++c) {
            const Controller& ctl = *p.controllers[c];
            for (size_t pn = 0; pn < ctl.ports.size(); ++pn) {
                const Port& port = ctl.ports[pn];
                if (port.sprites.size() != port.points.size())
                    fail(QStringLiteral("port C%1 P%2 lists differ in length").arg(c).arg(pn));
                // The limit applied is pointsPerPortTyped, not pointsPerPort.
                if (int64_t(port.points.size()) > ctl.pointsPerPortTyped)
                    fail(QStringLiteral("port C%1 P%2 holds more than its limit").arg(c).arg(pn));
                for (size_t k = 0; k < port.points.size(); ++k) {
                    const CellRecord& r = port.points[k];
                    // The address the point should carry, built from where it actually sits in the
                    // ports.
                    const PointAddress here{int32_t(c), int32_t(pn), int32_t(k)};
                    ++points;
                    selected += r.selected;
                    if (!(r.address == here))
                        fail(QStringLiteral("point at %1 carries address %2").arg(addr(here), addr(r.address)));
                    const int64_t cell = cellIndex(r);
                    if (cell < 0) {
                        fail(QStringLiteral("point %1 lies outside the grid").arg(addr(here)));
                        continue;
                    }
                    const CellLists::ConstList list = e.cellAssignments(size_t(cell));
                    // The layer picks the point's entry in the cell's list, so its range is tested
                    // before layer - 1 is used as an index.
                    if (r.layer < 1 || size_t(r.layer) > list.size() || !(list[size_t(r.layer - 1)] == here))
                        fail(QStringLiteral("point %1 is not listed by its cell").arg(addr(here)));
                    if (!r.hasPoint)
                        fail(QStringLiteral("point %1 lacks has_cir").arg(addr(here)));
                    const Point3 at = e.gridCells.records[size_t(cell)].canvasPos;
                    const auto same = [&](const Point3& q) { return q.x == at.x && q.y == at.y; };
                    // Position is compared in x and y only, and only for unselected points. The
                    // sprite index is guarded because the two lists may differ in length, which
                    // was reported above.
                    if (!r.selected && (!same(r.canvasPos) || (k < port.sprites.size() && !same(port.sprites[k].pos))))
                        fail(QStringLiteral("point %1 is not drawn on its cell").arg(addr(here)));
                    if (k < port.sprites.size()) {
                        const GlColour white{1, 1, 1, 1};
                        if (r.selected && !(port.sprites[k].color == white))
                            fail(QStringLiteral("selected point %1 is not drawn white").arg(addr(here)));
                    }
                }
            }
        }
        // Catches what the tests one by one can miss, such as an extra entry in a cell's list that
        // no point in the ports accounts for.
        if (points != entries)
            fail(QStringLiteral("%1 points in the ports, %2 assignments in the cells").arg(points).arg(entries));
        if (selected != p.selection.size())
            fail(QStringLiteral("%1 selected points, %2 selection entries").arg(selected).arg(p.selection.size()));
        // The count above and this loop work together: equal totals alone would accept an entry
        // that names an unselected point.
        for (const SelectedPoint& g : p.selection) {
            const std::optional<CellRecord> r = point(g.cell.address);
            if (!r || !r->selected)
                fail(QStringLiteral("selection entry %1 names no selected point").arg(addr(g.cell.address)));
        }
    }

    void cursor()
    {
        // With no controllers there is nothing the cursor could name, so its value is not tested.
        if (p.controllers.empty())
            return;
        const ControllerType& t = p.controllerType;
        if (t.cursorController < 0 || size_t(t.cursorController) >= p.controllers.size()) {
            fail(QStringLiteral("wiring cursor names controller %1 of %2").arg(t.cursorController).arg(p.controllers.size()));
            // The port test below needs the controller, so a bad controller index ends the check
            // here.
            return;
        }
        const Controller& c = *p.controllers[size_t(t.cursorController)];
        if (t.cursorPort < 0 || size_t(t.cursorPort) >= c.ports.size())
            fail(QStringLiteral("wiring cursor names port %1 of %2").arg(t.cursorPort).arg(c.ports.size()));
    }
};

}  // namespace

QStringList check_layout(const LayoutData& project, int maxProblems)
{
    // The order of the three calls decides which messages survive: when cells() alone reaches the
    // limit, nothing from the other two is added. The engine pointer is dereferenced here, so the
    // layout must have one.
    Checker ck{project, *project.engine, maxProblems, {}};
    ck.cells();
    ck.ports();
    ck.cursor();
    return ck.out;
}
