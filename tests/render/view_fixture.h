#pragma once
// A real canvas view in a window, run in a scratch folder that holds the
// shipped shader files (the view loads them from the current directory).
#include "layout/LayoutEngine.h"
#include "document/Project.h"
#include "viewed_project.h"
#include "render/GlCanvas.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        for (const char* name : {"vert.ocx", "frag.ocx"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRINO_DATA_DIR "/") + QLatin1String(name),
                                    m_dir.filePath(QLatin1String(name))));
        QDir::setCurrent(m_dir.path());
    }
    void TearDown() override { QDir::setCurrent(m_oldCwd); }

    void writeFile(const char* name, const QByteArray& text)
    {
        QFile f(m_dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    void removeFile(const char* name) { QFile::remove(m_dir.filePath(QLatin1String(name))); }

    GlCanvas& view(int w = 240, int h = 180)
    {
        m_view = std::make_unique<GlCanvas>();
        m_view->resize(w, h);
        m_view->show();
        return *m_view;
    }

    // Paints and reads back what the view shows. Set TAVRINO_SHOTS to a
    // folder to keep the pictures.
    QImage grab(const char* shot = nullptr)
    {
        QImage img = m_view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        if (shot && qEnvironmentVariableIsSet("TAVRINO_SHOTS"))
            img.save(QDir(qEnvironmentVariable("TAVRINO_SHOTS")).filePath(QLatin1String(shot) + ".png"));
        return img;
    }

    QTemporaryDir m_dir;
    QString m_oldCwd;
    std::unique_ptr<GlCanvas> m_view;
};

inline ::testing::AssertionResult colourNear(const QImage& img, int x, int y, QColor want, int tol = 3)
{
    const QColor got = img.pixelColor(x, y);
    if (std::abs(got.red() - want.red()) <= tol && std::abs(got.green() - want.green()) <= tol &&
        std::abs(got.blue() - want.blue()) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is (" << got.red() << ","
                                         << got.green() << "," << got.blue() << "), want (" << want.red()
                                         << "," << want.green() << "," << want.blue() << ")";
}

// A blank grid of h x w cells at the given spacing, its render list handed
// to the view.
inline void makeGrid(Project& pr, int h, int w, float spacing, float left, float top, GlCanvas* v)
{
    pr.grid.rows = h;
    pr.grid.columns = w;
    CanvasGeometry& c = pr.tools().canvas;
    c.rows = h;
    c.columns = w;
    c.spacing = spacing;
    c.pointSize = int(spacing / 2);
    c.origin = {left, top};
    c.canvasColumns = int(w * spacing);
    c.canvasRows = int(h * spacing);
    LayoutEngine& e = *pr.engine;
    e.gridCells.records.assign(size_t(h * w), {});
    e.gridCells.sprites.assign(size_t(h * w), {});
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const Point3 p{left + j * spacing, top + i * spacing, 0.5f};
            e.gridCells.records[size_t(i * w + j)].canvasPos = p;
            e.gridCells.sprites[size_t(i * w + j)] = {p, {1, 1, 1, 1}};
        }
    if (v)
        v->uploadSprites(e.gridCells.sprites);
}

inline Point3 cellPos(const Project& pr, int row, int col)
{
    const auto& c = pr.tools().canvas;
    return {c.origin.x + col * c.spacing, c.origin.y + row * c.spacing, 0.5f};
}

// Wires the given cells, in order, onto port `port` of controller `c`
// (created as needed with `ports` ports).
inline void wire(Project& pr, int c, int port, std::initializer_list<std::pair<int, int>> cells, int ports = 2)
{
    while (int(pr.controllers.size()) <= c) {
        pr.controllers.push_back(std::make_unique<Controller>(ports, 512, 512, QStringLiteral("QX-B")));
        pr.controllers.back()->moveCursor(int(pr.controllers.size()) - 1, 0, 0);
    }
    Controller& ctl = *pr.controllers[size_t(c)];
    ctl.moveCursor(c, port, ctl.pointCount(port));
    for (auto [row, col] : cells) {
        CellRecord rec;
        rec.canvasPos = cellPos(pr, row, col);
        ASSERT_TRUE(ctl.item(rec));
    }
}
