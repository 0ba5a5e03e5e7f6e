#include "document/Project.h"
#include "model/Language.h"
#include "layout/LayoutChanges.h"
#include "layout/Tp_back_dot.h"
#include "model/ViewSink.h"
#include <algorithm>
#include <cmath>
#include <stdexcept>

Project::Project()
{
    reset();
}

Project::~Project() = default;

void Project::reset()
{
    clearHistory();
    Tcontroller.clear();
    Tcontroller_color.clear();
    ZTcolor_list.clear();
    ZTcolor_list.emplace_back();
    ZTColor_n = 0;
    ZTcolor_copy.clear();
    select_dot.clear();
    Com_IC.clear();
    bmp_dat.clear();
    // The fresh engine lays out with the geometry the old one used.
    const z_canvas_class placed = z_pbackdot ? z_pbackdot->p_zcanvas : z_canvas_class{};
    z_pbackdot = std::make_unique<Tp_back_dot>(*this);
    z_pbackdot->set_p_zcanvas(placed);
    TotalFrames = 0;
    TotalFrames_d = 0;
    p_grid.layer_max = 0;
}

int Project::add_scene()
{
    ZTColor_n = int(ZTcolor_list.size());
    ZTcolor_list.emplace_back();
    return ZTColor_n;
}

void Project::delete_current_scene()
{
    if (ZTColor_n <= 0)
        ZTcolor_list.at(0).ZTcolor.clear();
    else if (size_t(ZTColor_n) < ZTcolor_list.size())
        ZTcolor_list.erase(ZTcolor_list.begin() + ZTColor_n);
    ZTColor_n = int(ZTcolor_list.size()) - 1;
    ZTcolor_list[size_t(ZTColor_n)].ZTcolor.shrink_to_fit();
    TotalFrames = int(currentScene().ZTcolor.size());
}

void Project::choose_scene(int n)
{
    // A bad index must not leave the project without a current scene.
    if (n < 0 || size_t(n) >= ZTcolor_list.size())
        throw std::out_of_range("no such scene");
    ZTColor_n = n;
    TotalFrames = int(currentScene().ZTcolor.size());
    TotalFrames_d = TotalFrames - 1;
}

QString Project::scene_label(int index, const QString& lg)
{
    return lang::pick(lg, QStringLiteral("花样[%1]"), QStringLiteral("Extract[%1]")).arg(index + 1);
}

void Project::tcontroller_to_color()
{
    playback_copy(Tcontroller, Tcontroller_t, Tcontroller_color);
}

int Project::frame_index(const z_back_Tcontroller& rec, int w)
{
    return int(std::trunc(double(w) * double(rec.dot_t.y) + double(rec.dot_t.x)));
}

static gl_color shown(const t_color& c, bool white)
{
    if (white)
        return {c.w / 255.f, c.w / 255.f, c.w / 255.f, 0.5f};
    return {c.r / 255.f, c.g / 255.f, c.b / 255.f, 0.5f};
}

void Project::show_frame_on_grid(const Frame& f, bool whiteChannel)
{
    auto& cells = z_pbackdot->z_back_dot;
    const size_t n = std::min(f.size(), cells.dot.size());
    for (size_t k = 0; k < n; ++k) {
        const gl_color c = shown(f[k], whiteChannel);
        cells.dot[k].color = c;
        cells.dot_cs[k].d_color = c;
    }
}

void Project::show_frame_on_playback(const Frame& f, bool whiteChannel)
{
    const int w = p_grid.w;
    for (auto& c : Tcontroller_color)
        for (auto& port : c->portlist)
            for (size_t k = 0; k < port.dot.size(); ++k) {
                const int idx = frame_index(port.dot_cs[k], w);
                if (idx >= 0 && size_t(idx) < f.size())
                    port.dot[k].color = shown(f[size_t(idx)], whiteChannel);
            }
}
