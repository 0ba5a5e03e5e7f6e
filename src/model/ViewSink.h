#pragma once
// What the core tells the canvas view when vertex lists change. The OpenGL
// view implements it; without a window (tests, the command-line program)
// nothing listens and every call is a no-op.
#include "model/records.h"
#include <vector>

class ViewSink {
public:
    virtual ~ViewSink() = default;
    // The grid's render list (one record per cell) was rebuilt or refreshed.
    virtual void uploadSprites(const std::vector<Sprite>&) {}
    virtual void updateSprites(const std::vector<Sprite>&) {}
    // The frame loop (5 points).
    virtual void uploadFrameLoop(const std::vector<Point3>&) {}
    virtual void updateFrameLoop(const std::vector<Point3>&) {}
    // The rubber band (5 points).
    virtual void uploadRubberBand(const std::vector<Point3>&) {}
    virtual void updateRubberBand(const std::vector<Point3>&) {}
};
