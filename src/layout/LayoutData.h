#pragma once
// What the layout engine works on: the controllers with their type and
// wiring cursor, the grid size, the selection, the picture colours of a
// picture grid, the engine itself and the view it reports to. The document
// holds one (Project derives from it); the engine sees nothing else of the
// project. The view's geometry and tool state are the window's (ViewState):
// the engine reads them through a pointer the window sets, as it reports
// through its ViewSink.
#include "model/Controller.h"
#include "model/ViewSink.h"
#include "model/ViewState.h"
#include "model/records.h"
#include <memory>
#include <vector>

class LayoutEngine;

struct LayoutData {
    LayoutData();
    ~LayoutData();
    LayoutData(const LayoutData&) = delete;
    LayoutData& operator=(const LayoutData&) = delete;

    ControllerList controllers;        // the layout
    ControllerType controllerType;    // controller type and wiring cursor
    GridSize grid;
    std::vector<SelectedPoint> selection;  // the selection
    std::vector<Sprite> pictureColours;  // picture colours of a picture grid
    std::unique_ptr<LayoutEngine> engine;

    // The canvas view, when there is one. Not owned.
    ViewSink* view = nullptr;
    ViewSink& sink();

    // The window's view and tool state, when there is one. Not owned.
    ViewState* viewState = nullptr;
    // Without a window: the geometry the grid was last laid out with and the
    // default tools; whatever a tool would remember is dropped at the next call.
    ViewState& tools();
    const ViewState& tools() const;
    // A new or loaded grid: the view takes the geometry the grid was laid
    // out with, and the tools start at rest.
    void viewNewGrid();
};
