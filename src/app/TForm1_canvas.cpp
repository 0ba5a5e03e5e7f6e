// The canvas: its view on Panel3, a fresh canvas for a new project, and the
// mouse, wheel and paint handlers that hand gestures to CanvasGestures.
#include "app/CanvasPanel.h"
#include "app/SidePanel.h"
#include "app/StatusBar2.h"
#include "app/TForm1.h"
#include "layout/Tp_back_dot.h"
#include "model/NewProject.h"
#include "render/M_opengl.h"
#include <QPushButton>

void TForm1::createCanvasView()
{
    auto* view = new M_opengl;
    view->setObjectName(QStringLiteral("gl_main"));
    // The panel deletes the previous view; nothing may upload to it any more.
    project.view = nullptr;
    Panel3->setView(view);
    gl_main = view;
    project.view = view;
}

namespace {

// What a fresh canvas takes from the main window before it is reset.
struct CanvasChoice {
    z_canvas_class geometry;
    tcontrooler_type type;
    ic_class chip;
    QString path;
};

}  // namespace

static bool freshCanvas(TForm1& f, const QImage* bitmap)
{
    Project& p = f.project;
    CanvasChoice choice{p.p_canvas, p.Tcontroller_t, p.P_ic, p.p_savepath};
    try {
        p.z_pbackdot->dot_Clear();
        p.z_pbackdot->line_Clear();
        f.FormDestroy();
        f.chs();
        choice.geometry.w_width = float(f.Panel3->width());
        choice.geometry.w_height = float(f.Panel3->height());
        const QString text = bitmap
            ? new_project_from_picture(p, *bitmap, choice.type, choice.chip, choice.path, choice.geometry)
            : new_blank_project(p, choice.type, choice.chip, choice.path, choice.geometry);
        f.status->setPanel(0, text);
        f.side->Button1->setText(p.P_ic.com_name);
        f.side->left_tree_ports();
    } catch (const std::exception&) {
        if (bitmap)
            f.showError(3, QStringLiteral("新建异常"));
        else
            f.showError(4, QStringLiteral("新建异常4"));
        f.Panel3->update();
        if (f.gl_main)
            f.gl_main->update();
        return false;
    }
    if (!bitmap)
        f.set_bottom();
    if (f.gl_main)
        f.gl_main->update();
    return true;
}

bool TForm1::newCanvas()
{
    return freshCanvas(*this, nullptr);
}

bool TForm1::newCanvas(const QImage& bitmap)
{
    return freshCanvas(*this, &bitmap);
}
