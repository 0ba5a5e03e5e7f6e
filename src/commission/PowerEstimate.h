#pragma once
// Current and power per port: what each port's supply feed has to carry, at
// full white and at the brightest frame of the show.
#include <QString>
#include <cstdint>
#include <vector>

class Project;

namespace power {

struct PortPower {
    int controller = 0;  // 0-based
    int port = 0;        // 0-based
    int64_t points = 0;
    int channels = 3;           // 3 "RGB", 4 "RGBW", 1 "W"
    double fullWhite_mA = 0;    // points × channels × mA
    double peak_mA = 0;         // brightest frame: Σ value / 255 × mA over the port's points
    int peakScene = -1;         // where the peak is; -1 when there are no frames
    int peakFrame = -1;
    double fullWhite_W = 0;
    double peak_W = 0;
};

// Channels a lamp draws current on: 3, 4, 1 by lampType; 0 for anything else.
int channels_of(int lampType);

// Every port of every controller of the layout, in controller and port
// order, for mA per channel at full value and the supply voltage. The peak
// runs over every frame of every scene, from the stored values (before the
// output dialog's maximum). A point off the grid draws nothing in a frame.
std::vector<PortPower> per_port(const Project&, double mA = 20.0, double volts = 5.0);

// The port with the highest peak first; ties in controller and port order.
void sort_by_peak(std::vector<PortPower>&);

}  // namespace power
