#include "layout/LayoutAdopt.h"
#include "layout/LayoutData.h"
#include "layout/LayoutEngine.h"
#include "model/errors.h"
#include <algorithm>

void adopt_points(LayoutData& d)
{
    LayoutEngine& grid = *d.engine;
    auto& cells = grid.gridCells.records;
    const int w = d.grid.columns, h = d.grid.rows;
    auto cellOf = [&](const CellRecord& L) {
        const int col = int(L.cellPos.x), row = int(L.cellPos.y);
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
    for (auto& ctl : d.controllers)
        for (Port& port : ctl->ports)
            for (size_t k = 0; k < port.points.size(); ++k) {
                CellRecord L = port.points[k];
                const size_t cell = cellOf(L);
                CellRecord& G = cells[cell];
                const CellLists::List list = grid.cellAssignments(cell);
                G.address = L.address;
                list.push_back(L.address);
                G.layer = int32_t(list.size());
                G.hasPoint = L.hasPoint;
                G.display = L.display;
                G.Invalid = L.Invalid;
                // Every point sits at the centre of its cell.
                L.canvasPos = G.canvasPos;
                port.points.set(k, L);
                if (k < port.sprites.size())
                    port.sprites[k].pos = G.canvasPos;
            }

    // Every point's address is its place in the ports; a recorded layer
    // puts it at that place of its cell's list.
    for (size_t ci = 0; ci < d.controllers.size(); ++ci)
        for (size_t pi = 0; pi < d.controllers[ci]->ports.size(); ++pi) {
            auto& pts = d.controllers[ci]->ports[pi].points;
            for (size_t k = 0; k < pts.size(); ++k) {
                CellRecord L = pts[k];
                const PointAddress a{int32_t(ci), int32_t(pi), int32_t(k)};
                L.address = a;
                pts.set(k, L);
                const size_t cell = cellOf(L);
                cells[cell].address = a;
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
            cells[cell].address = list.back();
    }

    // Wiring continues after the last point of the last port that holds
    // points; every controller's own cursor sits after its last point.
    for (size_t ci = 0; ci < d.controllers.size(); ++ci) {
        Controller& ctl = *d.controllers[ci];
        int lastPort = 0;
        for (size_t pi = 0; pi < ctl.ports.size(); ++pi) {
            const int n = ctl.pointCount(int(pi));
            ctl.portStarts[pi] = n;
            if (n > 0)
                lastPort = int(pi);
        }
        const int n = ctl.pointCount(lastPort);
        ctl.moveCursor(int(ci), lastPort, n);
        if (n > 0) {
            d.controllerType.cursorController = int32_t(ci);
            d.controllerType.cursorPort = lastPort;
            d.controllerType.cursorPoint = n - 1;
        }
    }
    int layerMax = 0;
    for (const auto& cell : cells)
        layerMax = std::max(layerMax, int(cell.layer));
    d.grid.deepestLayer = uint8_t(std::min(layerMax, 255));
}
