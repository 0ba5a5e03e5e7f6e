#pragma once
// The controller model the canvas tests wire with.
#include "model/records.h"
#include "model/ControllerModels.h"

// "QX-B" with `ports` ports of 512 pixels, each taking `perPort` points.
inline tcontrooler_type canvasController(int perPort, int ports)
{
    tcontrooler_type t;
    t.t_name = QStringLiteral("QX-B");
    t.t_num = QX_B;
    t.port_n = ports;
    t.port_nmax = 512;
    t.port_nmax_t = perPort;
    return t;
}
