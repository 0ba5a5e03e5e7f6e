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

// A project of model t_num and lamp type, M positions per port, on a grid of
// rows x cols, with no controllers and one empty scene.
inline std::unique_ptr<Project> sd_project(int t_num, int lamp, int64_t M, int rows, int cols)
{
    auto p = std::make_unique<Project>();
    p->p_grid.h = rows;
    p->p_grid.w = cols;
    tcontrooler_type& t = p->Tcontroller_t;
    t.t_num = t_num;
    t.t_name = QLatin1String(kControllerModels.at(size_t(t_num)).name);
    t.RGB_Class = lamp;
    t.port_n = kControllerModels.at(size_t(t_num)).ports;
    t.port_nmax = M;
    t.port_nmax_t = M;
    return p;
}

inline TController_Class& add_controller(Project& p)
{
    const tcontrooler_type& t = p.Tcontroller_t;
    p.Tcontroller.push_back(
        std::make_unique<TController_Class>(int(t.port_n), int(t.port_nmax), int(t.port_nmax_t), t.t_name));
    return *p.Tcontroller.back();
}

// Appends a dot on the cell at (col, row) to a port.
inline void add_dot(TController_Class& c, int port, float col, float row)
{
    z_back_Tcontroller rec;
    rec.dot_t = {col, row, 0};
    c.portlist.at(size_t(port)).dot_cs.push_back(rec);
    c.portlist.at(size_t(port)).dot.push_back({});
}

// A frame of the grid with colour(cell) in every cell.
inline Frame make_frame(const Project& p, const std::function<t_color(int)>& colour)
{
    Frame f(size_t(p.frame_size()));
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = colour(int(i));
    return f;
}

// Encodes one frame of controller q through the playback copy.
inline std::vector<uint8_t> encode_frame(Project& p, int q, const Frame& f, const sdout::ExportOptions& o = {})
{
    p.tcontroller_to_color();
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
