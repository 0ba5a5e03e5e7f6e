// tavrino-cli frames and white: range operations and white conversions on a
// saved project, and their refusals leaving the files as they were.
#include "cli_fixture.h"

namespace {

// Edits frame ranges and white channels through the CLI and checks the saved project afterwards.
// Each test frame stands for a letter: pattern makes the frame for a letter and letters turns
// frames back into a string, so a scene reads as "ABCDE" and an operation's effect as a changed
// string. The fixture writes scenes to disk before a command and reads them back after it. Refused
// commands are checked by comparing digests from before and after.
constexpr int kRows = 4, kCols = 5;

// Frame 'A'..: every cell and channel differs, from frame to frame too.
Frame pattern(char c)
{
    Frame f(size_t(kRows * kCols));
    // Values wrap at 256: cell 0 of 'A' (65) is {65, 195, 200, 69}, as 5 * 65 = 325. Cell 0 of 'B'
    // is {66, 198, 200, 74}.
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = {uint8_t(c + i), uint8_t(3 * c + i), uint8_t(200 - i), uint8_t(5 * c + i)};
    return f;
}

// The reverse of pattern. A frame that matches no letter in every cell becomes '?', so a damaged
// frame shows up in the string; a scene without frames gives "".
std::string letters(const std::vector<Frame>& frames)
{
    std::string out;
    for (const Frame& f : frames) {
        char found = '?';
        for (char c = 'A'; c <= 'Z'; ++c)
            if (f == pattern(c))
                found = c;
        out += found;
    }
    return out;
}

class CliFrames : public CliProjectTest {
protected:
    // The project: scene 0 ABCDE, scene 1 PQ (when asked).
    void SetUp() override
    {
        makeProject(kRows, kCols, "RGBW");
        scenes({"ABCDE"});
    }

    // Replaces all scenes of the saved project, one per string, so a test can start again from a
    // known state.
    void scenes(const std::vector<std::string>& list)
    {
        auto p = open();
        p->scenes.clear();
        for (const std::string& s : list) {
            Scene scene;
            for (char c : s)
                scene.frames.push_back(pattern(c));
            p->scenes.push_back(std::move(scene));
        }
        projectfile::savePrj(*p);
    }

    // Reads the scene back as letters, to compare with the strings given to scenes().
    std::string scene(int n) { return letters(frames(n)); }
};

// One string per scene, in scene order. The output is compared whole, so the wording and the
// singular or plural forms count too.
struct OpRow {
    const char* name;
    std::vector<std::string> before;
    QStringList args;  // after "frames show.mvx"
    std::vector<std::string> after;
    const char* out;
};

// Frames count from 1 and scenes from 0. Delete and cut accept a range given backwards: 4 to 2
// removes BCD. Multiply repeats each frame in place, so BC times 3 is BBBCCC, not BCBCBC. For a
// cut within one scene, the paste position counts the frames that remain: cutting AB leaves CDE,
// and "after 3" then means after E, giving CDEAB.
TEST_F(CliFrames, Operations)
{
    const OpRow rows[] = {
        {"delete", {"ABCDE"}, {"delete", "--from", "4", "--to", "2"}, {"AE"},
         "Deleted frames 2 to 4 (3 frames) from scene 0 of show.mvx; the scene now has 2 frames\n"},
        {"delete all", {"ABCDE"}, {"delete", "--from", "1", "--to", "5"}, {""},
         "Deleted frames 1 to 5 (5 frames) from scene 0 of show.mvx; the scene now has 0 frames\n"},
        {"delete in scene 1", {"ABCDE", "PQ"}, {"delete", "--from", "1", "--to", "1", "--scene", "1"}, {"ABCDE", "Q"},
         "Deleted frames 1 to 1 (1 frame) from scene 1 of show.mvx; the scene now has 1 frame\n"},
        {"multiply", {"ABCD"}, {"multiply", "--from", "2", "--to", "3", "--times", "3"}, {"ABBBCCCD"},
         "Multiplied frames 2 to 3 by 3 in scene 0 of show.mvx; the scene now has 8 frames\n"},
        {"copy after count", {"ABCDE"}, {"copy", "--from", "3", "--to", "5", "--after", "5"}, {"ABCDECDE"},
         "Copied frames 3 to 5 (3 frames) of scene 0 and pasted them after frame 5 of scene 0 in show.mvx; scene 0 "
         "now has 8 frames\n"},
        {"copy before 1", {"ABCDE"}, {"copy", "--from", "2", "--to", "2", "--before", "1"}, {"BABCDE"},
         "Copied frames 2 to 2 (1 frame) of scene 0 and pasted them before frame 1 of scene 0 in show.mvx; scene 0 "
         "now has 6 frames\n"},
        {"copy into another scene", {"ABCDE", "PQ"},
         {"copy", "--from", "1", "--to", "2", "--before", "2", "--into-scene", "1"}, {"ABCDE", "PABQ"},
         "Copied frames 1 to 2 (2 frames) of scene 0 and pasted them before frame 2 of scene 1 in show.mvx; scene 1 "
         "now has 4 frames, scene 0 5 frames\n"},
        {"cut 5 to 3 before 1", {"ABCDE"}, {"cut", "--from", "5", "--to", "3", "--before", "1"}, {"CDEAB"},
         "Cut frames 3 to 5 (3 frames) of scene 0 and pasted them before frame 1 of scene 0 in show.mvx; scene 0 now "
         "has 5 frames\n"},
        {"cut, K after the cut", {"ABCDE"}, {"cut", "--from", "1", "--to", "2", "--after", "3"}, {"CDEAB"},
         "Cut frames 1 to 2 (2 frames) of scene 0 and pasted them after frame 3 of scene 0 in show.mvx; scene 0 now "
         "has 5 frames\n"},
        {"cut into another scene", {"PQ", "ABCDE"},
         {"cut", "--scene", "1", "--from", "2", "--to", "4", "--after", "0", "--into-scene", "0"}, {"BCDPQ", "AE"},
         "Cut frames 2 to 4 (3 frames) of scene 1 and pasted them after frame 0 of scene 0 in show.mvx; scene 0 now "
         "has 5 frames, scene 1 2 frames\n"},
    };
    for (const OpRow& r : rows) {
        SCOPED_TRACE(r.name);
        // Rewrites the project for each row, so no row depends on the result of the one before.
        scenes(r.before);
        QStringList args{"frames", "show.mvx"};
        args << r.args;
        const CliRun run = cli(args);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), r.out);
        for (size_t s = 0; s < r.after.size(); ++s)
            EXPECT_EQ(scene(int(s)), r.after[s]) << "scene " << s;
    }
}

// Unlike delete and cut, copy does not turn a backwards range round: it copies nothing, says so
// and still exits with 0.
TEST_F(CliFrames, CopyEndBeforeStartChangesNothing)
{
    const QByteArray before = digest();
    const CliRun r = cli({"frames", "show.mvx", "copy", "--from", "5", "--to", "3", "--before", "1"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Copied no frames (frame 3 comes before frame 5); show.mvx is unchanged\n"));
    EXPECT_EQ(digest(), before);
}

// rgb-to-w acts only on cells with equal R, G and B: 200,200,200 moves to W, while 200,100,200
// stays. Black counts as equal, so its W of 120 becomes 0. w-to-rgb copies W over all three
// colours, so a W of 0 turns red to black. The "-keep" rules leave the source channels as they
// are.
TEST_F(CliFrames, WhiteRules)
{
    struct Row {
        const char* rule;
        Colour in, out;
    };
    const Row rows[] = {
        {"rgb-to-w", {200, 200, 200, 0}, {0, 0, 0, 200}},
        {"rgb-to-w", {200, 100, 200, 50}, {200, 100, 200, 50}},
        {"rgb-to-w", {0, 0, 0, 120}, {0, 0, 0, 0}},
        {"rgb-to-w-keep", {255, 255, 255, 0}, {255, 255, 255, 255}},
        {"w-to-rgb", {255, 0, 0, 0}, {0, 0, 0, 0}},
        {"w-to-rgb", {10, 20, 30, 90}, {90, 90, 90, 0}},
        {"w-to-rgb-keep", {10, 20, 30, 90}, {90, 90, 90, 90}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rule);
        // Frames 1 and 3 of three hold the cell everywhere; frame 2 is 'B'.
        {
            // The inner block lets go of the project before the command opens the same files.
            auto p = projectfile::open(dir.filePath("show.mvx"), CanvasGeometry{}).project;
            auto& frames = p->scenes.at(0).frames;
            frames.assign(3, Frame(size_t(kRows * kCols), r.in));
            frames[1] = pattern('B');
            projectfile::savePrj(*p);
        }
        // Frame 3 is index 2 below. The range is a single frame so that any change to its
        // neighbours can be seen.
        const CliRun run = cli({"white", "show.mvx", r.rule, "--from", "3", "--to", "3"});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QStringLiteral("Converted frames 3 to 3 (%1) in scene 0 of show.mvx\n").arg(r.rule));
        auto p = projectfile::open(dir.filePath("show.mvx"), CanvasGeometry{}).project;
        const auto& frames = p->scenes.at(0).frames;
        ASSERT_EQ(frames.size(), 3u);
        // Frame 1 holds the same cells as frame 3, so it would change as well if the range were
        // ignored.
        EXPECT_EQ(frames[0], Frame(size_t(kRows * kCols), r.in));
        EXPECT_EQ(frames[1], pattern('B'));
        EXPECT_EQ(frames[2], Frame(size_t(kRows * kCols), r.out));
    }
}

TEST_F(CliFrames, RefusalsLeaveTheFilesAsTheyWere)
{
    // Scenes of 5 and 2 frames: frame 3 exists in scene 0 but not in scene 1, which shows that
    // limits are taken from the scene named.
    scenes({"ABCDE", "PQ"});
    struct Row {
        QStringList args;
        // 2 when the arguments themselves are refused, 1 when they are well formed but do not suit
        // the project. --times 0 gives 2, while 2147483647 is read as a number and then exceeds
        // the limit, giving 1.
        int code;
        const char* err;  // part of the message
    };
    const Row rows[] = {
        {{"frames", "show.mvx", "delete", "--from", "0", "--to", "2"}, 1, "没有第 0 帧：当前花样有 5 帧"},
        {{"frames", "show.mvx", "delete", "--from", "2", "--to", "6"}, 1, "没有第 6 帧"},
        {{"frames", "show.mvx", "delete", "--from", "1", "--to", "3", "--scene", "1"}, 1, "没有第 3 帧：当前花样有 2 帧"},
        {{"frames", "show.mvx", "multiply", "--from", "1", "--to", "6", "--times", "2"}, 1, "没有第 6 帧"},
        {{"frames", "show.mvx", "multiply", "--from", "1", "--to", "5", "--times", "1099511627776"}, 2, "--times"},
        {{"frames", "show.mvx", "multiply", "--from", "1", "--to", "5", "--times", "0"}, 2, "--times"},
        {{"frames", "show.mvx", "multiply", "--from", "1", "--to", "5", "--times", "2147483647"}, 1, "超过上限"},
        {{"frames", "show.mvx", "copy", "--from", "1", "--to", "2", "--before", "0"}, 1, "不能在第 0 帧前粘贴"},
        {{"frames", "show.mvx", "copy", "--from", "1", "--to", "2", "--after", "6"}, 1, "不能在第 6 帧后粘贴"},
        {{"frames", "show.mvx", "copy", "--from", "1", "--to", "2", "--after", "3", "--into-scene", "1"}, 1,
         "不能在第 3 帧后粘贴：当前花样有 2 帧"},
        // After cutting 3 of 5 frames only 2 remain to paste after.
        {{"frames", "show.mvx", "cut", "--from", "1", "--to", "3", "--after", "3"}, 1, "不能在第 3 帧后粘贴"},
        {{"frames", "show.mvx", "cut", "--from", "0", "--to", "3", "--after", "1"}, 1, "没有第 0 帧"},
        {{"frames", "show.mvx", "copy", "--from", "1", "--to", "2", "--after", "1", "--scene", "2"}, 1,
         "There is no scene 2"},
        {{"frames", "show.mvx", "copy", "--from", "1", "--to", "2", "--after", "1", "--into-scene", "7"}, 1,
         "There is no scene 7"},
        {{"white", "show.mvx", "w-to-rgb", "--from", "6", "--to", "6"}, 1, "没有第 6 帧"},
        {{"white", "show.mvx", "w-to-rgb", "--from", "1", "--to", "3", "--scene", "1"}, 1, "没有第 3 帧"},
        {{"frames", "show.mvx", "copy", "--from", "1", "--to", "2"}, 2, "give one of --before K or --after K"},
        {{"frames", "show.mvx", "copy", "--from", "1", "--to", "2", "--before", "1", "--after", "1"}, 2,
         "give one of --before K or --after K"},
        {{"frames", "show.mvx", "multiply", "--from", "1", "--to", "2"}, 2, "--times is missing"},
        {{"frames", "show.mvx", "delete", "--from", "x", "--to", "2"}, 2, "--from: \"x\" is not a number"},
        {{"frames", "show.mvx", "delete", "--from", "1", "--to", "2", "--times", "2"}, 2, "unknown option --times"},
        {{"frames", "show.mvx", "swap", "--from", "1", "--to", "2"}, 2, "\"swap\" is not delete, multiply, copy or cut"},
        {{"frames", "show.mvx"}, 2, "frames takes a project file"},
        {{"white", "show.mvx", "rgb-to-x", "--from", "1", "--to", "2"}, 2, "\"rgb-to-x\" is not rgb-to-w"},
        {{"white", "show.mvx", "rgb-to-w", "--to", "2"}, 2, "--from is missing"},
        {{"frames", "missing.mvx", "delete", "--from", "1", "--to", "2"}, 1, "missing.mvx"},
    };
    // Taken once for all rows, since none of them may change anything.
    const QByteArray before = digest();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        const CliRun run = cli(r.args);
        EXPECT_EQ(run.code, r.code);
        // Some of the expected messages are Chinese, so the text has to be decoded as UTF-8 rather
        // than Latin-1.
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.err))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(digest(), before);
    }
}

}  // namespace
