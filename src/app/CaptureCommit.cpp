/*
 * Appends captured frames through the project, or splices them in here and hands the history what
 * it needs to undo the splice.
 */
#include "app/CaptureCommit.h"
#include "document/Project.h"
#include <algorithm>

int commit_captured_frames(Project& p, int scene, int position, std::vector<Frame> frames, const QString& name)
{
    if (scene < 0 || size_t(scene) >= p.scenes.size())
        scene = p.currentSceneIndex;
    auto& target = p.scenes.at(size_t(scene)).frames;
    const size_t at = std::min(size_t(std::max(position, 0)), target.size());
    const size_t count = frames.size();
    if (count == 0)
        return int(at);
    if (at == target.size()) {
        p.appendFrames(name, scene, std::move(frames));
        return int(at + count);
    }
    // Inserting before existing frames: the history keeps the old frames from
    // the insertion point on, and the count the scene grew by.
    effects::GeneratorRun run;
    // With 10 frames, position 4 and 3 captured, frames 4 to 9 go to overwritten, the scene grows
    // to 13 and 7 is returned.
    run.first = at;
    run.appended = count;
    run.overwritten.assign(std::make_move_iterator(target.begin() + std::ptrdiff_t(at)),
                           std::make_move_iterator(target.end()));
    target.resize(at);
    target.insert(target.end(), std::make_move_iterator(frames.begin()), std::make_move_iterator(frames.end()));
    // Copied, not moved: overwritten still has to reach the history whole in recordFrameEdit.
    target.insert(target.end(), run.overwritten.begin(), run.overwritten.end());
    p.recordFrameEdit(name, scene, std::move(run));
    return int(at + count);
}
