// The five frame generators on a small grid.
#include "effects_util.h"
#include "document/Project.h"
#include "model/errors.h"
#include <functional>

using namespace effects;
using efftest::colour;
using efftest::colours;

namespace {

// Runs the left, right, up, down and whole-grid generators on a grid of 3 rows by 4 columns and
// compares the frames they leave in the current scene with a simple model. The model is a list of
// the colours fed so far: a cell must hold the colour fed a known number of frames earlier, or
// zero. The canvas carries the picture from one run to the next, while the project's playhead
// decides where a left push starts writing. The remaining tests cover the edges: no colours, no
// beat, too much memory, a canvas of the wrong size, a playhead out of range and a second scene.
constexpr int H = 3, W = 4;

// Each test gets its own project and an empty canvas. Tests that loop over cases must reset both
// by hand, since the fixture is built once per test and not once per case.
struct GenFixture : ::testing::Test {
    Project p;
    Frame canvas;
    // Looks the scene up on each call, so it follows a change of the current scene. Take no
    // long-lived reference from it across a reset.
    std::vector<Frame>& frames() { return p.currentScene().frames; }
    // Also called by hand after p.reset(), so that every case starts on the 3 by 4 grid whatever
    // the reset leaves there.
    void SetUp() override
    {
        p.grid.rows = H;
        p.grid.columns = W;
    }
    // A frame whose every byte differs from the others and from colour(k).
    static Frame pattern(int seed)
    {
        // Sized for the 3 by 4 grid whatever p.grid says, so it always has 12 cells.
        Frame f(size_t(H * W));
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = {uint8_t(seed + i), uint8_t(seed * 3 + i), uint8_t(250 - i), uint8_t(seed + 2 * i + 1)};
        return f;
    }
};

// What a push leaves in a cell: the colour fed `distance` frames earlier,
// zero before anything was fed. stream holds the colours fed so far.
Colour fed(const ColourList& stream, int distance)
{
    // The newest colour has index size - 1. With two colours fed, distance 0 gives index 1,
    // distance 1 gives index 0, and distance 3 gives -2, which means a cell the push has not
    // reached yet.
    const int t = int(stream.size()) - 1 - distance;
    return t >= 0 ? stream[size_t(t)] : Colour{};
}

// One generator that adds its frames at the end of the scene, with the rule that says how old the
// colour in a cell must be.
struct AppendCase {
    const char* name;
    Generator g;
    // How many frames ago the colour in (row, col) was fed.
    std::function<int(int row, int col)> distance;
};

// New colours enter at the edge where the distance is 0: column 0 for right, the bottom row for
// up, the top row for down. With H = 3, up gives the top row distance 2. The left push is missing
// because it can overwrite frames and has its own tests.
const AppendCase kAppending[] = {
    {"right", Generator::Right, [](int, int col) { return col; }},
    {"up", Generator::Up, [](int row, int) { return H - 1 - row; }},
    {"down", Generator::Down, [](int row, int) { return row; }},
    {"whole", Generator::Whole, [](int, int) { return 0; }},
};

TEST_F(GenFixture, AppendingGeneratorsPushWholeRecordsAndContinueFromTheCanvas)
{
    for (const AppendCase& c : kAppending) {
        SCOPED_TRACE(c.name);
        p.reset();
        SetUp();
        canvas.clear();
        frames().push_back(pattern(1));  // an existing frame stays put
        p.lastFrameNumber = 0;
        // Three colours against beats of 4 and 5 make the colour index wrap inside each run: 0 1 2
        // 0, then 0 1 2 0 1.
        const ColourList list = colours(3);
        // Declared outside the beat loop on purpose: in the first frame of the second run, cells
        // at distance 1 must still show the last colour of the first run.
        ColourList stream;
        // Two runs: the second restarts the colour index but not the canvas.
        for (int beat : {4, 5}) {
            const size_t before = frames().size();
            ASSERT_EQ(run_generator(c.g, p, canvas, list, beat), beat);
            ASSERT_EQ(frames().size(), before + size_t(beat));
            for (int k = 0; k < beat; ++k) {
                stream.push_back(list[size_t(k) % list.size()]);
                const Frame& f = frames()[before + size_t(k)];
                ASSERT_EQ(f.size(), size_t(H * W));
                for (int row = 0; row < H; ++row)
                    for (int col = 0; col < W; ++col)
                        ASSERT_EQ(f[size_t(row * W + col)], fed(stream, c.distance(row, col)))
                            << "frame " << before + size_t(k) << " row " << row << " col " << col;
            }
            // The canvas must end equal to the last frame, as the next run continues from it.
            EXPECT_EQ(canvas, frames().back());
        }
        EXPECT_EQ(frames()[0], pattern(1));
        // The frame list must not hold spare capacity after a run.
        EXPECT_EQ(frames().capacity(), frames().size());
    }
}

TEST_F(GenFixture, LeftPushOverwritesFromThePlayheadOn)
{
    // On the RGB channel the w bytes are not pushed, so feed none.
    ColourList list = colours(2);
    for (Colour& c : list)
        c.w = 0;
    ColourList stream;
    // Feeds the model in step with the frames, so the calls must follow the order of the runs.
    // Column W - 1 gets the newest colour and column 0 the one fed three frames earlier.
    auto check = [&](size_t firstFrame, int feeds) {
        for (int k = 0; k < feeds; ++k) {
            stream.push_back(list[size_t(k) % list.size()]);
            const Frame& f = frames()[firstFrame + size_t(k)];
            for (int row = 0; row < H; ++row)
                for (int col = 0; col < W; ++col)
                    ASSERT_EQ(f[size_t(row * W + col)], fed(stream, W - 1 - col))
                        << "frame " << firstFrame + size_t(k) << " row " << row << " col " << col;
        }
    };
    ASSERT_EQ(lmove(p, canvas, list, 5), 5);
    ASSERT_EQ(frames().size(), 5u);
    check(0, 5);
    // Moves the playhead to the last frame, index 4. The next push starts there, so it overwrites
    // one frame and appends four: 5 + 4 = 9.
    publish_frame_count(p);
    EXPECT_EQ(p.frameCountShown, 5);
    EXPECT_EQ(p.lastFrameNumber, 4);

    // A copy, because the next push works on the same list and the comparison needs the old
    // contents.
    const std::vector<Frame> first(frames().begin(), frames().begin() + 4);
    ASSERT_EQ(lmove(p, canvas, list, 5), 5);
    ASSERT_EQ(frames().size(), 9u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), frames().begin()));  // frames 0..3 untouched
    check(4, 5);
    EXPECT_EQ(frames().capacity(), frames().size());
}

TEST_F(GenFixture, LeftPushMovesOnlyTheChannelBeingEdited)
{
    struct Case {
        const char* name;
        uint8_t channel;
    } cases[] = {{"rgb", 0}, {"w", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.reset();
        SetUp();
        canvas.clear();
        for (int k = 0; k < 3; ++k)
            frames().push_back(pattern(10 * k));
        const std::vector<Frame> old = frames();
        // With three frames and the playhead on 1, a beat of 4 overwrites frames 1 and 2 and
        // appends 3 and 4, which gives five in all. Frame 0 lies before the playhead and stays.
        p.lastFrameNumber = 1;
        const ColourList list = colours(3);
        ASSERT_EQ(lmove(p, canvas, list, 4, c.channel), 4);
        ASSERT_EQ(frames().size(), 5u);
        EXPECT_EQ(frames()[0], old[0]);
        // Splits a colour into the bytes the push may change and, in kept, those it must leave
        // alone. The two together cover all four bytes.
        auto moved = [&](Colour x) { return c.channel == 0 ? Colour{x.r, x.g, x.b, 0} : Colour{0, 0, 0, x.w}; };
        auto kept = [&](Colour x) { return c.channel == 0 ? Colour{0, 0, 0, x.w} : Colour{x.r, x.g, x.b, 0}; };
        ColourList stream;
        // Frame i shows the push after i feeds, so frame 1 goes with list[0].
        for (size_t i = 1; i < 5; ++i) {
            stream.push_back(list[(i - 1) % list.size()]);
            for (int row = 0; row < H; ++row)
                for (int col = 0; col < W; ++col) {
                    const size_t cell = size_t(row * W + col);
                    const Colour got = frames()[i][cell];
                    ASSERT_EQ(moved(got), moved(fed(stream, W - 1 - col))) << "frame " << i << " cell " << cell;
                    // Overwritten frames keep their other bytes; appended ones
                    // carry those of the last frame the push passed through.
                    const Frame& source = old[std::min<size_t>(i, 2)];
                    ASSERT_EQ(kept(got), kept(source[cell])) << "frame " << i << " cell " << cell;
                }
        }
    }
}

TEST_F(GenFixture, RightPushOnTheWChannelStillCopiesWholeRecords)
{
    frames().push_back(pattern(3));
    p.lastFrameNumber = 0;
    canvas = pattern(5);  // the canvas carries colour from earlier runs
    const ColourList whites{{0, 0, 0, 40}, {0, 0, 0, 200}};
    // Two frames move the old canvas two columns to the right, so its column 0 ends in column 2 of
    // the last frame.
    ASSERT_EQ(rmove(p, canvas, whites, 2, 1), 2);
    ASSERT_EQ(frames().size(), 3u);
    EXPECT_EQ(frames()[0], pattern(3));
    for (int row = 0; row < H; ++row) {
        EXPECT_EQ(frames()[1][size_t(row * W)], whites[0]);
        EXPECT_EQ(frames()[2][size_t(row * W)], whites[1]);
        EXPECT_EQ(frames()[2][size_t(row * W + 1)], whites[0]);  // zero RGB moved on
        EXPECT_EQ(frames()[2][size_t(row * W + 2)], pattern(5)[size_t(row * W)]);
    }
}

TEST_F(GenFixture, OneColumnGridOnlyReplacesColumnZero)
{
    for (Generator g : {Generator::Right, Generator::Left}) {
        p.reset();
        p.grid.rows = 3;
        p.grid.columns = 1;
        canvas.clear();
        ColourList list = colours(3);
        for (Colour& c : list)
            c.w = 0;  // the left push on the RGB channel feeds no w
        ASSERT_EQ(run_generator(g, p, canvas, list, 4), 4);
        ASSERT_EQ(frames().size(), 4u);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(frames()[k], Frame(3, list[k % 3])) << k;
    }
}

TEST_F(GenFixture, NothingHappensWithoutColoursOrBeat)
{
    const Generator all[] = {Generator::Left, Generator::Right, Generator::Up, Generator::Down, Generator::Whole};
    for (Generator g : all) {
        p.reset();
        SetUp();
        frames().push_back(pattern(2));
        // A non-empty canvas, so that a run which clears or shifts it before returning 0 would be
        // noticed.
        canvas = pattern(7);
        EXPECT_EQ(run_generator(g, p, canvas, {}, 10), 0);
        EXPECT_EQ(run_generator(g, p, canvas, colours(2), 0), 0);
        ASSERT_EQ(frames().size(), 1u);
        EXPECT_EQ(frames()[0], pattern(2));
        EXPECT_EQ(canvas, pattern(7));
    }
}

TEST_F(GenFixture, BeatTooLargeForMemoryIsRefusedBeforeAnything)
{
    const Generator all[] = {Generator::Left, Generator::Right, Generator::Up, Generator::Down, Generator::Whole};
    p.grid.rows = p.grid.columns = 1024;  // 4 MB a frame
    // The division rounds down, so one more frame is the smallest count that goes over the limit.
    const int tooMany = int(kMaxNewFrameBytes / (4 << 20)) + 1;
    for (Generator g : all) {
        // The canvas has 12 cells, far from the 1024 by 1024 grid. Finding it unchanged shows that
        // the refusal comes before the canvas is fitted.
        canvas = pattern(7);
        EXPECT_THROW(run_generator(g, p, canvas, colours(2), tooMany), TavrinoError);
        EXPECT_TRUE(frames().empty());
        EXPECT_EQ(canvas, pattern(7));
    }
}

TEST_F(GenFixture, CanvasOfAnotherSizeIsFittedToTheGrid)
{
    canvas = Frame(5, colour(1));
    ASSERT_EQ(wholeGridEffect(p, canvas, colours(1), 1), 1);
    EXPECT_EQ(canvas.size(), size_t(H * W));
    EXPECT_EQ(frames()[0], Frame(size_t(H * W), colour(0)));
}

TEST_F(GenFixture, LeftPushStartsAtTheEndWhenThePlayheadIsOutOfRange)
{
    struct Case {
        const char* name;
        int playhead;
        // A negative playhead starts at frame 0, so two feeds overwrite both frames and the size
        // stays 2. Playhead 7 lies past the end, so both feeds append and the size becomes 4.
        size_t frames;
    } cases[] = {{"negative", -3, 2}, {"past the end", 7, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.reset();
        SetUp();
        canvas.clear();
        frames().push_back(pattern(1));
        frames().push_back(pattern(2));
        p.lastFrameNumber = c.playhead;
        ASSERT_EQ(lmove(p, canvas, colours(1), 2), 2);
        EXPECT_EQ(frames().size(), c.frames);
        if (c.playhead > 0) {
            EXPECT_EQ(frames()[0], pattern(1));
            EXPECT_EQ(frames()[1], pattern(2));
        } else {
            EXPECT_NE(frames()[0], pattern(1));
        }
    }
}

TEST_F(GenFixture, GeneratorsWriteIntoTheCurrentScene)
{
    p.appendScene();
    ASSERT_EQ(p.currentSceneIndex, 1);
    ASSERT_EQ(dmove(p, canvas, colours(2), 3), 3);
    EXPECT_TRUE(p.scenes[0].frames.empty());
    EXPECT_EQ(p.scenes[1].frames.size(), 3u);
    publish_frame_count(p);
    EXPECT_EQ(p.frameCountShown, 3);
    EXPECT_EQ(p.lastFrameNumber, 2);
    // Back to the empty first scene: the last frame number must be 0 there, not -1.
    p.currentSceneIndex = 0;
    publish_frame_count(p);
    EXPECT_EQ(p.frameCountShown, 0);
    EXPECT_EQ(p.lastFrameNumber, 0);
}

}  // namespace
