// What the canvas shows on each page of the main window.
#include "layout/Tp_back_dot.h"
#include "document/Project.h"
#include "render/M_opengl.h"

namespace {

// Gives 0 while the project has no z_pbackdot, so the pages skip their cells instead of following
// a null pointer.
int cellCount(const Project& pr)
{
    return pr.z_pbackdot ? int(pr.z_pbackdot->cellCount()) : 0;
}

int frameLoopCount(const Project& pr)
{
    return pr.z_pbackdot ? int(pr.z_pbackdot->z_back_line.size()) : 0;
}

// A cleared rubber band may still sit in its buffer; only a live one is drawn.
int rubberBandCount(const Project& pr)
{
    return pr.z_pbackdot ? int(pr.z_pbackdot->select_line.size()) : 0;
}

} // namespace

void M_opengl::paint_design_page(const CanvasPaint& p)
{
    const Project& pr = *p.project;
    const z_canvas_class& cv = pr.tools().p_canvas;
    const float size = float(cv.cir_size);
    if (!pr.Tcontroller.empty()) {
        // gather_points appends, so both lists are emptied first or the previous paint's points
        // would be drawn again. clear() keeps the capacity, which spares a new allocation on most
        // repaints.
        gl_dot.clear();
        gl_line.clear();
        gather_points(pr.Tcontroller, true, gl_dot, &gl_line);
        if (!gl_dot.empty()) {
            creat_vabo_cir_vao();
            // Takes the last index, while Draw_cir takes the count: 4 points pass 3 here and 4
            // there. The emptiness check above keeps -1 out.
            creat_vabo_cir(gl_dot.data(), int(gl_dot.size()) - 1);
            Draw_cir(int(gl_dot.size()), size);
            creat_vabo_cir_vao_del();
        }
        if (cv.jiange > 64) {
            m_labels.clear();
            collect_labels(pr.Tcontroller, float(m_viewW), float(m_viewH), m_labels);
            for (const PointLabel& l : m_labels)
                TextOut(l.text, l.x, l.y);
        }
        if (p.gl_MKdot && !p.gl_MKdot->empty()) {
            creat_vabo_MK_cir_vao();
            creat_vabo_MK_cir(p.gl_MKdot->data(), int(p.gl_MKdot->size()) - 1);
            Draw_MK_cir(int(p.gl_MKdot->size()), size);
            creat_vabo_MK_cir_vao_del();
        }
        // Holds two entries per segment, so it stays empty when no port has more than one point. A
        // single port of 4 points gives 6 entries.
        if (!gl_line.empty()) {
            creat_vabo_Cir_line(gl_line.data(), int(gl_line.size()) - 1);
            Draw_line_line(int(gl_line.size()), 1);
        }
    }
    // Cells are left out at a cir_size of 2 or less. The second argument turns to 1 once bmp_dat
    // has at least two entries.
    if (cellCount(pr) > 0 && cv.cir_size > 2)
        Draw_dot(cellCount(pr), pr.bmp_dat.size() >= 2 ? 1 : 0, 1);
    Draw_line(frameLoopCount(pr));
    if (rubberBandCount(pr) > 0)
        Draw_sectline(rubberBandCount(pr));
}

void M_opengl::paint_edit_page(const CanvasPaint& p)
{
    const Project& pr = *p.project;
    if (const int cells = cellCount(pr); cells > 0) {
        Draw_dot(cells, 1, float(pr.tools().p_canvas.cir_size));
        // A second pass over the same cells at size 1, dropped while tim_mov_running is set.
        if (!p.tim_mov_running)
            Draw_dot(cells, 2, 1);
    }
    Draw_line(frameLoopCount(pr));
    if (rubberBandCount(pr) > 0)
        Draw_sectline(rubberBandCount(pr));
}

void M_opengl::paint_overview_page(const CanvasPaint& p)
{
    const Project& pr = *p.project;
    if (!pr.Tcontroller.empty()) {
        // While the player runs the points show frame colours from the
        // playback copy, otherwise their controller colours.
        gl_dot.clear();
        // Controllers go in list order here, and no segments are collected. The check above looks
        // at Tcontroller even when the colour copy is the source, so the gathered list needs its
        // own emptiness test.
        gather_points(p.Timer1_running ? pr.Tcontroller_color : pr.Tcontroller, false, gl_dot);
        if (!gl_dot.empty()) {
            creat_vabo_cir_vao();
            creat_vabo_cir(gl_dot.data(), int(gl_dot.size()) - 1);
            Draw_cir(int(gl_dot.size()), float(pr.tools().p_canvas.cir_size));
            creat_vabo_cir_vao_del();
        }
    }
    Draw_line(frameLoopCount(pr));
}
