#pragma once
// The layout engine: the grid of cells (logic and render record per cell),
// the frame loop and rubber band, mouse-to-cell mappings, and every wiring,
// module, selection and delete operation.
#include "model/records.h"
#include <QImage>
#include <QPoint>
#include <vector>

class Project;

class Tp_back_dot {
public:
    explicit Tp_back_dot(Project& project);

    z_canvas_class p_zcanvas;
    tcontroller_cc z_back_dot;           // per-cell logic (dot_cs) and render (dot) records
    std::vector<m_Tpoint> z_back_line;   // frame loop, 5 points
    std::vector<m_Tpoint> select_line;   // rubber band, 5 points

    void set_p_zcanvas(const z_canvas_class& c) { p_zcanvas = c; }
    z_canvas_class get_p_zcanvas() const { return p_zcanvas; }

    // Grid building (after the lists were cleared).
    void create_dot(const z_canvas_class& canvas);
    // One cell per pixel of a 24-bit picture; cell colour (R,G,B,0).
    void create_dot(const z_canvas_class& canvas, const QImage& bitmap);
    void create_line(const z_canvas_class& canvas);
    void dot_Clear();
    void line_Clear() { z_back_line.clear(); }
    void sec_clear() { select_line.clear(); }

    // Cell access by row and column (flat index i*w+j, stored w).
    void get_arrayback_dot_cs(int i, int j, z_back_Tcontroller& out) const;
    void get_arrayback_dot(int i, int j, z_back_array_class& out) const;
    void set_item(int i, int j, const z_back_Tcontroller& rec);

    size_t cellCount() const { return z_back_dot.dot_cs.size(); }
    // The assignment list of cell k, owned by the grid.
    TPixList& cellAssignments(size_t k) { return m_cellLists[k]; }

protected:
    Project& m_project;
    std::vector<TPixList> m_cellLists;  // owns every cell's t_array_dot
};
