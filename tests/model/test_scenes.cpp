// Scenes, frames and the playback copy of the open project.
#include "layout/LayoutEngine.h"
#include "document/Project.h"
#include <gtest/gtest.h>

namespace {

// Byte sums wrap at 256 through the uint8_t casts. The seed changes only the first byte of each
// colour, so frames with different seeds still share their other three bytes.
Frame frameOf(int n, int seed)
{
    Frame f;
    f.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        f[size_t(i)] = {uint8_t(seed + i), uint8_t(2 * i), uint8_t(255 - i), uint8_t(i * 7)};
    return f;
}

// Colours whose bytes are whole fifths of 255, so the shown values are
// literals: 51 → 0.2, 102 → 0.4, 153 → 0.6, 204 → 0.8.
struct Shown {
    Colour c;
    // What a cell shows in rgb mode and in white mode; both carry alpha 0.5, and white mode
    // repeats the fourth byte in all three channels.
    GlColour rgb, white;
};
const Shown kShown[] = {
    {{255, 0, 51, 102}, {1, 0, 0.2f, 0.5f}, {0.4f, 0.4f, 0.4f, 0.5f}},
    {{153, 204, 255, 0}, {0.6f, 0.8f, 1, 0.5f}, {0, 0, 0, 0.5f}},
    {{0, 51, 102, 255}, {0, 0.2f, 0.4f, 0.5f}, {1, 1, 1, 0.5f}},
    {{204, 153, 0, 51}, {0.8f, 0.6f, 0, 0.5f}, {0.2f, 0.2f, 0.2f, 0.5f}},
};
// Repeats the four table colours. On the 5-column grid, horizontal and vertical neighbours get
// different entries (5 % 4 = 1), so a swapped or shifted index shows up as a wrong colour.
Frame shownFrame(int n)
{
    Frame f(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        f[size_t(i)] = kShown[size_t(i) % 4].c;
    return f;
}
GlColour shownAt(int i, bool white)
{
    return white ? kShown[size_t(i) % 4].white : kShown[size_t(i) % 4].rgb;
}

// Project with scenes holding 1, 2, 3, ... frames of a 2-cell grid.
void addScenes(Project& p, int count)
{
    for (int s = 0; s < count; ++s) {
        // A new Project already holds one current scene, so the first round fills that one and
        // only later rounds append.
        if (s > 0)
            p.appendScene();
        // Scene s gets s + 1 frames, so a frame count tells which scene it was even after indices
        // have moved. The last scene added stays current.
        for (int k = 0; k <= s; ++k)
            p.currentScene().frames.push_back(frameOf(2, s));
    }
}

TEST(Scenes, ResetLeavesOneEmptyCurrentScene)
{
    Project p;
    addScenes(p, 3);
    // The current index is 2 at this point, so reset has to bring it back to 0 as well as drop the
    // scenes.
    p.reset();
    ASSERT_EQ(p.scenes.size(), 1u);
    EXPECT_EQ(p.currentSceneIndex, 0);
    EXPECT_TRUE(p.currentScene().frames.empty());
}

TEST(Scenes, AddMakesTheNewEmptySceneCurrent)
{
    Project p;
    addScenes(p, 2);
    // The return value is the new scene's zero-based index: two scenes held 0 and 1, so this one
    // is 2.
    EXPECT_EQ(p.appendScene(), 2);
    EXPECT_EQ(p.currentSceneIndex, 2);
    EXPECT_EQ(p.scenes.size(), 3u);
    EXPECT_TRUE(p.currentScene().frames.empty());
    EXPECT_EQ(p.scenes[1].frames.size(), 2u);
}

// Scene 0 is never removed, only emptied, so a project keeps at least one scene. In each case the
// last remaining scene ends up current: emptying scene 0 of three leaves 0, 2 and 3 frames and
// index 2.
TEST(Scenes, Delete)
{
    struct Case {
        const char* name;
        int scenes;
        int current;
        std::vector<size_t> framesLeft;  // per remaining scene
        int newCurrent;
    };
    const Case cases[] = {
        {"first scene is emptied, not removed", 1, 0, {0}, 0},
        {"first of several is emptied, last becomes current", 3, 0, {0, 2, 3}, 2},
        {"third of four removed, the fourth takes its index", 4, 2, {1, 2, 4}, 2},
        {"last removed", 3, 2, {1, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        addScenes(p, c.scenes);
        // Written directly rather than through setCurrentScene, so the shown frame count checked
        // below has to come from removeCurrentScene.
        p.currentSceneIndex = c.current;
        p.removeCurrentScene();
        // Fatal on a mismatch, because the loop below indexes the scenes by the expected count.
        ASSERT_EQ(p.scenes.size(), c.framesLeft.size());
        for (size_t s = 0; s < c.framesLeft.size(); ++s)
            EXPECT_EQ(p.scenes[s].frames.size(), c.framesLeft[s]) << "scene " << s;
        EXPECT_EQ(p.currentSceneIndex, c.newCurrent);
        // The last entry is the right one to compare with because every case ends with the last
        // scene current.
        EXPECT_EQ(p.frameCountShown, int(c.framesLeft.back()));
    }
}

TEST(Scenes, ChooseSetsFrameCountAndPlayhead)
{
    Project p;
    addScenes(p, 3);
    p.setCurrentScene(1);
    EXPECT_EQ(p.currentSceneIndex, 1);
    EXPECT_EQ(p.frameCountShown, 2);
    // The last frame number is zero-based, one less than the count: two frames give 1, and the
    // single frame of scene 0 gives 0.
    EXPECT_EQ(p.lastFrameNumber, 1);
    p.setCurrentScene(0);
    EXPECT_EQ(p.frameCountShown, 1);
    EXPECT_EQ(p.lastFrameNumber, 0);

    // A scene that does not exist leaves the current one in place.
    EXPECT_THROW(p.setCurrentScene(3), std::out_of_range);
    EXPECT_THROW(p.setCurrentScene(-1), std::out_of_range);
    EXPECT_EQ(p.currentSceneIndex, 0);
    EXPECT_NO_THROW(p.currentScene());
}

// Labels count from 1 while indices count from 0, so index 11 reads 12. A language that is neither
// "cn" nor "en" gets the English wording.
TEST(Scenes, LabelsFollowTheLanguage)
{
    EXPECT_EQ(Project::sceneLabel(0, "cn"), QStringLiteral("花样[1]"));
    EXPECT_EQ(Project::sceneLabel(11, "cn"), QStringLiteral("花样[12]"));
    EXPECT_EQ(Project::sceneLabel(2, "en"), QStringLiteral("Extract[3]"));
    EXPECT_EQ(Project::sceneLabel(0, "fr"), QStringLiteral("Extract[1]"));
}

// The index is row * w + column, so row 2, column 3 at width 5 gives 2 * 5 + 3 = 13. A column of
// 3.9 is cut to 3 and gives 13 too; rounding would give 14.
TEST(Frames, IndexIsRowMajorAndTruncates)
{
    struct Case {
        float col, row;
        int w;
        int index;
    };
    // 4 x 5 grid: row 2, column 3 is entry 13.
    for (const Case& c : {Case{3, 2, 5, 13}, Case{0, 0, 5, 0}, Case{4, 3, 5, 19}, Case{3.9f, 2, 5, 13},
                          Case{1, 1000, 1000, 1000001}}) {
        CellRecord r;
        // Column first, then row: the reverse of the row, column order that spriteAt and
        // cellRecordAt take.
        r.cellPos = {c.col, c.row, 0.5f};
        EXPECT_EQ(Project::cellIndexOf(r, c.w), c.index) << c.col << "," << c.row;
    }
}

class GridProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        p.grid.rows = 4;
        p.grid.columns = 5;
        CanvasGeometry c;
        c.rows = 4;
        c.columns = 5;
        c.spacing = 16;
        p.engine->setLayoutGeometry(c);
        p.engine->buildGrid(c);
        // A fatal failure in SetUp keeps the test body from running, so the tests can index cells
        // 0 to 19 without checking again.
        ASSERT_EQ(p.engine->cellCount(), 20u);
    }
    Project p;
};

TEST_F(GridProject, FrameColoursTheCellsInGridOrder)
{
    const Frame f = shownFrame(20);
    for (const bool white : {false, true}) {
        SCOPED_TRACE(white ? "white channel" : "rgb");
        p.showFrameOnGrid(f, white);
        for (int k = 0; k < 20; ++k) {
            const int row = k / 5, col = k % 5;
            Sprite shown;
            CellRecord logic;
            p.engine->spriteAt(row, col, shown);
            p.engine->cellRecordAt(row, col, logic);
            // Confirms that the record fetched by row and column maps back to k, so the colours
            // below are compared for the right cell.
            ASSERT_EQ(Project::cellIndexOf(logic, 5), k);
            EXPECT_EQ(shown.color, shownAt(k, white)) << k;
            // The colour is held twice, in the sprite and in the cell's record, and painting must
            // keep both in step.
            EXPECT_EQ(logic.colour, shown.color) << k;
        }
    }
}

TEST_F(GridProject, WhiteChannelShowsWOnlyAsGrey)
{
    Frame f(20);
    f[13] = {10, 20, 30, 255};
    // Entry 7 is row 1, column 2 (1 * 5 + 2). Full rgb with no white must come out black, the
    // opposite of entry 13.
    f[7] = {255, 255, 255, 0};
    p.showFrameOnGrid(f, true);
    Sprite a, b;
    p.engine->spriteAt(2, 3, a);
    p.engine->spriteAt(1, 2, b);
    EXPECT_EQ(a.color, (GlColour{1, 1, 1, 0.5f}));
    EXPECT_EQ(b.color, (GlColour{0, 0, 0, 0.5f}));
}

TEST_F(GridProject, ShortFrameLeavesTheRestUntouched)
{
    const Sprite before = p.engine->gridCells.sprites[19];
    // Five entries reach cells 0 to 4 only. Cell 4 is the last one painted, and cell 19 must keep
    // the colour copied above.
    p.showFrameOnGrid(Frame(5, Colour{255, 0, 0, 0}), false);
    EXPECT_EQ(p.engine->gridCells.sprites[4].color, (GlColour{1, 0, 0, 0.5f}));
    EXPECT_EQ(p.engine->gridCells.sprites[19].color, before.color);
}

// Two controllers, the second with a point stacked on a cell the first uses.
class PlaybackCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        p.grid.rows = 4;
        p.grid.columns = 5;
        p.controllerType.portsPerController = 2;
        p.controllerType.pointsPerPort = 512;
        p.controllerType.pointsPerPortTyped = 2;
        p.controllerType.modelName = "QX-C";
        for (int c = 0; c < 2; ++c) {
            // The third argument allows two points per port, so the first two points of controller
            // 0 fill port 0 and its third goes to port 1.
            p.controllers.push_back(std::make_unique<Controller>(2, 512, 2, "QX-C"));
            p.controllers.back()->moveCursor(c, 0, 0);
        }
        add(0, 0, 0);
        add(0, 1, 0);
        add(0, 3, 2);  // second port
        add(1, 3, 2);  // stacked on the cell of the point above
    }
    // The record carries no address; the controller places it at its own cursor, which SetUp
    // started at port 0, point 0.
    void add(int c, float col, float row)
    {
        CellRecord r;
        r.cellPos = {col, row, 0.5f};
        r.canvasPos = {col * 16, row * 16, 0.5f};
        ASSERT_TRUE(p.controllers[size_t(c)]->item(r));
    }
    Project p;
};

TEST_F(PlaybackCopy, MirrorsTheLayoutAndIsRebuiltWhole)
{
    p.rebuildPlaybackCopy();
    // The second rebuild must replace the first: appending would leave four playback controllers
    // instead of two.
    p.rebuildPlaybackCopy();
    ASSERT_EQ(p.playbackControllers.size(), p.controllers.size());
    for (size_t c = 0; c < p.controllers.size(); ++c) {
        const Controller& a = *p.controllers[c];
        const Controller& b = *p.playbackControllers[c];
        EXPECT_EQ(b.portsPerController, p.controllerType.portsPerController);
        EXPECT_EQ(b.modelName, p.controllerType.modelName);
        for (int port = 0; port < 2; ++port) {
            ASSERT_EQ(a.pointCount(port), b.pointCount(port));
            for (int k = 0; k < a.pointCount(port); ++k)
                EXPECT_EQ(a.pointRecord(port, k).address, b.pointRecord(port, k).address);
        }
    }
}

TEST_F(PlaybackCopy, PreviewPaintsTheCopyOnly)
{
    // Taken before any painting, to prove at the end that the layout's own controllers kept their
    // colour.
    const GlColour layoutColour = p.controllers[0]->ports[0].sprites[1].color;
    p.rebuildPlaybackCopy();
    const Frame f = shownFrame(20);
    for (const bool white : {false, true}) {
        SCOPED_TRACE(white ? "white channel" : "rgb");
        p.showFrameOnPlayback(f, white);
        EXPECT_EQ(p.playbackControllers[0]->ports[0].sprites[0].color, shownAt(0, white));
        EXPECT_EQ(p.playbackControllers[0]->ports[0].sprites[1].color, shownAt(1, white));
        // Stacked points show their cell's entry, whatever controller holds them.
        EXPECT_EQ(p.playbackControllers[0]->ports[1].sprites[0].color, shownAt(13, white));
        EXPECT_EQ(p.playbackControllers[1]->ports[0].sprites[0].color, shownAt(13, white));
    }
    // The white pass ran last, so the copy still holds white colours here: entry 13 uses table row
    // 13 % 4 = 1, which is black.
    EXPECT_EQ(p.playbackControllers[1]->ports[0].sprites[0].color, shownAt(13, true));
    EXPECT_EQ(p.controllers[0]->ports[0].sprites[1].color, layoutColour);
}

TEST_F(PlaybackCopy, FrameTooShortForAPointLeavesItsColour)
{
    p.rebuildPlaybackCopy();
    const GlColour before = p.playbackControllers[1]->ports[0].sprites[0].color;
    // Five entries cover cell 1 but not cell 13, so one point is repainted and the stacked one is
    // skipped without reading past the frame.
    p.showFrameOnPlayback(shownFrame(5), false);
    EXPECT_EQ(p.playbackControllers[1]->ports[0].sprites[0].color, before);
    EXPECT_EQ(p.playbackControllers[0]->ports[0].sprites[1].color, shownAt(1, false));
}

}  // namespace
