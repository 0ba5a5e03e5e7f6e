#pragma once
// Test patterns for the first power-on: frames that show at a glance which
// port a point hangs on, whether a cable runs in the wired order, and whether
// every channel reaches the lamps. They paint cells, as every effect does, so
// the SD output carries them like any other frames.
#include "model/records.h"
#include <QString>
#include <vector>

class Project;

namespace testpattern {

enum class Kind {
    Ports,  // one frame: every point of a port in that port's colour
    Walk,   // frame k lights the k-th point of every port (shorter ports wrap)
    Rgbw,   // pure red, green, blue on every point, and W on "RGBW" lamps
};

// "ports", "walk", "rgbw"; false for anything else.
bool kind_from_name(const QString& name, Kind* kind);
QString kind_name(Kind);

// Colour of port B (0..7) for a lamp type: eight different colours; on "W"
// lamps eight different brightness levels of the W byte, none dark.
Colour port_colour(int port, int lampType);

// The frames of the pattern for the project's wiring (its layout, all
// controllers), one Colour per grid cell; cells without a point are dark.
// Throws TavrinoError when they would not fit in memory at once.
std::vector<Frame> make_frames(const Project&, Kind);

// Appends make_frames to the current scene as one undoable edit; returns
// how many.
int append(Project&, Kind);

}  // namespace testpattern
