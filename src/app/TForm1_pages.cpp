// Editor reset, page layout and the design page's tool buttons.
#include "app/CanvasPanel.h"
#include "model/Language.h"
#include "app/SidePanel.h"
#include "app/TForm1.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "app/ToolGuard.h"
#include "layout/Tp_back_dot.h"
#include "model/ViewSink.h"
#include "model/errors.h"
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// Design page background: blue 30 as the view decodes 0x1E0000.
const QColor kDesignBackground(0, 0, 30);

}  // namespace

// Brings the editor back to its empty state. freshCanvas() calls it before the new project is
// swapped in, so nothing loaded may be in the project yet. The signal goes out last, when the new
// view and the tree are in place.
void TForm1::chs()
{
    toolbar->releaseAll();
    project.p_grid.layer_max = 0;
    view.p_canvas.m_layer_down = false;
    timeline->reset();
    project.reset();
    createCanvasView();
    side->left_tree2();
    if (guard)
        guard->updateHint();
    emit editorReset();
}

// Arranges the window for the current page: 0 hides the timeline and uses the dark blue
// background, the others show it on black. Playback by Timer1 ends on every call, whichever page
// is shown.
void TForm1::set_bottom()
{
    const int page = currentPage();
    switch (page) {
    case 0:
        timeline->hide();
        side->setCurrentIndex(0);
        if (project.bmp_dat.size() >= 2) {
            auto& dots = project.z_pbackdot->z_back_dot.dot;
            // The two lists can differ in length, so only the shorter length is copied: 2500
            // colours for 2400 cells fill all 2400 and leave 100 unused. The dots then go to the
            // sink to be drawn with these colours.
            const size_t n = std::min(dots.size(), project.bmp_dat.size());
            std::copy_n(project.bmp_dat.begin(), n, dots.begin());
            project.sink().updat_vabo_dot(dots);
        }
        Panel3->setBackgroundColor(kDesignBackground);
        break;
    case 1:
        timeline->show();
        side->setCurrentIndex(1);
        Panel3->setBackgroundColor(Qt::black);
        timeline->CellDraw();
        break;
    default:
        timeline->show();
        side->setCurrentIndex(1);
        Panel3->setBackgroundColor(Qt::black);
        project.tcontroller_to_color();
        break;
    }
    side->show();
    timeline->enableChannelGrid();
    timeline->Timer1->stop();
    update();
    Panel3->update();
}

// Centres the grid without changing its scale, each axis by itself. 60 cells of 10 in a width of
// 800 leave (800 - 600) / 2 = 100 at the left. 100 cells would give -100, so the left edge goes to
// 10 + 10 = 20 and the overflow falls at the right.
void TForm1::set_juzhong()
{
    z_canvas_class& c = view.p_canvas;
    const float x = (c.w_width - float(c.w) * c.jiange) / 2;
    const float y = (c.w_height - float(c.h) * c.jiange) / 2;
    c.left_top.x = x > 0 ? x : c.jiange + 10;
    c.left_top.y = y > 0 ? y : c.jiange + 10;
}

void TForm1::Panel3Resize()
{
    // A grid that was whole in view stays whole and centred (the timeline
    // coming and going resizes the canvas too); a zoomed-in or panned view
    // is left where the user put it, except on the design page.
    const bool wasInside = hasGrid() && gestures.gridInside();
    // Written only after wasInside was measured: with the new size already in place, a grid that
    // was whole before a shrink could count as not inside and would not be refitted.
    view.p_canvas.w_width = float(Panel3->width());
    view.p_canvas.w_height = float(Panel3->height());
    project.z_pbackdot->set_p_zcanvas(view.p_canvas);
    if (currentPage() == 0 || wasInside)
        page1_rsize();
    // page1_rsize() only centres, so a grid that no longer fits the smaller panel still has to be
    // scaled down.
    if (wasInside)
        fitIfLarger();
}

void TForm1::page1_rsize()
{
    view.p_canvas.w_width = float(Panel3->width());
    view.p_canvas.w_height = float(Panel3->height());
    set_juzhong();
    // After set_juzhong(), so the back dots are laid out from the new corner and not the former
    // one.
    project.z_pbackdot->set_p_zcanvas(view.p_canvas);
    const bool moved = project.z_pbackdot->rsize(view.p_canvas);
    bool anyPoint = false;
    for (const auto& c : project.Tcontroller)
        for (const auto& port : c->portlist)
            anyPoint = anyPoint || !port.dot.empty();
    // Skipped when no cell moved and no port holds a point.
    if (moved || anyPoint)
        Panel3->update();
}

// Drops the half-done gesture, the tool and the selection, so that nothing begun on one page goes
// on in another. The layout is done before pageChanged goes out, since the view repaints on that
// signal.
void TForm1::PageControl1Change()
{
    gestures.resetSlots();
    gestures.gl_MKdot.clear();
    view.p_state.set_key_down(k_null);
    if (TController_Class* c = currentController())
        c->set_auto_layer_type(0);
    project.z_pbackdot->sec_clear();
    view.p_state.set_auto_layer_type_fx(0);
    set_bottom();
    emit pageChanged(currentPage());
}

bool TForm1::hasGrid() const
{
    return project.z_pbackdot->cellCount() > 0;
}

void TForm1::popupAtButton(QMenu* menu, QToolButton* b)
{
    // The position of a button is relative to its parent, so the parent maps it to the screen. The
    // menu opens 120 to the right of the button's top left corner and 110 below it.
    menu->popup(b->parentWidget()->mapToGlobal(b->pos() + QPoint(120, 110)));
}

void TForm1::b_bmpClick()
{
    // The import makes a new project.
    if (!maybeSave())
        return;
    // Set after the question, so a refused import leaves the earlier choice standing, and before
    // the window is shown. i_dxfClick() opens the same window with 1.
    dxf_bmp = 2;
    showToolWindow(QStringLiteral("TForm4"));
}

void TForm1::i_dxfClick()
{
    if (!maybeSave())
        return;
    dxf_bmp = 1;
    showToolWindow(QStringLiteral("TForm4"));
}

void TForm1::s_addcirClick()
{
    QToolButton* b = tool(QStringLiteral("s_addcir"));
    b->setChecked(false);
    if (!hasGrid()) {
        showGuidance();
        return;
    }
    popupAtButton(toolbar->PopupMenu4, b);
    if (auto c = loadCursor(QStringLiteral("sadd.cur")))
        Panel3->setCursor(*c);
}

void TForm1::m_newportClick()
{
    view.p_state.set_mouse({0, 0, 0});
    view.p_state.set_key_down(k_dandian);
    // Wiring goes on at the next port, or at the next controller after the last port.
    TController_Class* c = currentController();
    // Point painting is already switched on here. Without a controller, or when newPort() fails
    // with a message, the user still has that tool in hand.
    if (!c)
        return;
    // The engine first seats the cursor at the end of the port it names, so
    // a controller reached again continues after its last point.
    try {
        project.newPort();
    } catch (const TavrinoError& e) {
        messageBox(lang::boxCaption(lg), e.message());
        return;
    }
}

void TForm1::m_addpixClick()
{
    view.p_state.set_mouse({0, 0, 0});
    view.p_state.set_key_down(k_dandian);
}

void TForm1::blockClick()
{
    if (auto c = loadCursor(QStringLiteral("12.cur")))
        Panel3->setCursor(*c);
    QToolButton* b = tool(QStringLiteral("block"));
    b->setChecked(false);
    popupAtButton(toolbar->PopupMenu2, b);
}

// `pattern` counts from 1 and must be 1 to 4, as it indexes the table after subtracting 1: pattern
// 3 takes modes[2], k_add_m3. The controller gets the number itself; 0, set on a page change,
// clears it.
void TForm1::wiringPatternClick(int pattern)
{
    static const key_lock modes[] = {k_add_m1, k_add_m2, k_add_m3, k_add_m4};
    toolbar->pressDown(tool(QStringLiteral("block")));
    view.p_state.set_key_down(modes[pattern - 1]);
    if (TController_Class* c = currentController())
        c->set_auto_layer_type(pattern);
}

void TForm1::moduleClick()
{
    tool(QStringLiteral("module"))->setChecked(false);
    if (!hasGrid()) {
        showGuidance();
        return;
    }
    showToolWindow(QStringLiteral("TForm3"));
}

void TForm1::selectClick()
{
    QToolButton* b = tool(QStringLiteral("select"));
    if (!hasGrid()) {
        b->setChecked(false);
        return;
    }
    toolbar->pressDown(b);
    view.p_state.set_key_down(k_select);
    view.p_canvas.select_type = 1;
}

void TForm1::b_congdieClick()
{
    // Follows the button's state, so a second click turns it off again. chs() clears the flag as
    // well.
    view.p_canvas.m_layer_down = tool(QStringLiteral("b_congdie"))->isChecked();
}

void TForm1::p_all_selectClick()
{
    toolbar->pressDown(tool(QStringLiteral("select")));
    view.p_state.set_key_down(k_select);
    view.p_canvas.select_type = 1;
}

void TForm1::p_part_selectClick()
{
    toolbar->pressDown(tool(QStringLiteral("select")));
    view.p_state.set_key_down(k_select);
    view.p_canvas.select_type = 2;
}

void TForm1::left_tree()
{
    // Cheap to call after any press: the tree is rebuilt only when a gesture or a deletion has
    // marked it as changed.
    if (!tree_chang_bool)
        return;
    side->left_tree();
    tree_chang_bool = false;
}

void TForm1::timelineRefresh()
{
    timeline->refresh();
}

void TForm1::yanshi(const Frame& frame)
{
    // A frame of another size would be read past its end.
    if (frame.size() != size_t(project.frame_size())) {
        showError(5, QStringLiteral("阅览内存越界"));
        return;
    }
    timeline->showFrame(frame);
}
