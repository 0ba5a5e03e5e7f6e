#pragma once
// Plain value records shared by the whole show model. Field order and widths
// follow the stored layouts: a Colour is 4 bytes, a render record 28 bytes.
#include "model/Frame.h"
#include "model/PackedPoints.h"
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// Render record: what the view draws for a cell or a point.
struct Sprite {
    Point3 pos;
    GlColour color;
};
static_assert(sizeof(Sprite) == 28);

struct SelectedPoint {
    CellRecord cell;
    Sprite sprite;
};

// The grid of the document: its size and the deepest stack of points on a
// cell. Saved, undone and compared with the layout.
struct GridSize {
    int32_t rows = 0;
    int32_t columns = 0;
    uint8_t deepestLayer = 0;
};

// How the canvas shows the grid (panel size, spacing = zoom, position = pan,
// point size), the channel being edited and the selection tool's flags. View
// state: never saved, never undone. h and w are the size of the grid it lays
// out, copied from the document's grid whenever a grid is built.
struct CanvasGeometry {
    float panelWidth = 0;
    float panelHeight = 0;
    int32_t canvasRows = 0;
    int32_t canvasColumns = 0;
    int32_t rows = 0;
    int32_t columns = 0;
    struct { float x = 0, y = 0; } origin;
    int32_t pointSize = 5;
    double scale = 0;
    float spacing = 10;
    uint8_t editedChannel = 0;
    uint8_t selectScope = 0;
    bool stackedPlacement = false;
};

struct ControllerType {
    QString modelName;
    int32_t modelIndex = 0;
    int32_t lampType = 0;
    int64_t portsPerController = 0;
    int64_t pointsPerPort = 0;
    int64_t pointsPerPortTyped = 0;
    QString remark;
    int32_t cursorController = 0;
    int32_t cursorPort = 0;
    int32_t cursorPoint = 0;
};

struct GestureSlot {
    int32_t key = 0;
    int32_t clicks = 0;
    int32_t buttonKind = 0;
    bool operator==(const GestureSlot&) const = default;
};

// One port of a controller: its points' logic records, packed, and render records.
class Port {
public:
    GlColour color{0, 0, 0, 0.5f};
    PackedPoints points;
    std::vector<Sprite> sprites;
};

// The grid's records, one per cell.
struct GridCells {
    std::vector<CellRecord> records;
    std::vector<Sprite> sprites;
};

// One scene: its frames in play order.
struct Scene {
    int32_t frameCount = 0;
    std::vector<Frame> frames;
};

struct Chip {
    int32_t ID = 0;
    QString name;
    QString description;
    int32_t familyId = 0;
    int32_t firstChip = 0;
    bool operator==(const Chip&) const = default;
};

struct ChannelName {
    int32_t ID = 0;
    QString name;
};

struct OutputSettings {
    uint8_t pwm = 0;
    std::array<uint8_t, 4> colourMax{100, 100, 100, 100};
    std::array<ChannelName, 4> channelOrder{};
};

// The canvas tool in use. The values are the ones the tools always had; the
// gaps are modes no tool uses any more.
enum ToolMode : uint8_t {
    ToolNone = 0,
    ToolSinglePoint = 2,
    ToolArea1 = 10, ToolArea2, ToolArea3, ToolArea4,  // area wiring, patterns S1 … Z1
    ToolModule = 14,
    ToolSelect = 15,
    ToolAreaBlink = 19,  // the frame editor's area: a rectangle that blinks
    ToolLayer = 20
};

// Display colour of controller c: cycles red, green, blue, yellow at half strength.
GlColour controller_color(int c);
// First point of every port.
inline constexpr GlColour kFirstPointColor{1, 0, 1, 0.5f};
