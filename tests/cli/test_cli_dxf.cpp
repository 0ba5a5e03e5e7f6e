// tavrino-cli import-dxf, import-picture, export-dxf, export-picture.
#include "document/ProjectFile.h"
#include "document/Project.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "cli_run.h"

namespace {

// Supplies the settings the import commands require. The lamp is fixed to RGB, while model, points
// per port and chip can be replaced by tests that need other or invalid values.
QStringList options(const QString& model = QStringLiteral("QX-B"), const QString& v = QStringLiteral("512"),
                    const QString& chip = QStringLiteral("WS2811"))
{
    return {QStringLiteral("--model"), model, QStringLiteral("--points-per-port"), v, QStringLiteral("--lamp"),
            QStringLiteral("RGB"), QStringLiteral("--chip"), chip};
}

// The assertions need a void function and leave only this helper: after a failure the test is
// marked as failed, but the caller carries on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Writes a DXF entity as pairs of lines, a group code and then its value, opened by code 0 with
// the entity's name. A " 40" group of 0.5 in a CIRCLE becomes "  0", "CIRCLE", " 40", "0.5", each
// on its own line.
QByteArray entity(const char* name, std::initializer_list<std::pair<const char*, QByteArray>> groups)
{
    QByteArray out = QByteArray("  0\n") + name + "\n";
    for (const auto& [code, value] : groups)
        out += QByteArray(code) + "\n" + value + "\n";
    return out;
}

// A labelled chain of n circles along row y, then optionally a title.
QByteArray drawing(int n, const QByteArray& extraText = QByteArray())
{
    QByteArray body;
    body += entity("TEXT", {{" 10", "-1.5"}, {" 20", "0.5"}, {" 30", "0"}, {"  1", "P1"}});
    // The previous end of the chain. It starts at the label's position, so the first line joins P1
    // to circle 0 and each later line joins circle i - 1 to circle i.
    double px = -1.5, py = 0.5;
    for (int i = 0; i < n; ++i) {
        body += entity("LINE", {{" 10", QByteArray::number(px)}, {" 20", QByteArray::number(py)}, {" 30", "0"},
                                {" 11", QByteArray::number(i)}, {" 21", "0"}, {" 31", "0"}});
        // Centres are 1 apart on y = 0 and the radius is 0.5, so neighbouring circles just touch.
        body += entity("CIRCLE", {{" 10", QByteArray::number(i)}, {" 20", "0"}, {" 30", "0"}, {" 40", "0.5"}});
        px = i;
        py = 0;
    }
    // Placed at (4, 9), away from the chain and its label. The test for other texts expects
    // exactly this position in the error message.
    if (!extraText.isEmpty())
        body += entity("TEXT", {{" 10", "4"}, {" 20", "9"}, {" 30", "0"}, {"  1", extraText}});
    return "  0\nSECTION\n  2\nENTITIES\n" + body + "  0\nENDSEC\n  0\nEOF\n";
}

// A missing file gives an empty array, which differs from any real hash, so a deleted project also
// shows up as a change.
QByteArray hash_of(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

TEST(CliDxf, ImportExportAndBack)
{
    QTemporaryDir dir;
    // 600 circles on a port limited to 512 points: the import has to succeed and yet cut 600 - 512
    // = 88 of them.
    write(dir.filePath(QStringLiteral("in.dxf")), drawing(600));
    CliRun r = run_cli(dir.path(), QStringList{QStringLiteral("import-dxf"), QStringLiteral("in.dxf"),
                                               QStringLiteral("show.mvx")}
                                       << options() << QStringLiteral("--note") << QStringLiteral("hall"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 1);
    // The canvas keeps all 600 cells although only 512 are wired. The result goes to standard
    // output as one line, the warning about the cut to the error stream.
    EXPECT_TRUE(r.out.contains(QStringLiteral("1 x 600 cells, 1 controller, 512 points"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("当前端口最大512,88截去"))) << r.err.toStdString();

    projectfile::LoadResult loaded = projectfile::open(dir.filePath(QStringLiteral("show.mvx")), CanvasGeometry{});
    const Project& p = *loaded.project;
    EXPECT_EQ(p.controllerType.pointsPerPort, 512);
    EXPECT_EQ(p.controllerType.pointsPerPortTyped, 512);
    EXPECT_EQ(p.controllerType.remark, QStringLiteral("hall"));
    ASSERT_EQ(p.controllers.size(), 1u);
    // The last point that fits sits in column 511, so the points kept are the first 512 of the
    // chain, in drawing order.
    EXPECT_EQ(p.controllers[0]->ports[0].points[511].cellPos.x, 511);

    r = run_cli(dir.path(), {QStringLiteral("export-dxf"), QStringLiteral("show.mvx"), QStringLiteral("out.dxf")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 1);
    // Imported back into a folder of its own: "show.mvx" owns this one's data.
    r = run_cli(dir.path(), QStringList{QStringLiteral("import-dxf"), QStringLiteral("out.dxf"),
                                        QStringLiteral("back/back.mvx")}
                                << options());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The width shrinks from 600 to 512 because the exported drawing holds the wired points only;
    // the 88 cut cells do not come back. The folder "back" is not made by the test, so the import
    // has to create it.
    EXPECT_TRUE(r.out.contains(QStringLiteral("1 x 512 cells, 1 controller, 512 points"))) << r.out.toStdString();

    // Each cell takes 2 x 2 pixels, so 1 row of 600 cells becomes 1200 x 2. The picture covers the
    // whole canvas, including the unwired cells that the DXF export left out.
    r = run_cli(dir.path(), {QStringLiteral("export-picture"), QStringLiteral("show.mvx"), QStringLiteral("out.bmp"),
                             QStringLiteral("--spacing"), QStringLiteral("2")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("out.bmp"))).size(), QSize(1200, 2));
    // Without --spacing a cell takes 16 pixels, so the 512 cells give a picture 8192 wide and 16
    // high.
    r = run_cli(dir.path(), {QStringLiteral("export-picture"), QStringLiteral("back/back.mvx"), QStringLiteral("d.bmp")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("d.bmp"))).size(), QSize(512 * 16, 16));
}

TEST(CliDxf, OtherTextsStopOrAreSkipped)
{
    QTemporaryDir dir;
    // This text is not a port label, and the import does not guess what it means: it stops,
    // quoting the text and its position, and writes no project.
    write(dir.filePath(QStringLiteral("in.dxf")), drawing(3, "Cable plan"));
    const QStringList args = QStringList{QStringLiteral("import-dxf"), QStringLiteral("in.dxf"),
                                         QStringLiteral("show.mvx")}
                             << options();
    CliRun r = run_cli(dir.path(), args);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("\"Cable plan\" at (4, 9)"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("show.mvx"))));
    // The copy is needed because << appends in place and args is const.
    r = run_cli(dir.path(), QStringList(args) << QStringLiteral("--skip-other-texts"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Skipped 1 text"))) << r.err.toStdString();
}

TEST(CliDxf, PictureImport)
{
    QTemporaryDir dir;
    // Width comes first in QImage, so 40 x 25 pixels must turn into 25 rows of 40 cells. Unequal
    // sides would expose swapped axes.
    QImage img(40, 25, QImage::Format_RGB888);
    img.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("pic.png"))));
    CliRun r = run_cli(dir.path(), QStringList{QStringLiteral("import-picture"), QStringLiteral("pic.png"),
                                               QStringLiteral("pic.mvx")}
                                       << options(QStringLiteral("QX-D"), QStringLiteral("300"), QStringLiteral("UCS1903")));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("25 x 40 cells"))) << r.out.toStdString();
    projectfile::LoadResult loaded = projectfile::open(dir.filePath(QStringLiteral("pic.mvx")), CanvasGeometry{});
    EXPECT_EQ(loaded.project->controllerType.portsPerController, 4);
    EXPECT_EQ(loaded.project->controllerType.pointsPerPort, 300);
    // One colour per pixel, 25 x 40 = 1000, so index 999 is the last. Channels are stored as
    // fractions of 255, and green 200 becomes about 0.784.
    ASSERT_EQ(loaded.project->pictureColours.size(), 1000u);
    EXPECT_NEAR(loaded.project->pictureColours[999].color.g, 200 / 255.f, 1e-6);
}

TEST(CliDxf, FailuresWriteNothing)
{
    QTemporaryDir dir;
    // The circle breaks off after a huge x value, with no y, no radius and no end of section.
    write(dir.filePath(QStringLiteral("bad.dxf")), "  0\nSECTION\n  2\nENTITIES\n  0\nCIRCLE\n 10\n1e300\n");
    write(dir.filePath(QStringLiteral("good.dxf")), drawing(3));
    // A valid project is created first, so the failing imports aimed at the same name have
    // something they could damage.
    ASSERT_EQ(run_cli(dir.path(), QStringList{QStringLiteral("import-dxf"), QStringLiteral("good.dxf"),
                                              QStringLiteral("show.mvx")}
                                      << options())
                  .code,
              0);
    const QByteArray before = hash_of(dir.filePath(QStringLiteral("show.mvx")));
    // The codes separate the stage of failure: 1 when an input file or a value such as 0 points
    // per port is rejected during the import, 2 when options are missing, unknown to the command
    // or name no known model.
    struct Row {
        QStringList args;
        int code;
    } rows[] = {
        {QStringList{QStringLiteral("import-dxf"), QStringLiteral("bad.dxf"), QStringLiteral("show.mvx")} << options(), 1},
        {QStringList{QStringLiteral("import-dxf"), QStringLiteral("none.dxf"), QStringLiteral("show.mvx")} << options(), 1},
        {QStringList{QStringLiteral("import-dxf"), QStringLiteral("."), QStringLiteral("show.mvx")} << options(), 1},
        {QStringList{QStringLiteral("import-dxf"), QStringLiteral("good.dxf"), QStringLiteral("show.mvx")}
             << options(QStringLiteral("QX-B"), QStringLiteral("0")),
         1},
        {{QStringLiteral("import-dxf"), QStringLiteral("good.dxf"), QStringLiteral("show.mvx")}, 2},
        {QStringList{QStringLiteral("import-picture"), QStringLiteral("bad.dxf"), QStringLiteral("show.mvx")}
             << options(),
         1},
        {QStringList{QStringLiteral("import-picture"), QStringLiteral("good.dxf"), QStringLiteral("show.mvx")}
             << options() << QStringLiteral("--skip-other-texts"),
         2},
        {QStringList{QStringLiteral("import-dxf"), QStringLiteral("good.dxf"), QStringLiteral("show.mvx")}
             << options(QStringLiteral("QX-Z")),
         2},
    };
    for (const Row& row : rows) {
        CliRun r = run_cli(dir.path(), row.args);
        EXPECT_EQ(r.code, row.code) << row.args.join(QLatin1Char(' ')).toStdString() << "\n" << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        // Checked after each row, so the first failure reported belongs to the command that
        // altered the project.
        EXPECT_EQ(hash_of(dir.filePath(QStringLiteral("show.mvx"))), before);
    }
    // Unlike the import into "back", an export does not succeed into a folder that does not exist.
    EXPECT_EQ(run_cli(dir.path(), {QStringLiteral("export-dxf"), QStringLiteral("show.mvx"),
                                   QStringLiteral("no/such/dir/x.dxf")})
                  .code,
              1);
    // A spacing of 0 would leave a picture without pixels. It is refused as a command-line
    // mistake, and no file may be left behind.
    EXPECT_EQ(run_cli(dir.path(), {QStringLiteral("export-picture"), QStringLiteral("show.mvx"),
                                   QStringLiteral("x.bmp"), QStringLiteral("--spacing"), QStringLiteral("0")})
                  .code,
              2);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.bmp"))));
    EXPECT_EQ(run_cli(dir.path(), {QStringLiteral("export-dxf"), QStringLiteral("show.mvx")}).code, 2);
}

}  // namespace
