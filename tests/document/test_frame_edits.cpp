// Frame editing through the document: each edit is one command; undo gives
// back the saved bytes of before, redo those of a project made by hand with
// the frames the edit should leave.
#include "history_util.h"
#include "frames/FrameOps.h"
#include "frames/WhiteChannel.h"
#include <functional>

namespace {

using histtest::blank;
using histtest::saved;

// Compares whole saved projects instead of single fields. fiveFrames() builds the starting
// project, an edit runs on it, and its saved() bytes must equal those of savedWith() for a frame
// list written out by hand. A table drives the single edits; the tests after it take edits in a
// row, refusals, the clipboard, edits aimed at a scene that is not current, and appends that merge
// into one command. Plain edits count frames from 0 and the typed ones from 1, so deleteFrames(1,
// 2) and a typed 2 to 3 mean the same frames.
constexpr int kH = 3, kW = 4;

// Frame k of the fixture: every cell {10k, k, 0, k}, no two alike.
Frame F(int k)
{
    // The first channel fits its byte up to k = 25 (250); k = 26 would wrap to 4. The tests here
    // go no higher than F(10).
    return Frame(kH * kW, Colour{uint8_t(10 * k), uint8_t(k), 0, uint8_t(k)});
}

// The project saved with exactly these frames in its scene.
QByteArray savedWith(const std::vector<Frame>& frames)
{
    // Starts from the same blank project as fiveFrames(), so the two can differ in their bytes
    // only through the frames.
    auto p = blank(kH, kW);
    // Assigned directly and not through a command, so the history stays empty and recount() has to
    // follow before the project is used.
    p->currentScene().frames = frames;
    p->recount();
    return saved(*p);
}

// The starting point of the tests: frames 1 to 5 in scene 0, an empty history and a clean state.
std::unique_ptr<Project> fiveFrames()
{
    auto p = blank(kH, kW);
    p->currentScene().frames = {F(1), F(2), F(3), F(4), F(5)};
    p->recount();
    // Makes the five frames the saved state; without it the clean checks after an edit and its
    // undo would have nothing definite to return to.
    p->markSaved();
    return p;
}

// One row of the table: the edit, the frames it must leave and the undo text it must record. The
// frame numbers in `what` count from 1, while the plain calls in `edit` count from 0.
struct Case {
    const char* what;
    std::function<void(Project&)> edit;
    std::vector<Frame> after;
    const char* command;
};

TEST(FrameEdits, UndoGivesTheSavedBytesBackAndRedoTheEditedOnes)
{
    // W to RGB: r, g, b := w and w := 0, worked by hand for F(k).
    auto white = [](int k) { return Frame(kH * kW, Colour{uint8_t(k), uint8_t(k), uint8_t(k), 0}); };
    // Some ranges are given backwards on purpose: cutFrames(3, 1) takes indices 1 to 3 and leaves
    // F(1), F(5). Multiplying repeats each frame in place, so 2 3 by 3 gives 2 2 2 3 3 3 and not 2
    // 3 2 3 2 3; a factor of 0 removes the range.
    const Case cases[] = {
        {"delete 2..3", [](Project& p) { p.deleteFrames(1, 2); }, {F(1), F(4), F(5)}, "Delete frames"},
        {"typed delete 4 to 2", [](Project& p) { p.deleteTypedFrames(4, 2); }, {F(1), F(5)}, "Delete frames"},
        {"cut 4..2", [](Project& p) { p.cutFrames(3, 1); }, {F(1), F(5)}, "Cut frames"},
        {"paste 1..2 before 4",
         [](Project& p) {
             // Index 3 is the frame the copies go in front of, so they land between F(3) and F(4).
             p.copyFrames(0, 1);
             p.pasteFrames(3);
         },
         {F(1), F(2), F(3), F(1), F(2), F(4), F(5)}, "Paste frames"},
        {"typed paste 5 after 5",
         [](Project& p) {
             // The flag picks the side of the typed frame: false pastes after it, which for frame
             // 5 of 5 means appending.
             p.copyFrames(4, 4);
             p.pasteTypedFrames(5, false);
         },
         {F(1), F(2), F(3), F(4), F(5), F(5)}, "Paste frames"},
        {"typed paste 3 before 1",
         [](Project& p) {
             p.copyFrames(2, 2);
             p.pasteTypedFrames(1, true);
         },
         {F(3), F(1), F(2), F(3), F(4), F(5)}, "Paste frames"},
        {"multiply 2..3 by 3", [](Project& p) { p.multiplyFrames(1, 2, 3); },
         {F(1), F(2), F(2), F(2), F(3), F(3), F(3), F(4), F(5)}, "Multiply frames"},
        {"multiply 5..4 by 0", [](Project& p) { p.multiplyFrames(4, 3, 0); }, {F(1), F(2), F(3)}, "Multiply frames"},
        {"W to RGB on 1..2", [](Project& p) { p.convertWhite(frames::WhiteRule::WToRgb, 0, 1); },
         {white(1), white(2), F(3), F(4), F(5)}, "Colour channel"},
    };
    const QByteArray start = savedWith({F(1), F(2), F(3), F(4), F(5)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = fiveFrames();
        // Proves that both ways of building the project save alike before any edit; otherwise a
        // later mismatch could come from the setup.
        ASSERT_TRUE(saved(*p) == start);
        const QByteArray want = savedWith(c.after);
        c.edit(*p);
        ASSERT_EQ(p->history().count(), 1);
        EXPECT_EQ(p->history().undoText(), QLatin1String(c.command));
        EXPECT_FALSE(p->history().isClean());
        EXPECT_TRUE(saved(*p) == want) << histtest::first_difference(saved(*p), want);
        // The shown count is compared on its own, as a stale one need not show up in the saved
        // bytes.
        EXPECT_EQ(p->frameCountShown, int(c.after.size()));
        p->undo();
        EXPECT_TRUE(saved(*p) == start) << histtest::first_difference(saved(*p), start);
        EXPECT_EQ(p->frameCountShown, 5);
        // Undo has to land on the very state markSaved() marked, not merely on equal frames.
        EXPECT_TRUE(p->history().isClean());
        p->redo();
        EXPECT_TRUE(saved(*p) == want) << histtest::first_difference(saved(*p), want);
        // Undone again after the redo: the frames the command holds went round once more.
        p->undo();
        EXPECT_TRUE(saved(*p) == start) << histtest::first_difference(saved(*p), start);
    }
}

TEST(FrameEdits, EditsInARowUndoInStackOrderAndRefusalsLeaveNoCommand)
{
    auto p = fiveFrames();
    const QByteArray start = saved(*p);
    p->cutFrames(0, 1);            // 3 4 5, clipboard 1 2
    p->pasteFrames(3);             // 3 4 5 1 2
    p->multiplyFrames(1, 1, 2);    // 3 4 4 5 1 2
    p->deleteFrames(0, 0);         // 4 4 5 1 2
    // Built from the hand-traced result of the four edits above, independent of the project under
    // test.
    const QByteArray end = savedWith({F(4), F(4), F(5), F(1), F(2)});
    EXPECT_TRUE(saved(*p) == end) << histtest::first_difference(saved(*p), end);
    EXPECT_EQ(p->history().count(), 4);

    // Refused: outside the scene, a clipboard of another grid size.
    EXPECT_THROW(p->deleteFrames(2, 9), frames::FrameRefusal);
    EXPECT_THROW(p->cutFrames(-1, 0), frames::FrameRefusal);
    // 13 cells against the grid's 12, put straight into the clipboard because copying from this
    // project could only give frames that fit.
    p->frameClipboard = {Frame(kH * kW + 1)};
    EXPECT_THROW(p->pasteFrames(0), frames::FrameRefusal);
    EXPECT_EQ(p->history().count(), 4);
    EXPECT_TRUE(saved(*p) == end);

    // The history leaves the clipboard as it is.
    for (int k = 0; k < 4; ++k)
        p->undo();
    EXPECT_TRUE(saved(*p) == start) << histtest::first_difference(saved(*p), start);
    // Still the one 13-cell frame: undoing the cut does not bring back what the clipboard held
    // before it.
    ASSERT_EQ(p->frameClipboard.size(), 1u);
    for (int k = 0; k < 4; ++k)
        p->redo();
    // The redone paste gives frames 1 and 2 again although the clipboard now holds a frame that
    // would be refused, so a command must carry its own frames.
    EXPECT_TRUE(saved(*p) == end) << histtest::first_difference(saved(*p), end);
}

TEST(FrameEdits, CutPutsCopiesInTheClipboardAndCopyRecordsNothing)
{
    auto p = fiveFrames();
    p->copyFrames(1, 2);
    EXPECT_EQ(p->history().count(), 0);
    EXPECT_TRUE(p->history().isClean());
    EXPECT_EQ(p->frameClipboard, (std::vector<Frame>{F(2), F(3)}));

    // A cut replaces the clipboard's contents, here F(2) and F(3), and does not add to them.
    p->cutFrames(2, 3);
    EXPECT_EQ(p->frameClipboard, (std::vector<Frame>{F(3), F(4)}));
    p->undo();
    EXPECT_EQ(p->currentScene().frames, (std::vector<Frame>{F(1), F(2), F(3), F(4), F(5)}));
    // Still there to paste after the undo.
    p->pasteFrames(0);
    EXPECT_EQ(p->currentScene().frames, (std::vector<Frame>{F(3), F(4), F(1), F(2), F(3), F(4), F(5)}));
}

TEST(FrameEdits, EditsOnAnotherSceneLeaveTheCurrentOneAndUndoInPlace)
{
    auto p = fiveFrames();
    // Added without a command, so the second scene belongs to the start state and no undo takes it
    // away.
    p->scenes.emplace_back();
    p->scenes[1].frames = {F(6), F(7)};
    const QByteArray start = saved(*p);
    int frameChanges = 0;
    // Counts signals that carry the frames bit, whatever other bits come with it; the three edits
    // below must give exactly three.
    QObject::connect(p.get(), &Project::changed, [&](uint32_t c) { frameChanges += (c & Project::FramesChange) != 0; });

    // In these overloads the first argument is the scene, followed by the usual range.
    p->cutFrames(1, 0, 0);             // scene 1: 7, clipboard 6
    p->pasteTypedFrames(0, 5, false);  // scene 0: 1 2 3 4 5 6
    // Only F(7) = {70, 7, 0, 7} is left in scene 1; its W of 7 goes to all three colours, giving
    // {7, 7, 7, 0}.
    p->convertWhite(1, frames::WhiteRule::WToRgb, 0, 0);
    EXPECT_EQ(p->currentSceneIndex, 0);
    EXPECT_EQ(p->frameCountShown, 6);
    EXPECT_EQ(frameChanges, 3);
    EXPECT_EQ(p->history().count(), 3);
    EXPECT_EQ(p->scenes[0].frames, (std::vector<Frame>{F(1), F(2), F(3), F(4), F(5), F(6)}));
    EXPECT_EQ(p->scenes[1].frames, (std::vector<Frame>{Frame(kH * kW, Colour{7, 7, 7, 0})}));

    // With two scenes, index 2 is one too far. A bad scene throws std::out_of_range, not the
    // FrameRefusal of a bad frame range.
    EXPECT_THROW(p->deleteFrames(2, 0, 0), std::out_of_range);
    EXPECT_EQ(p->history().count(), 3);
    for (int k = 0; k < 3; ++k)
        p->undo();
    EXPECT_TRUE(saved(*p) == start) << histtest::first_difference(saved(*p), start);
}

TEST(FrameEdits, AppendsOfOneSeriesAreOneCommand)
{
    auto p = fiveFrames();
    const QByteArray start = saved(*p);
    const int a = p->newFrameSeries(), b = p->newFrameSeries();
    ASSERT_NE(a, b);
    p->appendFramesInSeries(QStringLiteral("Text"), 0, {F(6)}, a);
    p->appendFramesInSeries(QStringLiteral("Text"), 0, {F(7), F(8)}, a);
    EXPECT_EQ(p->history().count(), 1);
    // Another series, and the same series after a save, start commands of their own.
    p->appendFramesInSeries(QStringLiteral("Text"), 0, {F(9)}, b);
    EXPECT_EQ(p->history().count(), 2);
    p->markSaved();
    p->appendFramesInSeries(QStringLiteral("Text"), 0, {F(10)}, b);
    EXPECT_EQ(p->history().count(), 3);
    // 5 at the start, then 1 + 2 in series a and 1 + 1 in series b.
    EXPECT_EQ(p->frameCountShown, 10);

    p->undo();
    // This is why a save splits a series: had F(10) merged into the command of F(9), no undo could
    // stop at the saved state between them.
    EXPECT_TRUE(p->history().isClean());
    p->undo();
    p->undo();
    EXPECT_TRUE(saved(*p) == start) << histtest::first_difference(saved(*p), start);
    p->redo();
    EXPECT_TRUE(saved(*p) == savedWith({F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8)}));

    // An undone series does not grow again: a new append is its own command.
    p->undo();
    p->appendFramesInSeries(QStringLiteral("Text"), 0, {F(6)}, a);
    p->appendFramesInSeries(QStringLiteral("Text"), 0, {F(7)}, a);
    // The new append dropped the commands waiting for redo, and the second one merged into it,
    // which leaves one.
    EXPECT_EQ(p->history().count(), 1);
    p->undo();
    EXPECT_TRUE(saved(*p) == start);
}

}  // namespace
