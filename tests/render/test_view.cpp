// The view's own operations: clear, projection, the kept lists, depth,
// labels, and what a broken shader does.
#include "view_fixture.h"

namespace {

struct ClearCase {
    const char* name;
    uint32_t value;
    QColor expected;
};

void PrintTo(const ClearCase& c, std::ostream* os)
{
    *os << c.name << " (0x" << std::hex << c.value << std::dec << ")";
}

class ClearColour : public ViewTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearColour, BackgroundDecodesRedInTheLowByte)
{
    GlCanvas& v = view();
    v.setClearColour(GetParam().value);
    v.set_depth(1);
    const QImage img = grab();
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(colourNear(img, 0, 0, GetParam().expected, 0));
    EXPECT_TRUE(colourNear(img, img.width() / 2, img.height() / 2, GetParam().expected, 0));
    EXPECT_TRUE(colourNear(img, img.width() - 1, img.height() - 1, GetParam().expected, 0));
    EXPECT_EQ(v.backgroundColour, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(View, ClearColour,
                         ::testing::Values(ClearCase{"design_blue", 0x1E0000, QColor(0, 0, 30)},
                                           ClearCase{"black", 0, QColor(0, 0, 0)},
                                           ClearCase{"red", 0x0000FF, QColor(255, 0, 0)},
                                           ClearCase{"mixed", 0x123456, QColor(0x56, 0x34, 0x12)}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ViewTest, ShippedShadersLink)
{
    GlCanvas& v = view();
    grab();
    ASSERT_TRUE(v.hasContext());
    EXPECT_TRUE(v.programLinked());
}

// View units are client pixels, origin top-left, y down: a point lands on
// the pixel it names, in its own colour, and nothing is mirrored.
TEST_F(ViewTest, PointsLandOnTheirPixelsInTheirColours)
{
    GlCanvas& v = view(240, 180);
    const std::vector<Sprite> pts = {
        {{0.5f, 0.5f, 0.5f}, {1, 0, 0, 1}},       // top-left corner
        {{239.5f, 179.5f, 0.5f}, {0, 1, 0, 1}},   // bottom-right corner
        {{30.5f, 20.5f, 0.5f}, {0, 0, 1, 1}},     // near the top
        {{200.5f, 150.5f, 0.5f}, {1, 1, 0, 0.5f}},
    };
    v.uploadSprites(pts);  // before the context exists: kept until drawn
    v.setPaintHandler([&](GlCanvas& m) { m.drawCells(int(pts.size()), 1, 1); });
    const QImage img = grab("points");
    EXPECT_TRUE(colourNear(img, 0, 0, QColor(255, 0, 0)));
    EXPECT_TRUE(colourNear(img, 239, 179, QColor(0, 255, 0)));
    EXPECT_TRUE(colourNear(img, 30, 20, QColor(0, 0, 255)));
    EXPECT_TRUE(colourNear(img, 200, 150, QColor(255, 255, 0)));
    // The mirror images stay background.
    EXPECT_TRUE(colourNear(img, 30, 179 - 20, QColor(0, 0, 0), 0));
    EXPECT_TRUE(colourNear(img, 0, 179, QColor(0, 0, 0), 0));
}

TEST_F(ViewTest, LargerDepthLiesInFrontWhateverTheDrawOrder)
{
    GlCanvas& v = view();
    // Frame loop depth (1.0) over module preview (0.7) over points (0.5),
    // drawn back to front and front to back.
    const std::vector<Sprite> pts = {
        {{60, 60, 1.0f}, {0, 1, 0, 1}}, {{60, 60, 0.7f}, {1, 1, 1, 1}}, {{60, 60, 0.5f}, {1, 0, 0, 1}},
        {{150, 60, 0.5f}, {1, 0, 0, 1}}, {{150, 60, 0.7f}, {1, 1, 1, 1}},
    };
    v.uploadSprites(pts);
    v.setPaintHandler([&](GlCanvas& m) { m.drawCells(int(pts.size()), 1, 9); });
    const QImage img = grab();
    EXPECT_TRUE(colourNear(img, 60, 60, QColor(0, 255, 0)));
    EXPECT_TRUE(colourNear(img, 150, 60, QColor(255, 255, 255)));
}

TEST_F(ViewTest, UpdateRewritesTheKeptListInPlaceAndNeverPastIt)
{
    GlCanvas& v = view();
    std::vector<Sprite> pts = {{{40, 40, 0.5f}, {1, 0, 0, 1}}, {{80, 40, 0.5f}, {1, 0, 0, 1}}};
    v.uploadSprites(pts);
    v.setPaintHandler([&](GlCanvas& m) { m.drawCells(m.slotCount(GlCanvas::sDot), 1, 7); });
    QImage img = grab();
    ASSERT_TRUE(colourNear(img, 40, 40, QColor(255, 0, 0)));
    const int buffers = v.liveBuffers();

    // More records than the list was made with: the extra one is ignored.
    pts[0].color = {0, 0, 1, 1};
    pts.push_back({{120, 40, 0.5f}, {0, 1, 0, 1}});
    v.updateSprites(pts);
    img = grab();
    EXPECT_TRUE(colourNear(img, 40, 40, QColor(0, 0, 255)));
    EXPECT_TRUE(colourNear(img, 80, 40, QColor(255, 0, 0)));
    EXPECT_TRUE(colourNear(img, 120, 40, QColor(0, 0, 0), 0));
    EXPECT_EQ(v.slotCount(GlCanvas::sDot), 2);
    EXPECT_EQ(v.liveBuffers(), buffers);
}

TEST_F(ViewTest, ReplacingKeptListsAndRepaintingHoldsNoExtraBuffers)
{
    GlCanvas& v = view();
    std::vector<Sprite> dots = {{{40, 40, 0.5f}, {1, 0, 0, 1}}, {{60, 40, 0.5f}, {1, 0, 0, 1}}};
    std::vector<Sprite> mk = {{{100, 100, 0.7f}, {255, 255, 255, 255}}};
    std::vector<Point3> loop = {{10, 10, 1}, {200, 10, 1}, {200, 150, 1}, {10, 150, 1}, {10, 10, 1}};
    v.uploadFrameLoop(loop);
    v.uploadRubberBand(loop);
    v.setPaintHandler([&](GlCanvas& m) {
        m.drawCells(2, 0, 1);
        m.createPointArrays();
        m.uploadPoints(dots.data(), 1);
        m.drawPoints(2, 5);
        m.deletePointArrays();
        m.createModuleArrays();
        m.uploadModulePreview(mk.data(), 0);
        m.drawModulePreview(1, 5);
        // left for the paint to release
        m.createModuleArrays();
        m.uploadModulePreview(mk.data(), 0);
        m.uploadWiringLine(dots.data(), 1);
        m.drawWiringLine(2, 1);
        m.drawFrameLoop(5);
        m.drawRubberBand(5);
    });
    std::vector<int> buffers, arrays;
    for (int i = 0; i < 6; ++i) {
        v.uploadSprites(dots);  // a new grid every time
        grab();
        buffers.push_back(v.liveBuffers());
        arrays.push_back(v.liveVertexArrays());
    }
    // Only the three kept lists (grid, frame loop, rubber band) hold buffers.
    EXPECT_EQ(buffers, std::vector<int>(6, 3));
    EXPECT_EQ(arrays, std::vector<int>(6, arrays.front()));
    EXPECT_LE(arrays.front(), 3);
}

// A widget moved into another window gets a new context: the old objects
// are released and the kept lists, the program and the font come back.
TEST_F(ViewTest, MovingToAnotherWindowRebuildsEverythingFromTheKeptLists)
{
    QWidget first, second;
    first.resize(240, 180);
    second.resize(240, 180);
    auto* v = new GlCanvas(&first);
    v->resize(240, 180);
    const std::vector<Sprite> pts = {{{40, 40, 0.5f}, {0, 1, 0, 1}}};
    v->uploadSprites(pts);
    v->setPaintHandler([&](GlCanvas& m) {
        m.drawCells(1, 1, 7);
        m.TextOut(QStringLiteral("8"), 100, 100);
    });
    first.show();
    QImage img = v->grabFramebuffer();
    ASSERT_TRUE(colourNear(img, 40, 40, QColor(0, 255, 0)));
    const QImage label = img.copy(90, 80, 30, 30);

    v->setParent(&second);
    second.show();
    v->show();
    img = v->grabFramebuffer();
    EXPECT_TRUE(v->programLinked());
    EXPECT_TRUE(colourNear(img, 40, 40, QColor(0, 255, 0)));
    EXPECT_EQ(img.copy(90, 80, 30, 30), label);
    EXPECT_EQ(v->liveBuffers(), 1);
}

TEST_F(ViewTest, LabelGlyphsAreDrawnAtTheRasterPositionAboveIt)
{
    GlCanvas& v = view();
    v.setPaintHandler([](GlCanvas& m) { m.TextOut(QStringLiteral("C1P0"), 50, 100); });
    const QImage img = grab("label");
    QRect lit;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(0, 0, 0))
                lit |= QRect(x, y, 1, 1);
    ASSERT_FALSE(lit.isEmpty());
    const QFontMetrics fm(GlCanvas::labelFont());
    // The text runs right from x along the baseline at y.
    EXPECT_GE(lit.left(), 50);
    EXPECT_LE(lit.right(), 50 + fm.horizontalAdvance(QStringLiteral("C1P0")));
    EXPECT_GT(lit.width(), fm.horizontalAdvance(QStringLiteral("C1P")));
    EXPECT_LE(lit.bottom(), 100 + fm.descent());
    EXPECT_GE(lit.top(), 100 - fm.ascent());
    EXPECT_GE(lit.height(), 8);
}

TEST_F(ViewTest, TextOutsideTheOneByteCodePageDrawsTheReplacementGlyph)
{
    GlCanvas& v = view();
    QString text;
    v.setPaintHandler([&](GlCanvas& m) { m.TextOut(text, 60, 80); });
    text = QStringLiteral("?");
    const QImage question = grab();
    text = QString::fromUtf8("\u4e2d");  // 中
    const QImage han = grab();
    text = QString::fromUtf8("\u00e9");  // é is in the code page
    const QImage eacute = grab();
    EXPECT_NE(question, QImage(question.size(), question.format()));
    EXPECT_EQ(han, question);
    EXPECT_NE(eacute, question);
}

struct BrokenShaderCase {
    const char* name;
    const char* file;       // file to break
    const char* contents;   // nullptr: remove it
    const char* mentions;   // text the diagnosis must contain
    bool linkFails;         // without a vertex shader the fixed-function stage stands in
};

void PrintTo(const BrokenShaderCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.file << ")";
}

class BrokenShader : public ViewTest, public ::testing::WithParamInterface<BrokenShaderCase> {};

QStringList* g_messages = nullptr;
void collect(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    if (g_messages)
        g_messages->append(msg);
}

// A canvas that stays black must say why on standard error.
TEST_P(BrokenShader, IsReportedAndPaintingGoesOn)
{
    const BrokenShaderCase& c = GetParam();
    if (c.contents)
        writeFile(c.file, c.contents);
    else
        removeFile(c.file);
    QStringList messages;
    g_messages = &messages;
    const QtMessageHandler old = qInstallMessageHandler(collect);
    GlCanvas& v = view();
    const std::vector<Sprite> pts = {{{40, 40, 0.5f}, {1, 0, 0, 1}}};
    v.uploadSprites(pts);
    v.setPaintHandler([&](GlCanvas& m) {
        m.drawCells(1, 1, 5);
        m.TextOut(QStringLiteral("1"), 60, 60);
    });
    const QImage img = grab();
    qInstallMessageHandler(old);
    g_messages = nullptr;
    EXPECT_FALSE(img.isNull());
    EXPECT_EQ(v.programLinked(), !c.linkFails);
    const QString all = messages.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QLatin1String(c.mentions))) << qPrintable(all);
    EXPECT_EQ(all.contains(QLatin1String("failed to link")), c.linkFails) << qPrintable(all);
}

INSTANTIATE_TEST_SUITE_P(
    View, BrokenShader,
    ::testing::Values(
        BrokenShaderCase{"fragment_syntax", "frag.ocx", "#version 120\nvoid main() { gl_FragColor = vec4(1.0) }\n",
                         "frag.ocx failed to compile", true},
        BrokenShaderCase{"vertex_syntax", "vert.ocx", "#version 120\nattribute vec3 vPosition;\nvoid main() { x }\n",
                         "vert.ocx failed to compile", true},
        BrokenShaderCase{"vertex_missing", "vert.ocx", nullptr, "vert.ocx not found", false}),
    [](const auto& i) { return std::string(i.param.name); });

} // namespace
