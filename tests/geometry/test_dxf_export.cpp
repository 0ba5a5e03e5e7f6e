// DXF and picture export: the entities as worked out by hand, an independent
// DXF library's reading of them, and the way back through our reader.
#include "dxf_util.h"
#include "geometry/Export.h"
#include "viewed_project.h"
#include "document/NewProject.h"
#include "model/errors.h"
#include <QCryptographicHash>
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

// A blank project of the model, `v` points per port, with the cells wired in order.
std::unique_ptr<Project> wired(int rows, int cols, int modelIndex, int v, const std::vector<QPoint>& cells)
{
    std::unique_ptr<Project> p = std::make_unique<ViewedProject>();
    NewProjectRequest r;
    r.rows = rows;
    r.cols = cols;
    r.modelIndex = modelIndex;
    r.pointsPerPort = v;
    r.chip.name = QStringLiteral("WS2811");
    new_project(*p, r, CanvasGeometry{});
    p->viewNewGrid();
    for (const QPoint& c : cells)
        p->engine->wireCell(c.y(), c.x());
    return p;
}

QJsonObject ezdxf_audit(const QString& file)
{
    QProcess py;
    py.start(QStringLiteral(TAVRINO_PYTHON3),
             {QStringLiteral(TAVRINO_GEOMETRY_SCRIPTS "/ezdxf_tool.py"), QStringLiteral("audit"), file});
    EXPECT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

QByteArray entities_of(const QByteArray& doc)
{
    const QByteArray pre = geoexport::dxf_preamble();
    EXPECT_TRUE(doc.startsWith(pre));
    return doc.mid(pre.size());
}

TEST(DxfExport, OnePortOfThreePointsAsWorkedOut)
{
    // 32 rows: the rows flip against 32 × 16 = 512.
    auto p = wired(32, 8, 2, 512, {{2, 0}, {3, 0}, {4, 0}});
    const char* want[] = {
        "  0", "LINE", "  5", "201", "  8", "0", " 62", "     1", " 10", "2", " 20", "511", " 30", "0.0",
        " 11", "3", " 21", "511", " 31", "0.0",
        "  0", "LINE", "  5", "202", "  8", "0", " 62", "     1", " 10", "3", " 20", "511", " 30", "0.0",
        " 11", "4", " 21", "511", " 31", "0.0",
        "  0", "TEXT", "  5", "203", "  8", "0", " 62", "     1", " 10", "0.5", " 20", "511.5", " 30", "0.0",
        " 40", "1.0", "  1", "p1",
        "  0", "LINE", "  5", "204", "  8", "0", " 62", "     1", " 10", "0.5", " 20", "511.5", " 30", "0.0",
        " 11", "2", " 21", "511", " 31", "0.0",
        "  0", "CIRCLE", "  5", "212", "  8", "0", " 62", "     1", " 10", "2", " 20", "511", " 30", "0.0",
        " 40", "0.5",
        "  0", "CIRCLE", "  5", "220", "  8", "0", " 62", "     1", " 10", "3", " 20", "511", " 30", "0.0",
        " 40", "0.5",
        "  0", "CIRCLE", "  5", "228", "  8", "0", " 62", "     1", " 10", "4", " 20", "511", " 30", "0.0",
        " 40", "0.5",
        "  0", "ENDSEC", "  0", "EOF"};
    QByteArray expected;
    for (const char* s : want)
        expected += QByteArray(s) + "\r\n";
    EXPECT_EQ(entities_of(geoexport::dxf_document(*p)), expected);
}

TEST(DxfExport, SameDrawingWhateverTheZoom)
{
    auto p = wired(6, 6, 2, 512, {{1, 1}, {2, 1}, {2, 2}});
    const QByteArray before = geoexport::dxf_document(*p);
    p->tools().canvas.spacing = 64;
    p->tools().canvas.canvasRows = 6 * 64;
    p->tools().canvas.origin = {-300, 17};
    EXPECT_EQ(geoexport::dxf_document(*p), before);
}

TEST(DxfExport, NumbersInGeneralForm)
{
    const std::pair<double, const char*> rows[] = {{3, "3"},       {2.5, "2.5"},   {-1.5, "-1.5"}, {0, "0"},
                                                   {-0.0, "0"},    {511.5, "511.5"}, {0.1, "0.1"},
                                                   {1234567.25, "1234567.25"}, {1.0 / 3, "0.333333333333333"}};
    for (const auto& [v, s] : rows)
        EXPECT_EQ(geoexport::dxf_number(v), QByteArray(s)) << v;
}

TEST(DxfExport, ReadByEzdxfAndBackByOurReader)
{
    // QX-C (2 ports) with 4 points a port: S rows across two controllers,
    // one port left empty in the middle, points away from the origin.
    std::vector<QPoint> cells;
    for (int r = 2; r < 5; ++r)
        for (int c = 3; c < 8; ++c)
            cells.push_back(QPoint(r % 2 ? 10 - c : c, r));
    auto p = wired(9, 12, 3, 4, cells);
    ASSERT_EQ(p->controllers.size(), 2u);
    // Port 1 of controller 0 emptied: the ports after it keep their numbers.
    auto& hole = p->controllers[0]->ports[1];
    hole.sprites.clear();
    hole.points.clear();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.dxf"));
    geoexport::save_dxf(*p, file);

    const QJsonObject seen = ezdxf_audit(file);
    EXPECT_EQ(seen.value(QStringLiteral("version")).toString(), QStringLiteral("AC1009"));
    EXPECT_EQ(seen.value(QStringLiteral("errors")).toArray().size(), 0) << QJsonDocument(seen).toJson().toStdString();
    QStringList labels;
    QList<int> labelColours;
    int circles = 0;
    for (const QJsonValue& v : seen.value(QStringLiteral("entities")).toArray()) {
        const QJsonObject e = v.toObject();
        if (e.value(QStringLiteral("type")).toString() == QLatin1String("TEXT")) {
            labels << e.value(QStringLiteral("text")).toString();
            labelColours << e.value(QStringLiteral("color")).toInt();
        }
        if (e.value(QStringLiteral("type")).toString() == QLatin1String("CIRCLE"))
            ++circles;
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("p1"), QStringLiteral("p3"), QStringLiteral("p4")}));
    // Colours by (controller + port) mod 4: 1, 3, 5, 2.
    EXPECT_EQ(labelColours, (QList<int>{1, 3, 5}));
    EXPECT_EQ(circles, 11);

    // Back through our reader: the same ports and points, shifted so that
    // the smallest column and row become 0.
    ImportResult back = import_dxf_file(file, choice(3, 4), CanvasGeometry{});
    Ports want = ports_of(*p);
    int minc = 1 << 30, minr = 1 << 30;
    for (const auto& [k, pts] : want)
        for (const QPoint& q : pts) {
            minc = std::min(minc, q.x());
            minr = std::min(minr, q.y());
        }
    for (auto& [k, pts] : want)
        for (QPoint& q : pts)
            q -= QPoint(minc, minr);
    EXPECT_EQ(ports_of(*back.project), want);
    EXPECT_EQ(back.project->grid.rows, 3);
    EXPECT_EQ(back.project->grid.columns, 5);
}

TEST(DxfExport, RoundTripOfALargerLayout)
{
    // QX-D, 4 ports of 40: area wiring over a 30 × 20 block.
    auto p = wired(40, 50, 4, 40, {});
    p->engine->wireAreaRange(1, 1, QPoint(5, 7), QPoint(35, 27));
    ASSERT_GT(p->controllers.size(), 3u);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.dxf"));
    geoexport::save_dxf(*p, file);
    ImportResult back = import_dxf_file(file, choice(4, 40), CanvasGeometry{});
    Ports want = ports_of(*p);
    for (auto& [k, pts] : want)
        for (QPoint& q : pts)
            q -= QPoint(5, 7);
    EXPECT_EQ(ports_of(*back.project), want);
    EXPECT_EQ(back.project->controllers.size(), p->controllers.size());
}

TEST(DxfExport, LargerLayoutKeepsItsBytes)
{
    // Four controllers of QX-D: chains, labels with their half-cell offsets
    // and circles of every port. The hash is of the drawing the writer gave
    // before its entities were written through shared helpers; the file
    // format is fixed, so a change here must be deliberate.
    auto p = wired(40, 50, 4, 40, {});
    p->engine->wireAreaRange(1, 1, QPoint(5, 7), QPoint(35, 27));
    ASSERT_GT(p->controllers.size(), 3u);
    const QByteArray doc = geoexport::dxf_document(*p);
    EXPECT_EQ(QCryptographicHash::hash(doc, QCryptographicHash::Sha256).toHex().toStdString(),
              "c18fb12372d157ad44a09fa9093366f9e02e429c4df6e02cdd6e8a9a1da9ddfb");
}

TEST(DxfExport, FailedWriteLeavesNothing)
{
    auto p = wired(4, 4, 2, 512, {{0, 0}});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("no/such/folder/out.dxf"));
    EXPECT_THROW(geoexport::save_dxf(*p, file), TavrinoError);
    EXPECT_FALSE(QFile::exists(file));
}

TEST(PictureExport, SizeAndPoints)
{
    // 10 rows × 20 columns at spacing 16: 320 × 160; column 0 sits on the left edge.
    auto p = wired(10, 20, 2, 512, {{0, 3}, {5, 3}});
    const QImage img = geoexport::layout_picture(*p, 16);
    EXPECT_EQ(img.size(), QSize(320, 160));
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    EXPECT_EQ(img.pixel(0, 48), white);
    EXPECT_EQ(img.pixel(1, 48), white);
    EXPECT_EQ(img.pixel(80, 48), white);
    EXPECT_EQ(img.pixel(84, 48), black);  // background
    EXPECT_EQ(img.pixel(80, 60), black);
    EXPECT_EQ(img.pixel(160, 48), black);  // no point there

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.bmp"));
    geoexport::save_picture(*p, file, 8);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(30);
    EXPECT_TRUE(head.startsWith("BM"));
    EXPECT_EQ(uchar(head[28]), 24);  // bits per pixel
    EXPECT_EQ(QImage(file).size(), QSize(160, 80));
    EXPECT_THROW(geoexport::layout_picture(*wired(600, 600, 2, 512, {}), 64), TavrinoError);
}

}  // namespace
