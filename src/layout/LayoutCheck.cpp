#include "layout/LayoutCheck.h"
#include "layout/Tp_back_dot.h"
#include "layout/LayoutData.h"
#include <optional>
#include <unordered_set>

namespace {

QString addr(const Tcontroll_pix& a)
{
    return QStringLiteral("(%1,%2,%3)").arg(a.tcontoller_n).arg(a.port_n).arg(a.pix);
}

struct Checker {
    const LayoutData& p;
    const Tp_back_dot& e;
    int max;
    QStringList out;

    bool full() const { return out.size() >= max; }
    void fail(const QString& s)
    {
        if (!full())
            out << s;
    }

    std::optional<z_back_Tcontroller> point(const Tcontroll_pix& a) const
    {
        if (a.tcontoller_n < 0 || size_t(a.tcontoller_n) >= p.Tcontroller.size())
            return std::nullopt;
        const auto& ports = p.Tcontroller[size_t(a.tcontoller_n)]->portlist;
        if (a.port_n < 0 || size_t(a.port_n) >= ports.size())
            return std::nullopt;
        const auto& recs = ports[size_t(a.port_n)].dot_cs;
        if (a.pix < 0 || size_t(a.pix) >= recs.size())
            return std::nullopt;
        return recs[size_t(a.pix)];
    }

    int64_t cell_of(const z_back_Tcontroller& rec) const
    {
        const int col = int(rec.dot_t.x), row = int(rec.dot_t.y);
        if (col < 0 || row < 0 || col >= e.cols() || row >= e.rows())
            return -1;
        return int64_t(row) * e.cols() + col;
    }

    void cells()
    {
        const auto& cs = e.z_back_dot.dot_cs;
        if (cs.size() != e.z_back_dot.dot.size() || cs.size() != size_t(e.rows()) * size_t(e.cols()))
            fail(QStringLiteral("grid lists have %1/%2 records for %3x%4 cells")
                     .arg(cs.size()).arg(e.z_back_dot.dot.size()).arg(e.rows()).arg(e.cols()));
        // Every point's place in one flat list, so a point listed twice is
        // one lookup; addresses that name no point go to a set.
        std::vector<std::vector<size_t>> first(p.Tcontroller.size());
        size_t total = 0;
        for (size_t c = 0; c < p.Tcontroller.size(); ++c)
            for (const tcontroller_cc& port : p.Tcontroller[c]->portlist) {
                first[c].push_back(total);
                total += port.dot_cs.size();
            }
        std::vector<bool> listed(total);
        std::unordered_set<uint64_t> seenElsewhere;
        for (size_t k = 0; k < cs.size() && !full(); ++k) {
            const z_back_Tcontroller& c = cs[k];
            const CellLists::ConstList list = e.cellAssignments(k);
            // Made only for a message: this runs for every cell of a big grid.
            const auto at = [k] { return QStringLiteral("cell %1").arg(k); };
            if (size_t(int(c.dot_t.y)) * size_t(e.cols()) + size_t(int(c.dot_t.x)) != k)
                fail(at() + QStringLiteral(" has grid coordinates of another cell"));
            if (c.layer != int(list.size()))
                fail(at() + QStringLiteral(" layer %1 with %2 assignments").arg(c.layer).arg(list.size()));
            if (c.has_cir == list.empty())
                fail(at() + QStringLiteral(" has_cir disagrees with its assignments"));
            const Tcontroll_pix top = list.empty() ? Tcontroll_pix{} : list.back();
            if (!(c.t_array == top))
                fail(at() + QStringLiteral(" top assignment %1, list ends with %2").arg(addr(c.t_array), addr(top)));
            if (c.layer > p.p_grid.layer_max)
                fail(at() + QStringLiteral(" layer %1 above layer_max %2").arg(c.layer).arg(p.p_grid.layer_max));
            bool anySelected = false;
            for (size_t j = 0; j < list.size(); ++j) {
                const Tcontroll_pix& a = list[j];
                const std::optional<z_back_Tcontroller> r = point(a);
                bool twice;
                if (r) {
                    const size_t slot = first[size_t(a.tcontoller_n)][size_t(a.port_n)] + size_t(a.pix);
                    twice = listed[slot];
                    listed[slot] = true;
                } else {
                    const uint64_t key = (uint64_t(uint32_t(a.tcontoller_n)) << 35) ^
                                         (uint64_t(uint32_t(a.port_n)) << 32) ^ uint64_t(uint32_t(a.pix));
                    twice = !seenElsewhere.insert(key).second;
                }
                if (twice)
                    fail(QStringLiteral("address %1 appears twice").arg(addr(a)));
                if (!r) {
                    fail(at() + QStringLiteral(" names missing point %1").arg(addr(a)));
                    continue;
                }
                if (cell_of(*r) != int64_t(k))
                    fail(at() + QStringLiteral(" names point %1 that lies on another cell").arg(addr(a)));
                if (r->layer != int(j) + 1)
                    fail(at() + QStringLiteral(" point %1 has layer %2, listed as %3").arg(addr(a)).arg(r->layer).arg(j + 1));
                anySelected = anySelected || r->sel_bool;
            }
            if (c.sel_bool != anySelected)
                fail(at() + QStringLiteral(" sel_bool %1 but selected points: %2").arg(c.sel_bool).arg(anySelected));
        }
    }

    void ports()
    {
        size_t points = 0, entries = 0, selected = 0;
        for (size_t k = 0; k < e.cellCount(); ++k)
            entries += e.cellAssignments(k).size();
        for (size_t c = 0; c < p.Tcontroller.size() && !full(); ++c) {
            const TController_Class& ctl = *p.Tcontroller[c];
            for (size_t pn = 0; pn < ctl.portlist.size(); ++pn) {
                const tcontroller_cc& port = ctl.portlist[pn];
                if (port.dot.size() != port.dot_cs.size())
                    fail(QStringLiteral("port C%1 P%2 lists differ in length").arg(c).arg(pn));
                if (int64_t(port.dot_cs.size()) > ctl.port_nmax_t)
                    fail(QStringLiteral("port C%1 P%2 holds more than its limit").arg(c).arg(pn));
                for (size_t k = 0; k < port.dot_cs.size(); ++k) {
                    const z_back_Tcontroller& r = port.dot_cs[k];
                    const Tcontroll_pix here{int32_t(c), int32_t(pn), int32_t(k)};
                    ++points;
                    selected += r.sel_bool;
                    if (!(r.t_array == here))
                        fail(QStringLiteral("point at %1 carries address %2").arg(addr(here), addr(r.t_array)));
                    const int64_t cell = cell_of(r);
                    if (cell < 0) {
                        fail(QStringLiteral("point %1 lies outside the grid").arg(addr(here)));
                        continue;
                    }
                    const CellLists::ConstList list = e.cellAssignments(size_t(cell));
                    if (r.layer < 1 || size_t(r.layer) > list.size() || !(list[size_t(r.layer - 1)] == here))
                        fail(QStringLiteral("point %1 is not listed by its cell").arg(addr(here)));
                    if (!r.has_cir)
                        fail(QStringLiteral("point %1 lacks has_cir").arg(addr(here)));
                    const m_Tpoint at = e.z_back_dot.dot_cs[size_t(cell)].pix;
                    const auto same = [&](const m_Tpoint& q) { return q.x == at.x && q.y == at.y; };
                    if (!r.sel_bool && (!same(r.pix) || (k < port.dot.size() && !same(port.dot[k].pix))))
                        fail(QStringLiteral("point %1 is not drawn on its cell").arg(addr(here)));
                    if (k < port.dot.size()) {
                        const gl_color white{1, 1, 1, 1};
                        if (r.sel_bool && !(port.dot[k].color == white))
                            fail(QStringLiteral("selected point %1 is not drawn white").arg(addr(here)));
                    }
                }
            }
        }
        if (points != entries)
            fail(QStringLiteral("%1 points in the ports, %2 assignments in the cells").arg(points).arg(entries));
        if (selected != p.select_dot.size())
            fail(QStringLiteral("%1 selected points, %2 selection entries").arg(selected).arg(p.select_dot.size()));
        for (const g_tclass& g : p.select_dot) {
            const std::optional<z_back_Tcontroller> r = point(g.dot_cs.t_array);
            if (!r || !r->sel_bool)
                fail(QStringLiteral("selection entry %1 names no selected point").arg(addr(g.dot_cs.t_array)));
        }
    }

    void cursor()
    {
        if (p.Tcontroller.empty())
            return;
        const tcontrooler_type& t = p.Tcontroller_t;
        if (t.d_point < 0 || size_t(t.d_point) >= p.Tcontroller.size()) {
            fail(QStringLiteral("wiring cursor names controller %1 of %2").arg(t.d_point).arg(p.Tcontroller.size()));
            return;
        }
        const TController_Class& c = *p.Tcontroller[size_t(t.d_point)];
        if (t.d_port < 0 || size_t(t.d_port) >= c.portlist.size())
            fail(QStringLiteral("wiring cursor names port %1 of %2").arg(t.d_port).arg(c.portlist.size()));
    }
};

}  // namespace

QStringList check_layout(const LayoutData& project, int maxProblems)
{
    Checker ck{project, *project.z_pbackdot, maxProblems, {}};
    ck.cells();
    ck.ports();
    ck.cursor();
    return ck.out;
}
