#pragma once
// The controller model table and the lamp types: what a controller of each
// model can drive, shared by the new-project rules, the project file and the
// SD writers.
#include <QString>
#include <array>
#include <cstdint>

// Controller models, as ControllerType::modelIndex.
enum ControllerModelId : int { QX_W = 0, QX_A = 1, QX_B = 2, QX_C = 3, QX_D = 4, QX_E = 5 };
// Lamp types, as ControllerType::lampType.
enum LampType : int { kLampRgb = 0, kLampRgbw = 1, kLampW = 2 };

struct ControllerModel {
    const char* name;  // "QX-W" ... "QX-E"
    int ports;
};
// Indexed by ControllerType::modelIndex.
extern const std::array<ControllerModel, 6> kControllerModels;
// Index of a model by its table name, or -1.
int model_index(const QString& name);

// Lamp types by lampType.
extern const std::array<const char*, 3> kLampTypes;  // "RGB", "RGBW", "W"
int lamp_index(const QString& name);

// The chip whose choice forces 512 points per port.
QString dmx512ChipName();
inline constexpr int64_t kDmx512PointsPerPort = 512;

// Hardware pixels per port for the model and the typed per-port count v,
// before and after the lamp-type factor.
int64_t model_port_nmax(int modelIndex, int64_t v);
int64_t apply_lamp_factor(int64_t pointsPerPort, int lampType);
// The per-port count shown after the lamp type is changed to lampType:
// RGBW 3/4 of v (half to even), W three times v, RGB unchanged.
int64_t points_after_lamp_change(int64_t v, int lampType);

// Largest grids we build or load: 16-bit columns and rows in the points
// file, and a cell count that fits comfortably in memory.
inline constexpr int64_t kMaxGridSide = 65536;
inline constexpr int64_t kMaxGridCells = int64_t(1) << 23;
// The per-port count is stored as a 16-bit position in the points file.
inline constexpr int64_t kMaxPointsPerPort = 65536;
