#pragma once
// The controller model the canvas tests wire with.
#include "model/records.h"
#include "model/ControllerModels.h"

// "QX-B" with `ports` ports of 512 pixels, each taking `perPort` points.
inline ControllerType canvasController(int perPort, int ports)
{
    ControllerType t;
    t.modelName = QStringLiteral("QX-B");
    t.modelIndex = QX_B;
    t.portsPerController = ports;
    t.pointsPerPort = 512;
    t.pointsPerPortTyped = perPort;
    return t;
}
