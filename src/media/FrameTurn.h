#pragma once
// Turning decoded pictures by quarter turns, plane by plane, exactly as the
// ffmpeg tool's transpose and flip filters do.
#include "media/Ffmpeg.h"

namespace media {

// Whether turn_frame handles the pixel format directly (planar or packed,
// equal chroma subsampling both ways, no palettes or bit fields).
bool can_turn(AVPixelFormat fmt);
// Writes src turned clockwise by `degrees` (90, 180, 270) into dst, which is
// (re)allocated with the right size and format.
void turn_frame(const AVFrame* src, AVFrame* dst, int degrees);

}  // namespace media
