#pragma once
// A real canvas view in a window, run in a scratch folder that holds the
// shipped shader files (the view loads them from the current directory).
#include "layout/Tp_back_dot.h"
#include "document/Project.h"
#include "viewed_project.h"
#include "render/M_opengl.h"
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

    M_opengl& view(int w = 240, int h = 180)
    {
        m_view = std::make_unique<M_opengl>();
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
    std::unique_ptr<M_opengl> m_view;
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
inline void makeGrid(Project& pr, int h, int w, float jiange, float left, float top, M_opengl* v)
{
    pr.p_grid.h = h;
    pr.p_grid.w = w;
    z_canvas_class& c = pr.tools().p_canvas;
    c.h = h;
    c.w = w;
    c.jiange = jiange;
    c.cir_size = int(jiange / 2);
    c.left_top = {left, top};
    c.can_w = int(w * jiange);
    c.can_h = int(h * jiange);
    Tp_back_dot& e = *pr.z_pbackdot;
    e.z_back_dot.dot_cs.assign(size_t(h * w), {});
    e.z_back_dot.dot.assign(size_t(h * w), {});
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const m_Tpoint p{left + j * jiange, top + i * jiange, 0.5f};
            e.z_back_dot.dot_cs[size_t(i * w + j)].pix = p;
            e.z_back_dot.dot[size_t(i * w + j)] = {p, {1, 1, 1, 1}};
        }
    if (v)
        v->creat_vabo_dot(e.z_back_dot.dot);
}

inline m_Tpoint cellPos(const Project& pr, int row, int col)
{
    const auto& c = pr.tools().p_canvas;
    return {c.left_top.x + col * c.jiange, c.left_top.y + row * c.jiange, 0.5f};
}

// Wires the given cells, in order, onto port `port` of controller `c`
// (created as needed with `ports` ports).
inline void wire(Project& pr, int c, int port, std::initializer_list<std::pair<int, int>> cells, int ports = 2)
{
    while (int(pr.Tcontroller.size()) <= c) {
        pr.Tcontroller.push_back(std::make_unique<TController_Class>(ports, 512, 512, QStringLiteral("QX-B")));
        pr.Tcontroller.back()->set_now(int(pr.Tcontroller.size()) - 1, 0, 0);
    }
    TController_Class& ctl = *pr.Tcontroller[size_t(c)];
    ctl.set_now(c, port, ctl.get_dot_count(port));
    for (auto [row, col] : cells) {
        z_back_Tcontroller rec;
        rec.pix = cellPos(pr, row, col);
        ASSERT_TRUE(ctl.item(rec));
    }
}
