#pragma once
// What the window shows and how its tools are set: the canvas geometry
// (zoom, pan, panel size), the channel being edited, the selection flags and
// the tool state. The window owns one; the document never holds it, so
// undo, saving and comparing layouts cannot touch it.
#include "model/ToolState.h"
#include "model/records.h"

struct ViewState {
    CanvasGeometry canvas;
    ToolState toolState;
};
