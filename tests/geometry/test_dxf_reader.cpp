// The DXF reader: the drawings of the edge cases, the settled cases, bad
// input, and chain following against a plain transcription of the scan.
#include "dxf_util.h"
#include "geometry/DxfReader.h"
#include "model/errors.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <random>

using namespace dxft;

namespace {

// Builds DXF drawings in memory, runs them through the importer and compares the project, or the
// error message, with written expectations. Two tables drive most of it: one of drawings with the
// grid, ports and notices they must give, one of damaged or contradictory input with a phrase its
// error must hold. The first table serves twice: its drawings also compare the reader's chain
// following with a slow scan written out here. That comparison copies the reader's state after
// label parsing and before the chains are followed, because following uses up lines and circles.
struct LayoutCase {
    const char* name;
    QByteArray drawing;
    int modelIndex;  // model
    int64_t v;  // points per port
    int rows, cols;
    size_t controllers;
    Ports ports;
    QStringList notices;
};

std::vector<QPointF> row_of(int n, double y = 0)
{
    std::vector<QPointF> v;
    for (int i = 0; i < n; ++i)
        v.push_back(QPointF(i, y));
    return v;
}

// QPoint holds the column first and the row second, so cells_of_row(3, 2) is (0, 2), (1, 2), (2,
// 2).
std::vector<QPoint> cells_of_row(int n, int row)
{
    std::vector<QPoint> v;
    for (int i = 0; i < n; ++i)
        v.push_back(QPoint(i, row));
    return v;
}

// Expected cells stand in chain order, because a cell's place in the vector is the point number it
// must get. The y axis turns over on import: the highest circle lies in row 0.
std::vector<LayoutCase> layout_cases()
{
    std::vector<LayoutCase> cases;
    {
        // Circles (0,0), (5,0), (5,3): 4 rows, 6 columns; (5,3) lands in row 0.
        Drawing d;
        // The chain starts at the label (5, 4), reaches the circle (5, 3) and then (0, 0). With 4
        // rows these become column 5, row 0 and column 0, row 3. The circle (5, 0) only widens the
        // grid and stays unwired.
        d.circle(0, 0).circle(5, 0).circle(5, 3).text(5, 4, "P1").line(5, 4, 5, 3).line(5, 3, 0, 0);
        cases.push_back({"grid_4x6", d.file(), 2, 512, 4, 6, 1, {{{0, 0}, {QPoint(5, 0), QPoint(0, 3)}}}, {}});
    }
    {
        Drawing d;
        d.text(-1.5, 0.5, "P1").line(-1.5, 0.5, 0, 0).line(0, 0, 1, 0).line(1, 0, 2, 0);
        d.circle(0, 0).circle(1, 0).circle(2, 0);
        cases.push_back({"p1_chain", d.file(), 2, 512, 1, 3, 1, {{{0, 0}, cells_of_row(3, 0)}}, {}});
        cases.push_back({"p1_chain_crlf", d.file(true), 2, 512, 1, 3, 1, {{{0, 0}, cells_of_row(3, 0)}}, {}});
    }
    {
        // Every line drawn from the later point back to the earlier.
        Drawing d;
        // The walk from the label decides the point order, not the order or direction of the
        // entities: (0, 0) is still point 0 although its line and circle are not first in the
        // file.
        d.text(-1.5, 0.5, "P1").line(2, 0, 1, 0).line(1, 0, 0, 0).line(0, 0, -1.5, 0.5);
        d.circle(2, 0).circle(0, 0).circle(1, 0);
        cases.push_back({"backwards_chain", d.file(), 2, 512, 1, 3, 1, {{{0, 0}, cells_of_row(3, 0)}}, {}});
    }
    {
        // port_n 2 (QX-C): P1, P2 on controller 0, P3 on controller 1 port 0.
        Drawing d;
        d.chain({-1.5, 2.5}, "P1", {{0, 2}, {1, 2}});
        d.chain({-1.5, 1.5}, "P2", {{0, 1}});
        d.chain({-1.5, 0.5}, "P3", {{0, 0}, {1, 0}, {2, 0}});
        // With two ports per controller P3 gives (3 - 1) / 2 = controller 1 and (3 - 1) mod 2 =
        // port 0. Its circles at y = 0 are the lowest of three rows, hence row 2.
        cases.push_back({"port_n_2",
                         d.file(),
                         3,
                         512,
                         3,
                         3,
                         2,
                         {{{0, 0}, {QPoint(0, 0), QPoint(1, 0)}}, {{0, 1}, {QPoint(0, 1)}}, {{1, 0}, cells_of_row(3, 2)}},
                         {}});
    }
    {
        Drawing d;
        d.chain({-1.5, 0.5}, "P1", row_of(600));
        // All 600 circles count for the grid, but a port takes 512 points, so the notice must name
        // the 600 - 512 = 88 that are cut off.
        cases.push_back({"chain_600_of_512", d.file(), 2, 512, 1, 600, 1, {{{0, 0}, cells_of_row(512, 0)}},
                         {QStringLiteral("当前端口最大512,88截去")}});
    }
    {
        // Labels with controller numbers: controller n - 1, port (m - 1) mod port_n.
        Drawing d;
        d.chain({-1.5, 1.5}, "C2P3", {{0, 1}, {1, 1}});
        d.chain({-1.5, 0.5}, "c1p2", {{0, 0}});
        // C2P3 is controller 1, port (3 - 1) mod 2 = 0, and c1p2 is controller 0, port 1, so
        // lower-case letters must work too.
        cases.push_back({"controller_labels", d.file(), 3, 512, 2, 2, 2,
                         {{{1, 0}, {QPoint(0, 0), QPoint(1, 0)}}, {{0, 1}, {QPoint(0, 1)}}}, {}});
    }
    {
        // A circle no chain reaches stays an unwired cell; a stray line is ignored.
        Drawing d;
        d.chain({-1.5, 0.5}, "P1", {{0, 0}}).circle(4, 2).line(10, 10, 11, 11);
        // The circles alone set the grid: x from 0 to 4 and y from 0 to 2 give 5 columns and 3
        // rows, and the line out at (11, 11) adds nothing.
        cases.push_back({"unreached_circle", d.file(), 2, 512, 3, 5, 1, {{{0, 0}, {QPoint(0, 2)}}}, {}});
    }
    {
        // Labels whose chains reach nothing give no controllers.
        Drawing d;
        d.circle(0, 0).text(5, 5, "P1");
        cases.push_back({"no_chain", d.file(), 2, 512, 1, 1, 0, {}, {}});
    }
    return cases;
}

class LayoutCases : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutCases, ImportGivesTheLayout)
{
    const LayoutCase& c = GetParam();
    ImportResult r = import_bytes(c.drawing, choice(c.modelIndex, c.v));
    const Project& p = *r.project;
    EXPECT_EQ(p.grid.rows, c.rows);
    EXPECT_EQ(p.grid.columns, c.cols);
    EXPECT_EQ(p.controllers.size(), c.controllers);
    EXPECT_EQ(ports_of(p), c.ports);
    EXPECT_EQ(r.notices, c.notices);
    // Every point is on its cell, and the cell names the point.
    for (const auto& [cp, cells] : c.ports)
        for (size_t j = 0; j < cells.size(); ++j) {
            CellRecord cell;
            // The engine takes row before column, the reverse of QPoint, hence y() before x().
            p.engine->cellRecordAt(cells[j].y(), cells[j].x(), cell);
            EXPECT_TRUE(cell.hasPoint);
            EXPECT_EQ(cell.layer, 1);
            EXPECT_EQ(cell.address, (PointAddress{cp.first, cp.second, int(j)}));
            // Exactly one assignment per cell: a second one would mean that a circle was wired
            // twice. The index counts cells row by row.
            EXPECT_EQ(p.engine->cellAssignments(size_t(cells[j].y()) * size_t(c.cols) + size_t(cells[j].x())).size(),
                      1u);
        }
    EXPECT_EQ(p.grid.deepestLayer, c.controllers ? 1 : 0);
}

// The case name becomes part of the test name, so each new case needs a unique one made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dxf, LayoutCases, ::testing::ValuesIn(layout_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DxfImport, PortSizeAndCursorFromTheChoice)
{
    Drawing d;
    d.chain({-1.5, 0.5}, "P2", row_of(3));
    ImportResult r = import_bytes(d.file(), choice(3, 1024));
    const Project& p = *r.project;
    EXPECT_EQ(p.controllerType.portsPerController, 2);
    EXPECT_EQ(p.controllerType.pointsPerPort, 1024);
    EXPECT_EQ(p.controllerType.pointsPerPortTyped, 1024);
    EXPECT_EQ(p.controllerType.cursorController, 0);
    EXPECT_EQ(p.controllerType.cursorPort, 1);
    // P2 with two ports per controller is port 1 of controller 0. Points 0 to 2 are taken, so the
    // cursor stands on the next free one, 3.
    EXPECT_EQ(p.controllers[0]->cursorAddress(), (PointAddress{0, 1, 3}));
    EXPECT_EQ(p.chip.name, QStringLiteral("WS2811"));
}

TEST(DxfImport, TextsThatAreNotLabels)
{
    Drawing d;
    d.chain({-1.5, 0.5}, "P1", row_of(2)).text(20, 30, "Cable plan").text(1, 7, "Power");
    try {
        import_bytes(d.file());
        FAIL() << "a title stopped nothing";
    } catch (const FileFormatError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"Cable plan\" at (20, 30)"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("test.dxf"))) << e.what();
    }
    // The third argument turns the refusal into one notice that lists both texts, and the chain is
    // imported as if they were not there.
    ImportResult r = import_bytes(d.file(), choice(2, 512, true));
    EXPECT_EQ(ports_of(*r.project), (Ports{{{0, 0}, cells_of_row(2, 0)}}));
    ASSERT_EQ(r.notices.size(), 1);
    EXPECT_TRUE(r.notices[0].contains(QStringLiteral("\"Cable plan\" at (20, 30)"))) << r.notices[0].toStdString();
    EXPECT_TRUE(r.notices[0].contains(QStringLiteral("\"Power\" at (1, 7)"))) << r.notices[0].toStdString();
}

TEST(DxfImport, EntityNamesOnlyAfterGroupCodeZero)
{
    // A layer called CIRCLE and a text reading LINE are no entities.
    Drawing d;
    d.chain({-1.5, 0.5}, "P1", row_of(2));
    d.code("  0", "TEXT").code("  8", "CIRCLE").code(" 10", "9").code(" 20", "9").code(" 30", "0").code("  1", "LINE");
    d.code("  0", "POINT").code("  8", "CIRCLE").code(" 10", "9").code(" 20", "9").code(" 30", "0");
    d.code("  0", "POINT").code("  8", "LINE").code(" 10", "9").code(" 20", "9").code(" 30", "0");
    ImportResult r = import_bytes(d.file());
    // Had one of the names been taken for an entity, a circle at (9, 9) would have stretched the
    // grid to 10 columns.
    EXPECT_EQ(r.project->grid.columns, 2);
    EXPECT_EQ(ports_of(*r.project), (Ports{{{0, 0}, cells_of_row(2, 0)}}));
}

struct BadCase {
    const char* name;
    QByteArray bytes;
    const char* says;  // part of the message
};

// Each case must fail for its own reason, so the drawing around the fault is otherwise kept valid,
// and the phrase tells one refusal from another.
std::vector<BadCase> bad_cases()
{
    std::vector<BadCase> v;
    const QByteArray good = Drawing().chain({-1.5, 0.5}, "P1", row_of(3)).file();
    v.push_back({"empty_file", QByteArray(), "no circle"});
    // The first cut ends inside the first circle; the next one ends after a whole entity, where
    // only the missing end of the section gives the damage away.
    v.push_back({"truncated_inside_entity", good.left(good.indexOf("CIRCLE") + 20), "truncated"});
    v.push_back({"truncated_between_entities", good.left(good.lastIndexOf("  0\nENDSEC")), "truncated"});
    QByteArray noBlanks = good;
    noBlanks.replace(" 10\n", "10\n");
    v.push_back({"group_codes_without_blanks", noBlanks, "right-aligned"});
    // 1e300 is a valid double, so parsing succeeds and the range check has to refuse it.
    v.push_back({"coordinate_1e300", Drawing().circle(1e300, 0).file(), "out of range"});
    v.push_back({"nan", Drawing().circle(0, 0).code("  0", "CIRCLE").code(" 10", "nan").file(), "not a number"});
    // A decimal comma must be an error, not be read as 1 with the rest dropped.
    v.push_back({"not_a_number", Drawing().circle(0, 0).code("  0", "LINE").code(" 10", "1,5").file(), "not a number"});
    v.push_back({"drawing_1e9_wide", Drawing().circle(0, 0).circle(1e9, 0).file(), "span"});
    v.push_back({"small_radius", Drawing().circle(0, 0).circle(1, 0, 0.4).file(), "diameter of the circle"});
    v.push_back({"only_ellipses",
                 Drawing()
                     .code("  0", "ELLIPSE")
                     .code(" 10", "1")
                     .code(" 20", "1")
                     .code(" 30", "0")
                     .code(" 11", "1")
                     .code(" 21", "0")
                     .code(" 31", "0")
                     .file(),
                 "no CIRCLE"});
    v.push_back({"label_port_0", Drawing().chain({-1.5, 0.5}, "P0", row_of(2)).file(), "names port 0"});
    v.push_back({"label_port_99999", Drawing().chain({-1.5, 0.5}, "P99999", row_of(2)).file(), "names port 99999"});
    v.push_back({"label_controller_0", Drawing().chain({-1.5, 0.5}, "C0P1", row_of(2)).file(), "names controller 0"});
    // x = 1.2 rounds to column 1, which the circle at x = 1 already holds.
    v.push_back({"two_circles_one_cell",
                 Drawing().chain({-1.5, 0.5}, "P1", {{0, 0}, {1, 0}, {1.2, 0}}).file(),
                 "Two light points fall on the cell of row 0, column 1"});
    // Labels ignore case, so P1 and p1 claim the same port.
    v.push_back({"two_chains_one_port",
                 Drawing().chain({-1.5, 0.5}, "P1", {{0, 0}}).chain({-1.5, 2.5}, "p1", {{0, 2}}).file(),
                 "both name controller 1, port 1"});
    // Group code 11 follows 20 directly here, in the place where the reader expects the z value of
    // the first point.
    v.push_back({"line_2d_without_z",
                 Drawing().circle(0, 0).code("  0", "LINE").code(" 10", "0").code(" 20", "0").code(" 11", "1").file(),
                 "where the group code \" 30\" belongs"});
    // Binary junk: no line ends for longer than any drawing line.
    QByteArray junk(200000, '\0');
    std::mt19937 rng(7);
    for (char& ch : junk)
        ch = char(rng() % 255 + 1);
    // The generator yields bytes 1 to 255, line feeds among them, so these are replaced to leave
    // one unbroken line of 200000 bytes.
    junk.replace('\n', 'x');
    v.push_back({"binary_junk", junk, "not an ASCII DXF"});
    // The explicit length 22 takes in the zero byte that ends the literal: 18 letters and blanks,
    // CR, LF, 0x1a and 0.
    v.push_back({"binary_dxf", QByteArray("AutoCAD Binary DXF\r\n\x1a", 22) + QByteArray(100, '\1'), "no circle"});
    return v;
}

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, RefusedWithAClearMessage)
{
    try {
        import_bytes(GetParam().bytes);
        FAIL() << "accepted";
    } catch (const TavrinoError& e) {
        // The comparison is case-sensitive, so "no circle" and "no CIRCLE" in the table are
        // different phrases. An exception of another type is not caught here and fails the test.
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().says))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("test.dxf"))) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Dxf, BadInput, ::testing::ValuesIn(bad_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DxfImport, FilesThatAreNotThere)
{
    QTemporaryDir dir;
    // A directory has a path that exists but cannot be read as a file; it must give the same error
    // type as a missing file.
    EXPECT_THROW(import_dxf_file(dir.path(), choice(), {}), FileFormatError);
    EXPECT_THROW(import_dxf_file(dir.filePath(QStringLiteral("none.dxf")), choice(), {}), FileFormatError);
}

TEST(DxfImport, ThousandsOfLabelledChains)
{
    // One chain per port 1 .. 1024 on one-port controllers: the most there can be.
    Drawing d;
    for (int k = 0; k < 1024; ++k)
        d.chain({-1.5, k + 0.5}, "P" + QByteArray::number(k + 1), {{0, double(k)}, {1, double(k)}});
    // These texts name no port and must pass without the choice that "Cable plan" needs. They
    // reach y = 2999 and must not move the rows.
    for (int k = 0; k < 3000; ++k)
        d.text(50, k, "note");
    ImportResult r = import_bytes(d.file());
    ASSERT_EQ(r.project->controllers.size(), 1024u);
    // P1024 is drawn at y = 1023, the top, and so lands in row 0 on controller 1023; P1 at y = 0
    // lands in row 1023.
    EXPECT_EQ(ports_of(*r.project).at({1023, 0}), (std::vector<QPoint>{{0, 0}, {1, 0}}));
    EXPECT_EQ(ports_of(*r.project).at({0, 0}), (std::vector<QPoint>{{0, 1023}, {1, 1023}}));
}

// ---- Chain following against the scan from the first line --------------

struct Naive {
    std::vector<std::vector<QPoint>> cir;  // per text
    size_t linesLeft = 0, circlesLeft = 0;
};

// The chains followed the way the steps read: coordinates flipped and
// shifted, every step scanning the remaining lines from the first.
Naive naive_chains(const DxfReader& d)
{
    // Copies, because the scan erases what it uses and the reader must still find all its lines
    // and circles afterwards.
    std::vector<DxfLine> lines = d.lines;
    std::vector<DxfCircle> cirs = d.circles;
    std::vector<DxfText> txts = d.texts;
    // The bounds come from circles only; labels and lines may lie outside and get negative
    // coordinates.
    double xmin = 1e300, ymin = 1e300, ymax = -1e300;
    for (const DxfCircle& c : cirs) {
        xmin = std::min(xmin, c.x);
        ymin = std::min(ymin, c.y);
        ymax = std::max(ymax, c.y);
    }
    const double fmin = ymin - ymax;
    auto X = [&](double x) { return x - xmin + 0.001; };
    // This comes to ymax - y + 0.001. With y from 0 to 3, the circle at 3 gets 0.001 and the one
    // at 0 gets 3.001, which round to rows 0 and 3. The small shift also decides halves: 0.5
    // becomes 0.501 and rounds to 1, where nearbyint would by default take 0.5 to the even 0.
    auto Y = [&](double y) { return (ymin - y) - fmin + 0.001; };
    for (DxfLine& l : lines)
        l = {X(l.x1), Y(l.y1), X(l.x2), Y(l.y2), false};
    for (DxfCircle& c : cirs)
        c = {X(c.x), Y(c.y)};
    for (DxfText& t : txts) {
        t.x = X(t.x);
        t.y = Y(t.y);
    }
    const double r = d.circleRadius;
    // Two points meet when they differ by less than the circle radius on each axis, so the
    // tolerance is a square and a difference of exactly r is no match.
    auto match = [&](double ax, double ay, double bx, double by) {
        return std::abs(ax - bx) < r && std::abs(ay - by) < r;
    };
    Naive out;
    out.cir.resize(txts.size());
    // Ports go in rising order, and texts with the same port in file order. This order matters
    // where chains compete, since the earlier one takes the shared lines and circles. A text with
    // p = -1 or above 1024 never gets a turn and keeps an empty chain.
    for (int n = 1; n <= 1024; ++n)
        for (size_t ti = 0; ti < txts.size(); ++ti) {
            if (txts[ti].p != n)
                continue;
            double px = txts[ti].x, py = txts[ti].y;
            for (;;) {
                size_t i = 0;
                for (; i < lines.size(); ++i) {
                    // Either end may touch the current point, and the walk goes on from the other
                    // end. The first matching line in file order wins, which settles branches.
                    if (match(lines[i].x1, lines[i].y1, px, py)) {
                        px = lines[i].x2;
                        py = lines[i].y2;
                        break;
                    }
                    if (match(lines[i].x2, lines[i].y2, px, py)) {
                        px = lines[i].x1;
                        py = lines[i].y1;
                        break;
                    }
                }
                if (i == lines.size())
                    break;
                // Only the far end of a line is tested for a circle. If none is there the walk
                // still continues, so a chain can pass through a bend without gaining a point.
                for (size_t j = 0; j < cirs.size(); ++j)
                    if (match(cirs[j].x, cirs[j].y, px, py)) {
                        out.cir[ti].push_back(QPoint(int(std::nearbyint(cirs[j].x)), int(std::nearbyint(cirs[j].y))));
                        // A circle is removed once taken, so no second chain, nor a loop in this
                        // one, can wire it again.
                        cirs.erase(cirs.begin() + ptrdiff_t(j));
                        break;
                    }
                // Removing the line makes every walk end, even on a loop. The erase keeps the
                // others in file order, on which the choice of the first match depends.
                lines.erase(lines.begin() + ptrdiff_t(i));
            }
        }
    out.linesLeft = lines.size();
    out.circlesLeft = cirs.size();
    return out;
}

void expect_same_chains(const QByteArray& drawing, const std::string& what)
{
    DxfReader d;
    d.read(drawing, QStringLiteral("t.dxf"));
    d.normalise();
    d.parse_labels();
    // This has to come before followChains, which removes used lines and circles from the reader.
    const Naive want = naive_chains(d);
    d.followChains();
    ASSERT_EQ(d.texts.size(), want.cir.size());
    size_t withChain = 0;
    for (size_t i = 0; i < d.texts.size(); ++i) {
        std::vector<QPoint> got;
        for (const DxfCircleCentre& c : d.texts[i].cir)
            got.push_back(QPoint(c.x, c.y));
        EXPECT_EQ(got, want.cir[i]) << what << ", text " << i;
        withChain += got.empty() ? 0 : 1;
    }
    // Only texts whose chain reached at least one circle count as chained.
    EXPECT_EQ(d.chainedTexts.size(), withChain) << what;
    // The leftovers are compared as well, which catches a line that was used up differently
    // without changing any list of circles.
    EXPECT_EQ(d.lines.size(), want.linesLeft) << what;
    EXPECT_EQ(d.circles.size(), want.circlesLeft) << what;
}

TEST(DxfChains, SameAsScanningFromTheFirstLineOnTheEdgeCases)
{
    // No port limit applies at this stage: for the drawing with 600 circles both sides must list
    // all 600.
    for (const LayoutCase& c : layout_cases())
        expect_same_chains(c.drawing, c.name);
}

TEST(DxfChains, SameAsScanningFromTheFirstLineOnTangledDrawings)
{
    // Points on a lattice, lines between random points in both directions
    // with small offsets (branches, loops, shared ends), labels between
    // lattice points: no distance lies near the tolerance.
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        // n must be above 0. The calls below keep to this: side is 4 to 15, labels at least 1, and
        // pts never empty, as its first point is always kept.
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        // Gives -0.1 to 0.1 in steps of 0.05, so two line ends at the same spot differ by at most
        // about 0.2 on each axis.
        auto jitter = [&] { return (pick(5) - 2) * 0.05; };
        Drawing d;
        const int side = 4 + pick(12);
        std::vector<QPointF> pts;
        for (int k = 0; k < side * 3; ++k) {
            const QPointF q(pick(side), pick(side));
            // Repeated points are dropped, which leaves at most one circle per lattice point.
            if (std::find(pts.begin(), pts.end(), q) == pts.end())
                pts.push_back(q);
        }
        for (const QPointF& q : pts)
            d.circle(q.x(), q.y());
        const int labels = 1 + pick(5);
        std::vector<QPointF> labelAt;
        for (int k = 0; k < labels; ++k) {
            const QPointF at(pick(side) + 0.25, pick(side) + 0.75);
            labelAt.push_back(at);
            // Up to five labels share four port numbers, so two chains often compete under the
            // same number.
            d.text(at.x(), at.y(), "P" + QByteArray::number(1 + pick(4)));
        }
        const int lines = pick(side * 4);
        for (int k = 0; k < lines; ++k) {
            // Both ends may be the same point, which gives a line that leads back to where it
            // began.
            QPointF a = pts[size_t(pick(int(pts.size())))], b = pts[size_t(pick(int(pts.size())))];
            if (pick(4) == 0)
                a = labelAt[size_t(pick(labels))];
            if (pick(2))
                std::swap(a, b);
            d.line(a.x() + jitter(), a.y() + jitter(), b.x() + jitter(), b.y() + jitter());
        }
        expect_same_chains(d.file(), "seed " + std::to_string(seed));
    }
}

TEST(DxfLabels, NumbersAsTheLabelsWriteThem)
{
    // In c and p, -1 stands for a number the text does not give. "12" names neither and is still
    // accepted, while "C2" has a controller without a port and is refused.
    struct Row {
        const char* text;
        int c, p;
        bool ok;
    } rows[] = {
        {"P5", -1, 5, true},      {"p12", -1, 12, true},  {"C2P5", 2, 5, true}, {"c10p1", 10, 1, true},
        {"12", -1, -1, true},     {"P 7", -1, 7, true},   {"P+3", -1, 3, true}, {"Cable", 0, 0, false},
        {"Power", 0, 0, false},   {"P5 ", 0, 0, false},   {"C2", 0, 0, false},  {"XC2P5", 0, 0, false},
        {"P2147483648", 0, 0, false},
    };
    for (const Row& row : rows) {
        DxfReader d;
        // Reading stands outside the EXPECT_THROW: a bad label must pass here and be refused only
        // by parse_labels.
        d.read(Drawing().circle(0, 0).text(0, 0, row.text).file(), QStringLiteral("t.dxf"));
        if (!row.ok) {
            EXPECT_THROW(d.parse_labels(), FileFormatError) << row.text;
            continue;
        }
        d.parse_labels();
        EXPECT_EQ(d.texts.at(0).c, row.c) << row.text;
        EXPECT_EQ(d.texts.at(0).p, row.p) << row.text;
    }
}

}  // namespace
