#pragma once
// What a canvas paint draws, gathered from the controllers without OpenGL:
// the wired points, the wiring segments and the point labels.
#include "model/Controller.h"
#include <QString>
#include <vector>

// Appends the render records of every point, ports and points in wiring
// order; controllers from the last to the first when lastFirst (design page),
// else first to last. With segments, each port of n points also adds its
// n-1 segments (point i-1, point i) as vertex pairs.
void gather_points(const ControllerList& controllers, bool lastFirst,
                   std::vector<Sprite>& cellSprites,
                   std::vector<Sprite>* lineSprites = nullptr);

struct PointLabel {
    QString text;
    float x = 0;
    float y = 0;
    bool operator==(const PointLabel&) const = default;
};

// Labels of the points that lie strictly more than 40 pixels inside a panel
// of width x height: "C<controller+1>P<port>" left of a port's first point,
// the 1-based position left of every other point.
void collect_labels(const ControllerList& controllers, float width, float height,
                    std::vector<PointLabel>& out);
