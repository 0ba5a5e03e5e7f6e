#pragma once
// The window tests' small project: a new empty grid of h x w cells with one
// canvasController(512, 1) and the UCS1903 chip, to be saved at savePath.
#include "app/MainWindow.h"
#include "canvas_setup.h"

inline bool newSmallGrid(MainWindow& f, int h, int w, const QString& savePath)
{
    f.view.canvas.rows = h;
    f.view.canvas.columns = w;
    Project& p = f.project;
    p.controllerType = canvasController(512, 1);
    p.chip.name = QStringLiteral("UCS1903");
    p.filePath = savePath;
    return f.newCanvas();
}

inline int wiredPoints(const Project& p)
{
    int n = 0;
    for (const auto& c : p.controllers)
        for (const auto& port : c->ports)
            n += int(port.sprites.size());
    return n;
}
