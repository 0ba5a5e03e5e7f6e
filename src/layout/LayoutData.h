#pragma once
// What the layout engine works on: the controllers with their type and
// wiring cursor, the canvas geometry, the editor input state, the selection,
// the picture colours of a picture grid, the engine itself and the view it
// reports to. The document holds one (Project derives from it); the engine
// sees nothing else of the project.
#include "model/TController_Class.h"
#include "model/Tc_state.h"
#include "model/ViewSink.h"
#include "model/records.h"
#include <memory>
#include <vector>

class Tp_back_dot;

struct LayoutData {
    LayoutData();
    ~LayoutData();
    LayoutData(const LayoutData&) = delete;
    LayoutData& operator=(const LayoutData&) = delete;

    ControllerList Tcontroller;        // the layout
    tcontrooler_type Tcontroller_t;    // controller type and wiring cursor
    z_canvas_class p_canvas;
    Tc_state p_state;
    std::vector<g_tclass> select_dot;  // the selection
    std::vector<z_back_array_class> bmp_dat;  // picture colours of a picture grid
    std::unique_ptr<Tp_back_dot> z_pbackdot;

    // The canvas view, when there is one. Not owned.
    ViewSink* view = nullptr;
    ViewSink& sink();
};
