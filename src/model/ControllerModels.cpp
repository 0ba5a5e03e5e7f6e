/*
 * Looks up controller models and lamp types by name, and turns a typed per-port count into the one
 * a model's port gets. Both lookups return a table position, and the switches take that same
 * number, so reordering a table means changing the cases too.
 */
#include "model/ControllerModels.h"
#include <cmath>

const std::array<ControllerModel, 6> kControllerModels = {{
    {"QX-W", 1}, {"QX-A", 1}, {"QX-B", 1}, {"QX-C", 2}, {"QX-D", 4}, {"QX-E", 8},
}};

const std::array<const char*, 3> kLampTypes = {"RGB", "RGBW", "W"};

int model_index(const QString& name)
{
    for (size_t i = 0; i < kControllerModels.size(); ++i)
        if (name == QLatin1String(kControllerModels[i].name))
            return int(i);
    return -1;
}

int lamp_index(const QString& name)
{
    for (size_t i = 0; i < kLampTypes.size(); ++i)
        if (name == QLatin1String(kLampTypes[i]))
            return int(i);
    return -1;
}

QString dmx512ChipName()
{
    return QStringLiteral("DMX512标准");
}

int64_t model_port_nmax(int modelIndex, int64_t v)
{
    // Each model rounds v up to its next step and stops at the last: for QX-W, 171 gives 512 and
    // 5000 gives 2048.
    switch (modelIndex) {
    case 0:  // QX-W
        return v <= 170 ? 170 : v <= 512 ? 512 : v <= 1024 ? 1024 : 2048;
    case 1:  // QX-A
        return 512;
    case 2:  // QX-B
    case 3:  // QX-C
        return v <= 512 ? 512 : v <= 1024 ? 1024 : 2048;
    case 4:  // QX-D
    case 5:  // QX-E
        return v <= 512 ? 512 : 1024;
    default:
        return 0;
    }
}

int64_t apply_lamp_factor(int64_t pointsPerPort, int lampType)
{
    switch (lampType) {
    case 1:
        // Integer division drops the fraction: 170 gives 127, where points_after_lamp_change gives
        // 128.
        return pointsPerPort * 3 / 4;
    case 2:
        return pointsPerPort * 3;
    default:
        return pointsPerPort;
    }
}

int64_t points_after_lamp_change(int64_t v, int lampType)
{
    switch (lampType) {
    case 1:
        return int64_t(std::nearbyint(double(v) * 3.0 / 4.0));  // default rounding mode: half to even
    case 2:
        return v * 3;
    default:
        return v;
    }
}
