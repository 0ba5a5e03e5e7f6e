// The canvas: its view on Panel3, a fresh canvas for a new project, and the
// mouse, wheel and paint handlers that hand gestures to CanvasGestures.
#include "app/CanvasPanel.h"
#include "app/CanvasView.h"
#include "app/ProgressRunner.h"
#include "app/SidePanel.h"
#include "app/StatusBar2.h"
#include "app/TForm1.h"
#include "app/TForm3.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "layout/Tp_back_dot.h"
#include "document/NewProject.h"
#include "model/Language.h"
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

// Runs again at each editor reset, through chs(). What outlives a view (the dialog, the button and
// tree connections) must therefore be made once only; what belongs to a view is made anew.
void TForm1::createCanvasView()
{
    // The module dialog is made once, with the first view at start-up.
    if (!toolWindow(QStringLiteral("TForm3")))
        registerToolWindow(QStringLiteral("TForm3"), new TForm3(*this));
    // Without Qt::UniqueConnection each reset would add one more connection, and a single click
    // would then delete or select several times over.
    connect(side->f1_b2, &QPushButton::clicked, this, &TForm1::f1_b2Click, Qt::UniqueConnection);
    connect(tool(QStringLiteral("delcir")), &QToolButton::clicked, this, &TForm1::delcirClick, Qt::UniqueConnection);
    connect(side->TreeView1, &QTreeWidget::itemClicked, this, &TForm1::TreeView1Click, Qt::UniqueConnection);

    auto* view = new CanvasView(*this);
    view->setPaintHandler([this](M_opengl&) { FormPaint(); });
    // The panel deletes the previous view; nothing may upload to it any more.
    project.view = nullptr;
    Panel3->setView(view);
    gl_main = view;
    project.view = view;
    // Page layout and the timeline repaint the panel; the view is what shows.
    connect(this, &TForm1::pageChanged, view, qOverload<>(&QWidget::update));
    // These two connections need no uniqueness check: their receiver is the new view, and Qt drops
    // those of the previous view when that view is deleted.
    connect(timeline, &TimelinePanel::repaintRequested, view, qOverload<>(&QWidget::update));
    gestures.resetSlots();
    gestures.gl_MKdot.clear();
    gestures.tree_chang_bool = false;
}

namespace {

// What a fresh canvas takes from the main window before it is reset.
struct CanvasChoice {
    // Held by value, so the panel size written into it for the build does not reach view.p_canvas
    // if the build is cancelled.
    z_canvas_class geometry;
    tcontrooler_type type;
    ic_class chip;
    QString path;
};

}  // namespace

// Builds first and replaces second. Every early return comes before the first change to the open
// project. A null `bitmap` makes a blank grid, otherwise the picture is turned into one. A cancel
// returns false quietly; a failure shows a message first.
static bool freshCanvas(TForm1& f, const QImage* bitmap)
{
    Project& p = f.project;
    CanvasChoice choice{f.view.p_canvas, p.Tcontroller_t, p.P_ic, p.p_savepath};
    choice.geometry.w_width = float(f.Panel3->width());
    choice.geometry.w_height = float(f.Panel3->height());
    // Built into a project of its own under a progress dialog; the open
    // project goes only once the new grid is complete, so a cancel or a
    // failure leaves it as it was.
    auto fresh = std::make_unique<Project>();
    QString text;
    try {
        const bool cn = lang::chinese(f.lg);
        ProgressRunner progress(&f, cn ? QStringLiteral("正在建立画布 %1 X %2").arg(choice.geometry.h).arg(choice.geometry.w)
                                       : QStringLiteral("Building the canvas %1 X %2").arg(choice.geometry.h).arg(choice.geometry.w),
                                cn ? QStringLiteral("取消") : QStringLiteral("Cancel"));
        text = bitmap ? new_project_from_picture(*fresh, *bitmap, choice.type, choice.chip, choice.path, choice.geometry,
                                                 progress.callback())
                      : new_blank_project(*fresh, choice.type, choice.chip, choice.path, choice.geometry, progress.callback());
    } catch (const OperationCancelled&) {
        return false;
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
    p.z_pbackdot->dot_Clear();
    p.z_pbackdot->line_Clear();
    f.FormDestroy();
    f.chs();
    // Must follow chs(), which resets the project: swapped in earlier, the new grid would be wiped
    // by that reset. chs() has also put the new view in place, which upload_to_view() below fills.
    swap_documents(p, *fresh);
    p.viewNewGrid();
    fresh.reset();
    upload_to_view(p);
    f.status->setPanel(0, text);
    f.side->Button1->setText(p.P_ic.com_name);
    f.side->left_tree_ports();
    // The previous project's frame count goes with it.
    f.timelineRefresh();
    if (!bitmap)
        f.set_bottom();
    f.updateHistoryActions();
    f.fitIfLarger();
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

// ---- mouse, wheel and paint ------------------------------------------------

namespace {

// Buttons other than middle and right count as left.
CanvasGestures::Button gestureButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::MiddleButton: return CanvasGestures::Middle;
    case Qt::RightButton: return CanvasGestures::Right;
    default: return CanvasGestures::Left;
    }
}

}  // namespace

// Names the undo command for the tool in hand. With the select tool the selection decides: nothing
// selected gives "Select", one or more points give "Move". A press can change both, so
// Panel3MouseDown() asks before it passes the press on.
QString TForm1::gestureName() const
{
    switch (view.p_state.get_key_value()) {
    case k_dandian: return QStringLiteral("Paint points");
    case k_mk: return QStringLiteral("Add module");
    case k_add_m1:
    case k_add_m2:
    case k_add_m3:
    case k_add_m4: return QStringLiteral("Add area");
    case k_select: return project.select_dot.empty() ? QStringLiteral("Select") : QStringLiteral("Move");
    default: return QStringLiteral("Edit");
    }
}

// Carries what a gesture reports over to the window. A status entry without a value leaves the
// text of its panel as it is, so a gesture fills in only the panels it has news for.
static void applyOutcome(TForm1& f, const CanvasGestures::Outcome& o)
{
    for (int i = 0; i < int(o.status.size()); ++i)
        if (o.status[size_t(i)])
            f.status->setPanel(i, *o.status[size_t(i)]);
    // Page 2 shows colours worked out from the controllers, and these are worked out again once
    // the canvas has been panned.
    if (o.panned && f.currentPage() == 2)
        f.project.tcontroller_to_color();
    if (o.startAreaTimer) {
        f.timeline->tim_mov->setInterval(500);
        f.timeline->tim_mov->start();
    }
    // Moves the mark from the gestures to the window, where left_tree() looks for it. It is
    // cleared at the source so that one change does not rebuild the tree again after every later
    // gesture.
    if (f.gestures.tree_chang_bool) {
        f.tree_chang_bool = true;
        f.gestures.tree_chang_bool = false;
    }
    if (o.repaint && f.gl_main)
        f.gl_main->update();
}

void TForm1::Panel3MouseDown(Qt::MouseButton button, QPoint pos)
{
    try {
        if (button == Qt::RightButton) {
            if (auto c = loadCursor(QStringLiteral("12.cur")))
                Panel3->setCursor(*c);
            emit canvasRightClick();
            timeline->tim_mov->stop();  // the frame editor's area operation ends
            toolbar->releaseAll();
        }
        // Read at each press, so a change of the box counts from the next press on without a
        // signal of its own.
        if (QWidget* w = toolWindow(QStringLiteral("TForm3")))
            if (auto* box = w->findChild<QCheckBox*>(QStringLiteral("f3_CheckBox1")))
                gestures.ownPort = box->isChecked();
        // A tool's gesture runs from the press that starts it to the press
        // that ends it (its slot back at rest); all it changes is one command.
        const bool edits = button == Qt::LeftButton || button == Qt::RightButton;
        // A gesture can still be open although its slot is at rest, for instance when the tool was
        // changed half way. It is closed here under its own command, so the new press does not
        // join it. A right press closes an open gesture whatever the slot says.
        if (edits && (button == Qt::RightButton || view.p_state.get_mouse(1).key_count == 0) && project.inGesture())
            project.endGesture(gestureName());
        if (edits && !project.inGesture()) {
            if (button == Qt::RightButton)
                project.beginLayoutGesture();
            else
                project.beginGesture();
        }
        // Taken before the press, while the tool and the selection are still those the user acted
        // with.
        const QString name = button == Qt::RightButton ? QStringLiteral("Cancel") : gestureName();
        try {
            applyOutcome(*this, gestures.press(gestureButton(button), pos));
        } catch (...) {
            // Closed on failure too, or the next press would find the gesture open and add its
            // changes to the failed one. The outer handler then shows the message.
            if (project.inGesture())
                project.endGesture(name);
            throw;
        }
        // A tool that needs two presses leaves key_count above 0 after the first, so the gesture
        // stays open; the second brings it back to 0 and ends it. A tool done in one press begins
        // and ends its command within this call.
        if (project.inGesture() && (button == Qt::RightButton || view.p_state.get_mouse(1).key_count == 0))
            project.endGesture(name);
        left_tree();
    } catch (const std::exception&) {
        showError(2, QStringLiteral("页面转换失败"));
    }
}

void TForm1::Panel3MouseMove(QPoint pos)
{
    try {
        // Painting only flags the tree; the next press rebuilds it.
        applyOutcome(*this, gestures.move(pos));
    } catch (const std::exception&) {
        showError(2, QStringLiteral("页面转换失败"));
    }
}

void TForm1::Panel3MouseUp(Qt::MouseButton button, QPoint pos)
{
    applyOutcome(*this, gestures.release(gestureButton(button), pos));
}

void TForm1::FormMouseWheel(int delta, QPoint globalPos)
{
    // The position comes in screen coordinates and is mapped to the panel first; a turn of the
    // wheel over any other part of the window does not touch the canvas.
    if (!Panel3->rect().contains(Panel3->mapFromGlobal(globalPos)))
        return;
    applyOutcome(*this, gestures.wheel(delta));
    if (currentPage() == 2)
        project.tcontroller_to_color();
}

void TForm1::FormPaint()
{
    if (!gl_main)
        return;
    try {
        const QColor bg = Panel3->backgroundColor();
        // Packed with red in the lowest byte and blue in the third: the design page's (0, 0, 30)
        // gives 30 << 16 = 0x1E0000.
        gl_main->clearcolor(uint32_t(bg.red()) | uint32_t(bg.green()) << 8 | uint32_t(bg.blue()) << 16);
        gl_main->clear();
        // Carries the project and the module points by address, so it is valid only for this one
        // paint call.
        CanvasPaint p;
        p.page = currentPage();
        p.project = &project;
        p.gl_MKdot = &gestures.gl_MKdot;
        p.Timer1_running = timeline->Timer1->isActive();
        p.tim_mov_running = timeline->tim_mov->isActive();
        switch (p.page) {
        case CanvasPaint::Design: gl_main->paint_design_page(p); break;
        case CanvasPaint::Edit: gl_main->paint_edit_page(p); break;
        case CanvasPaint::Overview: gl_main->paint_overview_page(p); break;
        default: break;
        }
    } catch (const std::exception&) {
        // No box from inside a paint: it would paint again underneath it.
        QTimer::singleShot(0, this, [this] { showError(1, QStringLiteral("界面内存溢出")); });
    }
}

void TForm1::delcirClick()
{
    if (project.deleteSelection()) {
        // Set before the call, since left_tree() returns at once without it.
        tree_chang_bool = true;
        left_tree();
    }
    if (gl_main)
        gl_main->update();
}

void TForm1::f1_b2Click()
{
    delcirClick();
    if (gl_main)
        gl_main->update();
}

void TForm1::TreeView1Click(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // A child row is a port and passes both indexes, controller and port; a top-level row is a
    // controller and passes only its own.
    if (QTreeWidgetItem* parent = node->parent()) {
        project.treeClick(side->TreeView1->indexOfTopLevelItem(parent), parent->indexOfChild(node));
    } else {
        const int c = side->TreeView1->indexOfTopLevelItem(node);
        // The tree is rebuilt later than the project changes, so a row may stand for a controller
        // that is gone. The check comes before the index is used.
        if (c < 0 || size_t(c) >= project.Tcontroller.size())
            return;
        // Port rows are made at the first click on a controller and not again while it has any.
        // Ports with 10, 0 and 5 points give "P:10", "P:0" and "P:5", counted at that moment.
        if (node->childCount() == 0)
            for (const auto& port : project.Tcontroller[size_t(c)]->portlist)
                new QTreeWidgetItem(node, {QStringLiteral("P:%1").arg(port.dot.size())});
        project.treeClick(c);
    }
    if (gl_main)
        gl_main->update();
}

void TForm1::fitToWindow()
{
    view.p_canvas.w_width = float(Panel3->width());
    view.p_canvas.w_height = float(Panel3->height());
    if (!gestures.fit())
        return;
    if (currentPage() == 2)
        project.tcontroller_to_color();
    if (gl_main)
        gl_main->update();
}

// A grid that lies wholly in view keeps its scale and place; any other is refitted through
// fitToWindow().
void TForm1::fitIfLarger()
{
    view.p_canvas.w_width = float(Panel3->width());
    view.p_canvas.w_height = float(Panel3->height());
    if (!gestures.gridInside())
        fitToWindow();
}
