// tavrino-cli effect: colour generators run from a colour-list file.
#include "effects/ColourEffects.h"
#include <QFile>
#include "cli_fixture.h"

namespace {

// Gives each test a new project of 4 rows by 5 columns, whose scene 0 has no frames yet. Frames
// are stored row by row, so a cell's index is row * kCols + col.
class CliEffect : public CliProjectTest {
protected:
    static constexpr int kRows = 4, kCols = 5;

    void SetUp() override { makeProject(kRows, kCols); }

    // Changes the saved project through the core.
    template <typename F>
    void edit(F f)
    {
        // The command works on the saved project, so a change made only in memory would not reach
        // it; the save has to follow f.
        auto p = open();
        f(*p);
        projectfile::savePrj(*p);
    }

    // Gives each cell its own colour, so a shifted, mixed or overwritten frame cannot pass for the
    // original. With seed 1 the first two cells are {1, 1, 200, 5} and {2, 3, 199, 6}. Every W
    // value is above 0, which the W channel test relies on.
    static Frame pattern(int seed)
    {
        Frame f(size_t(kRows * kCols));
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = {uint8_t(seed + i), uint8_t(seed + 2 * i), uint8_t(200 - i), uint8_t(seed * 5 + i)};
        return f;
    }
};

// Shorter than the 5 beats used below, so the list has to wrap: the feed runs through colours 0,
// 1, 2, 0, 1.
const effects::ColourList kColours{{200, 0, 0, 0}, {0, 150, 0, 0}, {0, 0, 100, 0}};

TEST_F(CliEffect, PushLeftTwiceOverwritesTheLastFrame)
{
    effects::save_cli(path("c.cli"), kColours);
    CliRun r = cli({"effect", "show.mvx", "push-left", "--colors", "c.cli", "--beat", "5"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Wrote 5 frames (push-left) into scene 0 of show.mvx; the scene now has 5 frames\n"));
    const std::vector<Frame> first = open()->scenes[0].frames;
    ASSERT_EQ(first.size(), 5u);

    // The second run starts on the last existing frame rather than behind it, so 5 + 5 frames make
    // 9, and only frames 0 to 3 survive from the first run.
    r = cli({"effect", "show.mvx", "push-left", "--colors", "c.cli", "--beat", "5"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("the scene now has 9 frames\n"))) << r.out.toStdString();
    const auto p = open();
    const std::vector<Frame>& frames = p->scenes[0].frames;
    ASSERT_EQ(frames.size(), 9u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(frames[k], first[k]) << k;
    // Each run feeds the list from its first colour into the last column; the
    // second run starts on frame 4 with a fresh canvas of its own.
    for (size_t k = 0; k < 9; ++k) {
        // Position within the run that wrote frame k. Frame 4 is position 0 of the second run, and
        // frame 8 is position 4, which wraps to colour 4 % 3 = 1.
        const size_t feed = k < 4 ? k : k - 4;
        for (int row = 0; row < kRows; ++row)
            EXPECT_EQ(frames[k][size_t(row * kCols + kCols - 1)], kColours[feed % 3]) << k;
    }
    // After the first run this cell held colour 0, pushed in one step earlier. Black here proves
    // that the old picture was cleared, and frame 5 then shows the new feed moving left by one
    // column.
    EXPECT_EQ(frames[4][size_t(kCols - 2)], Colour{});
    EXPECT_EQ(frames[5][size_t(kCols - 2)], kColours[0]);
}

TEST_F(CliEffect, WholeIntoAChosenScene)
{
    // Scene 0 gets a frame that must stay as it is, and the new scene 1 is empty, so the run's 3
    // frames are also its total.
    edit([](Project& p) {
        p.scenes[0].frames.push_back(pattern(1));
        p.appendScene();
    });
    const effects::ColourList whites{{1, 2, 3, 40}, {4, 5, 6, 80}};
    effects::save_cli(path("w.cli"), whites);
    const CliRun r = cli({"effect", "show.mvx", "whole", "--colors", "w.cli", "--beat", "3", "--scene", "1"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Wrote 3 frames (whole) into scene 1 of show.mvx"))) << r.out.toStdString();
    const auto p = open();
    ASSERT_EQ(p->scenes.size(), 2u);
    ASSERT_EQ(p->scenes[0].frames.size(), 1u);
    EXPECT_EQ(p->scenes[0].frames[0], pattern(1));
    const auto& frames = p->scenes[1].frames;
    ASSERT_EQ(frames.size(), 3u);
    // "whole" gives all cells one colour per frame and wraps the list of two: colours 0, 1, 0.
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(frames[k], Frame(size_t(kRows * kCols), whites[k % 2])) << k;
}

TEST_F(CliEffect, WChannelPushLeftKeepsTheRgbBytes)
{
    edit([](Project& p) {
        p.scenes[0].frames = {pattern(1), pattern(2)};
    });
    // Only the 60 may arrive in the project. The three 9s are there to show up if the RGB part of
    // the list were used as well.
    effects::save_cli(path("w.cli"), {{9, 9, 9, 60}});
    const CliRun r = cli({"effect", "show.mvx", "push-left", "--colors", "w.cli", "--beat", "2", "--channel", "w"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const auto p = open();
    const auto& frames = p->scenes[0].frames;
    ASSERT_EQ(frames.size(), 3u);  // starts on the last frame
    EXPECT_EQ(frames[0], pattern(1));
    // The frame the run starts on. Its RGB values are expected in frame 2 as well, which did not
    // exist before the run.
    const Frame old = pattern(2);
    for (size_t k = 1; k < 3; ++k)
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col) {
                const size_t i = size_t(row * kCols + col);
                const Colour c = frames[k][i];
                EXPECT_EQ((Colour{c.r, c.g, c.b, 0}), (Colour{old[i].r, old[i].g, old[i].b, 0})) << k << " " << i;
                // W is pushed in from the right, one column per frame: frame 1 has 60 in column 4,
                // frame 2 in columns 3 and 4. The others must be 0 even though the old frame had W
                // values there.
                EXPECT_EQ(c.w, col >= kCols - int(k) ? 60 : 0) << k << " " << i;
            }
}

TEST_F(CliEffect, FailuresLeaveTheProjectAlone)
{
    edit([](Project& p) { p.scenes[0].frames.push_back(pattern(3)); });
    effects::save_cli(path("c.cli"), kColours);
    {
        // The scope closes the file, so its bytes are on disk before the command reads the list.
        QFile bad(path("bad.cli"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray::fromHex("ffffffff00000000"));
    }
    const QByteArray before = digest();
    // The arguments here follow "effect show.mvx", which the loop puts in front. Code 2 marks a
    // faulty command line, code 1 a scene or list file that turns out to be absent or unusable.
    struct Case {
        const char* name;
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {"no such scene", {"push-up", "--colors", "c.cli", "--beat", "3", "--scene", "1"}, 1, "no scene 1"},
        {"unknown generator", {"push-sideways", "--colors", "c.cli", "--beat", "3"}, 2, "push-sideways"},
        {"bad channel", {"push-left", "--colors", "c.cli", "--beat", "3", "--channel", "rgbw"}, 2, "rgbw"},
        {"no colours", {"push-left", "--beat", "3"}, 2, "colors"},
        {"no beat", {"push-left", "--colors", "c.cli"}, 2, "beat"},
        {"negative beat", {"push-left", "--colors", "c.cli", "--beat", "-3"}, 2, "beat"},
        {"bad count", {"push-down", "--colors", "bad.cli", "--beat", "3"}, 1, "bad.cli"},
        {"missing list", {"push-down", "--colors", "none.cli", "--beat", "3"}, 1, "none.cli"},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(QStringList{"effect", "show.mvx"} + c.args);
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << c.name << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.name;
        // Compared after each case, so the name printed is that of the command that changed the
        // project.
        EXPECT_EQ(digest(), before) << c.name;
    }
}

// An empty colour list writes no frame and says so; a beat of 0 would write
// none either and is refused as a mistake in the command line.
TEST_F(CliEffect, EmptyListOrZeroBeatWritesNothing)
{
    edit([](Project& p) { p.scenes[0].frames.push_back(pattern(4)); });
    // A list with no colours is still a valid file, unlike bad.cli above, so the command succeeds
    // and reports 0 frames.
    effects::save_cli(path("empty.cli"), {});
    effects::save_cli(path("c.cli"), kColours);
    const QByteArray before = digest();
    CliRun r = cli({"effect", "show.mvx", "push-right", "--colors", "empty.cli", "--beat", "5"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Wrote 0 frames"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("now has 1 frame"))) << r.out.toStdString();
    EXPECT_EQ(digest(), before);
    // Uses the list with colours, so the refusal can only come from the beat.
    r = cli({"effect", "show.mvx", "push-right", "--colors", "c.cli", "--beat", "0"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--beat"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(digest(), before);
}

}  // namespace
