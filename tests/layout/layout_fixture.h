/*
 * Builds small grids through the engine's own calls and reads the results back in forms that tests
 * can compare and print. make_grid resets a project's controllers, selection and geometry before
 * the engine builds cells and frame from them; cell and wiring_order then look at the outcome from
 * the grid side and from the port side. EXPECT_LAYOUT_OK runs the consistency check and prints
 * what it reports. The project must already have its engine.
 */
#pragma once
// Small layouts for the engine tests.
#include "layout/LayoutCheck.h"
#include "layout/LayoutEngine.h"
#include "document/Project.h"
#include "viewed_project.h"
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// Row first, then column, the reverse of the QPoint arguments the engine takes, where x is the
// column.
struct Cell {
    int r = 0, c = 0;
    bool operator==(const Cell&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Cell& c)
{
    return os << "(" << c.r << "," << c.c << ")";
}
inline std::ostream& operator<<(std::ostream& os, const PointAddress& a)
{
    return os << "C" << a.controller << "P" << a.port << "#" << a.position;
}

// A blank grid of rows x cols and a controller model; no controller yet.
inline void make_grid(Project& p, int rows, int cols, int ports, int limit, float spacing = 16, float left = 10,
                      float top = 20)
{
    p.controllers.clear();
    p.selection.clear();
    p.grid.rows = rows;
    p.grid.columns = cols;
    CanvasGeometry& c = p.tools().canvas;
    c.rows = rows;
    c.columns = cols;
    c.spacing = spacing;
    c.origin = {left, top};
    c.pointSize = int(spacing / 2);
    c.canvasColumns = int(cols * spacing);
    c.canvasRows = int(rows * spacing);
    c.panelWidth = 1600;
    c.panelHeight = 1200;
    ControllerType& t = p.controllerType;
    t.modelName = QStringLiteral("QX-B");
    t.portsPerController = ports;
    t.pointsPerPort = 1024;
    // This is the limit the tests fill ports up to; pointsPerPort above stays at 1024 whatever
    // limit is passed.
    t.pointsPerPortTyped = limit;
    t.cursorController = t.cursorPort = t.cursorPoint = 0;
    LayoutEngine& e = *p.engine;
    e.clearGrid();
    e.clearFrameLoop();
    e.setLayoutGeometry(c);
    e.buildGrid(c);
    e.buildFrameLoop(c);
}

inline const CellRecord& cell(const Project& p, int r, int c)
{
    // at() throws past the last cell, but a column past the row end lands in the next row.
    return p.engine->gridCells.records.at(size_t(r) * size_t(p.engine->cols()) + size_t(c));
}

// The cells of every point in address order: controllers, ports, positions.
inline std::vector<Cell> wiring_order(const Project& p)
{
    std::vector<Cell> out;
    for (const auto& ctl : p.controllers)
        for (const auto& port : ctl->ports)
            for (const auto& rec : port.points)
                out.push_back({int(rec.cellPos.y), int(rec.cellPos.x)});
    return out;
}

// Centre of a cell in view units.
inline QPoint centre(const Project& p, int r, int c)
{
    const Point3 pos = cell(p, r, c).canvasPos;
    return {int(pos.x), int(pos.y)};
}

// The loop wrapper makes the macro a single statement, so it can stand under an if without braces.
// A failure doesn't stop the test.
#define EXPECT_LAYOUT_OK(project)                                                      \
    do {                                                                               \
        const QStringList problems_ = check_layout(project);                           \
        EXPECT_TRUE(problems_.isEmpty()) << problems_.join(QLatin1Char('\n')).toStdString(); \
    } while (0)
