#pragma once
// Projects, saved bytes and checks for the history tests.
#include "document/NewProject.h"
#include "model/ControllerModels.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include "layout/LayoutCheck.h"
#include "layout/LayoutEngine.h"
#include "viewed_project.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <memory>

namespace histtest {

inline CanvasGeometry panel()
{
    CanvasGeometry c;
    c.panelWidth = 800;
    c.panelHeight = 600;
    return c;
}

// A blank project of h × w cells; `perPort` points per port on a model of
// `modelIndex` (QX-E: 8 ports), so small layouts already fill ports and controllers.
inline std::unique_ptr<Project> blank(int h, int w, int modelIndex = QX_E, int64_t perPort = 512)
{
    std::unique_ptr<Project> p = std::make_unique<ViewedProject>();
    NewProjectRequest r;
    r.rows = h;
    r.cols = w;
    r.modelIndex = modelIndex;
    r.pointsPerPort = perPort;
    r.chip.name = QStringLiteral("WS2811");
    r.chip.familyId = 16;
    r.chip.firstChip = 1;
    r.path = QStringLiteral("/nonexistent/show.mvx");
    p->newProject(r, panel());
    return p;
}

// Everything the project file holds: the text and every "dat" file.
inline QByteArray saved(const Project& p)
{
    QByteArray text;
    QBuffer b(&text);
    b.open(QIODevice::WriteOnly);
    projectfile::MemoryDat dat;
    projectfile::save_project(p, b, QStringLiteral("show.mvx"), dat);
    dat.flush();
    QByteArray all = text;
    for (auto it = dat.files.cbegin(); it != dat.files.cend(); ++it)
        all += "\n--" + it.key().toUtf8() + "--\n" + it.value();
    return all;
}

// Where two saved projects first differ: the file and the offset in it.
inline std::string first_difference(const QByteArray& a, const QByteArray& b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return "no difference";
    const qsizetype mark = a.lastIndexOf("\n--", i);
    const QByteArray file = mark < 0 ? QByteArray("project text") : a.mid(mark + 3, a.indexOf("--\n", mark + 3) - mark - 3);
    return "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ", first difference in " +
           file.toStdString() + " at byte " + std::to_string(mark < 0 ? i : i - a.indexOf("--\n", mark + 3) - 3);
}

inline ::testing::AssertionResult consistent(const Project& p)
{
    const QStringList problems = check_layout(p);
    if (problems.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace histtest
