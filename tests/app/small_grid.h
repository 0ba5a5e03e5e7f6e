#pragma once
// The window tests' small project: a new empty grid of h x w cells with one
// canvasController(512, 1) and the UCS1903 chip, to be saved at savePath.
#include "app/TForm1.h"
#include "canvas_setup.h"

inline bool newSmallGrid(TForm1& f, int h, int w, const QString& savePath)
{
    f.view.p_canvas.h = h;
    f.view.p_canvas.w = w;
    Project& p = f.project;
    p.Tcontroller_t = canvasController(512, 1);
    p.P_ic.com_name = QStringLiteral("UCS1903");
    p.p_savepath = savePath;
    return f.newCanvas();
}

inline int wiredPoints(const Project& p)
{
    int n = 0;
    for (const auto& c : p.Tcontroller)
        for (const auto& port : c->portlist)
            n += int(port.dot.size());
    return n;
}
