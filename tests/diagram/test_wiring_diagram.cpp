// Wiring diagrams: the three formats are written and read back by other
// readers (pdftoppm, an XML parser, QImage), and the cable of a hand-wired
// layout runs through its points' centres in wiring order.
#include "diagram/WiringDiagram.h"
#include "model/errors.h"
#include "output/sd_fixture.h"
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Column first, then row, the other way round from sd_project(), which takes rows before columns.
struct Cell {
    int col, row;
};

// QX-C (two ports) on 6 columns x 5 rows, wired by hand in an order that is
// not the grid's: controller 0 port 0 zig-zags, port 1 runs backwards;
// controller 1 has one short port.
const std::vector<std::vector<Cell>> kPorts0{{{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 4}}, {{5, 2}, {5, 1}, {4, 1}}};
// None of these cells occurs in kPorts0, so a cable or dot found there can only belong to
// controller 1.
const std::vector<Cell> kPort10{{3, 3}, {4, 4}};

std::unique_ptr<Project> hand_wired()
{
    auto p = sd_project(3, 0, 16, 5, 6);
    // Nothing is read from this path; it gives the project the name "Lobby", which the SVG test
    // looks for in the diagram's text.
    p->filePath = QStringLiteral("/somewhere/Lobby.mvx");
    // All dots of a controller are added before the next add_controller() call, so no controller
    // reference is used across one.
    Controller& c = add_controller(*p);
    for (int B = 0; B < 2; ++B)
        for (const Cell& x : kPorts0[size_t(B)])
            add_dot(c, B, float(x.col), float(x.row));
    Controller& d = add_controller(*p);
    for (const Cell& x : kPort10)
        add_dot(d, 0, float(x.col), float(x.row));
    return p;
}

// Every <polyline> of an SVG, in picture coordinates (enclosing transforms applied).
std::vector<QPolygonF> polylines(const QByteArray& svg, QString* error)
{
    std::vector<QPolygonF> out;
    QXmlStreamReader xml(svg);
    // One entry for each open element, on top of an identity that stands for the picture itself.
    // The back is always the transform in force at the current place.
    std::vector<QTransform> stack{QTransform()};
    // Reads only the matrix(a,b,c,d,e,f) form; a missing attribute or another form counts as
    // identity. From "matrix(1,0,0,1,5,6)" mid() drops the first 7 characters and the closing
    // bracket, leaving six numbers that move a point 5 right and 6 down.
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
            // QTransform multiplies points from the left, so the element's own matrix must stand
            // first to be applied before those around it. Swapping the factors would misplace
            // nested shapes.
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
            // The reader reports an end for self-closing elements as well, so each push is matched
            // by one pop and the identity stays at the bottom.
            stack.pop_back();
        }
    }
    // The error is written only on failure, so the caller must pass in an empty string. Polylines
    // found before the error are still returned.
    if (xml.hasError())
        *error = xml.errorString();
    return out;
}

// Compares point by point in order, so the same line drawn from the other end does not match. The
// 0.05 allows for coordinates rounded when written as text.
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
    // The last argument is a 0-based controller index; leaving it out, as further down, draws all
    // controllers.
    diagram::write(*p, path, diagram::Format::Svg, 0);
    QString error;
    const auto lines = polylines(read_all(path), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // The expected coordinates come from the diagram's own placement for the same picture size, so
    // the test checks which points are joined and in what order, not a fixed layout.
    const diagram::Placement pl = diagram::place(*p, diagram::picture_size(*p));
    // With cells of almost no size, different centres would fall within the tolerance of same()
    // and the matches would prove nothing.
    ASSERT_GT(pl.cell, 3);
    for (size_t B = 0; B < kPorts0.size(); ++B) {
        SCOPED_TRACE(B);
        std::vector<QPointF> want, backwards;
        for (const Cell& x : kPorts0[B])
            want.push_back(pl.centre(x.col, x.row));
        // The forward match already demands the right order; this reversed copy makes sure no
        // second line runs the other way.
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
    // The centres in `other` were worked out before this second write, so a match also shows that
    // the cells stay in place when more controllers are drawn.
    const auto all = polylines(read_all(path), &error);
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const QPolygonF& l) { return same(l, other); }));
    const QString text = QString::fromUtf8(read_all(path));
    EXPECT_TRUE(text.contains(QStringLiteral("Lobby")));
    // Printed numbers count from 1: controller index 0, port index 1, with the three points of
    // kPorts0[1].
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
    // With the image exactly this size, the centres that place() returns can be used directly as
    // pixel positions.
    EXPECT_EQ(img.size(), diagram::picture_size(*p).toSize());
    const diagram::Placement pl = diagram::place(*p, diagram::picture_size(*p));
    const QColor colours[2] = {QColor(255, 0, 0), QColor(0, 255, 0)};  // as the "ports" test pattern
    for (size_t B = 0; B < kPorts0.size(); ++B)
        for (const Cell& x : kPorts0[B]) {
            // The very centre of a dot must keep the port's colour, so neither cable nor label may
            // cover it. PNG is lossless, which allows an exact comparison.
            const QPointF c = pl.centre(x.col, x.row);
            EXPECT_EQ(img.pixelColor(c.toPoint()), colours[B]) << "port " << B << " cell " << x.col << "," << x.row;
        }
    // An unwired cell stays white.
    EXPECT_EQ(img.pixelColor(pl.centre(3, 0).toPoint()), QColor(Qt::white));
}

// Renders the PDF to one PNG per page and counts them, or returns -1 without the tool. Every PNG
// in the folder whose name begins with the prefix is counted, so each call in a folder needs its
// own prefix.
int pdf_pages(const QString& pdf, const QString& prefix)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    EXPECT_FALSE(tool.isEmpty()) << "pdftoppm (poppler-utils) is needed";
    if (tool.isEmpty())
        return -1;
    QProcess run;
    // 20 dots per inch keeps the pages small, since they are searched pixel by pixel.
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
                // A range and not pure red, because at this low resolution edges blend with the
                // background. Both loops stop at the first hit.
                red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        EXPECT_TRUE(red) << f.fileName().toStdString();
        ++pages;
    }
    return pages;
}

// Both controllers have points on port 0, which is drawn in red, so the search in pdf_pages() must
// succeed on every page, including the single page for controller 1.
TEST(WiringDiagram, PdfHasAPagePerControllerThatPopplerRenders)
{
    QTemporaryDir tmp;
    auto p = hand_wired();
    diagram::write(*p, tmp.filePath(QStringLiteral("all.pdf")), diagram::Format::Pdf);
    EXPECT_EQ(pdf_pages(tmp.filePath(QStringLiteral("all.pdf")), tmp.filePath(QStringLiteral("all"))), 2);
    diagram::write(*p, tmp.filePath(QStringLiteral("one.pdf")), diagram::Format::Pdf, 1);
    EXPECT_EQ(pdf_pages(tmp.filePath(QStringLiteral("one.pdf")), tmp.filePath(QStringLiteral("one"))), 1);
}

// A square grid wired in rows, `perController` points to a controller
// (QX-B: one port), so the controllers grow with the points.
std::unique_ptr<Project> rows_of_controllers(int side, int perController)
{
    auto p = sd_project(2, 0, perController, side, side);
    Controller* c = nullptr;
    for (int i = 0; i < side * side; ++i) {
        // True at i = 0 as well, so c is set before its first use. With 200 points to a
        // controller, a new one starts at 0, 200, 400 and so on.
        if (i % perController == 0)
            c = &add_controller(*p);
        // Cells are filled row by row: on a side of 40, point 41 lands in column 1, row 1.
        add_dot(*c, 0, float(i % side), float(i / side));
    }
    return p;
}

QString run_tool(const char* name, const QStringList& args)
{
    const QString tool = QStandardPaths::findExecutable(QLatin1String(name));
    EXPECT_FALSE(tool.isEmpty()) << name << " (poppler-utils) is needed";
    QProcess run;
    run.start(tool, args);
    EXPECT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    return QString::fromUtf8(run.readAllStandardOutput());
}

// A page per controller used to draw every other controller's points again:
// 4x the points (and the pages) gave 16x the bytes.
TEST(WiringDiagram, PdfGrowsWithThePointsNotWithPointsTimesPages)
{
    QTemporaryDir tmp;
    qint64 bytes[2] = {};
    for (int k = 0; k < 2; ++k) {
        const int side = 40 * (k + 1);  // 1600, then 6400 points; 8, then 32 controllers
        auto p = rows_of_controllers(side, 200);
        // Spaces and Chinese characters in the name check that the writer and the poppler tools
        // agree on such a path.
        const QString path = tmp.filePath(QStringLiteral("接线 图 %1.pdf").arg(side));
        diagram::write(*p, path, diagram::Format::Pdf);
        bytes[k] = QFileInfo(path).size();
        const QString info = run_tool("pdfinfo", {path});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(p->controllers.size()))))
            << info.toStdString();
        // Only page 3 is extracted, to standard output, so the name and the count below must stand
        // on the third controller's own page.
        const QString text = run_tool("pdftotext", {QStringLiteral("-f"), QStringLiteral("3"), QStringLiteral("-l"),
                                                    QStringLiteral("3"), path, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("QX-B[3]"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("P1:200"))) << text.toStdString();
    }
    // Four times the points should give about four times the bytes. The limit of 6 leaves room for
    // overhead but stays far below the 16 of quadratic growth.
    EXPECT_LT(double(bytes[1]), 6.0 * double(bytes[0])) << bytes[0] << " then " << bytes[1] << " bytes";
}

// Each page shows its controller's points in the port's colour and the
// others' in grey, in their cells and nowhere else.
TEST(WiringDiagram, PdfPageShowsTheOtherControllersInGreyInTheirCells)
{
    QTemporaryDir tmp;
    // 4 controllers of 3 rows each, on the even columns only.
    auto p = sd_project(2, 0, 18, 12, 12);
    // Controller c owns rows 3c to 3c + 2 with six points in each, 18 in all. Page 2 therefore has
    // rows 3 to 5 as its own and the other nine rows in grey.
    for (int c = 0; c < 4; ++c) {
        Controller& ctl = add_controller(*p);
        for (int row = 3 * c; row < 3 * c + 3; ++row)
            for (int col = 0; col < 12; col += 2)
                add_dot(ctl, 0, float(col), float(row));
    }
    const QString path = tmp.filePath(QStringLiteral("w.pdf"));
    diagram::write(*p, path, diagram::Format::Pdf);
    // At the writer's resolution a page's pixels are its device units.
    run_tool("pdftoppm", {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), QStringLiteral("-f"),
                          QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"), path, tmp.filePath(QStringLiteral("p"))});
    QImage img;
    // pdftoppm pads page numbers with zeros depending on the page count, so either name is
    // accepted.
    ASSERT_TRUE(img.load(tmp.filePath(QStringLiteral("p-2.png"))) || img.load(tmp.filePath(QStringLiteral("p-02.png"))));
    // Placed over the rendered page's pixel size, so the centres are pixel positions in this
    // image.
    const diagram::Placement pl = diagram::place(*p, QSizeF(img.size()));
    // Two columns at each edge are enough: a wrong scale or offset in the grey layer shows most at
    // the outer cells. Columns 0 and 10 are wired, 1 and 11 are empty.
    for (int row = 0; row < 12; ++row)
        for (int col : {0, 1, 10, 11}) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(row).arg(col).toStdString());
            const QColor c = img.pixelColor(pl.centre(col, row).toPoint());
            if (col % 2 == 1) {
                if (row / 3 != 1) {  // (the page's cable runs between its points)
                    EXPECT_EQ(c, QColor(Qt::white));
                }
            } else if (row / 3 == 1) {  // controller 2, port 1: red
                EXPECT_EQ(c, QColor(255, 0, 0));
            } else {
                // The grey may differ a little through rendering, so each channel passes from 182
                // to 198.
                EXPECT_NEAR(c.red(), 190, 8);
                EXPECT_NEAR(c.green(), 190, 8);
                EXPECT_NEAR(c.blue(), 190, 8);
            }
        }
}

TEST(WiringDiagram, ProgressCountsThePointsAndCancelWritesNothing)
{
    QTemporaryDir tmp;
    auto p = rows_of_controllers(100, 2000);  // 10 000 points, 5 pages
    const QString path = tmp.filePath(QStringLiteral("w.pdf"));
    qint64 last = 0, total = 0;
    int calls = 0;
    // Returning true lets the writing go on. The count may repeat between calls but must not fall,
    // hence GE and not GT.
    diagram::write(*p, path, diagram::Format::Pdf, -1, [&](qint64 done, qint64 all) {
        EXPECT_GE(done, last);
        last = done;
        total = all;
        ++calls;
        return true;
    });
    // Each of the 10 000 points counts twice, once for the shared grey layer and once for its own
    // controller's page.
    EXPECT_EQ(total, 20000);  // the grey layer and the pages
    EXPECT_EQ(last, total);
    EXPECT_GT(calls, 1);
    EXPECT_TRUE(QFileInfo::exists(path));

    const QString stopped = tmp.filePath(QStringLiteral("stopped.pdf"));
    // Returns false as soon as 5000 is reported, a quarter of the way to 20 000, so the writer is
    // stopped in the middle of its work.
    EXPECT_THROW(diagram::write(*p, stopped, diagram::Format::Pdf, -1, [](qint64 done, qint64) { return done < 5000; }),
                 OperationCancelled);
    EXPECT_FALSE(QFileInfo::exists(stopped));
    // Listing hidden files too shows that a cancelled write leaves no partial or temporary file
    // beside the finished one.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("w.pdf")});
}

TEST(WiringDiagram, FailuresWriteNothing)
{
    QTemporaryDir tmp;
    auto p = hand_wired();
    const QString path = tmp.filePath(QStringLiteral("x.png"));
    // The project has controllers 0 and 1, so index 2 is the first one out of range.
    EXPECT_THROW(diagram::write(*p, path, diagram::Format::Png, 2), TavrinoError);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_THROW(diagram::write(*p, tmp.filePath(QStringLiteral("no/such/folder/x.svg")), diagram::Format::Svg), TavrinoError);
    // The listing covers folders as well, so it also fails if the writer creates the missing path
    // by itself.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    diagram::Format f;
    // The extension is matched without regard to case. A bare "pdf" with no dot is refused below,
    // because it is a file name and not an extension.
    EXPECT_TRUE(diagram::format_from_path(QStringLiteral("a/B.PDF"), &f));
    EXPECT_EQ(f, diagram::Format::Pdf);
    EXPECT_FALSE(diagram::format_from_path(QStringLiteral("a.jpg"), &f));
    EXPECT_FALSE(diagram::format_from_path(QStringLiteral("pdf"), &f));
}

}  // namespace
