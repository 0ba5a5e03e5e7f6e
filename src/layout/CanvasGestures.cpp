#include "layout/CanvasGestures.h"
#include "layout/Tp_back_dot.h"
#include "layout/LayoutData.h"
#include "model/ViewSink.h"
#include <algorithm>
#include <cmath>

namespace {

bool isAreaMode(key_lock m)
{
    return m == k_add_m1 || m == k_add_m2 || m == k_add_m3 || m == k_add_m4;
}

// Rubber band, area tools and the frame editor's area all drag a rectangle.
bool dragsRectangle(key_lock m)
{
    return isAreaMode(m) || m == m_mk;
}

}  // namespace

CanvasGestures::CanvasGestures(LayoutData& project) : m_project(project)
{
    resetSlots();
}

Tp_back_dot& CanvasGestures::engine() const
{
    return *m_project.z_pbackdot;
}

QPoint CanvasGestures::boundary(QPoint pos) const
{
    return engine().get_select_mouse_info(pos, m_project.tools().p_canvas);
}

QPoint CanvasGestures::nearest(QPoint pos) const
{
    return Tp_back_dot::get_mouse_info(pos, m_project.tools().p_canvas);
}

void CanvasGestures::toEditor()
{
    PointEditor& ed = engine().editor();
    ed.pp2 = pp2;
    ed.m_info_e = m_info_e;
}

void CanvasGestures::fromEditor()
{
    PointEditor& ed = engine().editor();
    tree_chang_bool = tree_chang_bool || ed.tree_chang_bool;
    ed.tree_chang_bool = false;
}

void CanvasGestures::resetSlots()
{
    mouse_state[0] = {0, 0, 0};
    mouse_state[1] = {1, 0, 0};
    m_project.tools().p_state.set_mouse({0, 0, 0});
}

bool CanvasGestures::panning() const
{
    return m_project.tools().p_state.get_mouse(2).key_count == 1 && mouse_state[1].key == 2;
}

bool CanvasGestures::has_cir_bool(QPoint c, QPoint size) const
{
    return engine().has_cir_bool(c, size);
}

void CanvasGestures::set_auto_m(int mode)
{
    engine().set_auto_m(mode, m_info_s, m_info_e);
    tree_chang_bool = true;
}

bool CanvasGestures::placeModule()
{
    const int mode = m_project.tools().p_state.get_auto_layer_type_fx();
    const int corner = m_project.tools().p_state.get_mk_port_dir();
    const QPoint s = m_info_e - QPoint(1, 1);
    // The free test covers the block where it is placed.
    const bool placed = engine().place_module(s, mk_hw, mode, corner, ownPort);
    if (placed)
        tree_chang_bool = true;
    return placed;
}

bool CanvasGestures::paintPoint()
{
    const QPoint s = m_info_e - QPoint(1, 1);
    // One point per cell visited: moves within a cell would stack layers.
    if (s == m_lastPainted)
        return false;
    if (!m_project.tools().p_canvas.m_layer_down && has_cir_bool(s, QPoint(1, 1)))
        return false;
    engine().add_onedot(s);
    m_lastPainted = s;
    tree_chang_bool = true;
    return true;
}

CanvasGestures::Outcome CanvasGestures::press(Button b, QPoint pos)
{
    Outcome out;
    pp2 = pos;
    Tc_state& st = m_project.tools().p_state;
    if (b == Middle) {
        mouse_state[0] = {0, 0, 0};
        st.set_mouse(mouse_state[0]);
        mouse_state[1] = st.get_mouse(2);
        pp1 = pos;
        mouse_state[1] = {2, 1, 0};
        st.set_mouse(mouse_state[1]);
        return out;
    }
    if (b == Right) {
        cancel();
        out.cancelled = true;
        out.repaint = true;
        return out;
    }
    const key_lock mode = st.get_key_value();
    if (mode == k_null)
        return out;
    mouse_state_class& ms = mouse_state[0];
    ms = st.get_mouse(1);
    Tp_back_dot& e = engine();
    if (ms.key_count == 0) {
        ms.key = 1;
        pp1 = pos;
        if (dragsRectangle(mode)) {
            m_info_s = boundary(pp1);
            e.sec_clear();
            e.add_secline(pp1);
        }
        ms.key_count = 1;
        switch (mode) {
        case k_select:
            m_info_s = boundary(pp1);
            toEditor();
            e.editor().key_left_selectcir(pp1, ms);
            if (ms.key_type == 1 && ms.key_count == 1) {
                pp1 = e.editor().pp1;
                m_info_s = e.editor().m_info_s;
            }
            fromEditor();
            out.repaint = true;
            break;
        case k_dandian:
            ms = {1, 1, 1};
            st.set_mouse(ms);
            m_lastPainted = {-1, -1};
            paintPoint();
            out.repaint = true;
            break;
        case k_mk:
            ms = {1, 0, 1};
            st.set_mouse(ms);
            placeModule();
            out.repaint = true;
            break;
        default:
            break;
        }
    } else {
        m_info_e = boundary(pos);
        if (isAreaMode(mode)) {
            set_auto_m(int(mode - k_add_m1) + 1);
        } else if (mode == m_mk) {
            out.startAreaTimer = true;
        } else if (mode == k_select && ms.key_type == 2) {
            e.set_select_cir(m_info_s, m_info_e);
        } else if (mode == k_select && ms.key_type == 1) {
            m_info_s = nearest(pos);
            if (m_info_s.x() != -1 && m_info_s.y() != -1) {
                toEditor();
                e.editor().select_movecir_ok(pos);
                fromEditor();
            }
        }
        ms.key_count = 0;
        e.sec_clear();
        out.repaint = true;
    }
    st.set_mouse(ms);
    return out;
}

CanvasGestures::Outcome CanvasGestures::move(QPoint pos)
{
    Outcome out;
    pp2 = pos;
    const int x = pos.x(), y = pos.y();
    out.status[3] = QStringLiteral("[%1,%2]").arg(y).arg(x);
    const z_canvas_class& c = m_project.tools().p_canvas;
    if (c.left_top.x <= x && x <= c.left_top.x + float(c.can_w) && c.left_top.y <= y &&
        y <= c.left_top.y + float(c.can_h)) {
        m_info_e = nearest(pos);
        if (m_info_e.x() != -1 && m_info_e.y() != -1)
            out.status[1] = QStringLiteral("[%1Row%2Col]").arg(m_info_e.y()).arg(m_info_e.x());
    }
    Tc_state& st = m_project.tools().p_state;
    const key_lock mode = st.get_key_value();
    const mouse_state_class slot1 = st.get_mouse(1);
    Tp_back_dot& e = engine();
    if (panning()) {
        move_mk();
        e.rsize(m_project.tools().p_canvas);
        out.panned = true;
        out.repaint = true;
    } else if (slot1.key_count == 1) {
        if (dragsRectangle(mode) || (mode == k_select && slot1.key_type == 2)) {
            auto& band = e.select_line;
            if (band.size() >= 5) {
                const float fx = float(x), fy = float(y), ax = float(pp1.x()), ay = float(pp1.y());
                band[1] = {fx, ay, 1.0f};
                band[2] = {fx, fy, 1.0f};
                band[3] = {ax, fy, 1.0f};
                band[4] = {ax, ay, 1.0f};
                m_project.sink().updat_vabo_selectline(band);
                out.repaint = true;
            }
            m_info_e = boundary(pos);
            m_info_e_mov = m_info_e;
            out.status[2] = QStringLiteral("ADD {[%1Row%2Col][%3Row%4Col]}")
                                .arg(m_info_s.y())
                                .arg(m_info_s.x())
                                .arg(m_info_e.y())
                                .arg(m_info_e.x());
        } else if (mode == k_select && slot1.key_type == 1) {
            e.editor().selec_move(pos);
            out.repaint = true;
        }
    } else if (mode == k_mk) {
        move_addmk();
        out.repaint = true;
    }
    m_info_e = boundary(pos);
    if (mode == k_dandian && mouse_state[0].key_count == 1) {
        st.set_mouse(mouse_state[0]);
        if (paintPoint())
            out.repaint = true;
    }
    return out;
}

CanvasGestures::Outcome CanvasGestures::release(Button b, QPoint pos)
{
    Outcome out;
    pp2 = pos;
    const z_canvas_class& c = m_project.tools().p_canvas;
    if (c.left_top.x <= pos.x() && pos.x() <= c.left_top.x + float(c.can_w) && c.left_top.y <= pos.y() &&
        pos.y() <= c.left_top.y + float(c.can_h))
        m_info_e = nearest(pos);
    if (b == Middle) {
        mouse_state[1] = {2, 0, 0};
        m_project.tools().p_state.set_mouse(mouse_state[1]);
    }
    return out;
}

CanvasGestures::Outcome CanvasGestures::wheel(int delta)
{
    Outcome out;
    out.repaint = delta < 1 ? suoxiao() : fangda();
    return out;
}

namespace {

void afterZoom(LayoutData& p)
{
    z_canvas_class& c = p.tools().p_canvas;
    c.cir_size = int32_t(std::trunc(c.jiange / 2));
    c.can_w = int32_t(std::trunc(float(c.w) * c.jiange));
    c.can_h = int32_t(std::trunc(float(c.h) * c.jiange));
    p.z_pbackdot->set_p_zcanvas(c);
    p.z_pbackdot->rsize(c);
}

}  // namespace

bool CanvasGestures::fangda()
{
    z_canvas_class& c = m_project.tools().p_canvas;
    if (!(c.jiange < 128))
        return false;
    c.jiange = 2 * c.jiange;
    c.left_top.x = (c.left_top.x - float(pp2.x())) * 2 + float(pp2.x());
    c.left_top.y = (c.left_top.y - float(pp2.y())) * 2 + float(pp2.y());
    afterZoom(m_project);
    return true;
}

bool CanvasGestures::suoxiao()
{
    z_canvas_class& c = m_project.tools().p_canvas;
    if (!(c.jiange > 1))
        return false;
    c.jiange = std::trunc(c.jiange / 2);
    c.left_top.x = (c.left_top.x - float(pp2.x())) / 2 + float(pp2.x());
    c.left_top.y = (c.left_top.y - float(pp2.y())) / 2 + float(pp2.y());
    afterZoom(m_project);
    return true;
}

bool CanvasGestures::fit()
{
    z_canvas_class& c = m_project.tools().p_canvas;
    if (c.w <= 0 || c.h <= 0 || engine().cellCount() == 0)
        return false;
    // A margin of half a cell around the grid keeps the border points whole.
    const double room = std::min(double(c.w_width) / (c.w + 1), double(c.w_height) / (c.h + 1));
    double g = 1;
    if (room >= 1) {
        g = std::min(128.0, std::floor(room));
    } else {
        while (g > room && g > 1.0 / 1024)
            g /= 2;
    }
    c.jiange = float(g);
    c.left_top.x = float((double(c.w_width) - c.w * g) / 2 + g / 2);
    c.left_top.y = float((double(c.w_height) - c.h * g) / 2 + g / 2);
    afterZoom(m_project);
    return true;
}

bool CanvasGestures::gridInside() const
{
    const z_canvas_class& c = m_project.tools().p_canvas;
    return c.left_top.x >= 0 && c.left_top.y >= 0 && c.left_top.x + float(c.w - 1) * c.jiange <= c.w_width &&
           c.left_top.y + float(c.h - 1) * c.jiange <= c.w_height;
}

void CanvasGestures::move_mk()
{
    z_canvas_class& c = m_project.tools().p_canvas;
    c.left_top.x = std::trunc(float(pp2.x() - pp1.x()) + c.left_top.x);
    c.left_top.y = std::trunc(float(pp2.y() - pp1.y()) + c.left_top.y);
    Tp_back_dot& e = engine();
    e.set_p_zcanvas(c);
    if (m_project.bmp_dat.size() >= 2)
        e.updat_bakdot(c, m_project.bmp_dat);
    else
        e.updat_bakdot(c);
    pp1 = pp2;
}

void CanvasGestures::move_addmk()
{
    const float g = m_project.tools().p_canvas.jiange;
    const int rows = mk_hw.y(), cols = mk_hw.x();
    if (rows < 1 || cols < 1)
        return;
    gl_MKdot.resize(size_t(rows) * size_t(cols));
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < cols; ++k)
            gl_MKdot[size_t(i) * size_t(cols) + size_t(k)] = {
                {float(pp2.x()) + float(k) * g, float(pp2.y()) + float(i) * g, 0.7f}, {255, 255, 255, 255}};
}

void CanvasGestures::prepareModule(QPoint size)
{
    mk_hw = size;
    gl_MKdot = Tp_back_dot::mk_create(size, m_project.tools().p_canvas.jiange);
}

void CanvasGestures::cancel()
{
    Tc_state& st = m_project.tools().p_state;
    mouse_state[0] = {0, 0, 0};
    st.set_key_down(k_null);
    resetSlots();
    m_project.tools().p_canvas.m_layer_down = false;
    m_project.tools().p_canvas.select_type = 0;
    const int cur = m_project.Tcontroller_t.d_point;
    if (cur >= 0 && size_t(cur) < m_project.Tcontroller.size())
        m_project.Tcontroller[size_t(cur)]->set_auto_layer_type(0);
    Tp_back_dot& e = engine();
    e.rsize(m_project.tools().p_canvas);
    toEditor();
    mouse_state_class ms = mouse_state[0];
    e.editor().key_left_selectcir(PointEditor::kNoClick, ms);
    fromEditor();
    e.sec_clear();
    gl_MKdot.clear();
    st.set_auto_layer_type_fx(0);
}
