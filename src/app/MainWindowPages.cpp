// Editor reset, page layout and the design page's tool buttons.
#include "app/CanvasPanel.h"
#include "model/Language.h"
#include "app/SidePanel.h"
#include "app/MainWindow.h"
#include "app/ImportDialog.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "app/ToolGuard.h"
#include "layout/LayoutEngine.h"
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

// Puts the editor back to its starting state. The controller tree is refreshed after
// project.reset(), so it shows the reset project, and editorReset goes out last, when the steps
// above are done. loadFile and adoptImport call this before they adopt a project, since the reset
// would undo the adoption.
void MainWindow::chs()
{
    toolbar->releaseAll();
    project.grid.deepestLayer = 0;
    view.canvas.stackedPlacement = false;
    timeline->reset();
    project.reset();
    createCanvasView();
    side->refreshControllerTree2();
    if (guard)
        guard->updateHint();
    emit editorReset();
}

// Arranges the window for the current page: page 0 hides the timeline, the others show it with the
// side panel's second page. Playback is stopped in either case.
void MainWindow::set_bottom()
{
    const int page = currentPage();
    switch (page) {
    case 0:
        timeline->hide();
        side->setCurrentIndex(0);
        if (project.pictureColours.size() >= 2) {
            auto& dots = project.engine->gridCells.sprites;
            // The counts can differ, so the shorter one bounds the copy: 500 colours for 480
            // sprites copy 480, and 300 colours leave the last 180 sprites as they were.
            const size_t n = std::min(dots.size(), project.pictureColours.size());
            std::copy_n(project.pictureColours.begin(), n, dots.begin());
            project.sink().updateSprites(dots);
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
        // projectChanged rebuilds this copy only while page 2 is shown, so edits made on other
        // pages are caught up on here.
        project.rebuildPlaybackCopy();
        break;
    }
    side->show();
    timeline->enableChannelGrid();
    timeline->Timer1->stop();
    update();
    Panel3->update();
}

void MainWindow::centreGrid()
{
    CanvasGeometry& c = view.canvas;
    // A panel 1000 wide with 40 columns at spacing 20 leaves 200, so the grid starts at 100. With
    // 60 columns the result is -100: the grid does not fit and starts one spacing plus 10 from the
    // edge, at 30.
    const float x = (c.panelWidth - float(c.columns) * c.spacing) / 2;
    const float y = (c.panelHeight - float(c.rows) * c.spacing) / 2;
    c.origin.x = x > 0 ? x : c.spacing + 10;
    c.origin.y = y > 0 ? y : c.spacing + 10;
}

void MainWindow::Panel3Resize()
{
    // A grid that was whole in view stays whole and centred (the timeline
    // coming and going resizes the canvas too); a zoomed-in or panned view
    // is left where the user put it, except on the design page.
    const bool wasInside = hasGrid() && gestures.gridInside();
    // gridInside was asked above while view.canvas still held the old panel size; these lines
    // overwrite it, so the order matters.
    view.canvas.panelWidth = float(Panel3->width());
    view.canvas.panelHeight = float(Panel3->height());
    project.engine->setLayoutGeometry(view.canvas);
    if (currentPage() == 0 || wasInside)
        page1_rsize();
    if (wasInside)
        fitIfLarger();
}

void MainWindow::page1_rsize()
{
    view.canvas.panelWidth = float(Panel3->width());
    view.canvas.panelHeight = float(Panel3->height());
    centreGrid();
    project.engine->setLayoutGeometry(view.canvas);
    const bool moved = project.engine->relayout(view.canvas);
    bool anyPoint = false;
    for (const auto& c : project.controllers)
        for (const auto& port : c->ports)
            anyPoint = anyPoint || !port.sprites.empty();
    if (moved || anyPoint)
        Panel3->update();
}

// Drops what the previous page left half done (gesture slots, module preview, tool, rubber band)
// before the new page is arranged. pageChanged goes out after set_bottom, so its slots find the
// panels in place.
void MainWindow::PageControl1Change()
{
    gestures.resetSlots();
    gestures.modulePreview.clear();
    view.toolState.setMode(ToolNone);
    if (Controller* c = currentController())
        c->setLayerMode(0);
    project.engine->clearRubberBand();
    view.toolState.setStackedLayerMode(0);
    set_bottom();
    emit pageChanged(currentPage());
}

bool MainWindow::hasGrid() const
{
    return project.engine->cellCount() > 0;
}

void MainWindow::popupAtButton(QMenu* menu, QToolButton* b)
{
    // The button's position is relative to its parent, so the parent maps it and the button must
    // have one. A button at (300, 10) opens the menu at (420, 120) in the parent's coordinates.
    menu->popup(b->parentWidget()->mapToGlobal(b->pos() + QPoint(120, 110)));
}

void MainWindow::b_bmpClick()
{
    // The import makes a new project.
    if (!maybeSave())
        return;
    if (auto* import = qobject_cast<ImportDialog*>(toolWindow(QStringLiteral("TForm4"))))
        import->importKind = 2;
    showToolWindow(QStringLiteral("TForm4"));
}

void MainWindow::i_dxfClick()
{
    if (!maybeSave())
        return;
    if (auto* import = qobject_cast<ImportDialog*>(toolWindow(QStringLiteral("TForm4"))))
        import->importKind = 1;
    showToolWindow(QStringLiteral("TForm4"));
}

void MainWindow::s_addcirClick()
{
    QToolButton* b = tool(QStringLiteral("s_addcir"));
    // The button just opens a menu, so it does not stay down. popup() returns at once, which is
    // why the cursor below is set while the menu is still open.
    b->setChecked(false);
    if (!hasGrid()) {
        showGuidance();
        return;
    }
    popupAtButton(toolbar->PopupMenu4, b);
    if (auto c = loadCursor(QStringLiteral("sadd.cur")))
        Panel3->setCursor(*c);
}

void MainWindow::m_newportClick()
{
    view.toolState.setGestureSlot({0, 0, 0});
    view.toolState.setMode(ToolSinglePoint);
    // Wiring goes on at the next port, or at the next controller after the last port.
    Controller* c = currentController();
    if (!c)
        return;
    // The engine first seats the cursor at the end of the port it names, so
    // a controller reached again continues after its last point.
    try {
        // The tool was switched before this call, so it stays on single point even when newPort
        // throws and the message is shown.
        project.newPort();
    } catch (const TavrinoError& e) {
        messageBox(lang::boxCaption(languageCode), e.message());
        return;
    }
}

void MainWindow::m_addpixClick()
{
    view.toolState.setGestureSlot({0, 0, 0});
    view.toolState.setMode(ToolSinglePoint);
}

void MainWindow::blockClick()
{
    if (auto c = loadCursor(QStringLiteral("12.cur")))
        Panel3->setCursor(*c);
    QToolButton* b = tool(QStringLiteral("block"));
    b->setChecked(false);
    popupAtButton(toolbar->PopupMenu2, b);
}

void MainWindow::wiringPatternClick(int pattern)
{
    // The pattern must be 1 to 4, since a value outside would read beyond this table: 3 takes
    // modes[2], ToolArea3. The same number becomes the controller's layer mode, which
    // PageControl1Change sets back to 0.
    static const ToolMode modes[] = {ToolArea1, ToolArea2, ToolArea3, ToolArea4};
    toolbar->pressDown(tool(QStringLiteral("block")));
    view.toolState.setMode(modes[pattern - 1]);
    if (Controller* c = currentController())
        c->setLayerMode(pattern);
}

void MainWindow::moduleClick()
{
    tool(QStringLiteral("module"))->setChecked(false);
    if (!hasGrid()) {
        showGuidance();
        return;
    }
    showToolWindow(QStringLiteral("TForm3"));
}

void MainWindow::selectClick()
{
    QToolButton* b = tool(QStringLiteral("select"));
    if (!hasGrid()) {
        b->setChecked(false);
        return;
    }
    toolbar->pressDown(b);
    view.toolState.setMode(ToolSelect);
    view.canvas.selectScope = 1;
}

void MainWindow::stackedClick()
{
    view.canvas.stackedPlacement = tool(QStringLiteral("b_congdie"))->isChecked();
}

void MainWindow::p_all_selectClick()
{
    toolbar->pressDown(tool(QStringLiteral("select")));
    view.toolState.setMode(ToolSelect);
    view.canvas.selectScope = 1;
}

void MainWindow::p_part_selectClick()
{
    toolbar->pressDown(tool(QStringLiteral("select")));
    view.toolState.setMode(ToolSelect);
    view.canvas.selectScope = 2;
}

void MainWindow::timelineRefresh()
{
    timeline->refresh();
}

void MainWindow::previewFrame(const Frame& frame)
{
    // A frame of another size would be read past its end.
    if (frame.size() != size_t(project.frame_size())) {
        // The sizes have to be equal, so a longer frame is refused as well as a shorter one.
        showError(5, QStringLiteral("阅览内存越界"));
        return;
    }
    timeline->showFrame(frame);
}
