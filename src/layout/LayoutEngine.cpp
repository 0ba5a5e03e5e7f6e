/*
 * Builds the cell grid, keeps cell, point and sprite positions in step with the canvas geometry,
 * and maps mouse positions back to cells. Records, sprites and assignment lists are parallel,
 * indexed row * columns + column, so they are sized, cleared and swapped together. A build fills
 * them from a geometry; a later relayout recomputes the positions from the column and row stored
 * in each record and uploads them to the view. The cell accessors take their row width from
 * layoutGeometry and cellIndex takes it from the built size, so both must describe the same grid.
 */
#include "layout/LayoutEngine.h"
#include "layout/point_access.h"
#include "layout/LayoutChanges.h"
#include "layout/LayoutData.h"
#include "model/ViewSink.h"
#include <algorithm>
#include <cmath>

namespace {

// Position of line i: the same float arithmetic everywhere, so that the
// mouse mappings agree exactly with the stored positions.
inline float cell_coord(float origin, int i, float g)
{
    return origin + float(i) * g;
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 2.6 gives 3.
double round_half_even(double x)
{
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5)
        return f + 1;
    if (diff < 0.5)
        return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// Nearest line (1-based) of p, or -1 outside the band of n lines.
int nearest_line(int p, float origin, float g, int n)
{
    // Written as !(g > 0) so that a NaN spacing is refused too.
    if (!(g > 0) || n <= 0)
        return -1;
    const double T = origin, G = g;
    const double lo = std::trunc(T - G / 2);
    const double hi = std::trunc(T + double(n) * G - G / 2);
    if (!(lo < p && p < hi))
        return -1;
    return int(round_half_even(std::abs(p - T) / G)) + 1;
}

// Boundary index (0..n) of p: the first line at or below it.
int boundary_line(int p, float origin, float g, int n, bool haveCells)
{
    // With origin 100, spacing 20 and 5 lines: 99 and 100 give 0, 101 gives 1, 179 gives 4, and
    // 180 or more gives 5. The two outer answers come before the test for cells, so they hold for
    // an empty grid too.
    if (p < double(origin))
        return 0;
    if (p >= double(origin) + double(n - 1) * double(g))
        return n;
    if (!haveCells || !(g > 0) || n <= 0)
        return -1;
    // The first line whose position is at or past p, found arithmetically and
    // settled against the stored float positions.
    int i = int(std::clamp(std::ceil((p - double(origin)) / double(g)), 0.0, double(n - 1)));
    while (i > 0 && cell_coord(origin, i - 1, g) >= p)
        --i;
    while (i < n - 1 && cell_coord(origin, i, g) < p)
        ++i;
    const double y = cell_coord(origin, i, g);
    if (y >= p && std::abs(p - y) <= double(g))
        return i;
    return -1;
}

}  // namespace

// m_editor is declared last, so the other members already exist when it is handed this engine.
LayoutEngine::LayoutEngine(LayoutData& project) : m_project(project), m_editor(project, *this) {}

// With rows and columns at 0, wireCell refuses every cell. The frame loop, rubber band and
// geometry stay.
void LayoutEngine::clearGrid()
{
    gridCells.records.clear();
    gridCells.sprites.clear();
    m_cellLists.clear();
    m_rows = m_cols = 0;
}

// Project, editor, log and journal stay with their own engine. A grid can thus be built in a spare
// engine and exchanged once complete, and a cancelled build leaves the old grid untouched.
void LayoutEngine::swapGrid(LayoutEngine& o)
{
    std::swap(layoutGeometry, o.layoutGeometry);
    gridCells.records.swap(o.gridCells.records);
    gridCells.sprites.swap(o.gridCells.sprites);
    frameLoop.swap(o.frameLoop);
    rubberBand.swap(o.rubberBand);
    m_cellLists.swap(o.m_cellLists);
    std::swap(m_rows, o.m_rows);
    std::swap(m_cols, o.m_cols);
}

void LayoutEngine::build_grid(const CanvasGeometry& c, const QImage* img, const ProgressFn& progress)
{
    const int rows = std::max(c.rows, 0), cols = std::max(c.columns, 0);
    // Multiplied as size_t, since the product of two ints could overflow.
    const size_t n = size_t(rows) * size_t(cols);
    m_cellLists.assign(n);
    gridCells.records.assign(n, {});
    gridCells.sprites.assign(n, {});
    gridCells.records.shrink_to_fit();
    gridCells.sprites.shrink_to_fit();
    m_rows = rows;
    m_cols = cols;
    QImage rgb;
    if (img)
        rgb = img->convertToFormat(QImage::Format_RGB888);
    // Asked about every 64k cells or so, so a cancel is felt at once.
    const int rowsPerReport = std::max(1, int(65536 / std::max(cols, 1)));
    for (int i = 0; i < rows; ++i) {
        // With 1000 columns this asks every 65 rows, starting at row 0 with no cells built.
        if (progress && i % rowsPerReport == 0 && !progress(int64_t(i) * cols, int64_t(n)))
            throw OperationCancelled(QStringLiteral("The grid was not built: cancelled"));
        // Cells beyond the picture's edge get no line or column to read and turn white, with alpha
        // 1; picture colours carry alpha 0.
        const uchar* line = (img && i < rgb.height()) ? rgb.constScanLine(i) : nullptr;
        for (int j = 0; j < cols; ++j) {
            const size_t k = size_t(i) * size_t(cols) + size_t(j);
            CellRecord& r = gridCells.records[k];
            r.canvasPos = {cell_coord(c.origin.x, j, c.spacing), cell_coord(c.origin.y, i, c.spacing), 0.5f};
            r.colour = (line && j < rgb.width())
                            ? GlColour{line[3 * j] / 255.f, line[3 * j + 1] / 255.f, line[3 * j + 2] / 255.f, 0}
                            : GlColour{1, 1, 1, 1};
            // Column in x and row in y: placeCell and cellIndex find the cell's place from this
            // alone.
            r.cellPos = {float(j), float(i), 0};
            gridCells.sprites[k] = {r.canvasPos, r.colour};
        }
    }
}

void LayoutEngine::buildGrid(const CanvasGeometry& canvas, const ProgressFn& progress)
{
    build_grid(canvas, nullptr, progress);
}

void LayoutEngine::buildGrid(const CanvasGeometry& canvas, const QImage& bitmap, const ProgressFn& progress)
{
    build_grid(canvas, &bitmap, progress);
}

void LayoutEngine::buildFrameLoop(const CanvasGeometry& c)
{
    const float L = c.origin.x, T = c.origin.y, g = c.spacing;
    frameLoop.clear();
    frameLoop.shrink_to_fit();
    // The loop runs one spacing outside the outer lines and ends where it began. With origin 100,
    // 100, spacing 20, 5 columns and 3 rows, x runs from 80 to 200 and y from 80 to 160.
    frameLoop = {{L - g, T - g, 1}, {L + c.columns * g, T - g, 1}, {L + c.columns * g, T + c.rows * g, 1},
                   {L - g, T + c.rows * g, 1}, {L - g, T - g, 1}};
}

void LayoutEngine::cellRecordAt(int i, int j, CellRecord& out) const
{
    // Only the flat index is tested, so the caller keeps j inside the row: with 10 columns, row 0
    // and column 12 would be index 12, the cell at row 1, column 2.
    const int64_t k = int64_t(i) * layoutGeometry.columns + j;
    if (k >= 0 && k < int64_t(gridCells.records.size()))
        out = gridCells.records[size_t(k)];
}

void LayoutEngine::spriteAt(int i, int j, Sprite& out) const
{
    const int64_t k = int64_t(i) * layoutGeometry.columns + j;
    if (k >= 0 && k < int64_t(gridCells.records.size()) && size_t(k) < gridCells.sprites.size())
        out = gridCells.sprites[size_t(k)];
}

// Throws outside the grid, where the readers leave their output alone. Only the logic record is
// replaced; the sprite and the assignment list stay as they are.
void LayoutEngine::setCellRecord(int i, int j, const CellRecord& rec)
{
    const int64_t k = int64_t(i) * layoutGeometry.columns + j;
    if (k < 0 || k >= int64_t(gridCells.records.size()))
        throw std::out_of_range("set_item: cell outside the grid");
    CellRecord& cell = gridCells.records[size_t(k)];
    cell = rec;
}

void LayoutEngine::note_cell(size_t k)
{
    if (m_journal)
        m_journal->cell(m_project, k);
}

void LayoutEngine::note_port(const PointAddress& a)
{
    if (m_journal && a.controller >= 0 && a.port >= 0)
        m_journal->port(m_project, size_t(a.controller), size_t(a.port));
}

void LayoutEngine::note_ports(int controller)
{
    if (m_journal && controller >= 0)
        m_journal->ports(m_project, size_t(controller));
}

void LayoutEngine::note_controllers_from(size_t c)
{
    if (m_journal)
        m_journal->controllersFrom(m_project, c);
}

int64_t LayoutEngine::cellIndex(const CellRecord& rec) const
{
    const int64_t col = int64_t(std::trunc(rec.cellPos.x)), row = int64_t(std::trunc(rec.cellPos.y));
    // Each axis is tested by itself, so a column past the end cannot pass for a cell of the next
    // row.
    if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
        return -1;
    return row * m_cols + col;
}

bool LayoutEngine::relayout(const CanvasGeometry& canvas, const QImage&)
{
    bool done = false;
    auto& cs = gridCells.records;
    auto& dots = gridCells.sprites;
    if (!cs.empty()) {
        // At a spacing of 1 or less the cell dots become fully transparent, unless the project has
        // picture colours.
        const bool hide = canvas.spacing <= 1 && m_project.pictureColours.empty();
        for (size_t k = 0; k < cs.size(); ++k) {
            placeCell(k, canvas, true);
            dots[k].color = hide ? GlColour{0, 0, 0, 0} : cs[k].colour;
        }
        // Runs after the loop, when all cells and the points on them have their new positions.
        m_editor.snapshotDrag();
        m_project.sink().updateSprites(dots);
        done = true;
    }
    if (!frameLoop.empty()) {
        buildFrameLoop(canvas);
        m_project.sink().updateFrameLoop(frameLoop);
        done = true;
    }
    return done;
}

// The position is worked out afresh from column and row, not shifted, so repeated zooming adds up
// no rounding error. The points are found through the cell's address list, which must therefore
// match the ports.
void LayoutEngine::placeCell(size_t k, const CanvasGeometry& canvas, bool withPoints)
{
    CellRecord& cell = gridCells.records[k];
    const float g = canvas.spacing;
    const Point3 pos{cell_coord(canvas.origin.x, int(cell.cellPos.x), g),
                       cell_coord(canvas.origin.y, int(cell.cellPos.y), g), 0.5f};
    cell.canvasPos = pos;
    gridCells.sprites[k].pos = pos;
    if (!withPoints)
        return;
    for (const PointAddress& a : m_cellLists[k]) {
        const auto pt = layout_detail::point_at(m_project, a);
        pt.edit([&](CellRecord& r) { r.canvasPos = pos; });
        pt.sprite.pos = pos;
    }
}

// Unlike relayout, this leaves the frame loop and the editor alone and uploads nothing.
void LayoutEngine::placeAll(const CanvasGeometry& canvas)
{
    for (size_t k = 0; k < gridCells.records.size(); ++k)
        placeCell(k, canvas, true);
}

void LayoutEngine::refreshSprites(const CanvasGeometry& canvas, const std::vector<Sprite>& colours)
{
    auto& cs = gridCells.records;
    for (size_t k = 0; k < cs.size(); ++k) {
        placeCell(k, canvas, false);
        // A list shorter than the grid colours the first cells only; the others, or all of them
        // when it is empty, take their own colour.
        gridCells.sprites[k].color = k < colours.size() ? colours[k].color : cs[k].colour;
    }
}

void LayoutEngine::refreshSprites(const CanvasGeometry& canvas)
{
    refreshSprites(canvas, {});
}

// Appends, so without clearing first a second call would leave ten points.
void LayoutEngine::extendRubberBand(QPoint P)
{
    for (int i = 0; i < 5; ++i)
        rubberBand.push_back({float(P.x()), float(P.y()), 1.0f});
    m_project.sink().uploadRubberBand(rubberBand);
}

// The axes are independent: one can be -1 while the other is valid, so callers must test both.
QPoint LayoutEngine::cellAt(QPoint P, const CanvasGeometry& c)
{
    return {nearest_line(P.x(), c.origin.x, c.spacing, c.columns), nearest_line(P.y(), c.origin.y, c.spacing, c.rows)};
}

// The results are boundaries, not cells: an area from 1 to 4 covers cells 1, 2 and 3.
QPoint LayoutEngine::selectCellAt(QPoint P, const CanvasGeometry& c) const
{
    const bool cells = !gridCells.sprites.empty();
    return {boundary_line(P.x(), c.origin.x, c.spacing, c.columns, cells),
            boundary_line(P.y(), c.origin.y, c.spacing, c.rows, cells)};
}
