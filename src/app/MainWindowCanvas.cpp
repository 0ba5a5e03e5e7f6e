// The canvas: its view on Panel3, a fresh canvas for a new project, and the
// mouse, wheel and paint handlers that hand gestures to CanvasGestures.
#include "app/CanvasPanel.h"
#include "app/CanvasView.h"
#include "app/ProgressRunner.h"
#include "app/SidePanel.h"
#include "app/StatusBar.h"
#include "app/MainWindow.h"
#include "app/ModuleDialog.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "layout/LayoutEngine.h"
#include "document/NewProject.h"
#include "model/Language.h"
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

// Gives Panel3 a new canvas view and points the project at it. This can run many times in one
// session, since a reset of the editor makes a new view, so each step has to bear repeating.
void MainWindow::createCanvasView()
{
    // The module dialog is made once, with the first view at start-up.
    if (!toolWindow(QStringLiteral("TForm3")))
        registerToolWindow(QStringLiteral("TForm3"), new ModuleDialog(windowContext(), gestures));
    // These three join objects that outlive the view. Without UniqueConnection each new view would
    // add another connection, and one click on the delete button would run its handler several
    // times.
    connect(side->f1_b2, &QPushButton::clicked, this, &MainWindow::f1_b2Click, Qt::UniqueConnection);
    connect(tool(QStringLiteral("delcir")), &QToolButton::clicked, this, &MainWindow::delcirClick, Qt::UniqueConnection);
    connect(side->TreeView1, &QTreeWidget::itemClicked, this, &MainWindow::TreeView1Click, Qt::UniqueConnection);

    // This local hides the member of the same name: below, view means the new widget and not the
    // window's ViewState.
    auto* view = new CanvasView(*this);
    view->setPaintHandler([this](GlCanvas&) { FormPaint(); });
    // The panel deletes the previous view; nothing may upload to it any more.
    project.view = nullptr;
    Panel3->setView(view);
    canvasView = view;
    project.view = view;
    // Page layout and the timeline repaint the panel; the view is what shows.
    connect(this, &MainWindow::pageChanged, view, qOverload<>(&QWidget::update));
    // Both connections have the view as receiver, so Qt drops them when the view is deleted and
    // they need no UniqueConnection.
    connect(timeline, &TimelinePanel::repaintRequested, view, qOverload<>(&QWidget::update));
    // The gestures object belongs to the window and survives the old view, so half-finished clicks
    // and the module preview are cleared here by hand.
    gestures.resetSlots();
    gestures.modulePreview.clear();
}

namespace {

// What a fresh canvas takes from the main window before it is reset.
struct CanvasChoice {
    CanvasGeometry geometry;
    ControllerType type;
    Chip chip;
    QString path;
};

}  // namespace

// Replaces the open project with a blank grid when bitmap is null, or with one made from the
// picture. Returns false both on a cancel, which shows no box, and on a failure, which does; in
// either case the open project has not been touched.
static bool freshCanvas(MainWindow& f, const QImage* bitmap)
{
    Project& p = f.project;
    // Copies, so the panel size set next changes only the new project's geometry while the
    // window's own stays as it is if the build does not finish.
    CanvasChoice choice{f.view.canvas, p.controllerType, p.chip, p.filePath};
    choice.geometry.panelWidth = float(f.Panel3->width());
    choice.geometry.panelHeight = float(f.Panel3->height());
    // Built into a project of its own under a progress dialog; the open
    // project goes only once the new grid is complete, so a cancel or a
    // failure leaves it as it was.
    auto fresh = std::make_unique<Project>();
    QString text;
    try {
        const bool cn = lang::chinese(f.languageCode);
        ProgressRunner progress(&f, cn ? QStringLiteral("正在建立画布 %1 X %2").arg(choice.geometry.rows).arg(choice.geometry.columns)
                                       : QStringLiteral("Building the canvas %1 X %2").arg(choice.geometry.rows).arg(choice.geometry.columns),
                                cn ? QStringLiteral("取消") : QStringLiteral("Cancel"));
        text = bitmap ? new_project_from_picture(*fresh, *bitmap, choice.type, choice.chip, choice.path, choice.geometry,
                                                 progress.callback())
                      : new_blank_project(*fresh, choice.type, choice.chip, choice.path, choice.geometry, progress.callback());
    } catch (const OperationCancelled&) {
        // Caught ahead of std::exception because handlers are tried in order; a cancel is the
        // user's choice and gets no error box.
        return false;
    } catch (const std::exception&) {
        if (bitmap)
            f.showError(3, QStringLiteral("新建异常"));
        else
            f.showError(4, QStringLiteral("新建异常4"));
        f.Panel3->update();
        if (f.canvasView)
            f.canvasView->update();
        return false;
    }
    p.engine->clearGrid();
    p.engine->clearFrameLoop();
    // The order matters: FormDestroy empties the old project and detaches its view, chs resets the
    // editor and makes a new view, and only then does the finished document move in. Swapping
    // earlier would let the reset wipe the new grid.
    f.FormDestroy();
    f.chs();
    // Swapped into the same Project object, because the panels and the gestures hold references to
    // it. What was in it goes to fresh, which is released two lines below before the upload.
    swap_documents(p, *fresh);
    p.viewNewGrid();
    fresh.reset();
    upload_to_view(p);
    f.status->setPanel(0, text);
    f.side->Button1->setText(p.chip.name);
    f.side->left_tree_ports();
    // The previous project's frame count goes with it.
    f.timelineRefresh();
    if (!bitmap)
        f.set_bottom();
    f.updateHistoryActions();
    f.fitIfLarger();
    if (f.canvasView)
        f.canvasView->update();
    return true;
}

bool MainWindow::newCanvas()
{
    // Null asks for the blank grid; the geometry, type and chip come from what the caller has
    // already set.
    return freshCanvas(*this, nullptr);
}

bool MainWindow::newCanvas(const QImage& bitmap)
{
    return freshCanvas(*this, &bitmap);
}

// ---- mouse, wheel and paint ------------------------------------------------

namespace {

CanvasGestures::Button gestureButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::MiddleButton: return CanvasGestures::Middle;
    case Qt::RightButton: return CanvasGestures::Right;
    default: return CanvasGestures::Left;
    }
}

}  // namespace

QString MainWindow::gestureName() const
{
    // The Select tool's name depends on the selection at the time of asking: with nothing selected
    // the gesture is "Select", otherwise "Move". A press can change the selection, so
    // Panel3MouseDown asks before handing it on.
    switch (view.toolState.currentMode()) {
    case ToolSinglePoint: return QStringLiteral("Paint points");
    case ToolModule: return QStringLiteral("Add module");
    case ToolArea1:
    case ToolArea2:
    case ToolArea3:
    case ToolArea4: return QStringLiteral("Add area");
    case ToolSelect: return project.selection.empty() ? QStringLiteral("Select") : QStringLiteral("Move");
    default: return QStringLiteral("Edit");
    }
}

static void applyOutcome(MainWindow& f, const CanvasGestures::Outcome& o)
{
    // Each entry stands for the status panel of the same index, and an empty one leaves that
    // panel's text as it was.
    for (int i = 0; i < int(o.status.size()); ++i)
        if (o.status[size_t(i)])
            f.status->setPanel(i, *o.status[size_t(i)]);
    // The overview page plays from a copy of the frames, which has to be rebuilt after a pan; the
    // other pages do without it.
    if (o.panned && f.currentPage() == 2)
        f.project.rebuildPlaybackCopy();
    if (o.startAreaTimer) {
        // Two ticks a second. Starting a timer that already runs begins its interval anew.
        f.timeline->areaTimer->setInterval(500);
        f.timeline->areaTimer->start();
    }
    if (o.repaint && f.canvasView)
        f.canvasView->update();
}

void MainWindow::Panel3MouseDown(Qt::MouseButton button, QPoint pos)
{
    try {
        // A right press cancels, so the tools are put away before the gesture code sees it. The
        // signal goes out first, letting listeners act while the tool buttons are still down.
        if (button == Qt::RightButton) {
            if (auto c = loadCursor(QStringLiteral("12.cur")))
                Panel3->setCursor(*c);
            emit canvasRightClick();
            timeline->areaTimer->stop();  // the frame editor's area operation ends
            toolbar->releaseAll();
        }
        // Read afresh on each press, so a tick changed in the module dialog counts from the next
        // click.
        if (QWidget* w = toolWindow(QStringLiteral("TForm3")))
            if (auto* box = w->findChild<QCheckBox*>(QStringLiteral("f3_CheckBox1")))
                gestures.ownPort = box->isChecked();
        // A tool's gesture runs from the press that starts it to the press
        // that ends it (its slot back at rest); all it changes is one command.
        const bool edits = button == Qt::LeftButton || button == Qt::RightButton;
        // Closes a gesture still open from before when its slot is at rest or a right press cuts
        // it short, so the new press does not join the old command. Take a two-click tool: the
        // first press opens a gesture and leaves clicks at 1, the second finds 1 and carries on in
        // it, and once clicks is back at 0 the test after the press ends it as one command.
        if (edits && (button == Qt::RightButton || view.toolState.gestureSlot(1).clicks == 0) && project.inGesture())
            project.endGesture(gestureName());
        if (edits && !project.inGesture()) {
            if (button == Qt::RightButton)
                project.beginLayoutGesture();
            else
                project.beginGesture();
        }
        // Taken before the press, which may change the tool or the selection the name is built
        // from.
        const QString name = button == Qt::RightButton ? QStringLiteral("Cancel") : gestureName();
        try {
            applyOutcome(*this, gestures.press(gestureButton(button), pos));
        } catch (...) {
            // An open gesture would swallow later edits, so it is ended even when the press fails;
            // the rethrow then brings up the error box of the outer handler.
            if (project.inGesture())
                project.endGesture(name);
            throw;
        }
        if (project.inGesture() && (button == Qt::RightButton || view.toolState.gestureSlot(1).clicks == 0))
            project.endGesture(name);
    } catch (const std::exception&) {
        showError(2, QStringLiteral("页面转换失败"));
    }
}

void MainWindow::Panel3MouseMove(QPoint pos)
{
    try {
        applyOutcome(*this, gestures.move(pos));
    } catch (const std::exception&) {
        showError(2, QStringLiteral("页面转换失败"));
    }
}

void MainWindow::Panel3MouseUp(Qt::MouseButton button, QPoint pos)
{
    // The release does not end the project's gesture here; that is left to Panel3MouseDown.
    applyOutcome(*this, gestures.release(gestureButton(button), pos));
}

void MainWindow::FormMouseWheel(int delta, QPoint globalPos)
{
    // The position arrives in screen coordinates and is mapped to the panel, so turning the wheel
    // over another part of the window does not zoom the canvas.
    if (!Panel3->rect().contains(Panel3->mapFromGlobal(globalPos)))
        return;
    applyOutcome(*this, gestures.wheel(delta));
    if (currentPage() == 2)
        project.rebuildPlaybackCopy();
}

void MainWindow::FormPaint()
{
    if (!canvasView)
        return;
    try {
        const QColor bg = Panel3->backgroundColor();
        // Packed with red in the lowest byte, then green, then blue: red 255, green 128, blue 0
        // gives 33023, or 0x0080FF.
        canvasView->setClearColour(uint32_t(bg.red()) | uint32_t(bg.green()) << 8 | uint32_t(bg.blue()) << 16);
        canvasView->clear();
        CanvasPaint p;
        p.page = currentPage();
        p.project = &project;
        p.modulePreview = &gestures.modulePreview;
        p.playerRunning = timeline->Timer1->isActive();
        p.areaTimerRunning = timeline->areaTimer->isActive();
        // A page index outside these three leaves just the cleared background.
        switch (p.page) {
        case CanvasPaint::Design: canvasView->paint_design_page(p); break;
        case CanvasPaint::Edit: canvasView->paint_edit_page(p); break;
        case CanvasPaint::Overview: canvasView->paint_overview_page(p); break;
        default: break;
        }
    } catch (const std::exception&) {
        // No box from inside a paint: it would paint again underneath it.
        QTimer::singleShot(0, this, [this] { showError(1, QStringLiteral("界面内存溢出")); });
    }
}

void MainWindow::delcirClick()
{
    project.deleteSelection();
    if (canvasView)
        canvasView->update();
}

void MainWindow::f1_b2Click()
{
    delcirClick();
    if (canvasView)
        canvasView->update();
}

void MainWindow::TreeView1Click(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // A node with a parent is a port, passed on as controller row and port row; a top-level node
    // is a controller. Tree rows must therefore stay in the same order as project.controllers.
    if (QTreeWidgetItem* parent = node->parent()) {
        project.treeClick(side->TreeView1->indexOfTopLevelItem(parent), parent->indexOfChild(node));
    } else {
        const int c = side->TreeView1->indexOfTopLevelItem(node);
        // Guards against a row the project has no controller for, before it is used as an index.
        if (c < 0 || size_t(c) >= project.controllers.size())
            return;
        // Port rows are made on the first click and not refilled while they exist. A port with 12
        // sprites reads "P:12", the count at that moment.
        if (node->childCount() == 0)
            for (const auto& port : project.controllers[size_t(c)]->ports)
                new QTreeWidgetItem(node, {QStringLiteral("P:%1").arg(port.sprites.size())});
        project.treeClick(c);
    }
    if (canvasView)
        canvasView->update();
}

void MainWindow::fitToWindow()
{
    // The panel may have been resized since the geometry was last set, so its size is stored
    // before fit() works from it. When fit() reports false, nothing is rebuilt or repainted.
    view.canvas.panelWidth = float(Panel3->width());
    view.canvas.panelHeight = float(Panel3->height());
    if (!gestures.fit())
        return;
    if (currentPage() == 2)
        project.rebuildPlaybackCopy();
    if (canvasView)
        canvasView->update();
}

void MainWindow::fitIfLarger()
{
    // Refreshed before gridInside, so the test is made against the panel as it is now. A grid that
    // already lies inside keeps its spacing and position.
    view.canvas.panelWidth = float(Panel3->width());
    view.canvas.panelHeight = float(Panel3->height());
    if (!gestures.gridInside())
        fitToWindow();
}
