#pragma once
// Small projects for the project-file tests.
#include "layout/LayoutEngine.h"
#include "model/ControllerModels.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include "document/ProjectLoad.h"
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>
#include <memory>

namespace pftest {

inline CanvasGeometry panel()
{
    CanvasGeometry c;
    c.panelWidth = 800;
    c.panelHeight = 600;
    return c;
}

inline Chip chip(const QString& name = QStringLiteral("WS2811"))
{
    Chip c;
    c.ID = 0;
    c.name = name;
    c.familyId = 16;
    c.firstChip = 1;
    return c;
}

// A blank project of h × w cells; model by table index.
inline std::unique_ptr<Project> blank(int h, int w, int modelIndex = QX_B, int64_t v = 512, int lamp = kLampRgb)
{
    auto p = std::make_unique<Project>();
    NewProjectRequest r;
    r.rows = h;
    r.cols = w;
    r.modelIndex = modelIndex;
    r.pointsPerPort = v;
    r.lampType = lamp;
    r.chip = chip();
    r.path = QStringLiteral("/nonexistent/show.mvx");
    new_project(*p, r, panel());
    return p;
}

// Wires the cell (row, col) onto the end of port `port` of controller c, the
// way the wiring step does it (provisional entry, then the controller's
// append through its cursor).
inline void addPoint(Project& p, int c, int port, int row, int col)
{
    while (int(p.controllers.size()) <= c) {
        const ControllerType& t = p.controllerType;
        p.controllers.push_back(
            std::make_unique<Controller>(int(t.portsPerController), int(t.pointsPerPort), int(t.pointsPerPortTyped), t.modelName));
    }
    Controller& ctl = *p.controllers[size_t(c)];
    LayoutEngine& g = *p.engine;
    const size_t k = size_t(row) * size_t(p.grid.columns) + size_t(col);
    CellRecord rec = g.gridCells.records[k];
    const int n = ctl.pointCount(port);
    rec.hasPoint = rec.display = true;
    rec.layer += 1;
    rec.cellPos = {float(col), float(row), 0};
    rec.address = {c, port, n};
    g.cellAssignments(k).push_back(rec.address);
    ctl.moveCursor(c, port, n);
    ASSERT_TRUE(ctl.item(rec));
    rec.address = ctl.pointRecord(port, n).address;
    g.gridCells.records[k] = rec;
}

// Two controllers of a two-port model holding 3, 0, 1 and 2 points.
inline std::unique_ptr<Project> twoControllers()
{
    auto p = blank(4, 5, 3 /* QX-C */, 512);
    addPoint(*p, 0, 0, 0, 0);
    addPoint(*p, 0, 0, 0, 1);
    addPoint(*p, 0, 0, 0, 2);
    addPoint(*p, 1, 0, 2, 3);
    addPoint(*p, 1, 1, 3, 4);
    addPoint(*p, 1, 1, 3, 3);
    return p;
}

inline Frame frame(const Project& p, int seed)
{
    Frame f(size_t(p.frame_size()));
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = {uint8_t(seed + i), uint8_t(seed * 3 + 2 * i), uint8_t(255 - i), uint8_t(seed ^ i)};
    return f;
}

// Saves into memory: the text bytes and the "dat" files.
struct Saved {
    QByteArray text;
    projectfile::MemoryDat dat;
};

inline std::unique_ptr<Saved> saveToMemory(const Project& p, const ProgressFn& progress = {})
{
    auto s = std::make_unique<Saved>();
    QBuffer b(&s->text);
    b.open(QIODevice::WriteOnly);
    projectfile::save_project(p, b, QStringLiteral("show.mvx"), s->dat, progress);
    s->dat.flush();
    return s;
}

// The reader alone, without the consistency check the program's loads add.
inline projectfile::LoadResult decodeFromMemory(Saved& s)
{
    return projectfile::load_project(s.text, QStringLiteral("show.mvx"), s.dat, panel());
}

inline projectfile::LoadResult loadFromMemory(Saved& s)
{
    return projectfile::load_checked(s.text, QStringLiteral("show.mvx"), s.dat, panel());
}

// Text lines of a saved project, split at CR LF; the last piece is what
// follows the last line end (the remark).
inline QList<QByteArray> lines(const QByteArray& text)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    for (qsizetype i; (i = text.indexOf("\r\n", start)) >= 0; start = i + 2)
        out.append(text.mid(start, i - start));
    out.append(text.mid(start));
    return out;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file below a folder, by relative path, with its bytes.
inline QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // The project's lock file is no part of it.
        if (it.fileName().startsWith(QLatin1Char('.')) && it.fileName().endsWith(QLatin1String(".lock")))
            continue;
        out[QDir(dir).relativeFilePath(f)] = readFile(f);
    }
    return out;
}

}  // namespace pftest
