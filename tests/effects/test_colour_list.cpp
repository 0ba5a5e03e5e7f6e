// The list of selected colours: insert modes and positions, delete, clear.
#include "effects_util.h"
#include "model/errors.h"

using namespace effects;
using efftest::colour;
using efftest::colours;

namespace {

// Drives the colour editor through its insert modes, additions, deletions and canvas changes, and
// compares the whole list with one put together from numbered colours, so that a lost, repeated or
// misplaced entry shows. N1, N2 and N3 set the mode and the position in currentFrameNumber; the
// additions then read both, and some move the position on. Deleting and clearing limit that
// position and may zero canvasFrame, which otherwise keeps what was painted.
ColourList concat(std::initializer_list<ColourList> parts)
{
    ColourList out;
    for (const ColourList& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// from + n must not pass the end of the list: the iterators are not checked.
ColourList slice(const ColourList& l, size_t from, size_t n)
{
    return ColourList(l.begin() + long(from), l.begin() + long(from + n));
}

// An editor holding five distinct colours.
ColourEditor fiveColours()
{
    // A new editor appends, so the five land in order and colour(k) sits in column k until a test
    // changes something.
    ColourEditor e;
    e.insert_colours(colours(5));
    return e;
}

TEST(ColourEditor, StartsInAppendModeAndAppendsEveryAddition)
{
    ColourEditor e;
    EXPECT_EQ(e.insertAt, kAppend);
    const Ramps full = rampEndColour(8);
    const Ramps single = rampStartColour(8);
    e.add_full_ramp(full, 2);
    ASSERT_EQ(e.add_single_ramp(single, 0, 0), ColourEditor::Added::Ok);
    e.add_custom(colour(1), 2);
    e.insert_colours(colours(2, 5));
    // A distance of 64 at step 32 gives 64 / 32 + 1 = 3 entries, so the position is expected three
    // short of the end.
    e.add_gradient({0, 0, 0, 0}, {64, 0, 0, 0}, 8);
    EXPECT_EQ(e.Tcolortlist, concat({full[2], single[0], {colour(1), colour(1)}, colours(2, 5),
                                     gradient({0, 0, 0, 0}, {64, 0, 0, 0}, 8)}));
    // Append mode put the position at the end before the gradient went in.
    EXPECT_EQ(e.currentFrameNumber, int(e.Tcolortlist.size() - gradient({0, 0, 0, 0}, {64, 0, 0, 0}, 8).size()));
}

TEST(ColourEditor, InsertModesSetThePosition)
{
    ColourEditor e = fiveColours();
    // Before column 3 means position 3, after it position 4, and append mode moves to the end of
    // the five, 5.
    e.N2(3);
    EXPECT_EQ(e.insertAt, kInsertBefore);
    EXPECT_EQ(e.currentFrameNumber, 3);
    e.N3(3);
    EXPECT_EQ(e.insertAt, kInsertAfter);
    EXPECT_EQ(e.currentFrameNumber, 4);
    e.N1();
    EXPECT_EQ(e.insertAt, kAppend);
    EXPECT_EQ(e.currentFrameNumber, 5);
}

TEST(ColourEditor, CustomColourGoesInBeforeTheColumnAndThePositionStays)
{
    // With n = 3 the list becomes 0, 1, x, x, x, 2, 3, 4. The position stays at 2, so a further
    // custom colour would go in front of these. A count of 0 adds nothing.
    struct Case {
        int n;
        size_t count;
    } cases[] = {{0, 5}, {3, 8}};
    for (const Case& c : cases) {
        ColourEditor e = fiveColours();
        e.N2(2);
        const Colour x{1, 2, 3, 0};
        e.add_custom(x, c.n);
        ASSERT_EQ(e.Tcolortlist.size(), c.count) << c.n;
        EXPECT_EQ(e.currentFrameNumber, 2);
        EXPECT_EQ(e.Tcolortlist, concat({colours(2), ColourList(size_t(c.n), x), colours(3, 2)}));
    }
}

TEST(ColourEditor, SingleRampInsertsInOrderAndMovesOnFullRampAndGradientAppend)
{
    const Ramps single = rampStartColour(8);
    const Ramps full = rampEndColour(8);
    ColourEditor e = fiveColours();
    e.N2(1);
    e.add_single_ramp(single, 10, 0);
    // The eight ramp entries went in at 1, which moves the position to 1 + 8 = 9. The full ramp
    // and the gradient go to the end even in insert mode and leave it there.
    EXPECT_EQ(e.currentFrameNumber, 9);
    e.add_full_ramp(full, 4);
    EXPECT_EQ(e.currentFrameNumber, 9);
    e.add_gradient({0, 0, 0, 0}, {0, 0, 96, 0}, 8);
    EXPECT_EQ(e.currentFrameNumber, 9);
    e.add_custom(colour(9), 1);  // lands after the ramp: the position moved on
    EXPECT_EQ(e.Tcolortlist, concat({colours(1), single[10], {colour(9)}, colours(4, 1), full[4],
                                     gradient({0, 0, 0, 0}, {0, 0, 96, 0}, 8)}));
}

TEST(ColourEditor, LoadedColoursGoAfterTheColumnInFileOrder)
{
    ColourEditor e = fiveColours();
    // After column 2 is position 3; three loaded colours then move it to 6, behind the last of
    // them, so a second load would follow the first.
    e.N3(2);
    const ColourList file = colours(3, 20);
    e.insert_colours(file);
    EXPECT_EQ(slice(e.Tcolortlist, 3, 3), file);
    EXPECT_EQ(e.Tcolortlist, concat({colours(3), file, colours(2, 3)}));
    EXPECT_EQ(e.currentFrameNumber, 6);
}

TEST(ColourEditor, WChannelAddsOnlyWhiteRampsAsWLevels)
{
    const Ramps single = rampStartColour(16);
    for (int k = 0; k < 14; ++k) {
        SCOPED_TRACE(k);
        ColourEditor e = fiveColours();
        // Position 0 tells the two outcomes apart: an inserted ramp would push the five colours
        // back, an appended one leaves them in front.
        e.N2(0);
        const auto added = e.add_single_ramp(single, k, 1);
        if (!is_white_ramp(k)) {
            EXPECT_EQ(added, ColourEditor::Added::NeedWhite);
            EXPECT_EQ(e.Tcolortlist, colours(5));
            continue;
        }
        EXPECT_EQ(added, ColourEditor::Added::Ok);
        ASSERT_EQ(e.Tcolortlist.size(), 21u);
        EXPECT_EQ(slice(e.Tcolortlist, 0, 5), colours(5));  // appended, not inserted at 0
        // A white ramp has equal r, g and b, so r alone gives the level, which goes into w with
        // the other channels zero.
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(e.Tcolortlist[5 + i], (Colour{0, 0, 0, single[size_t(k)][i].r})) << i;
    }
}

TEST(ColourEditor, DeleteRemovesTheInclusiveRangeAndLimitsThePosition)
{
    struct Case {
        const char* name;
        int first, last;
        ColourList left;
    } cases[] = {
        {"middle", 1, 2, concat({colours(1), colours(2, 3)})},
        {"right to left", 3, 1, concat({colours(1), colours(1, 4)})},
        {"past the end", 3, 9, colours(3)},
        {"all", 0, 4, {}},
    };
    for (const Case& c : cases) {
        ColourEditor e = fiveColours();
        e.N3(4);  // position 5
        e.delete_columns(c.first, c.last, false);
        EXPECT_EQ(e.Tcolortlist, c.left) << c.name;
        // Position 5 is cut back to the length that remains, for example 3 after the middle case.
        EXPECT_EQ(e.currentFrameNumber, std::min(5, int(c.left.size()))) << c.name;
    }
}

TEST(ColourEditor, WorkCanvasZeroedOnlyWhenListAndSceneAreEmpty)
{
    struct Case {
        const char* name;
        bool clear;       // clear rather than delete
        int last;         // last deleted column
        bool sceneEmpty;
        bool zeroed;
    } cases[] = {
        {"delete all, no frames", false, 4, true, true},
        {"delete all, frames", false, 4, false, false},
        {"delete some, no frames", false, 3, true, false},
        {"clear, no frames", true, 0, true, true},
        {"clear, frames", true, 0, false, false},
    };
    const Frame painted(12, Colour{5, 6, 7, 8});
    for (const Case& c : cases) {
        ColourEditor e = fiveColours();
        e.canvasFrame = painted;
        if (c.clear)
            e.clear(c.sceneEmpty);
        else
            e.delete_columns(0, c.last, c.sceneEmpty);
        // Zeroing clears the cells but keeps the canvas at its 12 entries.
        EXPECT_EQ(e.canvasFrame, c.zeroed ? Frame(12) : painted) << c.name;
        if (c.clear) {
            EXPECT_TRUE(e.Tcolortlist.empty());
            EXPECT_EQ(e.currentFrameNumber, 0);
        }
    }
    // An empty list: deleting changes nothing, not even the canvas.
    ColourEditor e;
    e.canvasFrame = painted;
    e.delete_columns(0, 0, true);
    EXPECT_EQ(e.canvasFrame, painted);
}

TEST(ColourEditor, InsertPositionBeyondTheListIsClipped)
{
    // A position left over from a longer list lands at the end, not past it.
    ColourEditor e = fiveColours();
    e.N2(4);
    e.delete_columns(1, 4, false);
    // Set by hand, because delete_columns has already limited the position to the one colour left.
    e.currentFrameNumber = 7;
    e.add_custom(colour(9), 2);
    EXPECT_EQ(e.Tcolortlist, concat({colours(1), {colour(9), colour(9)}}));
}

TEST(ColourEditor, ListStopsAtItsLimitWithoutChanging)
{
    // A NUM of two billion must not exhaust memory.
    ColourEditor e = fiveColours();
    e.N2(1);
    EXPECT_THROW(e.add_custom(colour(9), 2000000000), TavrinoError);
    // Five colours plus the limit less four is one too many. Both refusals must come before
    // anything is inserted or the position moves.
    EXPECT_THROW(e.insert_colours(ColourList(size_t(kMaxColours) - 4)), TavrinoError);
    EXPECT_EQ(e.Tcolortlist, colours(5));
    EXPECT_EQ(e.currentFrameNumber, 1);
    e.add_custom(colour(9), int(kMaxColours) - 5);  // exactly full
    EXPECT_EQ(e.Tcolortlist.size(), size_t(kMaxColours));
}

TEST(ColourEditor, SelectedColumnStaysInsideTheList)
{
    ColourEditor e;
    EXPECT_EQ(e.selected_column(), 0);
    e.insert_colours(colours(3));
    e.N2(1);
    EXPECT_EQ(e.selected_column(), 1);
    // The insert position is now 3, one past the last column, yet the selected column is still 2.
    e.N3(2);
    EXPECT_EQ(e.selected_column(), 2);
}

TEST(ColourEditor, ResizingTheCanvasKeepsEntriesAndZeroesNewOnes)
{
    ColourEditor e;
    e.resize_canvas(2, 3);
    ASSERT_EQ(e.canvasFrame.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        e.canvasFrame[i] = colour(int(i));
    // Entries keep their index in the flat array, whatever row and column that becomes. Going from
    // 6 to 9 adds three zeros; going down to 2 drops the rest.
    e.resize_canvas(3, 3);
    EXPECT_EQ(slice(e.canvasFrame, 0, 6), colours(6));
    EXPECT_EQ(slice(e.canvasFrame, 6, 3), Frame(3));
    e.resize_canvas(1, 2);
    EXPECT_EQ(e.canvasFrame, colours(2));
}

}  // namespace
