// Wiring diagrams: the three formats are written and read back by other
// readers (pdftoppm, an XML parser, QImage), and the cable of a hand-wired
// layout runs through its points' centres in wiring order.
#include "diagram/WiringDiagram.h"
#include "model/errors.h"
#include "output/sd_fixture.h"
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

struct Cell {
    int col, row;
};

// QX-C (two ports) on 6 columns x 5 rows, wired by hand in an order that is
// not the grid's: controller 0 port 0 zig-zags, port 1 runs backwards;
// controller 1 has one short port.
const std::vector<std::vector<Cell>> kPorts0{{{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 4}}, {{5, 2}, {5, 1}, {4, 1}}};
const std::vector<Cell> kPort10{{3, 3}, {4, 4}};

std::unique_ptr<Project> hand_wired()
{
    auto p = sd_project(3, 0, 16, 5, 6);
    p->p_savepath = QStringLiteral("/somewhere/Lobby.mvx");
    TController_Class& c = add_controller(*p);
    for (int B = 0; B < 2; ++B)
        for (const Cell& x : kPorts0[size_t(B)])
            add_dot(c, B, float(x.col), float(x.row));
    TController_Class& d = add_controller(*p);
    for (const Cell& x : kPort10)
        add_dot(d, 0, float(x.col), float(x.row));
    return p;
}

// Every <polyline> of an SVG, in picture coordinates (enclosing transforms applied).
std::vector<QPolygonF> polylines(const QByteArray& svg, QString* error)
{
    std::vector<QPolygonF> out;
    QXmlStreamReader xml(svg);
    std::vector<QTransform> stack{QTransform()};
    auto matrix = [](const QString& t) {
        QTransform m;
        if (t.startsWith(QLatin1String("matrix("))) {
            const QStringList v = t.mid(7, t.size() - 8).split(QLatin1Char(','));
            if (v.size() == 6)
                m = QTransform(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble(), v[4].toDouble(),
                               v[5].toDouble());
        }
        return m;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QTransform t = matrix(xml.attributes().value(QLatin1String("transform")).toString()) * stack.back();
            stack.push_back(t);
            if (xml.name() == QLatin1String("polyline")) {
                QPolygonF poly;
                const QStringList pts =
                    xml.attributes().value(QLatin1String("points")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                for (const QString& pt : pts) {
                    const QStringList xy = pt.split(QLatin1Char(','));
                    if (xy.size() == 2)
                        poly << t.map(QPointF(xy[0].toDouble(), xy[1].toDouble()));
                }
                out.push_back(poly);
            }
        } else if (xml.isEndElement()) {
            stack.pop_back();
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return out;
}

bool same(const QPolygonF& a, const std::vector<QPointF>& b)
{
    if (size_t(a.size()) != b.size())
        return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (QLineF(a[qsizetype(i)], b[i]).length() > 0.05)
            return false;
    return true;
}

TEST(WiringDiagram, SvgCableRunsThroughThePointsInWiringOrder)
{
    QTemporaryDir tmp;
    auto p = hand_wired();
    const QString path = tmp.filePath(QStringLiteral("wiring.svg"));
    diagram::write(*p, path, diagram::Format::Svg, 0);
    QString error;
    const auto lines = polylines(read_all(path), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const diagram::Placement pl = diagram::place(*p, diagram::picture_size(*p));
    ASSERT_GT(pl.cell, 3);
    for (size_t B = 0; B < kPorts0.size(); ++B) {
        SCOPED_TRACE(B);
        std::vector<QPointF> want, backwards;
        for (const Cell& x : kPorts0[B])
            want.push_back(pl.centre(x.col, x.row));
        backwards.assign(want.rbegin(), want.rend());
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QPolygonF& l) { return same(l, want); }));
        EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [&](const QPolygonF& l) { return same(l, backwards); }));
    }
    // Controller 1 is not on controller 0's diagram.
    std::vector<QPointF> other;
    for (const Cell& x : kPort10)
        other.push_back(pl.centre(x.col, x.row));
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [&](const QPolygonF& l) { return same(l, other); }));
    // All controllers: its cable is there too.
    diagram::write(*p, path, diagram::Format::Svg);
    const auto all = polylines(read_all(path), &error);
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const QPolygonF& l) { return same(l, other); }));
    const QString text = QString::fromUtf8(read_all(path));
    EXPECT_TRUE(text.contains(QStringLiteral("Lobby")));
    EXPECT_TRUE(text.contains(QStringLiteral("C1 P2:3")));
}

TEST(WiringDiagram, PngShowsEachPortInItsColour)
{
    QTemporaryDir tmp;
    auto p = hand_wired();
    const QString path = tmp.filePath(QStringLiteral("wiring.png"));
    diagram::write(*p, path, diagram::Format::Png, 0);
    QImage img;
    ASSERT_TRUE(img.load(path));
    EXPECT_EQ(img.size(), diagram::picture_size(*p).toSize());
    const diagram::Placement pl = diagram::place(*p, diagram::picture_size(*p));
    const QColor colours[2] = {QColor(255, 0, 0), QColor(0, 255, 0)};  // as the "ports" test pattern
    for (size_t B = 0; B < kPorts0.size(); ++B)
        for (const Cell& x : kPorts0[B]) {
            const QPointF c = pl.centre(x.col, x.row);
            EXPECT_EQ(img.pixelColor(c.toPoint()), colours[B]) << "port " << B << " cell " << x.col << "," << x.row;
        }
    // An unwired cell stays white.
    EXPECT_EQ(img.pixelColor(pl.centre(3, 0).toPoint()), QColor(Qt::white));
}

int pdf_pages(const QString& pdf, const QString& prefix)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    EXPECT_FALSE(tool.isEmpty()) << "pdftoppm (poppler-utils) is needed";
    if (tool.isEmpty())
        return -1;
    QProcess run;
    run.start(tool, {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), pdf, prefix});
    EXPECT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    int pages = 0;
    for (const QFileInfo& f : QDir(QFileInfo(prefix).path()).entryInfoList({QFileInfo(prefix).fileName() + QStringLiteral("*.png")})) {
        QImage img;
        EXPECT_TRUE(img.load(f.filePath()));
        // A page with a port drawn in red on it.
        bool red = false;
        for (int y = 0; y < img.height() && !red; ++y)
            for (int x = 0; x < img.width() && !red; ++x) {
                const QColor c = img.pixelColor(x, y);
                red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        EXPECT_TRUE(red) << f.fileName().toStdString();
        ++pages;
    }
    return pages;
}

TEST(WiringDiagram, PdfHasAPagePerControllerThatPopplerRenders)
{
    QTemporaryDir tmp;
    auto p = hand_wired();
    diagram::write(*p, tmp.filePath(QStringLiteral("all.pdf")), diagram::Format::Pdf);
    EXPECT_EQ(pdf_pages(tmp.filePath(QStringLiteral("all.pdf")), tmp.filePath(QStringLiteral("all"))), 2);
    diagram::write(*p, tmp.filePath(QStringLiteral("one.pdf")), diagram::Format::Pdf, 1);
    EXPECT_EQ(pdf_pages(tmp.filePath(QStringLiteral("one.pdf")), tmp.filePath(QStringLiteral("one"))), 1);
}

TEST(WiringDiagram, FailuresWriteNothing)
{
    QTemporaryDir tmp;
    auto p = hand_wired();
    const QString path = tmp.filePath(QStringLiteral("x.png"));
    EXPECT_THROW(diagram::write(*p, path, diagram::Format::Png, 2), TavrinoError);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_THROW(diagram::write(*p, tmp.filePath(QStringLiteral("no/such/folder/x.svg")), diagram::Format::Svg), TavrinoError);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    diagram::Format f;
    EXPECT_TRUE(diagram::format_from_path(QStringLiteral("a/B.PDF"), &f));
    EXPECT_EQ(f, diagram::Format::Pdf);
    EXPECT_FALSE(diagram::format_from_path(QStringLiteral("a.jpg"), &f));
    EXPECT_FALSE(diagram::format_from_path(QStringLiteral("pdf"), &f));
}

}  // namespace
