/*
 * Lets the layout code run with or without a window: the accessors hand out the attached view
 * objects, or shared static ones when none is attached, so callers need no null test.
 */
#include "layout/LayoutData.h"
#include "layout/LayoutEngine.h"

// Defined here, where LayoutEngine is a complete type, because the unique_ptr member needs that to
// destroy it.
LayoutData::LayoutData() = default;
LayoutData::~LayoutData() = default;

ViewSink& LayoutData::sink()
{
    static ViewSink none;
    return view ? *view : none;
}

ViewState& LayoutData::tools()
{
    if (viewState)
        return *viewState;
    // Reset in place: the wiring asks once a cell.
    static thread_local ViewState none;
    none.canvas = engine ? engine->layoutGeometry : CanvasGeometry{};
    ToolState& s = none.toolState;
    s.m_mode = ToolNone;
    s.layerMode = 0;
    s.m_modulePortDirection = 0;
    s.slotState = {};
    s.gestureSlots.assign({{0, 0, 0}, {1, 0, 0}});
    return none;
}

void LayoutData::viewNewGrid()
{
    ViewState& v = tools();
    v.canvas = engine->layoutGeometry;
    v.toolState = ToolState();
}

const ViewState& LayoutData::tools() const
{
    return const_cast<LayoutData*>(this)->tools();
}
