#pragma once
// One controller: its ports and the wiring cursor that says where the next
// point goes.
#include "model/records.h"
#include <array>
#include <memory>

class Controller {
public:
    Controller(int pn, int pn_max, int pn_max_t, const QString& t);

    PointAddress cursor{0, 0, 0};
    std::array<int32_t, 8> portStarts{};
    int32_t layerMode = 0;
    std::vector<Port> ports;
    int64_t portsPerController = 0;
    int64_t pointsPerPort = 0;
    int64_t pointsPerPortTyped = 0;
    QString modelName;

    void moveCursor(int c, int p, int x) { cursor = {c, p, x}; }
    PointAddress cursorAddress() const { return cursor; }
    int pointCount(int p) const;
    CellRecord pointRecord(int p, int k) const;
    // Appends a point at the cursor (moving on past full ports); the stored
    // record carries its final address in address. The grid cell's list is
    // the caller's to update.
    bool item(const CellRecord& rec);
    bool addPort(bool unused = false);
    bool choosePort(int p);
    void setLayerMode(int t) { layerMode = t; }
};

using ControllerList = std::vector<std::unique_ptr<Controller>>;

// The playback copy of a layout: controllers of the project type holding
// copies of the layout's points, port by port. Replaces `out`.
void makePlaybackCopy(const ControllerList& layout, const ControllerType& t, ControllerList& out);
