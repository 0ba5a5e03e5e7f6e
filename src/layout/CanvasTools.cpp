/*
 * Turns left clicks and mouse moves into layout edits, with a class for each kind of tool. A
 * gesture opens in start, reacts to moves in drag, hover or follow, and is committed in finish.
 * The tools hold little state of their own: pp1, startCell and endCell live in the shared
 * CanvasGestures, so start has to set the anchor before drag or finish reads it. What the widget
 * must do afterwards travels back in the Outcome.
 */
#include "layout/CanvasTools.h"
#include "layout/LayoutData.h"
#include "layout/LayoutEngine.h"
#include "model/ViewSink.h"

// The hooks have empty bodies instead of being pure virtual because CanvasToolSet creates a plain
// CanvasTool for modes without their own tool.
void CanvasTool::start(GestureSlot&, Outcome&) {}
void CanvasTool::finish(QPoint, const GestureSlot&, Outcome&) {}
void CanvasTool::drag(QPoint, const GestureSlot&, Outcome&) {}
void CanvasTool::hover(Outcome&) {}
void CanvasTool::follow(Outcome&) {}

void CanvasTool::startBand()
{
    g.startCell = boundary(g.pp1);
    engine().clearRubberBand();
    engine().extendRubberBand(g.pp1);
}

void CanvasTool::stretchBand(QPoint pos, Outcome& out)
{
    auto& band = engine().rubberBand;
    // Vertex 0 stays at the anchor and vertex 4 closes the loop on it. With pp1 at (10,20) and the
    // mouse at (50,60), vertices 1 to 4 become (50,20), (50,60), (10,60), (10,20). A shorter band
    // is not redrawn, but the end cell and status text below still follow the mouse.
    if (band.size() >= 5) {
        const float fx = float(pos.x()), fy = float(pos.y()), ax = float(g.pp1.x()), ay = float(g.pp1.y());
        band[1] = {fx, ay, 1.0f};
        band[2] = {fx, fy, 1.0f};
        band[3] = {ax, fy, 1.0f};
        band[4] = {ax, ay, 1.0f};
        project().sink().updateRubberBand(band);
        out.repaint = true;
    }
    g.endCell = boundary(pos);
    g.dragEndCell = g.endCell;
    out.status[2] = QStringLiteral("ADD {[%1Row%2Col][%3Row%4Col]}")
                        .arg(g.startCell.y())
                        .arg(g.startCell.x())
                        .arg(g.endCell.y())
                        .arg(g.endCell.x());
}

// ---- select ------------------------------------------------------------------

void SelectTool::start(GestureSlot& slot, Outcome& out)
{
    PointEditor& ed = engine().editor();
    g.startCell = boundary(g.pp1);
    toEditor();
    // The buttonKind found in the slot after this call decides the rest of the gesture: 1 drags
    // the selection, 2 stretches a band.
    ed.selectAtClick(g.pp1, slot);
    // A click on a selected point grabs it: the drag is anchored at its cell.
    if (slot.buttonKind == 1 && slot.clicks == 1) {
        g.pp1 = ed.pp1;
        g.startCell = ed.startCell;
    }
    fromEditor();
    out.repaint = true;
}

void SelectTool::finish(QPoint pos, const GestureSlot& slot, Outcome&)
{
    if (slot.buttonKind == 2) {
        engine().selectRect(g.startCell, g.endCell);
    } else if (slot.buttonKind == 1) {
        // startCell now takes the drop cell, before toEditor hands the fields over. A coordinate
        // of -1 leaves the move uncommitted.
        g.startCell = nearest(pos);
        if (g.startCell.x() != -1 && g.startCell.y() != -1) {
            toEditor();
            engine().editor().select_movecir_ok(pos);
            fromEditor();
        }
    }
}

void SelectTool::drag(QPoint pos, const GestureSlot& slot, Outcome& out)
{
    if (slot.buttonKind == 2) {
        stretchBand(pos, out);
    } else if (slot.buttonKind == 1) {
        engine().editor().selec_move(pos);
        out.repaint = true;
    }
}

// ---- rectangles: area wiring, the frame editor's area ----------------------------

void RectangleTool::start(GestureSlot&, Outcome&)
{
    startBand();
}

void RectangleTool::drag(QPoint pos, const GestureSlot&, Outcome& out)
{
    stretchBand(pos, out);
}

void AreaTool::finish(QPoint, const GestureSlot&, Outcome&)
{
    g.wireAreaDragged(m_pattern);
}

void FrameAreaTool::finish(QPoint, const GestureSlot&, Outcome& out)
{
    out.startAreaTimer = true;
}

// ---- module ------------------------------------------------------------------------

void ModuleTool::start(GestureSlot& slot, Outcome& out)
{
    // Back at rest at once, so the next left click starts another placement instead of finishing
    // this one.
    slot = {1, 0, 1};
    project().tools().toolState.setGestureSlot(slot);
    g.placeModule();
    out.repaint = true;
}

void ModuleTool::hover(Outcome& out)
{
    g.moveModulePlacement();
    out.repaint = true;
}

// ---- single point ------------------------------------------------------------------

void SinglePointTool::start(GestureSlot& slot, Outcome& out)
{
    slot = {1, 1, 1};
    project().tools().toolState.setGestureSlot(slot);
    // Forgets the previous gesture's last cell, so a new one may begin on it.
    m_lastPainted = {-1, -1};
    paintPoint();
    out.repaint = true;
}

void SinglePointTool::follow(Outcome& out)
{
    if (g.slotState[0].clicks != 1)
        return;
    project().tools().toolState.setGestureSlot(g.slotState[0]);
    if (paintPoint())
        out.repaint = true;
}

bool SinglePointTool::paintPoint()
{
    // endCell is a boundary index, one past the 0-based cell: (3,2) paints cell (2,1).
    const QPoint s = g.endCell - QPoint(1, 1);
    // One point per cell visited: moves within a cell would stack layers.
    if (s == m_lastPainted)
        return false;
    // A refused cell is not remembered, so the next move within it tries again. With
    // stackedPlacement on, only m_lastPainted prevents repeats, and going from A to B and back to
    // A adds a second point on A.
    if (!project().tools().canvas.stackedPlacement && g.moduleBlocked(s, QPoint(1, 1)))
        return false;
    engine().addSinglePoint(s);
    m_lastPainted = s;
    g.controllerTreeStale = true;
    return true;
}

// ---- the set -----------------------------------------------------------------------

CanvasToolSet::CanvasToolSet(CanvasGestures& gestures)
    : m_select(gestures),
      m_area{{gestures, 1}, {gestures, 2}, {gestures, 3}, {gestures, 4}},
      m_frameArea(gestures),
      m_module(gestures),
      m_singlePoint(gestures),
      m_plain(gestures)
{
}

CanvasTool* CanvasToolSet::forMode(ToolMode mode)
{
    switch (mode) {
    case ToolNone: return nullptr;
    case ToolSelect: return &m_select;
    case ToolArea1:
    case ToolArea2:
    case ToolArea3:
    // Relies on the four area modes having consecutive values in this order: ToolArea3 gives index
    // 2, which was built with pattern 3.
    case ToolArea4: return &m_area[mode - ToolArea1];
    case ToolAreaBlink: return &m_frameArea;
    case ToolModule: return &m_module;
    case ToolSinglePoint: return &m_singlePoint;
    default: return &m_plain;
    }
}
