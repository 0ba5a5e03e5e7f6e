// Frame editing as commands: cut, delete, paste, multiply, the white
// conversions and appends in series.
#include "document/Project.h"
#include "document/ProjectCommand.h"
#include "frames/FrameOps.h"
#include "frames/WhiteChannel.h"
#include <iterator>

using frames::FrameList;

namespace {

using Diff = FrameList::difference_type;

// Frames at..at+live-1 of a scene stand where `held` stood (or the other way
// round): undo and redo swap the two, moving references only. A delete holds
// what it removed, a paste nothing until it is undone.
class SpliceCommand : public ProjectCommand {
public:
    SpliceCommand(Project& p, const QString& name, int scene, int64_t at, int64_t live, FrameList held,
                  int series = 0)
        : ProjectCommand(p, name, Project::FramesChange),
          m_scene(scene),
          m_at(at),
          m_live(live),
          m_held(std::move(held)),
          m_series(series)
    {
    }
    size_t bytes() const override
    {
        size_t n = sizeof *this + m_held.capacity() * sizeof(Frame);
        for (const Frame& f : m_held)
            n += f.capacity() * sizeof(Colour);
        return n;
    }
    int id() const override { return m_series > 0 ? 2 : -1; }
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
    void apply(bool) override
    {
        auto& frames = m_p.scenes.at(size_t(m_scene)).frames;
        const auto b = frames.begin() + Diff(m_at);
        FrameList out(std::make_move_iterator(b), std::make_move_iterator(b + Diff(m_live)));
        frames.erase(b, b + Diff(m_live));
        frames.insert(frames.begin() + Diff(m_at), std::make_move_iterator(m_held.begin()),
                      std::make_move_iterator(m_held.end()));
        m_live = int64_t(m_held.size());
        m_held = std::move(out);
        m_p.currentSceneIndex = m_scene;
        m_p.recount();
    }
    void release() override { m_held = {}; }
    int m_scene;
    int64_t m_at, m_live;
    FrameList m_held;
    int m_series;
};

// Every frame of at..at+count-1 repeated `times` times in place: undo keeps
// the first of each group, redo copies them again, so nothing is held.
class MultiplyCommand : public ProjectCommand {
public:
    MultiplyCommand(Project& p, int scene, int64_t at, int64_t count, int64_t times)
        : ProjectCommand(p, QStringLiteral("Multiply frames"), Project::FramesChange),
          m_scene(scene),
          m_at(at),
          m_count(count),
          m_times(times)
    {
    }
    size_t bytes() const override { return sizeof *this; }

private:
    void apply(bool forward) override
    {
        auto& frames = m_p.scenes.at(size_t(m_scene)).frames;
        FrameList none;  // the history leaves the clipboard alone
        if (forward)
            frames::multiply(frames, none, m_at, m_at + m_count - 1, m_times);
        else
            frames::undo_multiply(frames, none, frames::MultiplyChange{m_at, m_count, m_times, {}, {}});
        m_p.currentSceneIndex = m_scene;
        m_p.recount();
    }
    void release() override {}
    int m_scene;
    int64_t m_at, m_count, m_times;
};

void finish(Project& p)
{
    p.recount();
    p.notify(Project::FramesChange);
}

}  // namespace

void Project::copyFrames(int64_t first, int64_t last)
{
    frames::copy_frames(currentScene().frames, frameClipboard, first, last);
}

void Project::cutFrames(int64_t a, int64_t b)
{
    auto& scene = currentScene().frames;
    frames::CutChange c = frames::cut_frames(scene, frameClipboard, a, b);
    // The command keeps the frames themselves (a scene file's frames stay
    // where the file has them); the clipboard gets copies.
    FrameList copies;
    try {
        copies = frameClipboard;
    } catch (...) {
        frames::undo_cut(scene, frameClipboard, std::move(c));
        throw;
    }
    std::swap(copies, frameClipboard);
    push(new SpliceCommand(*this, QStringLiteral("Cut frames"), currentSceneIndex, c.at, 0, std::move(copies)));
    finish(*this);
}

void Project::deleteFrames(int64_t first, int64_t last)
{
    frames::DeleteChange d = frames::del(currentScene().frames, first, last);
    if (!d.removed.empty())
        push(new SpliceCommand(*this, QStringLiteral("Delete frames"), currentSceneIndex, d.at, 0, std::move(d.removed)));
    finish(*this);
}

void Project::deleteTypedFrames(int64_t s, int64_t e)
{
    frames::DeleteChange d = frames::delete_dialog(currentScene().frames, s, e);
    if (!d.removed.empty())
        push(new SpliceCommand(*this, QStringLiteral("Delete frames"), currentSceneIndex, d.at, 0, std::move(d.removed)));
    finish(*this);
}

void Project::pasteFrames(int64_t at)
{
    const frames::InsertChange c = frames::pase(currentScene().frames, frameClipboard, at, frame_size());
    if (c.count > 0)
        push(new SpliceCommand(*this, QStringLiteral("Paste frames"), currentSceneIndex, c.at, c.count, {}));
    finish(*this);
}

void Project::pasteTypedFrames(int64_t n, bool before)
{
    const frames::InsertChange c =
        frames::paste_dialog(currentScene().frames, frameClipboard, n, before, frame_size());
    if (c.count > 0)
        push(new SpliceCommand(*this, QStringLiteral("Paste frames"), currentSceneIndex, c.at, c.count, {}));
    finish(*this);
}

void Project::multiplyFrames(int64_t a, int64_t b, int64_t times)
{
    frames::MultiplyChange c = frames::multiply(currentScene().frames, frameClipboard, a, b, times);
    if (c.times == 0)
        push(new SpliceCommand(*this, QStringLiteral("Multiply frames"), currentSceneIndex, c.at, 0, std::move(c.removed)));
    else if (c.times > 1)
        push(new MultiplyCommand(*this, currentSceneIndex, c.at, c.count, c.times));
    finish(*this);
}

void Project::convertWhite(frames::WhiteRule rule, int64_t first, int64_t last)
{
    frames::WhiteChange w = frames::convert_white(currentScene().frames, rule, first, last, true);
    effects::GeneratorRun run;
    run.first = size_t(w.first);
    run.overwritten = std::move(w.before);
    recordFrameEdit(QStringLiteral("Colour channel"), currentSceneIndex, std::move(run));
}

void Project::appendFramesInSeries(const QString& name, int scene, std::vector<Frame> frames, int series)
{
    auto& target = scenes.at(size_t(scene)).frames;
    const int64_t at = int64_t(target.size()), count = int64_t(frames.size());
    target.insert(target.end(), std::make_move_iterator(frames.begin()), std::make_move_iterator(frames.end()));
    if (count > 0)
        push(new SpliceCommand(*this, name, scene, at, count, {}, series));
    finish(*this);
}
