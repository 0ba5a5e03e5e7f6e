#include "layout/LayoutData.h"
#include "layout/Tp_back_dot.h"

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
    none.p_canvas = z_pbackdot ? z_pbackdot->p_zcanvas : z_canvas_class{};
    Tc_state& s = none.p_state;
    s.d_keyState = k_null;
    s.auto_layer_type = 0;
    s.mk_port_dir = 0;
    s.mouse_state = {};
    s.mouse_state_list.assign({{0, 0, 0}, {1, 0, 0}});
    return none;
}

void LayoutData::viewNewGrid()
{
    ViewState& v = tools();
    v.p_canvas = z_pbackdot->p_zcanvas;
    v.p_state = Tc_state();
}

const ViewState& LayoutData::tools() const
{
    return const_cast<LayoutData*>(this)->tools();
}
