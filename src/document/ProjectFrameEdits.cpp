// Frame editing as commands: cut, delete, paste, multiply, the white
// conversions and appends in series.
#include "document/Project.h"
#include "document/ProjectCommand.h"
#include "frames/FrameOps.h"
#include "frames/WhiteChannel.h"
#include <functional>
#include <iterator>

using frames::FrameList;

namespace {

using Diff = FrameList::difference_type;

// What a frame edit did to a scene: frames at..at+live-1 are new and `held`
// is what stood there before.
struct Splice {
    int64_t at = 0;
    int64_t live = 0;
    FrameList held;
};
using SpliceEdit = std::function<Splice(FrameList&)>;

// Frames at..at+live-1 of a scene stand where `held` stood (or the other way
// round): undo and redo swap the two, moving references only. A delete holds
// what it removed, a paste nothing until it is undone. The first redo() is
// the edit, which finds at, live and held.
class SpliceCommand : public ProjectCommand {
public:
    SpliceCommand(Project& p, const QString& name, int scene, SpliceEdit edit, int series = 0)
        : ProjectCommand(p, name, Project::FramesChange), m_scene(scene), m_edit(std::move(edit)), m_series(series)
    {
    }
    size_t bytes() const override
    {
        size_t n = sizeof *this + m_held.capacity() * sizeof(Frame);
        for (const Frame& f : m_held)
            n += f.capacity() * sizeof(Colour);
        return n;
    }
    bool mergeWith(const QUndoCommand* other) override
    {
        // Only a pure append right after this one's end, while both are done.
        const auto* o = static_cast<const SpliceCommand*>(other);
        if (o->m_series != m_series || o->m_scene != m_scene || dropped() || o->dropped() || !m_held.empty() ||
            !o->m_held.empty() || o->m_at != m_at + m_live)
            return false;
        m_live += o->m_live;
        return true;
    }

private:
    MergeId mergeId() const override { return m_series > 0 ? MergeId::FrameSeries : MergeId::None; }
    void apply(bool) override
    {
        auto& frames = m_p.scenes.at(size_t(m_scene)).frames;
        if (m_edit) {
            // The edit itself: it leaves the current scene as it is.
            Splice s = std::exchange(m_edit, nullptr)(frames);
            m_at = s.at;
            m_live = s.live;
            m_held = std::move(s.held);
        } else {
            const auto b = frames.begin() + Diff(m_at);
            FrameList out(std::make_move_iterator(b), std::make_move_iterator(b + Diff(m_live)));
            frames.erase(b, b + Diff(m_live));
            frames.insert(frames.begin() + Diff(m_at), std::make_move_iterator(m_held.begin()),
                          std::make_move_iterator(m_held.end()));
            m_live = int64_t(m_held.size());
            m_held = std::move(out);
            m_p.currentSceneIndex = m_scene;
        }
        m_p.recount();
    }
    void release() override { m_held = {}; }
    int m_scene;
    SpliceEdit m_edit;
    int64_t m_at = 0, m_live = 0;
    FrameList m_held;
    int m_series;
};

// Every frame of a range repeated `times` times in place: undo keeps the
// first of each group, redo copies them again, so nothing is held. The first
// redo() is the edit, which also discards the clipboard; the history leaves
// the clipboard alone.
class MultiplyCommand : public ProjectCommand {
public:
    MultiplyCommand(Project& p, int scene, int64_t a, int64_t b, int64_t times)
        : ProjectCommand(p, QStringLiteral("Multiply frames"), Project::FramesChange),
          m_scene(scene),
          m_at(a),
          m_last(b),
          m_times(times)
    {
    }
    size_t bytes() const override { return sizeof *this; }

private:
    void apply(bool forward) override
    {
        auto& frames = m_p.scenes.at(size_t(m_scene)).frames;
        FrameList none;
        if (m_edit) {
            m_edit = false;
            const frames::MultiplyChange c = frames::multiply(frames, m_p.frameClipboard, m_at, m_last, m_times);
            m_at = c.at;
            m_last = c.at + c.count - 1;
        } else {
            if (forward)
                frames::multiply(frames, none, m_at, m_last, m_times);
            else
                frames::undo_multiply(frames, none, frames::MultiplyChange{m_at, m_last - m_at + 1, m_times, {}, {}});
            m_p.currentSceneIndex = m_scene;
        }
        m_p.recount();
    }
    void release() override {}
    int m_scene;
    int64_t m_at, m_last, m_times;
    bool m_edit = true;
};

void finish(Project& p)
{
    p.recount();
    p.notify(Project::FramesChange);
}

// A splice edit from a delete.
Splice removal(frames::DeleteChange d)
{
    return {d.at, 0, std::move(d.removed)};
}

Splice insertion(const frames::InsertChange& c)
{
    return {c.at, c.count, {}};
}

}  // namespace

FrameList& Project::sceneFrames(int scene)
{
    return scenes.at(size_t(scene)).frames;
}

void Project::copyFrames(int scene, int64_t first, int64_t last)
{
    frames::copy_frames(sceneFrames(scene), frameClipboard, first, last);
}

void Project::cutFrames(int scene, int64_t a, int64_t b)
{
    push(new SpliceCommand(*this, QStringLiteral("Cut frames"), scene, [this, a, b](FrameList& frames) {
        frames::CutChange c = frames::cut_frames(frames, frameClipboard, a, b);
        // The command keeps the frames themselves (a scene file's frames stay
        // where the file has them); the clipboard gets copies.
        FrameList copies;
        try {
            copies = frameClipboard;
        } catch (...) {
            frames::undo_cut(frames, frameClipboard, std::move(c));
            throw;
        }
        std::swap(copies, frameClipboard);
        return Splice{c.at, 0, std::move(copies)};
    }));
    finish(*this);
}

// A delete of nothing (first after last) and a paste of an empty clipboard
// change nothing: they run bare, for their refusals, and leave the history
// (its redo steps included) as it is.
void Project::deleteFrames(int scene, int64_t first, int64_t last)
{
    if (first > last)
        frames::del(sceneFrames(scene), first, last);
    else
        push(new SpliceCommand(*this, QStringLiteral("Delete frames"), scene,
                               [=](FrameList& frames) { return removal(frames::del(frames, first, last)); }));
    finish(*this);
}

void Project::deleteTypedFrames(int scene, int64_t s, int64_t e)
{
    push(new SpliceCommand(*this, QStringLiteral("Delete frames"), scene,
                           [=](FrameList& frames) { return removal(frames::delete_dialog(frames, s, e)); }));
    finish(*this);
}

void Project::pasteFrames(int scene, int64_t at)
{
    if (frameClipboard.empty())
        frames::pase(sceneFrames(scene), frameClipboard, at, frame_size());
    else
        push(new SpliceCommand(*this, QStringLiteral("Paste frames"), scene, [this, at](FrameList& frames) {
            return insertion(frames::pase(frames, frameClipboard, at, frame_size()));
        }));
    finish(*this);
}

void Project::pasteTypedFrames(int scene, int64_t n, bool before)
{
    if (frameClipboard.empty())
        frames::paste_dialog(sceneFrames(scene), frameClipboard, n, before, frame_size());
    else
        push(new SpliceCommand(*this, QStringLiteral("Paste frames"), scene, [this, n, before](FrameList& frames) {
            return insertion(frames::paste_dialog(frames, frameClipboard, n, before, frame_size()));
        }));
    finish(*this);
}

void Project::multiplyFrames(int scene, int64_t a, int64_t b, int64_t times)
{
    // Times 0 removes the range, 1 changes no frame (but drops the
    // clipboard, as every multiply does).
    if (times <= 0)
        push(new SpliceCommand(*this, QStringLiteral("Multiply frames"), scene, [this, a, b](FrameList& frames) {
            frames::MultiplyChange c = frames::multiply(frames, frameClipboard, a, b, 0);
            return Splice{c.at, 0, std::move(c.removed)};
        }));
    else if (times == 1)
        frames::multiply(sceneFrames(scene), frameClipboard, a, b, times);
    else
        push(new MultiplyCommand(*this, scene, a, b, times));
    finish(*this);
}

void Project::convertWhite(int scene, frames::WhiteRule rule, int64_t first, int64_t last)
{
    if (first > last) {
        frames::convert_white(sceneFrames(scene), rule, first, last, false);
        recordFrameEdit(QStringLiteral("Colour channel"), scene, {});
        return;
    }
    pushFrameRun(QStringLiteral("Colour channel"), scene, [=](FrameList& frames) {
        frames::WhiteChange w = frames::convert_white(frames, rule, first, last, true);
        effects::GeneratorRun run;
        run.first = size_t(w.first);
        run.overwritten = std::move(w.before);
        return run;
    });
}

void Project::appendFramesInSeries(const QString& name, int scene, std::vector<Frame> frames, int series)
{
    if (frames.empty()) {
        (void)sceneFrames(scene);
        finish(*this);
        return;
    }
    push(new SpliceCommand(
        *this, name, scene,
        [frames = std::move(frames)](FrameList& target) mutable {
            const int64_t at = int64_t(target.size()), count = int64_t(frames.size());
            target.insert(target.end(), std::make_move_iterator(frames.begin()), std::make_move_iterator(frames.end()));
            return Splice{at, count, {}};
        },
        series));
    finish(*this);
}
