#pragma once
// Moving white light between the RGB channels and the W channel, over a range
// of frames of a scene. Frames change in place; none is added or removed.
#include "frames/FrameOps.h"

namespace frames {

enum class WhiteRule {
    RgbToW,      // grey cells (r = g = b, black included): w := r, then r, g, b := 0
    RgbToWKeep,  // grey cells: w := r
    WToRgb,      // every cell: r, g, b := w, then w := 0
    WToRgbKeep,  // every cell: r, g, b := w
};

// Frames first..last as they were before the conversion, when kept.
struct WhiteChange {
    int64_t first = 0;
    int64_t last = -1;
    FrameList before;
};

void apply_white(Frame& f, WhiteRule rule);

// Converts frames first..last (both frames of the scene, first <= last).
// keepBefore keeps the old frames in the change for an undo.
WhiteChange convert_white(FrameList& scene, WhiteRule rule, int64_t first, int64_t last, bool keepBefore);
// Needs a change made with keepBefore.
void undo_white(FrameList& scene, WhiteChange&& c);

}  // namespace frames
