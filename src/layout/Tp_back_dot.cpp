/*
 * Keeps the grid of cells, computes where they lie on the canvas and maps mouse positions back to
 * them. The cell records, the drawn dots and the assignment lists are parallel arrays with one
 * row-by-row index, so they are sized together. A cell's dot_t holds its column and row and stays
 * fixed, while pix is derived from it again when the origin or spacing changes. The note functions
 * pass upcoming changes to a journal if one is set.
 */
#include "layout/Tp_back_dot.h"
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

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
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
    // With origin 100, step 10 and 5 lines: 99 gives 0, 101 gives 1, 139 gives 4, and 140, the
    // last line, gives 5. These two outer cases are answered even when there are no cells.
    if (p < double(origin))
        return 0;
    if (p >= double(origin) + double(n - 1) * double(g))
        return n;
    if (!haveCells || !(g > 0) || n <= 0)
        return -1;
    // The first line whose position is at or past p, found arithmetically and
    // settled against the stored float positions.
    int i = int(std::clamp(std::ceil((p - double(origin)) / double(g)), 0.0, double(n - 1)));
    // The estimate uses double while positions are float, so it can be one line off near a
    // boundary. The two loops correct it in either direction.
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

Tp_back_dot::Tp_back_dot(LayoutData& project) : m_project(project), m_editor(project, *this) {}

// Rows and columns go to zero with the cells, so cell_of then finds no cell for any record. The
// outline and p_zcanvas are kept.
void Tp_back_dot::dot_Clear()
{
    z_back_dot.dot_cs.clear();
    z_back_dot.dot.clear();
    m_cellLists.clear();
    m_rows = m_cols = 0;
}

// Exchanges everything that describes the grid, including its lines and lists, so that sizes and
// arrays stay matched. The project, editor and journal stay with their objects.
void Tp_back_dot::swap_grid(Tp_back_dot& o)
{
    std::swap(p_zcanvas, o.p_zcanvas);
    z_back_dot.dot_cs.swap(o.z_back_dot.dot_cs);
    z_back_dot.dot.swap(o.z_back_dot.dot);
    z_back_line.swap(o.z_back_line);
    select_line.swap(o.select_line);
    m_cellLists.swap(o.m_cellLists);
    std::swap(m_rows, o.m_rows);
    std::swap(m_cols, o.m_cols);
}

// Sizes all arrays first, then fills them row by row. Negative dimensions count as zero, and all
// assignments are dropped.
void Tp_back_dot::build_grid(const z_canvas_class& c, const QImage* img, const ProgressFn& progress)
{
    const int rows = std::max(c.h, 0), cols = std::max(c.w, 0);
    const size_t n = size_t(rows) * size_t(cols);
    m_cellLists.assign(n);
    z_back_dot.dot_cs.assign(n, {});
    z_back_dot.dot.assign(n, {});
    // assign keeps the old capacity, so a smaller grid would otherwise hold on to the memory of a
    // larger one.
    z_back_dot.dot_cs.shrink_to_fit();
    z_back_dot.dot.shrink_to_fit();
    m_rows = rows;
    m_cols = cols;
    QImage rgb;
    // The fixed format gives three bytes per pixel, which the 3 * j indexing below depends on.
    if (img)
        rgb = img->convertToFormat(QImage::Format_RGB888);
    // Asked about every 64k cells or so, so a cancel is felt at once.
    const int rowsPerReport = std::max(1, int(65536 / std::max(cols, 1)));
    for (int i = 0; i < rows; ++i) {
        // Ends the build by exception when progress returns false; rows from i on are then still
        // at their defaults.
        if (progress && i % rowsPerReport == 0 && !progress(int64_t(i) * cols, int64_t(n)))
            throw OperationCancelled(QStringLiteral("The grid was not built: cancelled"));
        const uchar* line = (img && i < rgb.height()) ? rgb.constScanLine(i) : nullptr;
        for (int j = 0; j < cols; ++j) {
            const size_t k = size_t(i) * size_t(cols) + size_t(j);
            z_back_Tcontroller& r = z_back_dot.dot_cs[k];
            r.pix = {cell_coord(c.left_top.x, j, c.jiange), cell_coord(c.left_top.y, i, c.jiange), 0.5f};
            // Cells beyond the image's width or height are white with alpha 1; colours taken from
            // the image have alpha 0.
            r.d_color = (line && j < rgb.width())
                            ? gl_color{line[3 * j] / 255.f, line[3 * j + 1] / 255.f, line[3 * j + 2] / 255.f, 0}
                            : gl_color{1, 1, 1, 1};
            r.dot_t = {float(j), float(i), 0};
            z_back_dot.dot[k] = {r.pix, r.d_color};
        }
    }
}

void Tp_back_dot::create_dot(const z_canvas_class& canvas, const ProgressFn& progress)
{
    build_grid(canvas, nullptr, progress);
}

void Tp_back_dot::create_dot(const z_canvas_class& canvas, const QImage& bitmap, const ProgressFn& progress)
{
    build_grid(canvas, &bitmap, progress);
}

// A closed outline whose fifth point repeats the first, one step outside the outer cells. With L =
// 100, g = 10 and w = 5 the cells span 100 to 140 and the outline 90 to 150.
void Tp_back_dot::create_line(const z_canvas_class& c)
{
    const float L = c.left_top.x, T = c.left_top.y, g = c.jiange;
    z_back_line.clear();
    z_back_line.shrink_to_fit();
    z_back_line = {{L - g, T - g, 1}, {L + c.w * g, T - g, 1}, {L + c.w * g, T + c.h * g, 1},
                   {L - g, T + c.h * g, 1}, {L - g, T - g, 1}};
}

// Leaves out unchanged when the index is outside the grid. The multiplication is done in 64 bits
// so that large grids do not overflow int.
void Tp_back_dot::get_arrayback_dot_cs(int i, int j, z_back_Tcontroller& out) const
{
    const int64_t k = int64_t(i) * p_zcanvas.w + j;
    if (k >= 0 && k < int64_t(z_back_dot.dot_cs.size()))
        out = z_back_dot.dot_cs[size_t(k)];
}

void Tp_back_dot::get_arrayback_dot(int i, int j, z_back_array_class& out) const
{
    const int64_t k = int64_t(i) * p_zcanvas.w + j;
    if (k >= 0 && k < int64_t(z_back_dot.dot_cs.size()) && size_t(k) < z_back_dot.dot.size())
        out = z_back_dot.dot[size_t(k)];
}

void Tp_back_dot::set_item(int i, int j, const z_back_Tcontroller& rec)
{
    const int64_t k = int64_t(i) * p_zcanvas.w + j;
    // Unlike the getters, a write outside the grid throws.
    if (k < 0 || k >= int64_t(z_back_dot.dot_cs.size()))
        throw std::out_of_range("set_item: cell outside the grid");
    z_back_Tcontroller& cell = z_back_dot.dot_cs[size_t(k)];
    cell = rec;
}

void Tp_back_dot::note_cell(size_t k)
{
    if (m_journal)
        m_journal->cell(m_project, k);
}

void Tp_back_dot::note_port(const Tcontroll_pix& a)
{
    // Negative indices mark an address that names no port; they must be stopped before the cast
    // turns them into huge values.
    if (m_journal && a.tcontoller_n >= 0 && a.port_n >= 0)
        m_journal->port(m_project, size_t(a.tcontoller_n), size_t(a.port_n));
}

void Tp_back_dot::note_ports(int controller)
{
    if (m_journal && controller >= 0)
        m_journal->ports(m_project, size_t(controller));
}

void Tp_back_dot::note_controllers_from(size_t c)
{
    if (m_journal)
        m_journal->controllersFrom(m_project, c);
}

// Uses dot_t and not pix, so a point being dragged still reports the cell it is wired to. With 10
// columns, dot_t (3, 2) gives 23; -1 means outside the grid.
int64_t Tp_back_dot::cell_of(const z_back_Tcontroller& rec) const
{
    const int64_t col = int64_t(std::trunc(rec.dot_t.x)), row = int64_t(std::trunc(rec.dot_t.y));
    if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
        return -1;
    return row * m_cols + col;
}

// Recomputes cells, dots and wired points for the canvas and hands the results to the sink.
// Returns true when there were cells or an outline to update.
bool Tp_back_dot::rsize(const z_canvas_class& canvas, const QImage&)
{
    bool done = false;
    auto& cs = z_back_dot.dot_cs;
    auto& dots = z_back_dot.dot;
    if (!cs.empty()) {
        // At a spacing of 1 or less without bitmap data the dots turn fully transparent. Only the
        // drawn colour changes; d_color survives, so a wider spacing brings the dots back.
        const bool hide = canvas.jiange <= 1 && m_project.bmp_dat.empty();
        const float L = canvas.left_top.x, T = canvas.left_top.y, g = canvas.jiange;
        for (size_t k = 0; k < cs.size(); ++k) {
            z_back_Tcontroller& cell = cs[k];
            const m_Tpoint pos{cell_coord(L, int(cell.dot_t.x), g), cell_coord(T, int(cell.dot_t.y), g), 0.5f};
            cell.pix = pos;
            dots[k].pix = pos;
            dots[k].color = hide ? gl_color{0, 0, 0, 0} : cell.d_color;
            // All points stacked on the cell share its position.
            for (const Tcontroll_pix& a : m_cellLists[k]) {
                const auto pt = layout_detail::point_at(m_project, a);
                pt.edit([&](z_back_Tcontroller& r) { r.pix = pos; });
                pt.dot.pix = pos;
            }
        }
        // Comes after the loop, when the points already carry their new positions.
        m_editor.tcontroller_select_array();
        m_project.sink().updat_vabo_dot(dots);
        done = true;
    }
    if (!z_back_line.empty()) {
        create_line(canvas);
        m_project.sink().updat_vabo_line(z_back_line);
        done = true;
    }
    return done;
}

// The same position pass as rsize, but without touching colours, the editor or the sink.
void Tp_back_dot::place_all(const z_canvas_class& canvas)
{
    auto& cs = z_back_dot.dot_cs;
    const float L = canvas.left_top.x, T = canvas.left_top.y, g = canvas.jiange;
    for (size_t k = 0; k < cs.size(); ++k) {
        const m_Tpoint pos{cell_coord(L, int(cs[k].dot_t.x), g), cell_coord(T, int(cs[k].dot_t.y), g), 0.5f};
        cs[k].pix = pos;
        z_back_dot.dot[k].pix = pos;
        for (const Tcontroll_pix& a : m_cellLists[k]) {
            const auto pt = layout_detail::point_at(m_project, a);
            pt.edit([&](z_back_Tcontroller& r) { r.pix = pos; });
            pt.dot.pix = pos;
        }
    }
}

// Places cells and dots but not wired points. A cell without an entry in colours shows its own
// d_color, which is not overwritten by the colours given.
void Tp_back_dot::updat_bakdot(const z_canvas_class& canvas, const std::vector<z_back_array_class>& colours)
{
    auto& cs = z_back_dot.dot_cs;
    const float L = canvas.left_top.x, T = canvas.left_top.y, g = canvas.jiange;
    for (size_t k = 0; k < cs.size(); ++k) {
        const m_Tpoint pos{cell_coord(L, int(cs[k].dot_t.x), g), cell_coord(T, int(cs[k].dot_t.y), g), 0.5f};
        cs[k].pix = pos;
        z_back_dot.dot[k].pix = pos;
        z_back_dot.dot[k].color = k < colours.size() ? colours[k].color : cs[k].d_color;
    }
}

void Tp_back_dot::updat_bakdot(const z_canvas_class& canvas)
{
    updat_bakdot(canvas, {});
}

void Tp_back_dot::add_secline(QPoint P)
{
    // All five points of the closed rectangle start at P, so it has no extent yet.
    for (int i = 0; i < 5; ++i)
        select_line.push_back({float(P.x()), float(P.y()), 1.0f});
    m_project.sink().creat_vabo_sectline(select_line);
}

// x gives the column and y the row, each 1-based and each -1 on its own when outside the band.
QPoint Tp_back_dot::get_mouse_info(QPoint P, const z_canvas_class& c)
{
    return {nearest_line(P.x(), c.left_top.x, c.jiange, c.w), nearest_line(P.y(), c.left_top.y, c.jiange, c.h)};
}

QPoint Tp_back_dot::get_select_mouse_info(QPoint P, const z_canvas_class& c) const
{
    const bool cells = !z_back_dot.dot.empty();
    return {boundary_line(P.x(), c.left_top.x, c.jiange, c.w, cells),
            boundary_line(P.y(), c.left_top.y, c.jiange, c.h, cells)};
}
