#include "layout/Tp_back_dot.h"
#include "model/Project.h"

Tp_back_dot::Tp_back_dot(Project& project) : m_project(project) {}

void Tp_back_dot::dot_Clear()
{
    z_back_dot.dot_cs.clear();
    z_back_dot.dot.clear();
    m_cellLists.clear();
}

static void build_grid(Tp_back_dot& e, std::vector<TPixList>& lists, const z_canvas_class& c,
                       const QImage* img)
{
    const size_t n = size_t(c.h) * size_t(c.w);
    lists.assign(n, {});
    e.z_back_dot.dot_cs.resize(n);
    e.z_back_dot.dot.resize(n);
    QImage rgb;
    if (img)
        rgb = img->convertToFormat(QImage::Format_RGB888);
    for (int i = 0; i < c.h; ++i) {
        const uchar* line = img ? rgb.constScanLine(i) : nullptr;
        for (int j = 0; j < c.w; ++j) {
            const size_t k = size_t(i) * size_t(c.w) + size_t(j);
            z_back_Tcontroller& r = e.z_back_dot.dot_cs[k];
            r = {};
            r.pix = {c.left_top.x + j * c.jiange, c.left_top.y + i * c.jiange, 0.5f};
            r.d_color = line ? gl_color{line[3 * j] / 255.f, line[3 * j + 1] / 255.f, line[3 * j + 2] / 255.f, 0}
                             : gl_color{1, 1, 1, 1};
            r.dot_t = {float(j), float(i), 0};
            r.t_array_dot = &lists[k];
            e.z_back_dot.dot[k] = {r.pix, r.d_color};
        }
    }
}

void Tp_back_dot::create_dot(const z_canvas_class& canvas)
{
    build_grid(*this, m_cellLists, canvas, nullptr);
}

void Tp_back_dot::create_dot(const z_canvas_class& canvas, const QImage& bitmap)
{
    build_grid(*this, m_cellLists, canvas, &bitmap);
}

void Tp_back_dot::create_line(const z_canvas_class& c)
{
    const float L = c.left_top.x, T = c.left_top.y, g = c.jiange;
    z_back_line = {{L - g, T - g, 1}, {L + c.w * g, T - g, 1}, {L + c.w * g, T + c.h * g, 1},
                   {L - g, T + c.h * g, 1}, {L - g, T - g, 1}};
}

void Tp_back_dot::get_arrayback_dot_cs(int i, int j, z_back_Tcontroller& out) const
{
    const int64_t k = int64_t(i) * p_zcanvas.w + j;
    if (k >= 0 && k < int64_t(z_back_dot.dot_cs.size()))
        out = z_back_dot.dot_cs[size_t(k)];
}

void Tp_back_dot::get_arrayback_dot(int i, int j, z_back_array_class& out) const
{
    const int64_t k = int64_t(i) * p_zcanvas.w + j;
    if (k >= 0 && k < int64_t(z_back_dot.dot_cs.size()))
        out = z_back_dot.dot[size_t(k)];
}

void Tp_back_dot::set_item(int i, int j, const z_back_Tcontroller& rec)
{
    z_back_dot.dot_cs.at(size_t(int64_t(i) * p_zcanvas.w + j)) = rec;
}
