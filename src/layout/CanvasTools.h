#pragma once
// The canvas tools, one class per tool mode. CanvasGestures keeps the
// gesture slots and fields shared by every tool (click positions, cells
// under the mouse), handles the middle and right buttons, zoom and pan, and
// hands each left click and move to the tool of the current mode.
//
// A tool's gesture spans two left clicks: the first (slot at rest) starts
// it, the second ends it. Tools whose gesture is one click (module) put the
// slot back at rest in start().
#include "layout/CanvasGestures.h"
#include "model/records.h"
#include <QPoint>

struct LayoutData;
class LayoutEngine;

class CanvasTool {
public:
    using Outcome = CanvasGestures::Outcome;

    explicit CanvasTool(CanvasGestures& gestures) : g(gestures) {}
    virtual ~CanvasTool() = default;
    CanvasTool(const CanvasTool&) = delete;
    CanvasTool& operator=(const CanvasTool&) = delete;

    // First left click: the slot is already held (key 1, count 1) and pp1
    // is the click.
    virtual void start(GestureSlot& slot, Outcome& out);
    // The left click that ends the gesture; endCell is the boundary index
    // under it. The slot is put to rest and the rubber band cleared after.
    virtual void finish(QPoint pos, const GestureSlot& slot, Outcome& out);
    // Mouse moves that are no pan: with the left slot held, or at rest.
    virtual void drag(QPoint pos, const GestureSlot& slot, Outcome& out);
    virtual void hover(Outcome& out);
    // Every move, panning or not, once endCell is the boundary under the mouse.
    virtual void follow(Outcome& out);

protected:
    // Rubber band from pp1: area tools and the select tool's band.
    void startBand();
    void stretchBand(QPoint pos, Outcome& out);

    // What the gestures keep to themselves, for the tools.
    LayoutData& project() const { return g.m_project; }
    LayoutEngine& engine() const { return g.engine(); }
    QPoint boundary(QPoint pos) const { return g.boundary(pos); }
    QPoint nearest(QPoint pos) const { return g.nearest(pos); }
    void toEditor() { g.toEditor(); }
    void fromEditor() { g.fromEditor(); }

    CanvasGestures& g;
};

// Click selection, then either a rubber band or a drag of the selection
// that the second click commits.
class SelectTool : public CanvasTool {
public:
    using CanvasTool::CanvasTool;
    void start(GestureSlot& slot, Outcome& out) override;
    void finish(QPoint pos, const GestureSlot& slot, Outcome& out) override;
    void drag(QPoint pos, const GestureSlot& slot, Outcome& out) override;
};

// A rectangle dragged between two clicks (the area tools, the frame
// editor's area).
class RectangleTool : public CanvasTool {
public:
    using CanvasTool::CanvasTool;
    void start(GestureSlot& slot, Outcome& out) override;
    void drag(QPoint pos, const GestureSlot& slot, Outcome& out) override;
};

// Wires the rectangle in one pattern (1..4: S across, S down, Z across,
// Z down) from the corner the drag started in.
class AreaTool : public RectangleTool {
public:
    AreaTool(CanvasGestures& gestures, int pattern) : RectangleTool(gestures), m_pattern(pattern) {}
    void finish(QPoint pos, const GestureSlot& slot, Outcome& out) override;

private:
    int m_pattern;
};

// The frame editor's area: the second click starts its blink timer.
class FrameAreaTool : public RectangleTool {
public:
    using RectangleTool::RectangleTool;
    void finish(QPoint pos, const GestureSlot& slot, Outcome& out) override;
};

// Each click places one block; the preview follows the mouse.
class ModuleTool : public CanvasTool {
public:
    using CanvasTool::CanvasTool;
    void start(GestureSlot& slot, Outcome& out) override;
    void hover(Outcome& out) override;
};

// Paints one point per cell the mouse visits, from one click to the next.
class SinglePointTool : public CanvasTool {
public:
    using CanvasTool::CanvasTool;
    void start(GestureSlot& slot, Outcome& out) override;
    void follow(Outcome& out) override;

private:
    bool paintPoint();
    QPoint m_lastPainted{-1, -1};
};

// Every tool of one canvas; a mode without a tool of its own gets one that
// only keeps the slot.
class CanvasToolSet {
public:
    explicit CanvasToolSet(CanvasGestures& gestures);
    // nullptr when no tool is chosen (ToolNone).
    CanvasTool* forMode(ToolMode mode);

private:
    SelectTool m_select;
    AreaTool m_area[4];
    FrameAreaTool m_frameArea;
    ModuleTool m_module;
    SinglePointTool m_singlePoint;
    CanvasTool m_plain;
};
