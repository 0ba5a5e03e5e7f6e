// tavrino-cli text and animation: frames appended to a scene, refusals that
// leave the project file as it was.
#include <QFile>
#include "cli_fixture.h"

namespace {

// Drives the text and animation commands on a project of 12 rows by 16 columns that is made anew
// before each test. A successful command is checked through its printed summary and the frames
// read back from the project; a refused one through its exit code, its message and an unchanged
// digest. Animation files are written here byte by byte, so the colour wanted in each cell can be
// worked out from its frame number and position.
class CliTextAnimation : public CliProjectTest {
protected:
    static constexpr int kRows = 12, kCols = 16;

    void SetUp() override { makeProject(kRows, kCols); }

    // N frames of H x W; pixel (x, y) of frame k stores (k, x, y), below 128.
    void writeAnimation(const char* name, int N, int H, int W, qsizetype cut = 0)
    {
        // The header is 14 bytes with the frame count, height and width at offsets 3, 5 and 7. A
        // clip of 10 frames of 6 x 8 is 14 + 10 * 6 * 8 * 3 = 1454 bytes long.
        QByteArray b(14, '\0');
        b[3] = char(N);
        b[5] = char(H);
        b[7] = char(W);
        for (int k = 0; k < N; ++k)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    b.append(char(k)).append(char(x)).append(char(y));
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A cut drops bytes from the end while the header still promises the full size, which is
        // how the "too short" case is made.
        ASSERT_EQ(f.write(b.left(b.size() - cut)), b.size() - cut);
    }
};

TEST_F(CliTextAnimation, TextAppendsTicksFromTheEntryEdge)
{
    CliRun r = cli({"text", "show.mvx", "--text", "Hi", "--direction", "left", "--ticks", "10"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Captured 10 frames of text (left, "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("the scene now has 10 frames\n"))) << r.out.toStdString();
    const std::vector<Frame> first = frames();
    ASSERT_EQ(first.size(), 10u);
    // 50 more ticks land at 10..59 and start again at the entry edge.
    r = cli({"text", "show.mvx", "--text", "Hi", "--direction", "left", "--ticks", "50"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const std::vector<Frame> all = frames();
    ASSERT_EQ(all.size(), 60u);
    for (size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(all[k], first[k]);
        EXPECT_EQ(all[10 + k], first[k]);
    }
    // At the first tick the text has not yet entered the grid. The ink check on frame 59 belongs
    // with this one: without it a capture that drew nothing would pass.
    for (const Colour& c : all[0])
        EXPECT_EQ(c, (Colour{0, 0, 0, 0}));
    bool ink = false;
    for (const Colour& c : all[59])
        ink = ink || !(c == Colour{0, 0, 0, 0});
    EXPECT_TRUE(ink);
}

TEST_F(CliTextAnimation, TextColoursSpeedAndLines)
{
    const CliRun r = cli({"text", "show.mvx", "--text", "I\nI", "--direction", "down", "--ticks", "8", "--speed", "1",
                          "--color", "10C81E", "--background", "050607", "--offset", "-2", "--size", "9"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const std::vector<Frame> f = frames();
    ASSERT_EQ(f.size(), 8u);
    for (size_t k = 0; k < 8; k += 2)
        EXPECT_EQ(f[k], f[k + 1]) << "speed 1 holds each step two ticks";
    bool text = false;
    // The text colour 10C81E is (16, 200, 30), so green leads even where an edge is blended. The
    // background (5, 6, 7) cannot pass, as its green is below 100.
    for (const Colour& c : f[0]) {
        EXPECT_EQ(c.w, 0);
        text = text || (c.g > 100 && c.r < c.g && c.b < c.g);  // the text colour, maybe smoothed
    }
    EXPECT_TRUE(text);
    // Index 12 * 16 - 1 = 191 is the bottom right cell, which the text leaves in the background
    // colour.
    EXPECT_EQ(f[0][size_t(kRows * kCols - 1)], (Colour{5, 6, 7, 0}));
}

TEST_F(CliTextAnimation, AnimationImportsTheFieldsInclusive)
{
    writeAnimation("clip.tol", 10, 6, 8);
    CliRun r = cli({"animation", "show.mvx", "clip.tol"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Imported frames 1 to 10 of clip.tol (10 frames of 8 x 6) as 10 frames into scene 0 "
                                    "of show.mvx; the scene now has 10 frames\n"));
    r = cli({"animation", "show.mvx", "clip.tol", "--start", "4", "--end", "6", "--channel", "w"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const std::vector<Frame> f = frames();
    // Both ends count, so 4 to 6 adds three frames to the ten already there.
    ASSERT_EQ(f.size(), 13u);
    // Cell (x, y) of the 16 x 12 grid shows pixel (x / 2, y / 2) doubled.
    for (size_t n = 0; n < 13; ++n) {
        // The second import starts at source frame 4, which is k = 3 counted from zero: n = 10
        // gives k = 3 and n = 12 gives k = 5.
        const int k = n < 10 ? int(n) : int(n) - 10 + 3;
        const bool white = n >= 10;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x) {
                const auto r8 = uint8_t(2 * k), g8 = uint8_t(2 * (x / 2)), b8 = uint8_t(2 * (y / 2));
                // Only a pixel with three equal values moves to white. With k = 3, cells with x
                // and y in 6..7 hold (6, 6, 6) and become white 6; the others keep their colour.
                const Colour want = white && r8 == g8 && g8 == b8 ? Colour{0, 0, 0, r8} : Colour{r8, g8, b8, 0};
                ASSERT_EQ(f[n][size_t(y * kCols + x)], want) << n << " " << x << "," << y;
            }
    }
}

TEST_F(CliTextAnimation, RefusalsLeaveTheProjectAsItWas)
{
    writeAnimation("clip.mvx", 3, 4, 4);
    writeAnimation("cut.tol", 3, 4, 4, 1);
    writeAnimation("empty.tol", 0, 4, 4);
    // Two frames are stored first, so a refusal that dropped or replaced existing frames would
    // change the digest as well.
    ASSERT_EQ(cli({"text", "show.mvx", "--text", "A", "--direction", "up", "--ticks", "2"}).code, 0);
    const QByteArray before = digest();
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    // Exit code 2 goes with an option value that is malformed or out of its range, 1 with a
    // request that is well formed but cannot be met, such as a missing font, scene or frame.
    const Case cases[] = {
        {{"text", "show.mvx", "--text", "", "--direction", "left", "--ticks", "5"}, 1, "empty"},
        {{"text", "show.mvx", "--text", "A", "--direction", "sideways", "--ticks", "5"}, 2, "sideways"},
        {{"text", "show.mvx", "--text", "A", "--direction", "left", "--ticks", "5", "--offset", "51"}, 2, "--offset"},
        {{"text", "show.mvx", "--text", "A", "--direction", "left", "--ticks", "5", "--speed", "101"}, 2, "speed"},
        {{"text", "show.mvx", "--text", "A", "--direction", "left", "--ticks", "5", "--color", "12345"}, 2, "RRGGBB"},
        {{"text", "show.mvx", "--text", "A", "--direction", "left", "--ticks", "5", "--font", "No Such Font 9"}, 1,
         "not installed"},
        {{"text", "show.mvx", "--text", "A", "--direction", "left", "--ticks", "5", "--scene", "3"}, 1, "no scene 3"},
        {{"animation", "show.mvx", "cut.tol"}, 1, "too short"},
        {{"animation", "show.mvx", "empty.tol"}, 1, "no frames"},
        {{"animation", "show.mvx", "missing.tol"}, 1, "missing.tol"},
        {{"animation", "show.mvx", "clip.mvx", "--end", "4"}, 1, "has 3 frames"},
        {{"animation", "show.mvx", "clip.mvx", "--start", "3", "--end", "2"}, 1, "after the end"},
        {{"animation", "show.mvx", "clip.mvx", "--start", "0"}, 2, "--start"},
        {{"animation", "show.mvx", "clip.mvx", "--channel", "x"}, 2, "--channel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // All cases share one project and one digest, so the first case that changes the project
        // fails here and the later ones fail with it.
        EXPECT_EQ(digest(), before);
    }
}

}  // namespace
