// The document's commands one by one: what they hold, what undo and redo give
// back, the history budget, merging and the clean state.
#include "history_util.h"
#include "document/ProjectOutputs.h"

namespace {

using histtest::blank;
using histtest::consistent;
using histtest::saved;

// Drives a blank project through its public edits and looks at what the history does with each.
// Most tests keep a copy of the state, as saved bytes or as a frame list, then edit, undo and
// redo, and compare with that copy; layout edits are also run through consistent(). The rest check
// which change bits are signalled, when edits merge or leave no command, how the budget trims old
// commands and when the document counts as clean. The last tests cover frames changed directly in
// the scene, either cutting the history off or handed to it afterwards as one edit.
TEST(History, AreaWiringIsOneSmallCommandAndComesBackExactly)
{
    // 120 × 100 cells over controllers of 8 ports × 512 points: the area
    // fills several controllers and creates new ones.
    auto p = blank(120, 100);
    const QByteArray before = saved(*p);
    p->wireArea(1, 1, {0, 0}, {100, 120});
    ASSERT_EQ(p->history().count(), 1);
    EXPECT_EQ(p->history().undoText(), QStringLiteral("Add area"));
    ASSERT_EQ(p->controllers.size(), 3u);  // 12000 points, 4096 a controller
    // At most 16 bytes for each of the 12000 points, 192000 in all, so the command cannot hold a
    // copy of the whole layout.
    EXPECT_LE(p->historyBytes(), 16 * 12000);
    const QByteArray after = saved(*p);

    p->undo();
    EXPECT_TRUE(consistent(*p));
    EXPECT_TRUE(saved(*p) == before) << histtest::first_difference(saved(*p), before);
    // A blank project already has one controller; undo must take away only the two the area
    // created.
    EXPECT_EQ(p->controllers.size(), 1u);
    p->redo();
    EXPECT_TRUE(consistent(*p));
    EXPECT_TRUE(saved(*p) == after) << histtest::first_difference(saved(*p), after);
}

TEST(History, MultiLayerWiringOnWiredCellsComesBack)
{
    auto p = blank(4, 5, 5, 3);
    p->wireArea(1, 1, {0, 0}, {5, 4});
    const QByteArray once = saved(*p);
    // Lets a cell take further points; the two edits below then land on cells that are wired
    // already.
    p->tools().canvas.stackedPlacement = true;
    p->wireArea(2, 4, {1, 1}, {4, 3});
    p->addPoint({2, 2});
    // Row 2, column 2 of a grid 5 wide is cell 12. It holds one point from each area and one from
    // addPoint.
    EXPECT_EQ(p->engine->cellAssignments(2 * 5 + 2).size(), 3u);
    p->undo();
    p->undo();
    EXPECT_TRUE(consistent(*p));
    EXPECT_TRUE(saved(*p) == once) << histtest::first_difference(saved(*p), once);
}

TEST(History, LeftPushUndoReturnsTheOverwrittenFramesAndDropsTheAppendedOnes)
{
    auto p = blank(3, 4);
    Frame canvas;
    // Two different colours, so that an overwritten frame can be told from the one it replaced.
    const effects::ColourList red{{200, 0, 0, 0}}, blue{{0, 0, 200, 0}};
    ASSERT_EQ(p->runGenerator(effects::Generator::Whole, canvas, red, 4), 4);
    const std::vector<Frame> four = p->currentScene().frames;
    p->lastFrameNumber = 2;  // the push starts at frame 2: overwrites 2 and 3, appends 3
    ASSERT_EQ(p->runGenerator(effects::Generator::Left, canvas, blue, 5), 5);
    // Frames 0 and 1 stay and five are written from index 2 on: 2 + 5 = 7.
    EXPECT_EQ(p->currentScene().frames.size(), 7u);
    EXPECT_EQ(p->frameCountShown, 7);
    const std::vector<Frame> seven = p->currentScene().frames;
    // Makes sure the push really changed frame 2; otherwise the undo below could pass without
    // restoring anything.
    EXPECT_NE(seven[2], four[2]);

    p->undo();
    EXPECT_EQ(p->currentScene().frames, four);
    EXPECT_EQ(p->frameCountShown, 4);
    // After the undo the position is the last of the four frames, not the 2 set by hand before the
    // push.
    EXPECT_EQ(p->lastFrameNumber, 3);
    p->redo();
    EXPECT_EQ(p->currentScene().frames, seven);
    // The first undo takes the push back again, the second the four frames of the first run.
    p->undo();
    p->undo();
    EXPECT_TRUE(p->currentScene().frames.empty());
    EXPECT_EQ(p->frameCountShown, 0);
}

TEST(History, ScenesComeBackWithTheirFrames)
{
    auto p = blank(2, 2);
    Frame canvas;
    const effects::ColourList c{{1, 2, 3, 4}};
    p->runGenerator(effects::Generator::Whole, canvas, c, 2);
    EXPECT_EQ(p->addScene(), 1);
    p->runGenerator(effects::Generator::Whole, canvas, c, 3);
    // Taken with two scenes of 2 and 3 frames, the second one current.
    const QByteArray two = saved(*p);
    p->chooseScene(0);
    EXPECT_EQ(p->frameCountShown, 2);
    p->chooseScene(1);
    p->deleteScene();  // scene 1 goes, scene 0 is current
    EXPECT_EQ(p->scenes.size(), 1u);
    p->deleteScene();  // the first scene is only emptied
    EXPECT_TRUE(p->scenes[0].frames.empty());
    // Undone in reverse: first scene 0 gets its 2 frames back, then scene 1 returns with its 3 and
    // becomes current again.
    p->undo();
    p->undo();
    EXPECT_EQ(p->currentSceneIndex, 1);
    EXPECT_EQ(p->frameCountShown, 3);
    EXPECT_TRUE(saved(*p) == two);
}

TEST(History, ChangedSignalNamesWhatChanged)
{
    auto p = blank(3, 3);
    std::vector<uint32_t> seen;
    QObject::connect(p.get(), &Project::changed, [&](uint32_t c) { seen.push_back(c); });
    Frame canvas;
    p->runGenerator(effects::Generator::Whole, canvas, {{9, 9, 9, 9}}, 1);
    p->addScene();
    p->addPoint({1, 1});
    p->undo();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], uint32_t(Project::FramesChange));
    // Tested as a bit, since adding a scene may signal more than one kind of change; the other
    // three must match exactly.
    EXPECT_TRUE(seen[1] & Project::ScenesChange);
    EXPECT_EQ(seen[2], uint32_t(Project::LayoutChange));
    EXPECT_EQ(seen[3], uint32_t(Project::LayoutChange));
}

TEST(History, OutputSettingsOfOneDragAreOneCommand)
{
    auto p = blank(2, 2);
    const OutputSettings first = p->output;
    // Five calls, from 90 down to 50, stand for one drag of a slider.
    for (int v = 90; v >= 50; v -= 10) {
        OutputSettings o = p->output;
        o.colourMax[0] = uint8_t(v);
        p->setOutput(o);
    }
    EXPECT_EQ(p->history().count(), 1);
    EXPECT_EQ(p->output.colourMax[0], 50);
    p->undo();
    // One undo goes back to the value before the drag, not to the 60 of the step before.
    EXPECT_EQ(p->output.colourMax, first.colourMax);
}

TEST(History, TheDocumentStartsWithTheColourOrderRGBW)
{
    // No SD dialog needed: the order is the document's own from its start.
    const Project plain;
    // The list holds copies, so `o` stays valid although the project from blank() is gone by the
    // time the loop runs. It checks both a bare document and one after newProject().
    for (const OutputSettings& o : {plain.output, blank(2, 2)->output}) {
        ASSERT_EQ(o.channelOrder.size(), 4u);
        const char* names[] = {"R", "G", "B", "W"};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(o.channelOrder[size_t(k)].ID, k);
            EXPECT_EQ(o.channelOrder[size_t(k)].name, QLatin1String(names[k]));
        }
    }
}

TEST(History, BudgetDropsTheOldestCommands)
{
    auto p = blank(64, 64);
    Frame canvas;
    const effects::ColourList c{{1, 2, 3, 4}};
    // Four areas of 1024 points, one command each.
    for (int k = 0; k < 4; ++k)
        p->wireArea(1, 1, {0, k * 16}, {64, k * 16 + 16});
    // The four strips of 64 × 16 cells fill the grid: 4096 points, just one controller of 8 × 512.
    const qint64 all = p->historyBytes();
    EXPECT_EQ(p->historyBudget(), Project::kDefaultHistoryBudget);
    // One byte under the present size forces the trimming at once, and dropping a single command
    // is enough.
    p->setHistoryBudget(all - 1);
    EXPECT_LT(p->historyBytes(), all);
    int undone = 0;
    while (p->canUndo()) {
        p->undo();
        ++undone;
    }
    EXPECT_EQ(undone, 3);  // the oldest was dropped
    EXPECT_FALSE(p->canUndo());
    EXPECT_TRUE(consistent(*p));
    EXPECT_EQ(p->controllers.size(), 1u);
    // The first strip's 1024 points fill ports 0 and 1. Its command is gone, so no undo can take
    // them away any more.
    EXPECT_EQ(p->controllers[0]->ports[0].points.size(), 512u);  // the first area stays
    p->setHistoryBudget(Project::kDefaultHistoryBudget);
}

TEST(History, CleanStateFollowsSaveAndUndo)
{
    auto p = blank(3, 3);
    EXPECT_TRUE(p->history().isClean());
    p->addPoint({0, 0});
    EXPECT_FALSE(p->history().isClean());
    p->markSaved();
    p->addPoint({1, 1});
    EXPECT_FALSE(p->history().isClean());
    p->undo();
    EXPECT_TRUE(p->history().isClean());
    // Going back past the saved state makes the document changed again: clean is one place in the
    // history, not everything before it.
    p->undo();
    EXPECT_FALSE(p->history().isClean());
}

TEST(History, GestureWithNoChangeLeavesNoCommand)
{
    auto p = blank(3, 3);
    p->tools().toolState.setMode(ToolSinglePoint);
    // A begin and end with no edit between them must record nothing, in a drawing tool as well as
    // in the selection tool.
    p->beginGesture();
    p->endGesture(QStringLiteral("Paint points"));
    p->tools().toolState.setMode(ToolSelect);
    p->beginGesture();
    p->endGesture(QStringLiteral("Select"));
    EXPECT_EQ(p->history().count(), 0);
    EXPECT_FALSE(p->canUndo());
}

}  // namespace

namespace {

// A frame edit the history does not record yet: what came before can no
// longer be undone (it would take the wrong frames away), and the document
// counts as changed even right after a save.
TEST(History, AnEditOutsideTheHistoryEndsUndoAndMarksTheDocumentChanged)
{
    auto p = histtest::blank(3, 4);
    Frame canvas;
    ASSERT_EQ(p->runGenerator(effects::Generator::Whole, canvas, {{1, 2, 3, 4}}, 3), 3);
    // Marks the present state clean, so the failed clean check below can only come from
    // editedOutsideHistory().
    p->history().setClean();
    auto& frames = p->currentScene().frames;
    frames.erase(frames.begin());  // as the frame editor deletes frame 1
    p->editedOutsideHistory(QStringLiteral("delete"));
    EXPECT_FALSE(p->canUndo());
    EXPECT_FALSE(p->history().isClean());
    // An undo with nothing to take back must leave the two remaining frames alone.
    p->undo();
    EXPECT_EQ(p->currentScene().frames.size(), 2u);
    // New commands are recorded and undone as before.
    ASSERT_EQ(p->runGenerator(effects::Generator::Whole, canvas, {{5, 5, 5, 5}}, 2), 2);
    EXPECT_TRUE(p->canUndo());
    p->undo();
    // Only the new run is undone; the state left by the outside edit is now the floor of the
    // history.
    EXPECT_EQ(p->currentScene().frames.size(), 2u);
    EXPECT_FALSE(p->canUndo());
}

TEST(History, FramesATookWroteItselfComeBackAsOneEdit)
{
    auto p = histtest::blank(3, 4);
    Frame canvas;
    ASSERT_EQ(p->runGenerator(effects::Generator::Whole, canvas, {{1, 2, 3, 4}}, 3), 3);
    const std::vector<Frame> three = p->currentScene().frames;
    // A capture overwriting frame 2 and adding two frames after it.
    auto& frames = p->currentScene().frames;
    effects::GeneratorRun run;
    run.first = 2;
    // Copied before the frame is written over; afterwards the old content could not be had from
    // the scene any more.
    run.overwritten = {frames[2]};
    frames[2].assign(frames[2].size(), Colour{9, 9, 9, 0});
    frames.push_back(frames[2]);
    frames.push_back(frames[2]);
    // Frames 3 and 4 are new, so undo must cut two from the end and put the kept frame back at
    // index 2.
    run.appended = 2;
    const std::vector<Frame> five = frames;
    // The scene already holds the result, so this only records it. The run carries just the old
    // frame and a count, yet redo must give all five frames again.
    p->recordFrameEdit(QStringLiteral("capture"), p->currentSceneIndex, std::move(run));
    EXPECT_EQ(p->frameCountShown, 5);
    p->undo();
    EXPECT_EQ(p->currentScene().frames, three);
    EXPECT_EQ(p->frameCountShown, 3);
    p->redo();
    EXPECT_EQ(p->currentScene().frames, five);

    // Unlike recordFrameEdit(), this puts the frame into the scene itself.
    p->appendFrames(QStringLiteral("import"), p->currentSceneIndex, {five[0]});
    EXPECT_EQ(p->currentScene().frames.size(), 6u);
    p->undo();
    EXPECT_EQ(p->currentScene().frames, five);
}

}  // namespace
