// Drawings written by an independent DXF library (ezdxf): Release 12 and
// 2000, LF and CR LF, lines both ways, circles, an ellipse, TEXT and MTEXT
// labels on layers called TEXT and CIRCLE.
#include "dxf_util.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dxft;

namespace {

std::vector<QPoint> cells(const QJsonArray& a)
{
    std::vector<QPoint> v;
    for (const QJsonValue& x : a)
        v.push_back(QPoint(x.toArray()[0].toInt(), x.toArray()[1].toInt()));
    return v;
}

TEST(EzdxfDrawings, ImportAsDrawn)
{
    QTemporaryDir dir;
    QProcess py;
    py.start(QStringLiteral(TAVRINO_PYTHON3),
             {QStringLiteral(TAVRINO_GEOMETRY_SCRIPTS "/ezdxf_tool.py"), QStringLiteral("make"), dir.path()});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    QFile ex(dir.filePath(QStringLiteral("expected.json")));
    ASSERT_TRUE(ex.open(QIODevice::ReadOnly));
    const QJsonObject want = QJsonDocument::fromJson(ex.readAll()).object();

    for (const char* name : {"r12_lf.dxf", "r12_crlf.dxf", "r2000_lf.dxf", "r2000_crlf.dxf"}) {
        SCOPED_TRACE(name);
        const QString file = dir.filePath(QLatin1String(name));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(bytes.contains("\r\n"), QByteArray(name).contains("crlf"));
        // QX-C: P1 on port 0, P2 on port 1 of the one controller.
        ImportResult r = import_dxf_file(file, choice(3, 512), CanvasGeometry{});
        EXPECT_EQ(r.project->grid.rows, want.value(QStringLiteral("rows")).toInt());
        EXPECT_EQ(r.project->grid.columns, want.value(QStringLiteral("cols")).toInt());
        const Ports expected{{{0, 0}, cells(want.value(QStringLiteral("P1")).toArray())},
                             {{0, 1}, cells(want.value(QStringLiteral("P2")).toArray())}};
        EXPECT_EQ(ports_of(*r.project), expected);
        EXPECT_TRUE(r.notices.isEmpty()) << r.notices.join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace
