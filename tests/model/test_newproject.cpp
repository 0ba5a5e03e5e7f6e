// New-project rules and the blank and picture project start.
#include "layout/LayoutEngine.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "model/ViewSink.h"
#include "model/errors.h"
#include <gtest/gtest.h>

namespace {

// Builds a request that passes unless the numbers given break a rule. The chip name is filled in
// because an empty one is refused, and modelName stays unset, so a test that checks the name must
// set it.
NewProjectRequest request(const char* model, int64_t v, int lamp, int rows = 32, int cols = 32)
{
    NewProjectRequest r;
    r.modelIndex = model_index(QLatin1String(model));
    r.pointsPerPort = v;
    r.lampType = lamp;
    r.rows = rows;
    r.cols = cols;
    r.chip.name = QStringLiteral("WS2811");
    return r;
}

// The small 8 x 8 grid, 64 cells, stays below the QX-A size limit, so each row tests only the
// points per port.
TEST(NewProjectRules, ModelTableAndLampFactor)
{
    // The typed count v goes up to the next size the model offers and stops at its largest: on
    // QX-B 600 gives 1024 and 1025 gives 2048, while QX-D holds 2000 down to 1024. Lamp type 2
    // then triples the size (QX-D 3 * 1024 = 3072) and lamp type 1 takes three quarters (QX-C 1024
    // gives 768). The QX-W row giving 127 does not follow that factor.
    struct Case {
        const char* model;
        int64_t v;
        int lamp;
        int64_t ports, nmax;
    } cases[] = {
        {"QX-B", 600, 0, 1, 1024},  {"QX-B", 512, 0, 1, 512},   {"QX-B", 1025, 0, 1, 2048},
        {"QX-D", 2000, 0, 4, 1024}, {"QX-D", 2000, 2, 4, 3072}, {"QX-W", 100, 1, 1, 127},
        {"QX-W", 171, 0, 1, 512},   {"QX-W", 5000, 0, 1, 2048}, {"QX-C", 700, 1, 2, 768},
        {"QX-E", 300, 0, 8, 512},   {"QX-E", 513, 2, 8, 3072},  {"QX-A", 20, 2, 1, 1536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " v=" << c.v << " lamp=" << c.lamp);
        ControllerType t;
        // A value other than 0, so that the last check of the loop proves an accepted request
        // resets the cursor.
        t.cursorController = 5;
        ASSERT_FALSE(check_new_project(request(c.model, c.v, c.lamp, 8, 8), &t));
        EXPECT_EQ(t.portsPerController, c.ports);
        EXPECT_EQ(t.pointsPerPort, c.nmax);
        // The typed number is kept beside the rounded one, so neither may be overwritten with the
        // other.
        EXPECT_EQ(t.pointsPerPortTyped, c.v);
        EXPECT_EQ(t.modelName, QLatin1String(c.model));
        EXPECT_EQ(t.modelIndex, model_index(QLatin1String(c.model)));
        EXPECT_EQ(t.lampType, c.lamp);
        EXPECT_EQ(t.cursorController, 0);
    }
}

// The limit counts cells, rows times columns, and moves with the lamp type. A grid exactly at the
// limit passes: 16 x 32 = 512 for lamp 0 and 16 x 24 = 384 for lamp 1, while 20 x 20 = 400 is
// refused. Lamp 2 lets 32 x 32 = 1024 through.
TEST(NewProjectRules, QxASizeLimit)
{
    struct Case {
        int rows, cols, lamp;
        bool accepted;
        const char* message;
    } cases[] = {
        {32, 32, 0, false, "单机最大点数<512"}, {16, 32, 0, true, ""}, {32, 32, 2, true, ""},
        {20, 20, 1, false, "单机最大点数<384"}, {16, 24, 1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " lamp " << c.lamp);
        NewProjectRequest r = request("QX-A", 512, c.lamp, c.rows, c.cols);
        // The language is set to English on purpose: this refusal is expected with its Chinese
        // text and caption all the same.
        r.languageCode = QStringLiteral("en");
        const auto no = check_new_project(r);
        EXPECT_EQ(!no, c.accepted);
        if (no) {
            EXPECT_EQ(no->message, QString::fromUtf8(c.message));
            EXPECT_EQ(no->caption, QStringLiteral("提示"));
        }
    }
}

// Each case spoils one field of a request that is otherwise good, so the refusal can come only
// from that field.
TEST(NewProjectRules, RefusalsInBothLanguages)
{
    // The huge grid has 65535 * 65535 = 4294836225 cells, more than a signed 32-bit int holds, so
    // the product has to be worked out in a wider type to be refused reliably.
    struct Case {
        const char* name;
        void (*change)(NewProjectRequest&);
        const char* cn;
        const char* en;
    } cases[] = {
        {"no chip", [](NewProjectRequest& r) { r.chip.name.clear(); }, "选择IC型号", "First select IC TYPE"},
        {"no rows", [](NewProjectRequest& r) { r.rows = 0; }, "画布", "The canvas needs"},
        {"huge grid", [](NewProjectRequest& r) { r.rows = r.cols = 65535; }, "画布", "The canvas needs"},
        {"zero points per port", [](NewProjectRequest& r) { r.pointsPerPort = 0; }, "端口最大点数",
         "Max points per port"},
        {"too many points per port", [](NewProjectRequest& r) { r.pointsPerPort = 70000; }, "端口最大点数",
         "Max points per port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* languageCode : {"cn", "en"}) {
            NewProjectRequest r = request("QX-B", 512, 0);
            r.languageCode = QLatin1String(languageCode);
            c.change(r);
            const auto no = check_new_project(r);
            // Must be an ASSERT, since the lines below look inside the refusal.
            ASSERT_TRUE(no);
            const bool cn = QByteArray(languageCode) == "cn";
            // Only the start of the text is compared, which leaves the rest of the wording free to
            // change.
            EXPECT_TRUE(no->message.startsWith(QString::fromUtf8(cn ? c.cn : c.en))) << no->message.toStdString();
            EXPECT_EQ(no->caption, cn ? QStringLiteral("提示") : QStringLiteral("warn"));
        }
    }
}

// Each step works on the result of the one before, so the changes do not undo each other: the
// count starts at 512 and ends at 1152.
TEST(NewProjectRules, LampTypeChangeAdjustsTheTypedCount)
{
    // RGBW, then W, then RGB, each applied to what the field shows.
    int64_t v = 512;
    // Three quarters of 512.
    v = points_after_lamp_change(v, 1);
    EXPECT_EQ(v, 384);
    // Three times 384; the earlier 512 is not remembered.
    v = points_after_lamp_change(v, 2);
    EXPECT_EQ(v, 1152);
    // Changing to lamp type 0 leaves the number as it is.
    v = points_after_lamp_change(v, 0);
    EXPECT_EQ(v, 1152);
    // Three quarters round half to even.
    EXPECT_EQ(points_after_lamp_change(2, 1), 2);   // 1.5
    // 4.5 goes down to the even 4 while 7.5 below goes up to the even 8; plain rounding half up
    // would give 5 here.
    EXPECT_EQ(points_after_lamp_change(6, 1), 4);   // 4.5
    EXPECT_EQ(points_after_lamp_change(10, 1), 8);  // 7.5
    EXPECT_EQ(dmx512ChipName(), QStringLiteral("DMX512标准"));
    EXPECT_EQ(kDmx512PointsPerPort, 512);
}

// The origin is half of what the panel has left over: (800 - 64 * 10) / 2 = 80 across and (600 -
// 10 * 10) / 2 = 250 down.
TEST(NewProjectRules, Centring)
{
    CanvasGeometry c;
    c.panelWidth = 800;
    c.panelHeight = 600;
    c.spacing = 10;
    c.columns = 64;
    c.rows = 10;
    centreGrid(c);
    EXPECT_EQ(c.origin.x, 80);
    EXPECT_EQ(c.origin.y, 250);
    // Now the grid is 1000 wide on a panel of 800, and its height of 600 fits exactly. Both the
    // negative and the zero remainder give the margin of 20.
    c.columns = 100;
    c.rows = 60;
    centreGrid(c);
    EXPECT_EQ(c.origin.x, 20);
    EXPECT_EQ(c.origin.y, 20);
}

// Keeps the size of the latest upload, not a running sum, so the counts checked later describe the
// final picture.
struct RecordingSink : ViewSink {
    size_t dots = 0, lines = 0;
    void uploadSprites(const std::vector<Sprite>& d) override { dots = d.size(); }
    void uploadFrameLoop(const std::vector<Point3>& l) override { lines = l.size(); }
};

TEST(NewProject, BuildsABlankGridWithOneController)
{
    Project p;
    RecordingSink sink;
    p.view = &sink;
    // Leftovers of a previous project.
    p.currentScene().frames.push_back(Frame(4));
    // Together with the frame, colours, cursor and two controllers around it, this gives the
    // project something in every place the new one must reset or replace.
    p.appendScene();
    p.pictureColours.resize(4);
    p.controllerType.cursorController = 3;
    p.controllers.push_back(std::make_unique<Controller>(1, 512, 512, QStringLiteral("old")));
    p.controllers.push_back(std::make_unique<Controller>(1, 512, 512, QStringLiteral("old")));

    NewProjectRequest r = request("QX-C", 600, 0, 32, 32);
    // The display name differs from the table name used for modelIndex, which shows that the
    // controller takes its name from the request.
    r.modelName = QStringLiteral("QX-C pro");
    r.path = QStringLiteral("/home/u/0.mvx");
    r.notes = QStringLiteral("lobby");
    CanvasGeometry panel;
    panel.panelWidth = 800;
    panel.panelHeight = 600;
    // Point size 5 and spacing 10 are not kept: the canvas ends up with 8 and 16.
    panel.pointSize = 5;
    panel.spacing = 10;
    EXPECT_EQ(new_project(p, r, panel), QStringLiteral("[画布:32 X 32]"));

    EXPECT_EQ(p.grid.rows, 32);
    EXPECT_EQ(p.tools().canvas.spacing, 16);
    EXPECT_EQ(p.tools().canvas.pointSize, 8);
    // 32 cells at spacing 16 take 512, so (800 - 512) / 2 = 144 across and (600 - 512) / 2 = 44
    // down.
    EXPECT_EQ(p.tools().canvas.origin.x, 144);
    EXPECT_EQ(p.tools().canvas.origin.y, 44);
    EXPECT_EQ(p.tools().canvas.canvasColumns, 512);
    EXPECT_EQ(p.engine->cellCount(), 1024u);
    CellRecord cell;
    // The row comes first, then the column: row 2, column 3 lies at x = 192, y = 76.
    p.engine->cellRecordAt(2, 3, cell);
    EXPECT_EQ(cell.canvasPos.x, 144 + 3 * 16);
    EXPECT_EQ(cell.canvasPos.y, 44 + 2 * 16);
    // The frame starts one spacing outside the first cell, at x = 128.
    EXPECT_EQ(p.engine->frameLoop.at(0).x, 144 - 16);
    EXPECT_EQ(sink.dots, 1024u);
    EXPECT_EQ(sink.lines, 5u);

    ASSERT_EQ(p.controllers.size(), 1u);
    const Controller& c = *p.controllers[0];
    EXPECT_EQ(c.portsPerController, 2);
    EXPECT_EQ(c.pointsPerPort, 1024);
    EXPECT_EQ(c.pointsPerPortTyped, 600);
    EXPECT_EQ(c.modelName, QStringLiteral("QX-C pro"));
    EXPECT_EQ(c.cursorAddress(), (PointAddress{0, 0, 0}));
    EXPECT_EQ(p.controllerType.cursorController, 0);
    EXPECT_EQ(p.controllerType.remark, QStringLiteral("lobby"));
    EXPECT_EQ(p.chip.name, QStringLiteral("WS2811"));
    EXPECT_EQ(p.filePath, QStringLiteral("/home/u/0.mvx"));
    ASSERT_EQ(p.scenes.size(), 1u);
    EXPECT_TRUE(p.currentScene().frames.empty());
    EXPECT_TRUE(p.pictureColours.empty());
}

// 32 x 32 is over the QX-A limit of 512, and the rules must be checked before the project is
// touched, or a refused request would cost the user the open work.
TEST(NewProject, ARefusalChangesNothing)
{
    Project p;
    p.currentScene().frames.push_back(Frame(4));
    p.grid.rows = 2;
    NewProjectRequest r = request("QX-A", 512, 0, 32, 32);
    try {
        new_project(p, r, p.tools().canvas);
        // Reached only if nothing was thrown; it records the failure and leaves the test.
        FAIL();
    } catch (const TavrinoError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("单机最大点数<512"));
    }
    EXPECT_EQ(p.grid.rows, 2);
    EXPECT_EQ(p.currentScene().frames.size(), 1u);
}

// Width becomes columns and height becomes rows, so a 40 x 25 picture gives a grid of 25 x 40.
TEST(NewProject, FromAPictureOneCellPerPixel)
{
    QImage img(40, 25, QImage::Format_RGB32);
    // A QImage made from a size alone has undefined pixels, so it is filled before one pixel is
    // set.
    img.fill(Qt::black);
    img.setPixelColor(2, 1, QColor(255, 0, 0));
    // The controller type is handed over complete, with no request and no rounding of the points
    // per port.
    ControllerType t;
    t.modelName = QStringLiteral("QX-B");
    t.modelIndex = 2;
    t.portsPerController = 1;
    t.pointsPerPort = t.pointsPerPortTyped = 1024;
    Project p;
    CanvasGeometry panel;
    EXPECT_EQ(new_project_from_picture(p, img, t, Chip{}, QStringLiteral("x.mvx"), panel),
              QStringLiteral("[画布:25 X 40]"));
    EXPECT_EQ(p.grid.rows, 25);
    EXPECT_EQ(p.grid.columns, 40);
    ASSERT_EQ(p.pictureColours.size(), 1000u);
    // Cells are stored row by row: the red pixel at x = 2, y = 1 is number 1 * 40 + 2 = 42, the
    // same index the engine uses below. Its alpha is 0 although the pixel is opaque.
    EXPECT_EQ(p.pictureColours[1 * 40 + 2].color, (GlColour{1, 0, 0, 0}));
    EXPECT_EQ(p.engine->gridCells.records[42].colour, (GlColour{1, 0, 0, 0}));
    ASSERT_EQ(p.controllers.size(), 1u);
    EXPECT_EQ(p.controllers[0]->pointsPerPortTyped, 1024);

    // A null picture must be refused before the old colours are dropped, so the 1000 entries are
    // still there.
    EXPECT_THROW(new_project_from_picture(p, QImage(), t, Chip{}, QString(), panel), TavrinoError);
    EXPECT_EQ(p.pictureColours.size(), 1000u);
}

}  // namespace
