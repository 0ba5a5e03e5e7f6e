// The project file: byte layout, text lines, scenes, picture, round trip.
#include "test_projectfile_util.h"
#include <QStringDecoder>
#include <cmath>

using namespace pftest;
using namespace projectfile;

namespace {

// Checks the project file's byte and text forms in memory, without touching the disk. Each test
// builds a small project, and most save it to a text part plus a set of named binary files, then
// compare literal bytes or lines, load the result back, or do both. Literal expectations pin the
// format itself, which a round trip alone cannot do, since a matching mistake in writer and reader
// would cancel out. Some tests edit the saved text or a binary file before loading, to show what
// the reader ignores or repairs.
QByteArray hex(const uchar* p, int n)
{
    return QByteArray(reinterpret_cast<const char*>(p), n).toHex(' ');
}

// The high byte is v div 256 and the low byte v mod 256, both rounded toward zero as C++ does. So
// 300 gives 1 and 44, written 01 2c, while a negative value does not give the usual two's
// complement pair.
TEST(ProjectFileBytes, SixteenBitFieldsAreBigEndianWithTruncatingDivision)
{
    struct Case {
        qint64 v;
        const char* bytes;
    } cases[] = {
        {0, "00 00"}, {2, "00 02"}, {300, "01 2c"}, {65535, "ff ff"}, {256, "01 00"},
        {-1, "00 ff"},     // -1 div 256 = 0, -1 mod 256 = -1
        {-257, "ff ff"},   // -1 and -1
        {65536, "00 00"},  // not representable: wraps
    };
    for (const Case& c : cases) {
        uchar b[2];
        put16(b, c.v);
        EXPECT_EQ(hex(b, 2), QByteArray(c.bytes)) << c.v;
        // Only 0 to 65535 can be read back. For example, -1 is stored as 00 ff, which reads as
        // 255, so the wrapped cases are checked for their bytes alone.
        if (c.v >= 0 && c.v <= 65535) {
            EXPECT_EQ(get16(b), c.v);
        }
    }
}

// Pins the 28-byte record of one point and shows which values come back changed. The fields hold
// different numbers where possible, so that two swapped fields show up in the bytes.
TEST(ProjectFileBytes, PointRecordLayout)
{
    CellRecord L;
    // The fractions are there to be cut off: 258.9 is stored as 258 (01 02) and 20.2 as 20 (00
    // 14).
    L.canvasPos = {258.9f, 20.2f, 0.5f};
    L.pointSizeCode = 1;
    L.cellPos = {300, 2, 0};
    L.display = true;
    L.Invalid = false;
    L.hasPoint = true;
    L.address = {3, 1, 513};
    L.layer = 2;
    // The sprite's position differs from the record's on purpose. The bytes start with 258, not 1,
    // so the stored position comes from the cell record and the sprite adds only its colour.
    Sprite R{{1, 2, 0.5f}, {1.0f, 0.5f, 0.2f, 0.5f}};
    uchar rec[kPointRecordSize];
    encode_point(L, R, rec);
    EXPECT_EQ(hex(rec, kPointRecordSize),
              QByteArray("01 02 00 14 01 ff 7f 33 00 01 01 2c 00 02 01 01 00 01 00 03 00 01 02 01 00 02 00 00"));

    // Both outputs start as fresh objects, so a value found in them below comes from the decoder
    // or from a default, not from the input.
    CellRecord L2;
    Sprite R2;
    decode_point(rec, L2, R2);
    EXPECT_EQ(L2.canvasPos.x, 258);
    EXPECT_EQ(L2.canvasPos.y, 20);
    EXPECT_EQ(L2.canvasPos.z, 0.5f);
    // One stored position fills both the record and the sprite, so after a load the two agree even
    // where they differed before the save.
    EXPECT_EQ(R2.pos.x, 258);
    EXPECT_EQ(L2.cellPos.x, 300);
    EXPECT_EQ(L2.cellPos.y, 2);
    // The cell's z went in as 0 and comes back as 0.5, so it does not survive the trip through the
    // record.
    EXPECT_EQ(L2.cellPos.z, 0.5f);
    EXPECT_EQ(L2.pointSizeCode, 1);
    EXPECT_TRUE(L2.display);
    EXPECT_FALSE(L2.Invalid);
    EXPECT_TRUE(L2.hasPoint);
    EXPECT_EQ(L2.address, (PointAddress{3, 1, 513}));
    EXPECT_EQ(L2.layer, 2);
    EXPECT_EQ(L2.colour, (GlColour{1, 1, 1, 0}));
    // Colours come back as truncated bytes over 255: 0.5 became 127 and 0.2 became 51. The alpha
    // of 0.5 is not kept and reads as 0.
    EXPECT_EQ(R2.color, (GlColour{255 / 255.f, float(127 / 255.0), float(51 / 255.0), 0}));
}


// Fixes the order of the text lines: a header of 15 lines for a project with one scene, then five
// lines for each port, then the remark.
TEST(ProjectFileText, LinesOfATwoControllerProject)
{
    auto p = twoControllers();
    p->controllerType.remark = QStringLiteral("note");
    p->currentScene().frames.push_back(frame(*p, 1));
    auto s = saveToMemory(*p);

    // The points file holds the points of all ports together: 3 + 0 + 1 + 2 = 6 records. The empty
    // port adds nothing here but still has its five lines in the text.
    EXPECT_EQ(s->dat.files.value(pointsFileName()).size(), 6 * kPointRecordSize);
    const QList<QByteArray> l = lines(s->text);
    // The last two entries are the scene count and the frame count of the one scene. With more
    // scenes the header grows by one line for each, and the port lines move down by as many.
    QList<QByteArray> expected = {"0", "WS2811", "16", "1", "4", "5", "QX-C", "3", "0", "2", "512", "512", "2", "1", "1"};
    // The ports: count, then the port colour as Trunc(value·255).
    const QList<QByteArray> ports[] = {
        {"3", "127", "0", "0", "127"},  // controller 0: controller colour
        {"0", "0", "0", "0", "127"},    // empty port keeps its start colour
        {"1", "255", "0", "255", "127"},  // only its first point: (1, 0, 1)
        {"2", "0", "127", "0", "127"},    // controller 1 colour
    };
    for (const auto& port : ports)
        expected += port;
    expected += "note";
    EXPECT_EQ(l, expected);
    // 14 fixed lines, 1 scene line and 4 ports of 5 lines make 35. The remark is the one line left
    // out of the count.
    EXPECT_EQ(l.size() - 1, 14 + 1 + 4 * 5);
}

TEST(ProjectFileText, PortColourIsWrittenTruncatedAndReadAsFraction)
{
    auto p = blank(2, 2);
    addPoint(*p, 0, 0, 0, 0);
    p->controllers[0]->ports[0].color = {0.5f, 0, 0, 0.5f};
    auto s = saveToMemory(*p);
    const QList<QByteArray> l = lines(s->text);
    EXPECT_EQ(l.mid(16, 4), (QList<QByteArray>{"127", "0", "0", "127"}));
    auto loaded = loadFromMemory(*s);
    const GlColour c = loaded.project->controllers[0]->ports[0].color;
    // The value read is 127/255, about 0.498, and not the 0.5 that was set. Text colours keep
    // 1/255 steps only.
    EXPECT_FLOAT_EQ(c.r, 127 / 255.f);
    EXPECT_FLOAT_EQ(c.a, 127 / 255.f);
    EXPECT_EQ(c.g, 0);
}

// The remark has no length or escaping, so it must stay the last item in the text. A line break
// inside it makes further lines, and the reader joins what is left without the breaks.
TEST(ProjectFileText, RemarkIsWrittenRawAndReadBackWithoutLineBreaks)
{
    auto p = blank(2, 2);
    p->controllerType.remark = QStringLiteral("x\r\ny");
    auto s = saveToMemory(*p);
    // The four numbers are the last port's colour. They show that nothing stands between the port
    // lines and the remark, and that no break is added after it.
    EXPECT_TRUE(s->text.endsWith("\r\n0\r\n0\r\n0\r\n127\r\nx\r\ny"));
    EXPECT_EQ(loadFromMemory(*s).project->controllerType.remark, QStringLiteral("xy"));
}

TEST(ProjectFileText, ChineseTextIsGbkBothWays)
{
    // Byte values from the GBK code chart. "一楼" and "什么" are also valid
    // UTF-8 and must not be read as "һ¥" or "ʲô".
    struct Case {
        const char* name;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"chip name", QStringLiteral("DMX512标准"), QByteArray("DMX512\xB1\xEA\xD7\xBC")},
        {"first floor", QStringLiteral("一楼"), QByteArray("\xD2\xBB\xC2\xA5")},
        {"what", QStringLiteral("什么"), QByteArray("\xCA\xB2\xC3\xB4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = blank(2, 2);
        p->chip.name = c.text;
        p->controllerType.modelName = c.text;
        p->controllerType.remark = c.text;
        auto s = saveToMemory(*p);
        EXPECT_EQ(lines(s->text)[1], c.bytes);
        EXPECT_EQ(lines(s->text)[6], c.bytes);
        EXPECT_TRUE(s->text.endsWith(c.bytes));
        auto loaded = loadFromMemory(*s);
        EXPECT_EQ(loaded.project->chip.name, c.text);
        EXPECT_EQ(loaded.project->controllerType.modelName, c.text);
        EXPECT_EQ(loaded.project->controllerType.remark, c.text);
    }
}

TEST(ProjectFileText, TextWithoutAGbkFormIsKeptInGb18030)
{
    auto p = blank(2, 2);
    // The emoji has no GBK form: it takes GB18030's four bytes (94 39 BD 32
    // for U+1F386 by the standard's linear mapping), the Chinese around it GBK's.
    p->controllerType.remark = QStringLiteral("舞台🎆左");
    auto s = saveToMemory(*p);
    // The four bytes can be worked out: 0x1F386 - 0x10000 = 62342. Dividing by 10, 126 and 10 in
    // turn leaves remainders 2, 60 and 9 and a quotient of 4. Added to the bases 30, 81, 30 and 90
    // (hex), these give 32, BD, 39 and 94, written in reverse order.
    EXPECT_TRUE(s->text.endsWith(QByteArray("\xCE\xE8\xCC\xA8\x94\x39\xBD\x32\xD7\xF3"))) << s->text.toHex(' ').constData();
    EXPECT_EQ(loadFromMemory(*s).project->controllerType.remark, QStringLiteral("舞台🎆左"));
}

TEST(ProjectFileText, BrokenBytesBecomeReplacementCharacters)
{
    auto p = blank(2, 2);
    auto s = saveToMemory(*p);
    // Bytes added at the end of the text land in the remark. FF cannot start a character, and 81
    // starts one that the text ends before completing, so each becomes one replacement character
    // and the load still succeeds.
    s->text += QByteArray("a\xFF\x81");
    EXPECT_EQ(loadFromMemory(*s).project->controllerType.remark, QStringLiteral("a\uFFFD\uFFFD"));
}

TEST(ProjectFileScenes, OneFilePerSceneAndEmptyScenesAreNotRead)
{
    auto p = blank(3, 4);
    p->appendScene();
    p->appendScene();
    for (int k = 0; k < 5; ++k)
        p->scenes[1].frames.push_back(frame(*p, k));
    // These frames use other numbers than scene 1's, so scenes read from each other's files would
    // not compare equal.
    for (int k = 0; k < 2; ++k)
        p->scenes[2].frames.push_back(frame(*p, 10 + k));
    auto s = saveToMemory(*p);
    // One frame takes rows · columns · 4 bytes, here 48. Scene 1 therefore needs 240 bytes and
    // scene 2 needs 96.
    const qint64 fb = 3 * 4 * 4;
    // value() gives an empty array for a name that is not there, so this accepts both a missing
    // file and an empty one.
    EXPECT_EQ(s->dat.files.value(sceneFileName(0)).size(), 0);
    EXPECT_EQ(s->dat.files.value(sceneFileName(1)).size(), 5 * fb);
    EXPECT_EQ(s->dat.files.value(sceneFileName(2)).size(), 2 * fb);
    EXPECT_EQ(lines(s->text).mid(13, 4), (QList<QByteArray>{"3", "0", "5", "2"}));

    // Bytes left in mov0.bin by an older save are not read.
    s->dat.files[sceneFileName(0)] = QByteArray(3 * fb, '\x7f');
    auto loaded = loadFromMemory(*s);
    const Project& q = *loaded.project;
    ASSERT_EQ(q.scenes.size(), 3u);
    EXPECT_TRUE(q.scenes[0].frames.empty());
    EXPECT_EQ(q.scenes[1].frameCount, 5);
    EXPECT_EQ(q.scenes[1].frames, p->scenes[1].frames);
    EXPECT_EQ(q.scenes[2].frames, p->scenes[2].frames);
    EXPECT_EQ(q.currentSceneIndex, 0);
    EXPECT_EQ(q.frameCountShown, 0);
}

// The two cells use different values for each channel, so a wrong channel order, or a file grouped
// by channel instead of by cell, changes the bytes.
TEST(ProjectFileScenes, FrameBytesAreRgbwInGridOrder)
{
    auto p = blank(1, 2);
    p->currentScene().frames.push_back({{0x11, 0x22, 0x33, 0x44}, {1, 2, 3, 4}});
    auto s = saveToMemory(*p);
    EXPECT_EQ(s->dat.files.value(sceneFileName(0)).toHex(' '), QByteArray("11 22 33 44 01 02 03 04"));
}

// A grid that was not made from a picture must leave the file out altogether, not write an empty
// one, and the loader must accept its absence.
TEST(ProjectFilePicture, OnlyPictureGridsWriteThePictureFile)
{
    auto p = blank(2, 3);
    auto s = saveToMemory(*p);
    EXPECT_FALSE(s->dat.files.contains(pictureFileName()));
    EXPECT_TRUE(loadFromMemory(*s).project->pictureColours.empty());
}

namespace {
// A QX-B project of one port made from a picture.
void from_picture(Project& p, const QImage& img)
{
    ControllerType t;
    t.modelName = QStringLiteral("QX-B");
    t.modelIndex = 2;
    t.portsPerController = 1;
    t.pointsPerPort = t.pointsPerPortTyped = 512;
    new_project_from_picture(p, img, t, chip(), QStringLiteral("x.mvx"), panel());
}
}  // namespace

// At 9 bytes a cell this picture takes 675 000 bytes, so the writer has to put it out in several
// pieces. A lost, repeated or shifted piece shows up as a wrong record.
TEST(ProjectFilePicture, APictureLargerThanOneWritePieceIsWrittenWhole)
{
    const int w = 300, h = 250;  // 75 000 cells
    QImage img(w, h, QImage::Format_RGB888);
    // The colours change with the column, the row and their sum, so neighbouring records differ in
    // colour as well as in coordinates.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor(x % 2 ? 80 : 0, y % 2 ? 150 : 7, (x + y) % 3 ? 80 : 150));
    Project p;
    from_picture(p, img);
    auto s = saveToMemory(p);
    const QByteArray bmp = s->dat.files.value(pictureFileName());
    ASSERT_EQ(bmp.size(), w * h * kPictureRecordSize);
    // Records run row by row. With 300 columns, k = 301 is x = 1, y = 1, and x = 299 is stored as
    // 01 2b, which makes use of the high byte.
    for (int k = 0; k < w * h; ++k) {
        const int x = k % w, y = k / w;
        const char want[kPictureRecordSize] = {char(x >> 8), char(x & 0xff), char(y >> 8), char(y & 0xff), 0,
                                               char(x % 2 ? 80 : 0), char(y % 2 ? 150 : 7),
                                               char((x + y) % 3 ? 80 : 150), 0};
        // An assertion that stops at the first wrong record keeps one shifted byte from reporting
        // tens of thousands of failures.
        ASSERT_EQ(bmp.mid(k * kPictureRecordSize, kPictureRecordSize), QByteArray(want, kPictureRecordSize)) << k;
    }
}

TEST(ProjectFilePicture, PictureColoursSurviveEvenWhileAFrameIsShown)
{
    QImage img(3, 2, QImage::Format_RGB888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            img.setPixelColor(x, y, QColor(40 * x, 100 + 50 * y, 7));
    Project p;
    from_picture(p, img);
    p.currentScene().frames.push_back(frame(p, 3));
    // The edit page paints the grid with the frame.
    p.showFrameOnGrid(p.currentScene().frames[0], false);

    auto s = saveToMemory(p);
    const QByteArray bmp = s->dat.files.value(pictureFileName());
    // The index 5 used below is 1 · 3 + 2, and the cell's colour is (40 · 2, 100 + 50, 7) = (80,
    // 150, 7), or 50 96 07 in hex.
    ASSERT_EQ(bmp.size(), 6 * kPictureRecordSize);
    // Cell of row 1, column 2: coordinates, 0, then the picture colour.
    EXPECT_EQ(bmp.mid(5 * kPictureRecordSize, kPictureRecordSize).toHex(' '), QByteArray("00 02 00 01 00 50 96 07 00"));

    auto loaded = loadFromMemory(*s);
    const Project& q = *loaded.project;
    ASSERT_EQ(q.pictureColours.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(q.pictureColours[k].color, p.pictureColours[k].color) << k;
        // The load also paints the picture onto the grid, so the loaded project shows the picture
        // and not the frame that was on view when it was saved.
        EXPECT_EQ(q.engine->gridCells.sprites[k].color, p.pictureColours[k].color) << k;
        EXPECT_EQ(q.engine->gridCells.records[k].cellPos.z, 0);
    }
}

// Every field the format carries, on a project that uses all of them.
TEST(ProjectFileRoundTrip, EveryFieldSurvivesAndASecondSaveIsIdentical)
{
    auto p = blank(6, 7, 3 /* QX-C, 2 ports */, 3, 1 /* RGBW */);
    p->chip = {7, QStringLiteral("UCS2904"), QStringLiteral("ignored"), 201, 1};
    p->controllerType.remark = QStringLiteral("hall A");
    int n = 0;
    // Wires 12 different cells, running on from one row to the next: n = 6 is row 0, column 6, and
    // n = 7 is row 1, column 0.
    for (int c = 0; c < 2; ++c)
        for (int port = 0; port < 2; ++port)
            for (int k = 0; k < 3; ++k, ++n)
                addPoint(*p, c, port, n / 7, n % 7);
    // A point stacked on a wired cell, and flags that only the file carries.
    addPoint(*p, 2, 0, 0, 0);
    p->controllers[1]->ports[0].points.edit(1, [](CellRecord& r) { r.pointSizeCode = 1; });
    p->controllers[0]->ports[1].points.edit(2, [](CellRecord& r) { r.Invalid = true; });
    // The alpha of 0.5 is set to show that it is lost: a point record carries three colour bytes,
    // and the comparison below expects 0 for the fourth.
    p->controllers[0]->ports[1].sprites[2].color = {0.2f, 0.4f, 0.6f, 0.5f};
    p->appendScene();
    for (int k = 0; k < 3; ++k)
        p->scenes[1].frames.push_back(frame(*p, k));

    auto s = saveToMemory(*p);
    auto loaded = loadFromMemory(*s);
    const Project& q = *loaded.project;

    EXPECT_EQ(q.chip.ID, 7);
    EXPECT_EQ(q.chip.name, QStringLiteral("UCS2904"));
    EXPECT_EQ(q.chip.familyId, 201);
    EXPECT_EQ(q.chip.firstChip, 1);
    EXPECT_EQ(q.grid.rows, 6);
    EXPECT_EQ(q.grid.columns, 7);
    const ControllerType &a = p->controllerType, &b = q.controllerType;
    EXPECT_EQ(b.modelName, a.modelName);
    EXPECT_EQ(b.modelIndex, 3);
    EXPECT_EQ(b.lampType, 1);
    EXPECT_EQ(b.portsPerController, 2);
    EXPECT_EQ(b.pointsPerPort, 384);
    // The typed limit of 3 and the 384 are separate values in the file. Both are checked, because
    // a loader that filled one from the other would pass with equal numbers.
    EXPECT_EQ(b.pointsPerPortTyped, 3);
    EXPECT_EQ(b.remark, QStringLiteral("hall A"));
    EXPECT_EQ(q.filePath, QStringLiteral("show.mvx"));

    ASSERT_EQ(q.controllers.size(), 3u);
    for (size_t c = 0; c < 3; ++c) {
        const Controller &x = *p->controllers[c], &y = *q.controllers[c];
        EXPECT_EQ(y.modelName, x.modelName);
        EXPECT_EQ(y.portsPerController, 2);
        EXPECT_EQ(y.pointsPerPortTyped, 3);
        for (size_t port = 0; port < 2; ++port) {
            const Port &u = x.ports[port], &v = y.ports[port];
            ASSERT_EQ(v.points.size(), u.points.size());
            ASSERT_EQ(v.sprites.size(), u.sprites.size());
            // Repeats the format's arithmetic in double and narrows only at the end, because the
            // colours are compared for exact equality. 0.5 becomes 127/255.
            auto truncated = [](float f) { return float(std::trunc(f * 255.0) / 255.0); };
            EXPECT_EQ(v.color, (GlColour{truncated(u.color.r), truncated(u.color.g), truncated(u.color.b),
                                         truncated(u.color.a)}))
                << c << port;
            for (size_t k = 0; k < u.points.size(); ++k) {
                const CellRecord &L0 = u.points[k], &L1 = v.points[k];
                SCOPED_TRACE(testing::Message() << "c" << c << " p" << port << " k" << k);
                EXPECT_EQ(L1.cellPos.x, L0.cellPos.x);
                EXPECT_EQ(L1.cellPos.y, L0.cellPos.y);
                EXPECT_EQ(L1.pointSizeCode, L0.pointSizeCode);
                EXPECT_EQ(L1.display, L0.display);
                EXPECT_EQ(L1.Invalid, L0.Invalid);
                EXPECT_EQ(L1.hasPoint, L0.hasPoint);
                EXPECT_EQ(L1.address, L0.address);
                EXPECT_EQ(L1.layer, L0.layer);
                // The load places the grid anew, so equal positions also show that the same panel
                // leads to the same layout.
                EXPECT_EQ(L1.canvasPos.x, L0.canvasPos.x);
                EXPECT_EQ(L1.canvasPos.y, L0.canvasPos.y);
                EXPECT_EQ(v.sprites[k].pos.x, L0.canvasPos.x);
                // Colours travel as Trunc(value·255).
                const GlColour c0 = u.sprites[k].color;
                EXPECT_EQ(v.sprites[k].color, (GlColour{truncated(c0.r), truncated(c0.g), truncated(c0.b), 0}));
            }
        }
    }
    // The grid cells carry the same assignments.
    const auto &g0 = p->engine->gridCells.records, &g1 = q.engine->gridCells.records;
    ASSERT_EQ(g1.size(), g0.size());
    for (size_t k = 0; k < g0.size(); ++k) {
        EXPECT_EQ(g1[k].layer, g0[k].layer) << k;
        EXPECT_EQ(g1[k].hasPoint, g0[k].hasPoint) << k;
        EXPECT_EQ(q.engine->cellAssignments(k).vec(), p->engine->cellAssignments(k).vec()) << k;
    }
    // Cell 0 was wired twice, by the first point of controller 0 and by controller 2, which makes
    // two layers.
    EXPECT_EQ(q.grid.deepestLayer, 2);
    EXPECT_EQ(q.scenes[1].frames, p->scenes[1].frames);

    // A second save must change nothing. This also guards the colours: a 127 read as 127/255 has
    // to truncate to 127 again, or colours would get darker with each save.
    auto again = saveToMemory(q);
    EXPECT_EQ(again->text, s->text);
    EXPECT_EQ(again->dat.files, s->dat.files);
}

TEST(ProjectFileLoad, GridIsCentredAtSpacing16AndPointsSitOnTheirCells)
{
    auto p = blank(4, 5);
    addPoint(*p, 0, 0, 2, 3);
    // Positions in the file are those of the saving window; the load recentres.
    p->controllers[0]->ports[0].points.edit(0, [](CellRecord& r) { r.canvasPos = {3, 4, 0.5f}; });
    auto s = saveToMemory(*p);
    CanvasGeometry g = panel();
    g.panelWidth = 400;
    g.panelHeight = 300;
    g.pointSize = 3;
    // The spacing passed in is not used: the loaded canvas has 16. The point size of 3 is taken
    // over.
    g.spacing = 64;
    auto loaded = load_project(s->text, QStringLiteral("a/b.mvx"), s->dat, g);
    const Project& q = *loaded.project;
    EXPECT_EQ(loaded.statusText, QStringLiteral("[canvas:4 X 5]"));
    EXPECT_EQ(q.tools().canvas.spacing, 16);
    EXPECT_EQ(q.tools().canvas.pointSize, 3);
    // The grid measures 80 by 64 on a 400 by 300 panel, which puts the origin at (160, 118). The
    // point in row 2, column 3 then lies at (208, 150), not at the stored (3, 4).
    EXPECT_EQ(q.tools().canvas.origin.x, (400 - 5 * 16) / 2);
    EXPECT_EQ(q.tools().canvas.origin.y, (300 - 4 * 16) / 2);
    EXPECT_EQ(q.tools().canvas.canvasColumns, 80);
    EXPECT_EQ(q.tools().canvas.canvasRows, 64);
    const CellRecord& L = q.controllers[0]->ports[0].points[0];
    EXPECT_EQ(L.canvasPos.x, 160 + 3 * 16);
    EXPECT_EQ(L.canvasPos.y, 118 + 2 * 16);
    EXPECT_EQ(q.controllers[0]->ports[0].sprites[0].pos.x, L.canvasPos.x);
    EXPECT_EQ(q.engine->frameLoop.size(), 5u);
    EXPECT_TRUE(loaded.notices.isEmpty());
}

TEST(ProjectFileLoad, WiringContinuesAfterTheLastPointOfTheLastUsedPort)
{
    auto p = blank(4, 5, 4 /* QX-D, 4 ports */, 10);
    addPoint(*p, 0, 0, 0, 0);
    addPoint(*p, 1, 0, 1, 0);
    addPoint(*p, 1, 1, 1, 1);
    addPoint(*p, 1, 1, 1, 2);
    auto s = saveToMemory(*p);
    auto loaded = loadFromMemory(*s);
    Project& q = *loaded.project;
    EXPECT_EQ(q.controllerType.cursorController, 1);
    EXPECT_EQ(q.controllerType.cursorPort, 1);
    // cursorPoint is the index of the last point present, while cursorAddress() names the next
    // free place. Port 1 holds points 0 and 1, so the first is 1 and the second ends in 2.
    EXPECT_EQ(q.controllerType.cursorPoint, 1);
    EXPECT_EQ(q.controllers[1]->cursorAddress(), (PointAddress{1, 1, 2}));
    EXPECT_EQ(q.controllers[0]->cursorAddress(), (PointAddress{0, 0, 1}));
    EXPECT_EQ(q.controllers[1]->portStarts[1], 2);

    // The next point gets the address of its place in the port.
    addPoint(q, 1, 1, 3, 3);
    // This is the third point of port 1. A cursor left at the start of the port would give it an
    // address that is already taken.
    const CellRecord next = q.controllers[1]->pointRecord(1, 2);
    EXPECT_EQ(next.address, (PointAddress{1, 1, 2}));
}

TEST(ProjectFileLoad, NoSceneLinesStillGivesOneScene)
{
    auto p = blank(2, 2);
    auto s = saveToMemory(*p);
    QList<QByteArray> l = lines(s->text);
    l[13] = "0";
    // The only scene's frame count has to go along with the scene count. Left in place, its 0
    // would be read as the first port's point count and shift the lines after it.
    l.removeAt(14);
    s->text = l.join("\r\n");
    auto loaded = loadFromMemory(*s);
    ASSERT_EQ(loaded.project->scenes.size(), 1u);
    EXPECT_TRUE(loaded.project->currentScene().frames.empty());
}

TEST(ProjectFileProgress, ReportsEveryByteAndCancels)
{
    auto p = blank(16, 16);
    addPoint(*p, 0, 0, 0, 0);
    for (int k = 0; k < 40; ++k)
        p->currentScene().frames.push_back(frame(*p, k));

    for (const char* phase : {"save", "load"}) {
        SCOPED_TRACE(phase);
        const bool saving = QByteArray(phase) == "save";
        // When loading, the file is saved beforehand without a callback, so the recorded calls
        // come from the load alone. When saving, the recorded save produces it.
        std::unique_ptr<Saved> s = saving ? nullptr : saveToMemory(*p);
        std::vector<std::pair<qint64, qint64>> calls;
        ProgressFn record = [&](qint64 done, qint64 total) {
            calls.emplace_back(done, total);
            return true;
        };
        if (saving)
            s = saveToMemory(*p, record);
        else
            load_project(s->text, QStringLiteral("show.mvx"), s->dat, panel(), record);
        // The total covers the text, one point record of 28 bytes and 40 frames of 16 · 16 · 4 =
        // 1024 bytes each. Saving and loading must report the same total.
        const qint64 expected = s->text.size() + 28 + 40 * 16 * 16 * 4;
        // With fewer than two calls the loop below would compare nothing.
        ASSERT_GE(calls.size(), 2u);
        for (size_t i = 1; i < calls.size(); ++i) {
            EXPECT_GE(calls[i].first, calls[i - 1].first);
            EXPECT_EQ(calls[i].second, expected);
        }
        EXPECT_EQ(calls.back().first, expected);

        int n = 0;
        // Agrees twice and refuses on the third call, so the stop comes after work has begun.
        // Returning false has to end in OperationCancelled, not in a partial result.
        ProgressFn cancelSoon = [&](qint64, qint64) { return ++n < 3; };
        if (saving)
            EXPECT_THROW(saveToMemory(*p, cancelSoon), OperationCancelled);
        else
            EXPECT_THROW(load_project(s->text, QStringLiteral("show.mvx"), s->dat, panel(), cancelSoon),
                         OperationCancelled);
    }
}

}  // namespace
