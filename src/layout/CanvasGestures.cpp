/*
 * Turns mouse presses, moves and wheel steps on the canvas into tool gestures, panning and
 * zooming. A left-button gesture takes two clicks: the first starts the current mode's CanvasTool,
 * moves feed its drag, and the second finishes it. The middle button pans while held and the right
 * one cancels. Click state is kept in ToolState's gesture slots with copies in slotState, while
 * pp1 and pp2 hold the anchor and the latest pointer position. Geometry changes are handed to the
 * LayoutEngine before it lays the points out again.
 */
#include "layout/CanvasGestures.h"
#include "layout/CanvasTools.h"
#include "layout/LayoutEngine.h"
#include "layout/LayoutData.h"
#include "model/ViewSink.h"
#include <algorithm>
#include <cmath>

CanvasGestures::CanvasGestures(LayoutData& project)
    : m_project(project), m_tools(std::make_unique<CanvasToolSet>(*this))
{
    resetSlots();
}

// Defined here because destroying the unique_ptr needs the complete CanvasToolSet type.
CanvasGestures::~CanvasGestures() = default;

LayoutEngine& CanvasGestures::engine() const
{
    return *m_project.engine;
}

QPoint CanvasGestures::boundary(QPoint pos) const
{
    return engine().selectCellAt(pos, m_project.tools().canvas);
}

QPoint CanvasGestures::nearest(QPoint pos) const
{
    return LayoutEngine::cellAt(pos, m_project.tools().canvas);
}

void CanvasGestures::toEditor()
{
    PointEditor& ed = engine().editor();
    ed.pp2 = pp2;
    ed.endCell = endCell;
}

void CanvasGestures::fromEditor()
{
    PointEditor& ed = engine().editor();
    // The flag is gathered, not overwritten, so an earlier change is not lost. Clearing the
    // editor's copy keeps one change from being reported twice.
    controllerTreeStale = controllerTreeStale || ed.controllerTreeStale;
    ed.controllerTreeStale = false;
}

void CanvasGestures::resetSlots()
{
    slotState[0] = {0, 0, 0};
    slotState[1] = {1, 0, 0};
    m_project.tools().toolState.setGestureSlot({0, 0, 0});
}

bool CanvasGestures::panning() const
{
    // Both records have to agree. resetSlots gives slotState[1] the key 1, so a reset ends panning
    // whatever ToolState holds for slot 2.
    return m_project.tools().toolState.gestureSlot(2).clicks == 1 && slotState[1].key == 2;
}

bool CanvasGestures::moduleBlocked(QPoint c, QPoint size) const
{
    return engine().moduleBlocked(c, size);
}

void CanvasGestures::wireAreaDragged(int mode)
{
    engine().wireAreaDragged(mode, startCell, endCell);
    controllerTreeStale = true;
}

bool CanvasGestures::placeModule()
{
    const int mode = m_project.tools().toolState.stackedLayerMode();
    const int corner = m_project.tools().toolState.modulePortDirection();
    // The block is placed one column and one row before endCell: (5, 3) becomes (4, 2).
    const QPoint s = endCell - QPoint(1, 1);
    // The free test covers the block where it is placed.
    const bool placed = engine().place_module(s, moduleSize, mode, corner, ownPort);
    if (placed)
        controllerTreeStale = true;
    return placed;
}

CanvasGestures::Outcome CanvasGestures::press(Button b, QPoint pos)
{
    Outcome out;
    pp2 = pos;
    ToolState& st = m_project.tools().toolState;
    if (b == Middle) {
        slotState[0] = {0, 0, 0};
        st.setGestureSlot(slotState[0]);
        slotState[1] = st.gestureSlot(2);
        pp1 = pos;
        // Key 2 with one click is the state panning() tests for; pp1 is the point the first move
        // measures from.
        slotState[1] = {2, 1, 0};
        st.setGestureSlot(slotState[1]);
        return out;
    }
    if (b == Right) {
        cancel();
        out.cancelled = true;
        out.repaint = true;
        return out;
    }
    CanvasTool* tool = m_tools->forMode(st.currentMode());
    if (!tool)
        return out;
    // A reference into slotState, reloaded from ToolState first. Changes made here or by the tool
    // reach ToolState only through setGestureSlot at the end.
    GestureSlot& ms = slotState[0];
    ms = st.gestureSlot(1);
    if (ms.clicks == 0) {
        ms.key = 1;
        pp1 = pos;
        ms.clicks = 1;
        tool->start(ms, out);
    } else {
        endCell = boundary(pos);
        tool->finish(pos, ms, out);
        ms.clicks = 0;
        engine().clearRubberBand();
        out.repaint = true;
    }
    st.setGestureSlot(ms);
    return out;
}

CanvasGestures::Outcome CanvasGestures::move(QPoint pos)
{
    Outcome out;
    pp2 = pos;
    const int x = pos.x(), y = pos.y();
    out.status[3] = QStringLiteral("[%1,%2]").arg(y).arg(x);
    const CanvasGeometry& c = m_project.tools().canvas;
    if (c.origin.x <= x && x <= c.origin.x + float(c.canvasColumns) && c.origin.y <= y &&
        y <= c.origin.y + float(c.canvasRows)) {
        // drag and hover below see this cell when the pointer is over the canvas. endCell is then
        // replaced by boundary's result before follow runs, so the order of these calls matters to
        // the tools.
        endCell = nearest(pos);
        if (endCell.x() != -1 && endCell.y() != -1)
            out.status[1] = QStringLiteral("[%1Row%2Col]").arg(endCell.y()).arg(endCell.x());
    }
    ToolState& st = m_project.tools().toolState;
    CanvasTool* tool = m_tools->forMode(st.currentMode());
    const GestureSlot slot1 = st.gestureSlot(1);
    // Panning is tested first, so moving the canvas between the two clicks of a gesture does not
    // drag the tool.
    if (panning()) {
        moveModulePreview();
        engine().relayout(m_project.tools().canvas);
        out.panned = true;
        out.repaint = true;
    } else if (tool && slot1.clicks == 1) {
        tool->drag(pos, slot1, out);
    } else if (tool) {
        tool->hover(out);
    }
    endCell = boundary(pos);
    if (tool)
        tool->follow(out);
    return out;
}

CanvasGestures::Outcome CanvasGestures::release(Button b, QPoint pos)
{
    Outcome out;
    pp2 = pos;
    const CanvasGeometry& c = m_project.tools().canvas;
    if (c.origin.x <= pos.x() && pos.x() <= c.origin.x + float(c.canvasColumns) && c.origin.y <= pos.y() &&
        pos.y() <= c.origin.y + float(c.canvasRows))
        endCell = nearest(pos);
    // Only the middle button ends something on release; a left gesture ends with its second press.
    if (b == Middle) {
        slotState[1] = {2, 0, 0};
        m_project.tools().toolState.setGestureSlot(slotState[1]);
    }
    return out;
}

CanvasGestures::Outcome CanvasGestures::wheel(int delta)
{
    Outcome out;
    // A delta of 0 zooms out too. At the zoom limit nothing changes and no repaint is asked for.
    out.repaint = delta < 1 ? zoomOut() : zoomIn();
    return out;
}

namespace {

void afterZoom(LayoutData& p)
{
    CanvasGeometry& c = p.tools().canvas;
    // canvasColumns and canvasRows are pixel extents, which move and release use for their bounds:
    // 100 columns at spacing 16 give 1600, with a point size of 8.
    c.pointSize = int32_t(std::trunc(c.spacing / 2));
    c.canvasColumns = int32_t(std::trunc(float(c.columns) * c.spacing));
    c.canvasRows = int32_t(std::trunc(float(c.rows) * c.spacing));
    p.engine->setLayoutGeometry(c);
    p.engine->relayout(c);
}

}  // namespace

bool CanvasGestures::zoomIn()
{
    CanvasGeometry& c = m_project.tools().canvas;
    if (!(c.spacing < 128))
        return false;
    c.spacing = 2 * c.spacing;
    // Doubling the distance from the pointer to the origin keeps the spot under the pointer still:
    // origin 100 and pointer 300 give -100.
    c.origin.x = (c.origin.x - float(pp2.x())) * 2 + float(pp2.x());
    c.origin.y = (c.origin.y - float(pp2.y())) * 2 + float(pp2.y());
    afterZoom(m_project);
    return true;
}

bool CanvasGestures::zoomOut()
{
    CanvasGeometry& c = m_project.tools().canvas;
    if (!(c.spacing > 1))
        return false;
    // Truncation keeps the spacing whole, so 9 becomes 4. Spacing 1 is refused above, as its half
    // would truncate to 0.
    c.spacing = std::trunc(c.spacing / 2);
    c.origin.x = (c.origin.x - float(pp2.x())) / 2 + float(pp2.x());
    c.origin.y = (c.origin.y - float(pp2.y())) / 2 + float(pp2.y());
    afterZoom(m_project);
    return true;
}

bool CanvasGestures::fit()
{
    CanvasGeometry& c = m_project.tools().canvas;
    if (c.columns <= 0 || c.rows <= 0 || engine().cellCount() == 0)
        return false;
    // A margin of half a cell around the grid keeps the border points whole.
    const double room = std::min(double(c.panelWidth) / (c.columns + 1), double(c.panelHeight) / (c.rows + 1));
    double g = 1;
    if (room >= 1) {
        g = std::min(128.0, std::floor(room));
    } else {
        // Below one pixel per cell the spacing is halved until it fits: room 0.3 gives 0.25. The
        // lower bound ends the loop even for a panel of size 0.
        while (g > room && g > 1.0 / 1024)
            g /= 2;
    }
    c.spacing = float(g);
    // The origin is the centre of the first cell, hence the added g / 2. A panel 800 wide with 99
    // columns at spacing 8 gives 4 + 4 = 8, and the last centre lies at 792.
    c.origin.x = float((double(c.panelWidth) - c.columns * g) / 2 + g / 2);
    c.origin.y = float((double(c.panelHeight) - c.rows * g) / 2 + g / 2);
    afterZoom(m_project);
    return true;
}

bool CanvasGestures::gridInside() const
{
    const CanvasGeometry& c = m_project.tools().canvas;
    // Tests the centres of the first and last cells, hence columns - 1 and rows - 1.
    return c.origin.x >= 0 && c.origin.y >= 0 && c.origin.x + float(c.columns - 1) * c.spacing <= c.panelWidth &&
           c.origin.y + float(c.rows - 1) * c.spacing <= c.panelHeight;
}

void CanvasGestures::moveModulePreview()
{
    CanvasGeometry& c = m_project.tools().canvas;
    // Shifts the whole canvas by the pointer's travel since pp1: origin 100 with a move from 40 to
    // 47 gives 107. Resetting pp1 at the end keeps the next move from adding the same distance
    // again.
    c.origin.x = std::trunc(float(pp2.x() - pp1.x()) + c.origin.x);
    c.origin.y = std::trunc(float(pp2.y() - pp1.y()) + c.origin.y);
    LayoutEngine& e = engine();
    e.setLayoutGeometry(c);
    if (m_project.pictureColours.size() >= 2)
        e.refreshSprites(c, m_project.pictureColours);
    else
        e.refreshSprites(c);
    pp1 = pp2;
}

void CanvasGestures::moveModulePlacement()
{
    const float g = m_project.tools().canvas.spacing;
    const int rows = moduleSize.y(), cols = moduleSize.x();
    // A size below 1 would become a huge count in the size_t product below.
    if (rows < 1 || cols < 1)
        return;
    modulePreview.resize(size_t(rows) * size_t(cols));
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < cols; ++k)
            modulePreview[size_t(i) * size_t(cols) + size_t(k)] = {
                {float(pp2.x()) + float(k) * g, float(pp2.y()) + float(i) * g, 0.7f}, {255, 255, 255, 255}};
}

void CanvasGestures::prepareModule(QPoint size)
{
    moduleSize = size;
    modulePreview = LayoutEngine::moduleSprites(size, m_project.tools().canvas.spacing);
}

void CanvasGestures::cancel()
{
    ToolState& st = m_project.tools().toolState;
    slotState[0] = {0, 0, 0};
    st.setMode(ToolNone);
    resetSlots();
    m_project.tools().canvas.stackedPlacement = false;
    m_project.tools().canvas.selectScope = 0;
    const int cur = m_project.controllerType.cursorController;
    // The cursor may name no controller, so it is checked against the list before use.
    if (cur >= 0 && size_t(cur) < m_project.controllers.size())
        m_project.controllers[size_t(cur)]->setLayerMode(0);
    LayoutEngine& e = engine();
    e.relayout(m_project.tools().canvas);
    toEditor();
    // A copy, so whatever selectAtClick does to it leaves slotState[0] cleared. toEditor has to
    // run before the call and fromEditor after it, to collect the stale flag.
    GestureSlot ms = slotState[0];
    e.editor().selectAtClick(PointEditor::kNoClick, ms);
    fromEditor();
    e.clearRubberBand();
    modulePreview.clear();
    st.setStackedLayerMode(0);
}
