#include "document/NewProject.h"
#include "model/ControllerModels.h"
#include "model/Language.h"
#include "layout/Tp_back_dot.h"
#include "document/Project.h"
#include "model/ViewSink.h"
#include "model/errors.h"
#include <QFileInfo>
#include <cmath>

static Refusal refusal(const QString& lg, const QString& cn, const QString& en)
{
    const lang::Message m = lang::message(lg, cn, en);
    return {m.text, m.caption};
}

std::optional<Refusal> check_new_project(const NewProjectRequest& r, tcontrooler_type* type)
{
    if (r.chip.com_name.isEmpty())
        return refusal(r.lg, QStringLiteral("选择IC型号"), QStringLiteral("First select IC TYPE"));
    if (r.rows < 1 || r.cols < 1 || r.rows > kMaxGridSide || r.cols > kMaxGridSide
        || int64_t(r.rows) * r.cols > kMaxGridCells)
        return refusal(r.lg,
                       QStringLiteral("画布的行数和列数须在1到%1之间，总点数不超过%2").arg(kMaxGridSide).arg(kMaxGridCells),
                       QStringLiteral("The canvas needs 1 to %1 rows and columns and at most %2 cells")
                           .arg(kMaxGridSide)
                           .arg(kMaxGridCells));
    if (r.t_num < 0 || r.t_num >= int(kControllerModels.size()))
        return refusal(r.lg, QStringLiteral("控制器型号无效"), QStringLiteral("Unknown controller model"));
    if (r.RGB_Class < 0 || r.RGB_Class >= int(kLampTypes.size()))
        return refusal(r.lg, QStringLiteral("灯具类型无效"), QStringLiteral("Unknown lamp type"));
    if (r.pointsPerPort < 1 || r.pointsPerPort > kMaxPointsPerPort)
        return refusal(r.lg, QStringLiteral("端口最大点数须在1到%1之间").arg(kMaxPointsPerPort),
                       QStringLiteral("Max points per port must be 1 to %1").arg(kMaxPointsPerPort));

    tcontrooler_type t;
    t.t_name = r.t_name.isEmpty() ? QLatin1String(kControllerModels[size_t(r.t_num)].name) : r.t_name;
    t.t_num = r.t_num;
    t.RGB_Class = r.RGB_Class;
    t.beiz = r.notes;
    t.port_n = kControllerModels[size_t(r.t_num)].ports;
    t.port_nmax = apply_lamp_factor(model_port_nmax(r.t_num, r.pointsPerPort), r.RGB_Class);
    if (r.t_num == QX_A && t.port_nmax < int64_t(r.rows) * r.cols)
        return Refusal{QStringLiteral("单机最大点数<") + QString::number(t.port_nmax), QStringLiteral("提示")};
    t.port_nmax_t = r.pointsPerPort;
    if (type)
        *type = t;
    return std::nullopt;
}

void set_juzhong(z_canvas_class& c)
{
    const float x = (c.w_width - c.w * c.jiange) / 2;
    const float y = (c.w_height - c.h * c.jiange) / 2;
    c.left_top.x = x > 0 ? x : c.jiange + 10;
    c.left_top.y = y > 0 ? y : c.jiange + 10;
}

QString canvas_status_text(int h, int w)
{
    return QStringLiteral("[画布:%1 X %2]").arg(h).arg(w);
}

void upload_to_view(Project& p)
{
    ViewSink& v = p.sink();
    v.creat_vabo_dot(p.z_pbackdot->z_back_dot.dot);
    v.creat_vabo_line(p.z_pbackdot->z_back_line);
}

// The steps shared by both kinds of new project, after the checks.
static void start_project(Project& p, int h, int w, const tcontrooler_type& type, const ic_class& chip,
                          const QString& path, const z_canvas_class& panel, const QImage* picture,
                          const ProgressFn& progress = {})
{
    p.reset();
    z_canvas_class c = panel;
    c.h = h;
    c.w = w;
    c.jiange = 16;
    c.cir_size = 8;
    c.m_layer_down = false;
    set_juzhong(c);
    c.can_w = int32_t(std::trunc(c.w * c.jiange));
    c.can_h = int32_t(std::trunc(c.h * c.jiange));
    p.p_grid = {h, w, 0};

    tcontrooler_type t = type;
    t.d_point = 0;
    t.d_port = 0;
    t.pix = 0;
    p.Tcontroller_t = t;
    p.P_ic = chip;
    // Absolute once: a later change of working folder cannot move the save.
    p.p_savepath = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();

    Tp_back_dot& e = *p.z_pbackdot;
    e.dot_Clear();
    e.line_Clear();
    e.set_p_zcanvas(c);
    if (picture) {
        e.create_dot(c, *picture, progress);
        p.bmp_dat = e.z_back_dot.dot;
    } else {
        e.create_dot(c, progress);
    }
    e.create_line(c);

    auto ctl = std::make_unique<TController_Class>(int(t.port_n), int(t.port_nmax), int(t.port_nmax_t), t.t_name);
    ctl->set_now(0, 0, 0);
    p.Tcontroller.push_back(std::move(ctl));
    upload_to_view(p);
}

QString new_project(Project& p, const NewProjectRequest& r, const z_canvas_class& panel)
{
    tcontrooler_type t;
    if (const auto no = check_new_project(r, &t))
        throw TavrinoError(no->message);
    start_project(p, r.rows, r.cols, t, r.chip, r.path, panel, nullptr);
    return canvas_status_text(r.rows, r.cols);
}

QString new_project_from_picture(Project& p, const QImage& picture, const tcontrooler_type& type,
                                 const ic_class& chip, const QString& path, const z_canvas_class& panel,
                                 const ProgressFn& progress)
{
    const int h = picture.height(), w = picture.width();
    if (picture.isNull() || h < 1 || w < 1)
        throw TavrinoError(QStringLiteral("The picture is empty or could not be read"));
    if (h > kMaxGridSide || w > kMaxGridSide || int64_t(h) * w > kMaxGridCells)
        throw TavrinoError(QStringLiteral("The picture of %1 × %2 pixels is too large for a grid (at most %3 cells)")
                               .arg(w)
                               .arg(h)
                               .arg(kMaxGridCells));
    if (type.port_n < 0 || type.port_n > 8)
        throw TavrinoError(QStringLiteral("A controller has 1 to 8 ports, not %1").arg(type.port_n));
    start_project(p, h, w, type, chip, path, panel, &picture, progress);
    return canvas_status_text(h, w);
}

QString new_blank_project(Project& p, const tcontrooler_type& type, const ic_class& chip, const QString& path,
                          const z_canvas_class& panel, const ProgressFn& progress)
{
    const int h = panel.h, w = panel.w;
    if (h < 1 || w < 1 || h > kMaxGridSide || w > kMaxGridSide || int64_t(h) * w > kMaxGridCells)
        throw TavrinoError(QStringLiteral("A grid of %1 × %2 cells cannot be built (at most %3 cells)")
                               .arg(w)
                               .arg(h)
                               .arg(kMaxGridCells));
    if (type.port_n < 0 || type.port_n > 8)
        throw TavrinoError(QStringLiteral("A controller has 1 to 8 ports, not %1").arg(type.port_n));
    start_project(p, h, w, type, chip, path, panel, nullptr, progress);
    return canvas_status_text(h, w);
}
