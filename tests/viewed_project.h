#pragma once
// A project with a view attached, as the main window attaches its own: what a
// test sets on the view (zoom, pan, tool, channel) stays set.
#include "document/Project.h"

struct ViewedProject : Project {
    ViewState viewed;
    ViewedProject() { viewState = &viewed; }
};
