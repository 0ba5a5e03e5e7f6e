#pragma once
// The open project: layout, playback copy, grid, frames, selection, chip and
// output settings. The main window owns one; tool windows act on it.
//
// Every change goes through one of its edits (ProjectEdits.cpp): each pushes
// one command on the history holding only what changed and emits changed()
// with what kind of data changed. The canvas tools' gestures are bracketed
// by beginGesture()/endGesture(), so a press-to-release gesture is one command.
#include "effects/ColourEffects.h"
#include "layout/LayoutData.h"
#include "model/ChipFamily.h"
#include "model/records.h"
#include <QObject>
#include <QPoint>
#include <QUndoStack>
#include <functional>

class ProjectCommand;
namespace frames {
enum class WhiteRule;
}
class LayoutJournal;
struct WireLog;
struct WiringHeads;
struct NewProjectRequest;
namespace projectfile {
struct LoadResult;
}

// The layout part (controllers, type and cursor, canvas, input state,
// selection, picture colours, engine, view) comes from LayoutData, which is
// all the engine sees.
class Project : public QObject, public LayoutData {
    Q_OBJECT
public:
    Project();
    ~Project() override;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    ControllerList playbackControllers;  // playback copy, rebuilt from the layout
    std::vector<Scene> scenes;
    int32_t currentSceneIndex = 0;
    std::vector<Frame> frameClipboard;   // frame clipboard
    ChipFamilies chipFamilies;
    Chip chip;
    OutputSettings output;
    QString filePath;
    int32_t frameCountShown = 0;
    int32_t lastFrameNumber = 0;

    // Empties everything and recreates one empty scene, a fresh engine and
    // input state (the model side of the editor reset).
    void reset();

    // Scenes.
    Scene& currentScene() { return scenes.at(size_t(currentSceneIndex)); }
    int appendScene();              // returns the new current index
    void removeCurrentScene();  // the first scene is emptied, never removed
    void setCurrentScene(int n);
    static QString sceneLabel(int index, const QString& languageCode);

    // Rebuilds the playback copy from the layout.
    void rebuildPlaybackCopy();

    // Colour of a light point's cell in a frame (row-major, truncating lookup).
    static int cellIndexOf(const CellRecord& rec, int w);
    // Shows a frame: edit page paints the grid cells, overview page the
    // playback copy. whiteChannel shows w as grey.
    void showFrameOnGrid(const Frame& f, bool whiteChannel);
    void showFrameOnPlayback(const Frame& f, bool whiteChannel);

    int64_t frame_size() const { return int64_t(grid.rows) * grid.columns; }

    // ---- Edits -------------------------------------------------------------
    // What changed, as changed() reports it.
    enum Change : uint32_t {
        LayoutChange = 1,    // controllers, wiring, grid cells, selection
        FramesChange = 2,    // frames of the current scene
        ScenesChange = 4,    // scene list or current scene
        OutputChange = 8,    // output settings
        ProjectChange = 16,  // a new or loaded project replaced everything
    };

    // Wiring: area (mode 1..4, corner 1..4, boundary indices), a module, a
    // single point. Each is one command.
    void wireArea(int mode, int corner, QPoint s, QPoint e);
    bool placeModule(QPoint s, QPoint size, int mode, int corner, bool ownPort);
    void addPoint(QPoint cell);
    // "New port"; deleting the selection; the controller tree (select a
    // controller's points, or continue wiring at the end of a port).
    void newPort();
    bool deleteSelection();
    void treeClick(int controller, int port = -1);

    // The canvas tools work on the engine between these two calls; what they
    // changed becomes one command named `name` (nothing when nothing
    // changed). Wiring tools (single point, area, module) are recorded as a
    // wiring log, the others as a layout delta. Edits called inside an open
    // gesture join it.
    void beginGesture();
    // The same for a gesture that is no wiring whatever the tool (a right
    // click's cancel, which clears the selection).
    void beginLayoutGesture();
    void endGesture(const QString& name);
    bool inGesture() const { return m_gesture != GestureKind::None; }

    // Generators write into the current scene; the command keeps the frames
    // overwritten and the count appended. Returns the frames written.
    // channel: the one being edited (0 RGB, 1 W).
    int runGenerator(effects::Generator g, Frame& canvasFrame, const effects::ColourList& colours, int B,
                     uint8_t channel = 0);
    // Scenes: add (becomes current), delete the current one, choose one.
    int addScene();
    void deleteScene();
    void chooseScene(int n);
    // Frames a tool wrote into a scene itself (capture, import, frame
    // editing), recorded as one undoable edit: run.overwritten holds the old
    // content of frames run.first.., run.appended counts the frames it added
    // at the end of the scene.
    void recordFrameEdit(const QString& name, int scene, effects::GeneratorRun run);
    // Appends frames at the end of a scene as one undoable edit.
    void appendFrames(const QString& name, int scene, std::vector<Frame> frames);
    // Frame editing on a scene (its index): each is one command keeping only
    // the frames it removed or overwrote and the count it inserted. Indices
    // are 0-based; the "typed" forms take frame numbers as typed (1-based).
    // A refusal (frames::FrameRefusal) changes nothing. The clipboard is no
    // part of the document and is shared by all scenes (a cut in one scene
    // pastes into another): copying records nothing, and undo leaves the
    // clipboard as it is. The forms without a scene work on the current one.
    void copyFrames(int scene, int64_t first, int64_t last);
    void cutFrames(int scene, int64_t a, int64_t b);
    void deleteFrames(int scene, int64_t first, int64_t last);
    void deleteTypedFrames(int scene, int64_t s, int64_t e);
    void pasteFrames(int scene, int64_t at);
    void pasteTypedFrames(int scene, int64_t n, bool before);
    void multiplyFrames(int scene, int64_t a, int64_t b, int64_t times);
    void convertWhite(int scene, frames::WhiteRule rule, int64_t first, int64_t last);
    void copyFrames(int64_t first, int64_t last) { copyFrames(currentSceneIndex, first, last); }
    void cutFrames(int64_t a, int64_t b) { cutFrames(currentSceneIndex, a, b); }
    void deleteFrames(int64_t first, int64_t last) { deleteFrames(currentSceneIndex, first, last); }
    void deleteTypedFrames(int64_t s, int64_t e) { deleteTypedFrames(currentSceneIndex, s, e); }
    void pasteFrames(int64_t at) { pasteFrames(currentSceneIndex, at); }
    void pasteTypedFrames(int64_t n, bool before) { pasteTypedFrames(currentSceneIndex, n, before); }
    void multiplyFrames(int64_t a, int64_t b, int64_t times) { multiplyFrames(currentSceneIndex, a, b, times); }
    void convertWhite(frames::WhiteRule rule, int64_t first, int64_t last)
    {
        convertWhite(currentSceneIndex, rule, first, last);
    }
    // Appends to a scene like appendFrames; appends of one series that follow
    // each other in the history are one command (a capture, tick by tick).
    int newFrameSeries() { return ++m_series; }
    void appendFramesInSeries(const QString& name, int scene, std::vector<Frame> frames, int series);
    // Output settings.
    void setOutput(const OutputSettings& o);
    // An edit of a scene's frames that overwrites and appends, run as the
    // first redo() of its command.
    using FrameRunEdit = std::function<effects::GeneratorRun(std::vector<Frame>&)>;
    // A new blank project or a project file replaces the whole document and
    // starts a fresh history (its clean state). The file is read first; on
    // failure nothing changes.
    QString newProject(const NewProjectRequest& r, const CanvasGeometry& panel);
    projectfile::LoadResult load(const QString& path,
                                 const std::function<bool(qint64, qint64)>& progress = {});

    // ---- History -------------------------------------------------------------
    QUndoStack& history() { return m_history; }
    bool canUndo() const;
    bool canRedo() const { return m_history.canRedo(); }
    void undo();
    void redo();
    // The saved state is the clean state of the history.
    void markSaved() { m_history.setClean(); }
    // A fresh history (reset, new project, load).
    void clearHistory();
    // The document was changed in a way the history does not record (a
    // recovered document put in place): the commands before it would undo
    // into data that is no longer theirs, so they go; the document stays
    // marked as changed.
    void editedOutsideHistory(const QString& name);
    // Most bytes the history keeps (default 1 GiB); the oldest commands are
    // dropped beyond it.
    void setHistoryBudget(qint64 bytes);
    qint64 historyBudget() const { return m_budget; }
    qint64 historyBytes() const;
    static constexpr qint64 kDefaultHistoryBudget = qint64(1) << 30;

    // frameCountShown and lastFrameNumber of the current scene (count; last frame,
    // 0 when none). Every edit that changes the frames or the scene calls it.
    void recount();

    // Called by the commands after they applied themselves.
    void notify(uint32_t changes);

signals:
    void changed(uint32_t changes);

private:
    friend class ProjectCommand;
    enum class GestureKind { None, Wiring, Delta };
    void push(ProjectCommand* c);
    void enforceBudget();
    // Runs fn as one layout command (joining an open gesture).
    template <typename Fn>
    auto asGesture(GestureKind kind, const QString& name, Fn fn, int firstController = -1);
    // firstController: the lowest controller a wiring-kind gesture may touch
    // (-1: the cursor's).
    void beginGesture(GestureKind kind, int firstController = -1);
    // The frames of a scene, refusing an index the project lacks.
    std::vector<Frame>& sceneFrames(int scene);
    void pushFrameRun(const QString& name, int scene, FrameRunEdit edit);

    QUndoStack m_history;
    qint64 m_budget = kDefaultHistoryBudget;
    int m_floor = 0;  // commands below this index were dropped
    int m_series = 0;
    GestureKind m_gesture = GestureKind::None;
    std::unique_ptr<WireLog> m_log;
    std::unique_ptr<WiringHeads> m_heads;
    std::unique_ptr<LayoutJournal> m_journal;
};

// Swaps everything a new or loaded project replaces between a and b: the
// layout and grid, scenes, chip, path and counters (not the view, the output
// settings, the chip catalogue or the frame clipboard).
void swap_documents(Project& a, Project& b);
