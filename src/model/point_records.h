#pragma once
// The point records every part of the show model shares.
#include <cstdint>
#include <vector>

struct Point3 {
    float x = 0, y = 0, z = 0;
};

struct GlColour {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const GlColour&) const = default;
};

// The address of a light point: controller, port, position. (-1,-1,-1) is none.
struct PointAddress {
    int32_t controller = -1;
    int32_t port = -1;
    int32_t position = -1;
    bool operator==(const PointAddress&) const = default;
    bool isNone() const { return controller == -1 || port == -1 || position == -1; }
};

using PointAddressList = std::vector<PointAddress>;

// Logic record of a grid cell, and (copied) of a point in a port.
struct CellRecord {
    Point3 canvasPos;
    GlColour colour;
    uint8_t pointSizeCode = 0;
    Point3 cellPos;
    bool display = false;
    bool selected = false;
    bool Invalid = false;
    bool hasPoint = false;
    PointAddress address;
    int32_t layer = 0;
    // The cell's assignment list (t_array_dot) is not held here: it is the
    // engine's list of the cell at cellPos.
};

