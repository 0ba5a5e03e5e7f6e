#pragma once
// Frame range operations on a scene's frame list and the frame clipboard.
// Frames move whole (all four bytes of every cell). Indices are 0-based.
//
// Each operation checks its input first and throws FrameRefusal, changing
// nothing; on success it returns what it changed, and the matching undo_*
// reverses it when the scene and clipboard are as the operation left them
// (undo in stack order). Frames that leave the scene are moved, never
// copied, so delete and cut cost pointer moves and no memory beyond the scene
// and the clipboard.
#include "frames/FrameRefusal.h"
#include "model/records.h"
#include <vector>

namespace frames {

using FrameList = std::vector<Frame>;

// Most frames a scene may hold after an operation (the timeline counts in int32).
inline constexpr int64_t kMaxFrames = 0x7fffffff;
// Most bytes of new frames one paste or multiply may create.
inline constexpr int64_t kMaxNewBytes = int64_t(8) << 30;

// The clipboard was replaced; `previous` is the earlier one.
struct ClipboardChange {
    FrameList previous;
};

// Frames at..at+count-1 went to the clipboard; `previous` is the earlier clipboard.
struct CutChange {
    int64_t at = 0;
    int64_t count = 0;
    FrameList previous;
};

// `removed` was taken out of the scene at index `at`.
struct DeleteChange {
    int64_t at = 0;
    FrameList removed;
};

// `count` frames were inserted at index `at`.
struct InsertChange {
    int64_t at = 0;
    int64_t count = 0;
};

// Frames at..at+count-1 now occur `times` times each, the clipboard is gone.
// With times 0 the range was removed and is kept in `removed`; otherwise the
// originals are the first of each group, so nothing else needs keeping.
struct MultiplyChange {
    int64_t at = 0;
    int64_t count = 0;
    int64_t times = 0;
    FrameList removed;
    FrameList previous;  // the clipboard before
};

// Replaces the clipboard with copies of frames first..last; with last < first
// the clipboard ends empty. Both must be frames of the scene.
ClipboardChange copy_frames(const FrameList& scene, FrameList& clipboard, int64_t first, int64_t last);
void undo_copy(FrameList& clipboard, ClipboardChange&& c);

// Moves frames min..max of a and b into a new clipboard.
CutChange cut_frames(FrameList& scene, FrameList& clipboard, int64_t a, int64_t b);
// Needs the clipboard the cut made (count frames).
void undo_cut(FrameList& scene, FrameList& clipboard, CutChange&& c);

// Deletes frames sta..en; nothing when sta > en.
DeleteChange del(FrameList& scene, int64_t sta, int64_t en);
void undo_delete(FrameList& scene, DeleteChange&& c);

// Inserts a copy of every clipboard frame, clipboard frame k at jiep + k;
// jiep in 0..count. Clipboard frames must have frameSize cells (the grid may
// have changed since the copy). An empty clipboard inserts nothing.
InsertChange pase(FrameList& scene, const FrameList& clipboard, int64_t jiep, int64_t frameSize);
void undo_paste(FrameList& scene, const InsertChange& c);

// Repeats every frame of min..max of a and b `times` times in place and
// discards the clipboard.
MultiplyChange multiply(FrameList& scene, FrameList& clipboard, int64_t a, int64_t b, int64_t times);
void undo_multiply(FrameList& scene, FrameList& clipboard, MultiplyChange&& c);

// The dialogs, over 1-based frame numbers as typed.
inline ClipboardChange copy_dialog(const FrameList& scene, FrameList& clipboard, int64_t s, int64_t e)
{
    return copy_frames(scene, clipboard, s - 1, e - 1);
}
inline CutChange cut_dialog(FrameList& scene, FrameList& clipboard, int64_t s, int64_t e)
{
    return cut_frames(scene, clipboard, s - 1, e - 1);
}
DeleteChange delete_dialog(FrameList& scene, int64_t s, int64_t e);
// Before n pastes at n - 1, after n at n.
InsertChange paste_dialog(FrameList& scene, const FrameList& clipboard, int64_t n, bool before, int64_t frameSize);
inline MultiplyChange multiply_dialog(FrameList& scene, FrameList& clipboard, int64_t s, int64_t e, int64_t m)
{
    return multiply(scene, clipboard, s - 1, e - 1, m);
}

}  // namespace frames
