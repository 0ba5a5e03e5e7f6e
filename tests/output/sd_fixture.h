#pragma once
// Small projects for the SD-card writer tests: controllers built directly,
// one dot per cell, frames with recognisable colours.
#include "document/ProjectOutputs.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "output/SdOutput.h"
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// A project of model modelIndex and lamp type, M positions per port, on a grid of
// rows x cols, with no controllers and one empty scene.
inline std::unique_ptr<Project> sd_project(int modelIndex, int lamp, int64_t M, int rows, int cols)
{
    auto p = std::make_unique<Project>();
    p->grid.rows = rows;
    p->grid.columns = cols;
    ControllerType& t = p->controllerType;
    t.modelIndex = modelIndex;
    t.modelName = QLatin1String(kControllerModels.at(size_t(modelIndex)).name);
    t.lampType = lamp;
    t.portsPerController = kControllerModels.at(size_t(modelIndex)).ports;
    t.pointsPerPort = M;
    t.pointsPerPortTyped = M;
    return p;
}

inline Controller& add_controller(Project& p)
{
    const ControllerType& t = p.controllerType;
    p.controllers.push_back(
        std::make_unique<Controller>(int(t.portsPerController), int(t.pointsPerPort), int(t.pointsPerPortTyped), t.modelName));
    return *p.controllers.back();
}

// Appends a dot on the cell at (col, row) to a port.
inline void add_dot(Controller& c, int port, float col, float row)
{
    CellRecord rec;
    rec.cellPos = {col, row, 0};
    c.ports.at(size_t(port)).points.push_back(rec);
    c.ports.at(size_t(port)).sprites.push_back({});
}

// A frame of the grid with colour(cell) in every cell.
inline Frame make_frame(const Project& p, const std::function<Colour(int)>& colour)
{
    Frame f(size_t(p.frame_size()));
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = colour(int(i));
    return f;
}

// Encodes one frame of controller q through the playback copy.
inline std::vector<uint8_t> encode_frame(Project& p, int q, const Frame& f, const sdout::ExportOptions& o = {})
{
    p.rebuildPlaybackCopy();
    const sdout::FrameEncoder enc(sdout::export_source(p), q, o);
    // Garbage first: every byte must be rewritten.
    std::vector<uint8_t> out(size_t(enc.length()), 0xA5);
    enc.encode(f, out.data());
    return out;
}

inline QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Header field at K + off, K read from byte 0.
inline int field(const QByteArray& h, int off)
{
    return uint8_t(h.at(uint8_t(h.at(0)) + off));
}
