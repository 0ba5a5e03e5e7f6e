#pragma once
// Turning delivered video pictures into frames of a scene, and the rules of a
// capture pass over a video (range, capture multiple, insertion position).
#include "model/records.h"
#include <cstdint>
#include <vector>

namespace media {

// Pixel step for a video of srcW × srcH on a grid of gridW × gridH: the
// factor k when the video is exactly k times the grid both ways, else 1.
int pixel_step(int srcW, int srcH, int gridW, int gridH);

// One frame of gridW × gridH cells from a packed bgr24 picture of
// srcW × srcH: cell (x, y) takes the pixel (x·step, y·step). On the RGB
// channel a cell is (red, green, blue, 0); on the W channel (0, 0, 0, red).
// Throws TavrinoError when the picture is too small for the grid and step.
Frame sample_frame(const uint8_t* bgr, int srcW, int srcH, int gridW, int gridH, int step, bool whiteChannel);

struct CaptureSettings {
    int gridW = 0, gridH = 0;
    int step = 1;           // pixel step (1 for a normal capture)
    int start = 0, end = 0; // frames start ≤ n ≤ end are captured
    int multiple = 0;       // k > 0: every k-th frame; k < 0: each frame 1 − k times
    bool whiteChannel = false;
};

// One capture pass over the frames of a video, numbered from 1.
class VideoCapturePass {
public:
    // counter: frames counted since the last captured one (for k > 0); it
    // belongs to the caller and survives passes. position: where the first
    // captured frame goes in the scene.
    VideoCapturePass(const CaptureSettings& s, int& counter, int position);

    // Handles delivered frame n; inserts what it captures into frames
    // (never beyond its end) and returns how many frames it wrote.
    int accept(int n, const uint8_t* bgr, int srcW, int srcH, std::vector<Frame>& frames);

    int position() const { return m_pos; }   // where the next frame goes
    int captured() const { return m_zj; }    // source frames captured

private:
    CaptureSettings m_s;
    int& m_counter;
    int m_pos;
    int m_zj = 0;
};

// Upper bound on the frames a pass over `count` source frames adds.
int64_t capture_frame_bound(int64_t count, int start, int end, int multiple);
// Memory the machine can still give (MemAvailable on Linux); -1 if unknown.
int64_t available_memory();
// Refuses (TavrinoError with the sizes) a capture of `frames` frames of
// gridW × gridH cells that would not fit in `available` bytes (-1: unknown,
// nothing is refused).
void check_capture_memory(int64_t frames, int gridW, int gridH, int64_t available);

}  // namespace media
