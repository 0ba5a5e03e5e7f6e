// The document's edits and its history: one command per kind of edit, each
// holding only what changed.
#include "document/NewProject.h"
#include "document/Project.h"
#include "document/ProjectCommand.h"
#include "document/ProjectFile.h"
#include "document/ProjectLoad.h"
#include "document/ProjectOutputs.h"
#include "layout/LayoutChanges.h"
#include "layout/LayoutEngine.h"

namespace {

// After the layout changed under the view: positions follow the current zoom
// and the view gets the new lists.
void refresh_layout(Project& p)
{
    p.engine->setLayoutGeometry(p.tools().canvas);
    p.engine->placeAll(p.tools().canvas);
    upload_to_view(p);
}

// Selecting is no command, so the selection of the moment may name points a
// layout command is about to take away or put back: it goes first.
void drop_selection(Project& p)
{
    p.engine->editor().drop_selection();
}

class WiringCommand : public ProjectCommand {
public:
    WiringCommand(Project& p, const QString& name, WiringChange change)
        : ProjectCommand(p, name, Project::LayoutChange, Start::AlreadyApplied), m_change(std::move(change))
    {
    }
    size_t bytes() const override { return m_change.bytes(); }

private:
    void apply(bool forward) override
    {
        drop_selection(m_p);
        if (forward)
            m_change.redo(m_p);
        else
            m_change.undo(m_p);
        refresh_layout(m_p);
    }
    void release() override { m_change = WiringChange({}, {}, {}); }
    WiringChange m_change;
};

class DeltaCommand : public ProjectCommand {
public:
    DeltaCommand(Project& p, const QString& name, LayoutDelta delta)
        : ProjectCommand(p, name, Project::LayoutChange, Start::AlreadyApplied), m_delta(std::move(delta))
    {
    }
    size_t bytes() const override { return m_delta.bytes(); }

private:
    void apply(bool) override
    {
        drop_selection(m_p);
        m_delta.swap(m_p);
        // Undoing a delete or a move selects its points again, as they were
        // when it began.
        if (!m_p.engine->editor().selection_holds())
            drop_selection(m_p);
        refresh_layout(m_p);
    }
    void release() override { m_delta = LayoutDelta(); }
    LayoutDelta m_delta;
};

// Frames overwritten in place and appended at the end of a scene: undo and
// redo swap the overwritten ones and move the appended ones.
class GeneratorCommand : public ProjectCommand {
public:
    // A run that already wrote into the scene (a generator, a capture tool).
    GeneratorCommand(Project& p, const QString& name, int scene, effects::GeneratorRun run)
        : ProjectCommand(p, name, Project::FramesChange, Start::AlreadyApplied), m_scene(scene), m_run(std::move(run))
    {
    }
    // An edit: its first redo() runs `edit`, which returns what it overwrote and appended.
    GeneratorCommand(Project& p, const QString& name, int scene, Project::FrameRunEdit edit)
        : ProjectCommand(p, name, Project::FramesChange), m_scene(scene), m_edit(std::move(edit))
    {
    }
    size_t bytes() const override
    {
        size_t n = sizeof *this;
        for (const auto* v : {&m_run.overwritten, &m_run.removed})
            for (const Frame& f : *v)
                n += sizeof f + f.capacity() * sizeof(Colour);
        return n;
    }

private:
    void apply(bool forward) override
    {
        auto& frames = m_p.scenes.at(size_t(m_scene)).frames;
        if (m_edit) {
            // The edit itself: it leaves the current scene as it is.
            m_run = std::exchange(m_edit, nullptr)(frames);
        } else {
            if (forward)
                effects::redo_run(frames, m_run);
            else
                effects::undo_run(frames, m_run);
            // The frames changed in this scene: it is shown again.
            m_p.currentSceneIndex = m_scene;
        }
        m_p.recount();
    }
    void release() override { m_run = {}; }
    int m_scene;
    effects::GeneratorRun m_run;
    Project::FrameRunEdit m_edit;
};

// Add, delete and choose: the scene list before and after differ by one
// scene at most, plus the current index.
class SceneCommand : public ProjectCommand {
public:
    enum Kind { Add, Delete, Choose };
    SceneCommand(Project& p, const QString& name, Kind kind, int beforeN, int afterN, int index,
                 Scene removed)
        : ProjectCommand(p, name, Project::ScenesChange | Project::FramesChange), m_kind(kind), m_beforeN(beforeN),
          m_afterN(afterN), m_index(index), m_scene(std::move(removed))
    {
    }
    size_t bytes() const override
    {
        size_t n = sizeof *this;
        for (const Frame& f : m_scene.frames)
            n += sizeof f + f.capacity() * sizeof(Colour);
        return n;
    }

private:
    void apply(bool forward) override
    {
        auto& list = m_p.scenes;
        switch (m_kind) {
        case Add:
            if (forward)
                list.insert(list.begin() + m_index, std::move(m_scene));
            else {
                m_scene = std::move(list.at(size_t(m_index)));
                list.erase(list.begin() + m_index);
            }
            break;
        case Delete:
            // m_index is the scene removed, or -1 when the first scene was
            // only emptied; m_scene holds the other version of it.
            if (m_index < 0) {
                std::swap(list.at(0), m_scene);
            } else if (forward) {
                m_scene = std::move(list.at(size_t(m_index)));
                list.erase(list.begin() + m_index);
            } else {
                list.insert(list.begin() + m_index, std::move(m_scene));
            }
            if (forward)
                list.at(size_t(m_afterN)).frames.shrink_to_fit();
            break;
        case Choose:
            // Refuses a scene the project lacks, changing nothing.
            if (forward)
                m_p.setCurrentScene(m_afterN);
            break;
        }
        m_p.currentSceneIndex = forward ? m_afterN : m_beforeN;
        m_p.recount();
    }
    void release() override { m_scene = {}; }
    Kind m_kind;
    int m_beforeN, m_afterN, m_index;
    Scene m_scene;
};

// Holds the settings that are not in force: the new ones until its first
// redo(), the ones before after it.
class OutputCommand : public ProjectCommand {
public:
    OutputCommand(Project& p, const OutputSettings& settings)
        : ProjectCommand(p, QStringLiteral("Output settings"), Project::OutputChange), m_other(settings)
    {
    }
    size_t bytes() const override { return sizeof *this; }
    // A slider drag is many settings in a row: one command keeps the first
    // settings before it.
    bool mergeWith(const QUndoCommand* other) override { return other->id() == id(); }

private:
    MergeId mergeId() const override { return MergeId::OutputSettings; }
    void apply(bool) override { std::swap(m_other, m_p.output); }
    void release() override {}
    OutputSettings m_other;
};

}  // namespace

// ---------------------------------------------------------------------------

void swap_documents(Project& a, Project& b)
{
    std::swap(a.controllers, b.controllers);
    std::swap(a.controllerType, b.controllerType);
    std::swap(a.grid, b.grid);
    std::swap(a.selection, b.selection);
    std::swap(a.pictureColours, b.pictureColours);
    a.engine->swapGrid(*b.engine);
    std::swap(a.playbackControllers, b.playbackControllers);
    std::swap(a.scenes, b.scenes);
    std::swap(a.currentSceneIndex, b.currentSceneIndex);
    std::swap(a.chip, b.chip);
    std::swap(a.filePath, b.filePath);
    std::swap(a.frameCountShown, b.frameCountShown);
    std::swap(a.lastFrameNumber, b.lastFrameNumber);
}

void Project::notify(uint32_t changes)
{
    emit changed(changes);
}

void Project::recount()
{
    const size_t n = currentScene().frames.size();
    frameCountShown = int32_t(n);
    lastFrameNumber = n == 0 ? 0 : int32_t(n - 1);
}

void Project::push(ProjectCommand* c)
{
    {
        // The history's push runs the command's first redo(), which is the
        // edit; the edit tells what changed once the command is in the history.
        const QSignalBlocker quiet(this);
        try {
            m_history.push(c);
        } catch (...) {
            // A refusal in the first redo(): the history never took the command.
            delete c;
            throw;
        }
    }
    enforceBudget();
}

qint64 Project::historyBytes() const
{
    qint64 n = 0;
    for (int i = 0; i < m_history.count(); ++i)
        n += qint64(static_cast<const ProjectCommand*>(m_history.command(i))->bytes());
    return n;
}

void Project::setHistoryBudget(qint64 bytes)
{
    m_budget = std::max<qint64>(bytes, 0);
    enforceBudget();
}

void Project::enforceBudget()
{
    // QUndoStack cannot remove its oldest commands; those over the budget let
    // go of their data and the floor keeps undo from reaching them.
    qint64 total = historyBytes();
    while (total > m_budget && m_floor < m_history.index()) {
        auto* c = const_cast<ProjectCommand*>(static_cast<const ProjectCommand*>(m_history.command(m_floor)));
        total -= qint64(c->bytes());
        c->drop();
        total += qint64(c->bytes());
        ++m_floor;
    }
}

bool Project::canUndo() const
{
    return m_history.canUndo() && m_history.index() > m_floor;
}

void Project::undo()
{
    if (inGesture())
        endGesture(QStringLiteral("Edit"));
    if (canUndo())
        m_history.undo();
}

void Project::redo()
{
    if (inGesture())
        endGesture(QStringLiteral("Edit"));
    if (m_history.canRedo())
        m_history.redo();
}

// ---- Layout ---------------------------------------------------------------

static bool is_wiring_tool(ToolMode k)
{
    return k == ToolSinglePoint || k == ToolModule || k == ToolArea1 || k == ToolArea2 || k == ToolArea3 || k == ToolArea4;
}

void Project::beginGesture()
{
    beginGesture(is_wiring_tool(tools().toolState.currentMode()) ? GestureKind::Wiring : GestureKind::Delta);
}

void Project::beginLayoutGesture()
{
    beginGesture(GestureKind::Delta);
}

void Project::beginGesture(GestureKind kind, int firstController)
{
    if (inGesture())
        return;
    m_gesture = kind;
    if (kind == GestureKind::Wiring) {
        m_log = std::make_unique<WireLog>();
        const int first = firstController >= 0 ? std::min(firstController, controllerType.cursorController) : controllerType.cursorController;
        m_heads = std::make_unique<WiringHeads>(WiringHeads::take(*this, size_t(std::max(first, 0))));
        engine->set_wire_log(m_log.get());
    } else {
        m_journal = std::make_unique<LayoutJournal>(*this);
        engine->set_journal(m_journal.get());
    }
}

void Project::endGesture(const QString& name)
{
    if (!inGesture())
        return;
    const GestureKind kind = m_gesture;
    m_gesture = GestureKind::None;
    if (kind == GestureKind::Wiring) {
        engine->set_wire_log(nullptr);
        WiringHeads after = WiringHeads::take(*this, m_heads->first);
        const bool moved = !m_log->cells.empty() || !after.sameAs(*m_heads);
        std::unique_ptr<WireLog> log = std::move(m_log);
        std::unique_ptr<WiringHeads> before = std::move(m_heads);
        if (moved)
            push(new WiringCommand(*this, name, WiringChange(std::move(*before), std::move(after), std::move(*log))));
    } else {
        engine->set_journal(nullptr);
        std::unique_ptr<LayoutJournal> journal = std::move(m_journal);
        LayoutDelta delta = journal->finish(*this);
        journal.reset();
        // Selecting alone leaves the history and the saved state alone.
        if (!delta.empty() && !delta.onlySelection())
            push(new DeltaCommand(*this, name, std::move(delta)));
    }
    emit changed(LayoutChange);
}

template <typename Fn>
auto Project::asGesture(GestureKind kind, const QString& name, Fn fn, int firstController)
{
    // A different kind of edit, or one that names where it starts, closes
    // the gesture that is open.
    if (inGesture() && (m_gesture != kind || firstController >= 0))
        endGesture(QStringLiteral("Edit"));
    const bool own = !inGesture();
    if (own)
        beginGesture(kind, firstController);
    struct Close {
        Project& p;
        bool own;
        const QString& name;
        ~Close()
        {
            if (own)
                p.endGesture(name);
        }
    } close{*this, own, name};
    return fn();
}

void Project::wireArea(int mode, int corner, QPoint s, QPoint e)
{
    asGesture(GestureKind::Wiring, QStringLiteral("Add area"), [&] { engine->wireAreaRange(mode, corner, s, e); });
}

bool Project::placeModule(QPoint s, QPoint size, int mode, int corner, bool ownPort)
{
    return asGesture(GestureKind::Wiring, QStringLiteral("Add module"),
                     [&] { return engine->place_module(s, size, mode, corner, ownPort); });
}

void Project::addPoint(QPoint cell)
{
    asGesture(GestureKind::Wiring, QStringLiteral("Add point"), [&] { engine->addSinglePoint(cell); });
}

// "New port" and choosing a port in the tree only move the wiring cursor
// (and may add an empty controller): the cursor and the controller heads are
// all the command keeps, as for a wiring without points.
void Project::newPort()
{
    asGesture(GestureKind::Wiring, QStringLiteral("New port"), [&] { engine->new_port(); },
              std::max(controllerType.cursorController, 0));
}

bool Project::deleteSelection()
{
    return asGesture(GestureKind::Delta, QStringLiteral("Delete"), [&] { return engine->editor().delcirClick(); });
}

void Project::treeClick(int controller, int port)
{
    if (port >= 0) {
        asGesture(GestureKind::Wiring, QStringLiteral("Choose port"),
                  [&] { engine->editor().TreeView1Click(controller, port); }, std::max(controller, 0));
        return;
    }
    asGesture(GestureKind::Delta, QStringLiteral("Select controller"),
              [&] { engine->editor().TreeView1Click(controller, port); });
}

// ---- Frames and scenes ------------------------------------------------------

int Project::runGenerator(effects::Generator g, Frame& canvasFrame, const effects::ColourList& colours, int B,
                          uint8_t channel)
{
    static const char* names[] = {"Push left", "Push right", "Push up", "Push down", "Whole canvas"};
    effects::GeneratorRun run;
    const size_t before = currentScene().frames.size();
    auto record = [&] {
        // What was appended, also when the run stopped part way.
        run.appended = currentScene().frames.size() - std::min(before, currentScene().frames.size());
        recount();
        push(new GeneratorCommand(*this, QString::fromLatin1(names[int(g)]), currentSceneIndex, std::move(run)));
        emit changed(FramesChange);
    };
    int written = 0;
    try {
        written = effects::run_generator(g, frame_target(*this, channel), canvasFrame, colours, B, &run);
    } catch (...) {
        // Out of memory part way: the frames already written stay, and so
        // does the way back.
        if (!run.overwritten.empty() || currentScene().frames.size() != before)
            record();
        throw;
    }
    if (written > 0)
        record();
    else
        emit changed(FramesChange);  // a run that wrote nothing still ends with the scene published
    return written;
}

void Project::recordFrameEdit(const QString& name, int scene, effects::GeneratorRun run)
{
    recount();
    if (!run.overwritten.empty() || run.appended > 0)
        push(new GeneratorCommand(*this, name, scene, std::move(run)));
    emit changed(FramesChange);
}

void Project::pushFrameRun(const QString& name, int scene, FrameRunEdit edit)
{
    push(new GeneratorCommand(*this, name, scene, std::move(edit)));
    emit changed(FramesChange);
}

void Project::appendFrames(const QString& name, int scene, std::vector<Frame> frames)
{
    if (frames.empty()) {
        (void)scenes.at(size_t(scene));  // refuses a scene the project lacks, as an append does
        recordFrameEdit(name, scene, {});
        return;
    }
    pushFrameRun(name, scene, [frames = std::move(frames)](std::vector<Frame>& target) mutable {
        effects::GeneratorRun run;
        run.first = target.size();
        run.appended = frames.size();
        target.insert(target.end(), std::make_move_iterator(frames.begin()), std::make_move_iterator(frames.end()));
        return run;
    });
}

int Project::addScene()
{
    const int n = int(scenes.size());
    push(new SceneCommand(*this, QStringLiteral("Add scene"), SceneCommand::Add, currentSceneIndex, n, n, {}));
    emit changed(ScenesChange | FramesChange);
    return n;
}

void Project::deleteScene()
{
    const int before = currentSceneIndex;
    if (currentSceneIndex > 0 && size_t(currentSceneIndex) >= scenes.size()) {
        // A stale index: nothing is removed, the last scene becomes current.
        removeCurrentScene();
        chooseScene(currentSceneIndex);
        return;
    }
    // The removed scene moves into the command; the first scene is only
    // emptied (the command swaps it with an empty one of the same number).
    // The last scene becomes current.
    const int index = currentSceneIndex > 0 ? currentSceneIndex : -1;
    const int after = int(scenes.size()) - (index < 0 ? 1 : 2);
    Scene emptied;
    if (index < 0)
        emptied.frameCount = scenes.at(0).frameCount;
    push(new SceneCommand(*this, QStringLiteral("Delete scene"), SceneCommand::Delete, before, after, index,
                          std::move(emptied)));
    emit changed(ScenesChange | FramesChange);
}

void Project::chooseScene(int n)
{
    if (n == currentSceneIndex) {
        setCurrentScene(n);
        recount();
    } else {
        push(new SceneCommand(*this, QStringLiteral("Choose scene"), SceneCommand::Choose, currentSceneIndex, n, n, {}));
    }
    emit changed(ScenesChange | FramesChange);
}

void Project::setOutput(const OutputSettings& o)
{
    push(new OutputCommand(*this, o));
    emit changed(OutputChange);
}

// ---- Whole documents ------------------------------------------------------

QString Project::newProject(const NewProjectRequest& r, const CanvasGeometry& panel)
{
    auto fresh = std::make_unique<Project>();
    const QString status = new_project(*fresh, r, panel);
    swap_documents(*this, *fresh);
    viewNewGrid();
    clearHistory();
    upload_to_view(*this);
    emit changed(ProjectChange | LayoutChange | ScenesChange | FramesChange);
    return status;
}

projectfile::LoadResult Project::load(const QString& path, const std::function<bool(qint64, qint64)>& progress)
{
    projectfile::LoadResult r = projectfile::open_checked(path, tools().canvas, progress);
    swap_documents(*this, *r.project);
    r.project.reset();
    viewNewGrid();
    clearHistory();
    upload_to_view(*this);
    emit changed(ProjectChange | LayoutChange | ScenesChange | FramesChange);
    return r;
}

namespace {

// Stands for an edit the history cannot undo; nothing below it can be undone.
class BarrierCommand : public ProjectCommand {
public:
    BarrierCommand(Project& p, const QString& name) : ProjectCommand(p, name, Project::FramesChange) {}
    size_t bytes() const override { return sizeof *this; }

private:
    void apply(bool) override {}
    void release() override {}
};

}  // namespace

void Project::editedOutsideHistory(const QString& name)
{
    m_gesture = GestureKind::None;
    m_history.clear();
    push(new BarrierCommand(*this, name));
    // The barrier also marks the document as changed.
    m_floor = m_history.index();
}

void Project::clearHistory()
{
    if (engine) {
        engine->set_wire_log(nullptr);
        engine->set_journal(nullptr);
    }
    m_gesture = GestureKind::None;
    m_log.reset();
    m_heads.reset();
    m_journal.reset();
    m_history.clear();
    m_floor = 0;
    m_history.setClean();
}
