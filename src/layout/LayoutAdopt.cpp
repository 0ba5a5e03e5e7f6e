#include "layout/LayoutAdopt.h"
#include "layout/LayoutData.h"
#include "layout/Tp_back_dot.h"
#include "model/errors.h"
#include <algorithm>

void adopt_points(LayoutData& d)
{
    Tp_back_dot& grid = *d.z_pbackdot;
    auto& cells = grid.z_back_dot.dot_cs;
    const int w = d.p_grid.w, h = d.p_grid.h;
    auto cellOf = [&](const z_back_Tcontroller& L) {
        const int col = int(L.dot_t.x), row = int(L.dot_t.y);
        const size_t cell = size_t(row) * size_t(w) + size_t(col);
        if (col < 0 || row < 0 || col >= w || row >= h || cell >= cells.size())
            throw TavrinoError(QStringLiteral("A point lies at column %1, row %2, outside the grid of %3 × %4 cells")
                                   .arg(col)
                                   .arg(row)
                                   .arg(h)
                                   .arg(w));
        return cell;
    };

    // Every point on its cell, in port order; the cell lists them as they come.
    for (auto& ctl : d.Tcontroller)
        for (tcontroller_cc& port : ctl->portlist)
            for (size_t k = 0; k < port.dot_cs.size(); ++k) {
                z_back_Tcontroller L = port.dot_cs[k];
                const size_t cell = cellOf(L);
                z_back_Tcontroller& G = cells[cell];
                const CellLists::List list = grid.cellAssignments(cell);
                G.t_array = L.t_array;
                list.push_back(L.t_array);
                G.layer = int32_t(list.size());
                G.has_cir = L.has_cir;
                G.display = L.display;
                G.Invalid = L.Invalid;
                // Every point sits at the centre of its cell.
                L.pix = G.pix;
                port.dot_cs.set(k, L);
                if (k < port.dot.size())
                    port.dot[k].pix = G.pix;
            }

    // Every point's address is its place in the ports; a recorded layer
    // puts it at that place of its cell's list.
    for (size_t ci = 0; ci < d.Tcontroller.size(); ++ci)
        for (size_t pi = 0; pi < d.Tcontroller[ci]->portlist.size(); ++pi) {
            auto& pts = d.Tcontroller[ci]->portlist[pi].dot_cs;
            for (size_t k = 0; k < pts.size(); ++k) {
                z_back_Tcontroller L = pts[k];
                const Tcontroll_pix a{int32_t(ci), int32_t(pi), int32_t(k)};
                L.t_array = a;
                pts.set(k, L);
                const size_t cell = cellOf(L);
                cells[cell].t_array = a;
                const CellLists::List list = grid.cellAssignments(cell);
                if (L.layer >= 1 && size_t(L.layer) <= list.size())
                    list[size_t(L.layer - 1)] = a;
            }
        }

    // A cell shows its top point: the last of its list (the walk above ends
    // on the last point in port order, which on a stack wired out of port
    // order is not the top one).
    for (size_t cell = 0; cell < cells.size(); ++cell) {
        const CellLists::List list = grid.cellAssignments(cell);
        if (!list.empty())
            cells[cell].t_array = list.back();
    }

    // Wiring continues after the last point of the last port that holds
    // points; every controller's own cursor sits after its last point.
    for (size_t ci = 0; ci < d.Tcontroller.size(); ++ci) {
        TController_Class& ctl = *d.Tcontroller[ci];
        int lastPort = 0;
        for (size_t pi = 0; pi < ctl.portlist.size(); ++pi) {
            const int n = ctl.get_dot_count(int(pi));
            ctl.port_count[pi] = n;
            if (n > 0)
                lastPort = int(pi);
        }
        const int n = ctl.get_dot_count(lastPort);
        ctl.set_now(int(ci), lastPort, n);
        if (n > 0) {
            d.Tcontroller_t.d_point = int32_t(ci);
            d.Tcontroller_t.d_port = lastPort;
            d.Tcontroller_t.pix = n - 1;
        }
    }
    int layerMax = 0;
    for (const auto& cell : cells)
        layerMax = std::max(layerMax, int(cell.layer));
    d.p_grid.layer_max = uint8_t(std::min(layerMax, 255));
}
