/*
 * Copies, cuts, deletes, pastes and repeats ranges of frames, and reverses each of these from a
 * small change record. The operations validate indices and growth first, then move frames through
 * two helpers: take lifts a range out of the scene and put inserts a list into it. An operation
 * that replaces or discards the clipboard moves the earlier one into its record, and the undo
 * moves it back. The undo functions trust the recorded positions, so they have to run in reverse
 * order of the operations.
 */
#include "frames/FrameOps.h"
#include <algorithm>
#include <iterator>

namespace frames {

namespace {

using Diff = FrameList::difference_type;

void check_frame(const FrameList& scene, int64_t i)
{
    // The refusal carries a 1-based number: index 5 in a scene of five frames is reported as frame
    // 6 with a count of 5.
    if (i < 0 || i >= int64_t(scene.size()))
        throw FrameRefusal(Refusal{.problem = Problem::FrameOutside,
                                   // Saturated field values stay readable as typed.
                                   .value = i == INT64_MAX - 1 ? INT64_MAX : i + 1,
                                   .count = int64_t(scene.size())});
}

void check_growth(const FrameList& scene, int64_t newFrames, int64_t bytesPerFrame)
{
    const int64_t count = int64_t(scene.size());
    // Both limits are tested by subtraction or division, so no sum or product can overflow. Frames
    // of 1024 four-byte cells take 4096 bytes, which allows 2097152 new ones. Frames without cells
    // skip the byte test, which would divide by zero.
    const bool tooMany = newFrames > kMaxFrames - count;
    const bool tooBig = bytesPerFrame > 0 && newFrames > kMaxNewBytes / bytesPerFrame;
    if (tooMany || tooBig)
        throw FrameRefusal(Refusal{.problem = Problem::TooLarge,
                                   .count = count,
                                   .have = tooMany ? kMaxFrames : count + newFrames,
                                   .want = kMaxFrames});
}

// Moves frames at..at+n-1 out of the scene.
FrameList take(FrameList& scene, int64_t at, int64_t n)
{
    // The range must already be checked. The erase is still needed after the move, which leaves
    // emptied frames behind in the scene.
    const auto b = scene.begin() + Diff(at), e = b + Diff(n);
    FrameList out(std::make_move_iterator(b), std::make_move_iterator(e));
    scene.erase(b, e);
    return out;
}

void put(FrameList& scene, int64_t at, FrameList&& frames)
{
    scene.insert(scene.begin() + Diff(at), std::make_move_iterator(frames.begin()),
                 std::make_move_iterator(frames.end()));
    // The moved-from frames would otherwise still count as entries of the caller's list, which for
    // undo_cut is the clipboard itself.
    frames.clear();
}

}  // namespace

ClipboardChange copy_frames(const FrameList& scene, FrameList& clipboard, int64_t first, int64_t last)
{
    // Both ends are checked even when last < first, so only existing frames can lead to the empty
    // clipboard.
    check_frame(scene, first);
    check_frame(scene, last);
    FrameList fresh;
    if (last >= first)
        fresh.assign(scene.begin() + Diff(first), scene.begin() + Diff(last) + 1);
    // The copies are complete before the old clipboard is touched; if memory runs out while
    // copying, it is still in place.
    ClipboardChange c{std::move(clipboard)};
    clipboard = std::move(fresh);
    return c;
}

void undo_copy(FrameList& clipboard, ClipboardChange&& c)
{
    clipboard = std::move(c.previous);
}

CutChange cut_frames(FrameList& scene, FrameList& clipboard, int64_t a, int64_t b)
{
    check_frame(scene, a);
    check_frame(scene, b);
    // The ends may come in either order: a = 7 and b = 3 give lo = 3 and n = 5.
    const int64_t lo = std::min(a, b), n = std::max(a, b) - lo + 1;
    CutChange c{lo, n, std::move(clipboard)};
    clipboard = take(scene, lo, n);
    return c;
}

void undo_cut(FrameList& scene, FrameList& clipboard, CutChange&& c)
{
    // Checked before anything moves, so a refused undo leaves scene, clipboard and record as they
    // were.
    if (int64_t(clipboard.size()) != c.count || c.at > int64_t(scene.size()))
        throw TavrinoError(QStringLiteral("The clipboard no longer holds the cut frames"));
    put(scene, c.at, std::move(clipboard));
    clipboard = std::move(c.previous);
}

DeleteChange del(FrameList& scene, int64_t sta, int64_t en)
{
    // An empty range skips the frame checks. Its position is clamped into the scene so that
    // undo_delete can still insert the empty list there.
    if (sta > en)
        return {sta < 0 ? 0 : std::min(sta, int64_t(scene.size())), {}};
    check_frame(scene, sta);
    check_frame(scene, en);
    return {sta, take(scene, sta, en - sta + 1)};
}

void undo_delete(FrameList& scene, DeleteChange&& c)
{
    put(scene, c.at, std::move(c.removed));
}

DeleteChange delete_dialog(FrameList& scene, int64_t s, int64_t e)
{
    // Checked in the order typed, so the start is the one reported when both are outside. The
    // sorting below means that a reversed pair deletes the same range.
    check_frame(scene, s - 1);
    check_frame(scene, e - 1);
    return del(scene, std::min(s, e) - 1, std::max(s, e) - 1);
}

InsertChange pase(FrameList& scene, const FrameList& clipboard, int64_t jiep, int64_t frameSize)
{
    // An index equal to the frame count is valid and appends. The refusal treats jiep as the
    // number of the frame to paste after, hence before = false.
    if (jiep < 0 || jiep > int64_t(scene.size()))
        throw FrameRefusal(Refusal{.problem = Problem::PasteOutside,
                                   .value = jiep,
                                   .count = int64_t(scene.size()),
                                   .before = false});
    for (const Frame& f : clipboard)
        if (int64_t(f.size()) != frameSize)
            throw FrameRefusal(
                Refusal{.problem = Problem::GridChanged, .have = int64_t(f.size()), .want = frameSize});
    check_growth(scene, int64_t(clipboard.size()), frameSize * int64_t(sizeof(Colour)));
    // The clipboard is copied, not moved, so it can be pasted again. Copying ahead of the
    // insertion keeps the scene unchanged if a frame copy runs out of memory.
    FrameList copies(clipboard);
    put(scene, jiep, std::move(copies));
    return {jiep, int64_t(clipboard.size())};
}

void undo_paste(FrameList& scene, const InsertChange& c)
{
    // The paste left the clipboard alone, so removing the inserted range is the whole undo.
    const auto b = scene.begin() + Diff(c.at);
    scene.erase(b, b + Diff(c.count));
}

InsertChange paste_dialog(FrameList& scene, const FrameList& clipboard, int64_t n, bool before, int64_t frameSize)
{
    // Tested here as well as in pase so that the refusal shows the number and side as typed. With
    // five frames, before 7 gives index 6 and is refused as 7, not 6.
    const int64_t jiep = before ? n - 1 : n;
    if (jiep < 0 || jiep > int64_t(scene.size()))
        throw FrameRefusal(Refusal{
            .problem = Problem::PasteOutside, .value = n, .count = int64_t(scene.size()), .before = before});
    return pase(scene, clipboard, jiep, frameSize);
}

MultiplyChange multiply(FrameList& scene, FrameList& clipboard, int64_t a, int64_t b, int64_t times)
{
    check_frame(scene, a);
    check_frame(scene, b);
    const int64_t lo = std::min(a, b), n = std::max(a, b) - lo + 1;
    if (times < 0)
        times = 0;
    int64_t rangeBytes = 0;
    for (int64_t k = 0; k < n; ++k)
        rangeBytes += int64_t(scene[size_t(lo + k)].size() * sizeof(Colour));
    if (times > 1) {
        // Only times - 1 copies of the range are new, as the originals are reused. Dividing by n
        // avoids overflow in the product, and have below multiplies only once this test has
        // passed.
        const bool tooMany = times - 1 > (kMaxFrames - int64_t(scene.size())) / n;
        const bool tooBig = rangeBytes > 0 && times - 1 > kMaxNewBytes / rangeBytes;
        if (tooMany || tooBig)
            throw FrameRefusal(Refusal{.problem = Problem::TooLarge,
                                       .count = int64_t(scene.size()),
                                       .have = tooMany ? kMaxFrames : int64_t(scene.size()) + (times - 1) * n,
                                       .want = kMaxFrames});
    }
    if (times == 0) {
        // The initialisers run from left to right: the range leaves the scene first, then the
        // clipboard moves into the record.
        MultiplyChange c{lo, n, times, take(scene, lo, n), std::move(clipboard)};
        clipboard.clear();
        return c;
    }
    // Each original heads its group; the others are copies of it. Everything
    // that may run out of memory happens before the scene changes.
    FrameList groups(size_t(n * times));
    // For n = 2 and times = 3 the groups are A A A B B B: this loop fills slots 1, 2, 4 and 5, and
    // the originals move into 0 and 3 below.
    for (int64_t k = 0; k < n; ++k)
        for (int64_t j = 1; j < times; ++j)
            groups[size_t(k * times + j)] = scene[size_t(lo + k)];
    // Reserves the final size, so the insertion after the erase needs no reallocation. With times
    // 1 nothing grows and the frames return to their places, but the clipboard is still discarded.
    scene.reserve(scene.size() + size_t(n * (times - 1)));
    for (int64_t k = 0; k < n; ++k)
        groups[size_t(k * times)] = std::move(scene[size_t(lo + k)]);
    const auto first = scene.begin() + Diff(lo);
    scene.erase(first, first + Diff(n));
    put(scene, lo, std::move(groups));
    MultiplyChange c{lo, n, times, {}, std::move(clipboard)};
    clipboard.clear();
    return c;
}

void undo_multiply(FrameList& scene, FrameList& clipboard, MultiplyChange&& c)
{
    if (c.times == 0) {
        put(scene, c.at, std::move(c.removed));
    } else {
        FrameList originals;
        originals.reserve(size_t(c.count));
        // With at = 2 and times = 3 the originals stand at 2, 5, 8 and so on. They are moved out
        // before the whole block is erased, which drops the copies.
        for (int64_t k = 0; k < c.count; ++k)
            originals.push_back(std::move(scene[size_t(c.at + k * c.times)]));
        const auto first = scene.begin() + Diff(c.at);
        scene.erase(first, first + Diff(c.count * c.times));
        put(scene, c.at, std::move(originals));
    }
    clipboard = std::move(c.previous);
}

}  // namespace frames
