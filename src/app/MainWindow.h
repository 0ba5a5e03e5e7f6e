#pragma once
// The main window. It owns the open project and composes the toolbar pages,
// the side panel, the canvas panel, the timeline panel and the status bar;
// each part keeps the handlers of its own controls.
#include "app/AppPaths.h"
#include "app/WindowContext.h"
#include "layout/CanvasGestures.h"
#include "document/Project.h"
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class Autosave;
class CanvasPanel;
class CommissionTools;
class KeyBindings;
class ToolGuard;
class GlCanvas;
class QSplitter;
class QToolButton;
class QTreeWidgetItem;
class SidePanel;
class StatusBar;
class Controller;
class TimelinePanel;
class ToolPages;
struct ImportResult;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const AppPaths& paths = AppPaths::standard(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the canvas shows and how the tools are set: the window's, not the
    // document's (zoom, pan, panel size, edited channel, tool state).
    ViewState view;
    Project project;
    QString languageCode = QStringLiteral("cn");
    QString Filename;      // settings file last opened
    QString supportEmail;  // shown in English error boxes
    QString mediaFilter;  // filter of the media open dialog (video button)

    ToolPages* toolbar = nullptr;       // ToolBar1: home button and PageControl1
    SidePanel* side = nullptr;          // r1
    CanvasPanel* Panel3 = nullptr;
    TimelinePanel* timeline = nullptr;  // Panel5
    StatusBar* status = nullptr;       // StatusBar
    CommissionTools* commission = nullptr;  // test patterns, wiring diagram, power
    KeyBindings* keys = nullptr;  // shortcuts, tooltips, the shortcuts page
    ToolGuard* guard = nullptr;   // guidance without a project, inert controls disabled
    QSplitter *spl1 = nullptr, *spl2 = nullptr;

    const AppPaths& paths() const { return m_paths; }
    // 0 design, 1 edit, 2 overview.
    int currentPage() const;
    QToolButton* tool(const QString& name) const;
    Controller* currentController();

    // Message boxes go through here so tests can record them instead.
    std::function<void(const QString& caption, const QString& text)> messageBox;
    // "New or Open project" guidance.
    void showGuidance();
    // Error box of operation n (1..5): Chinese text, or "mailto<n>:" + address.
    void showError(int n, const QString& chineseText);

    // Tool windows (NewProjectDialog new project, ModuleDialog module, ImportDialog import, …) are
    // created by the program's start and registered here under their class
    // name; the main window shows them centred over itself.
    void registerToolWindow(const QString& name, QWidget* window);
    // What a tool window is given: the project, the view, the language, the
    // message box and the data files, never this window itself.
    WindowContext windowContext();
    QWidget* toolWindow(const QString& name) const;
    bool showToolWindow(const QString& name);

    void FormCreate();
    void FormDestroy();
    void applyLanguage(const QString& lang);
    void N2Click();
    void N3Click();
    void homeClick();
    void m_newClick();
    void m_openClick();
    void m_saveClick();
    void m_exitClick();

    // Project file (MainWindowProject.cpp).
    bool savePrj();
    bool open();
    // Loads the project file at path (open() asks for it with OpenDialog1).
    bool open(const QString& path);
    // Drops the open project for one the import dialog made and shows it.
    void adoptImport(ImportResult& imported);

    // Editor reset and page layout.
    void chs();
    void set_bottom();
    void centreGrid();
    void Panel3Resize();
    void page1_rsize();
    void PageControl1Change();

    // After the current scene's frames changed (effects, frame editing, loading).
    void timelineRefresh();
    // Shows the current scene's frame under the timeline cursor (edit and overview pages).
    void showCursorFrame();

    // History (MainWindowHistory.cpp): undo and redo, their menu entries, the
    // title's "*" while the project differs from its saved state.
    void m_undoClick();
    void m_redoClick();
    void updateHistoryActions();
    void updateTitle();
    // Menu text of a command name in the language shown.
    QString commandCaption(const QString& name) const;
    // Preview of a frame that is not stored (h x w colours), e.g. from the text effect.
    void previewFrame(const Frame& frame);

    // Design tools.
    void b_bmpClick();
    void i_dxfClick();
    void s_addcirClick();
    void m_newportClick();
    void m_addpixClick();
    void blockClick();
    void wiringPatternClick(int pattern);  // S1 … Z1: 1 … 4
    void moduleClick();
    void selectClick();
    void stackedClick();
    void p_all_selectClick();
    void p_part_selectClick();
    // Edit page: colour-effect editor (EffectEditor) and SD-card output (SdExportDialog).
    void AnimatioClick();
    void oubsdClick();
    // Edit page: video window (VideoWindow) and screen capture (ScreenCaptureWindow).
    QString mediaPath;
    std::function<QString()> chooseMedia;  // the media open dialog hyopen; empty: cancelled
    void videoClick();
    void wordClick();  // the text window TextWindow
    void screenshotClick();
    // DXF and picture export of the layout (MainWindowExport.cpp). The save
    // dialogs go through chooseExportFile (dialog name "Savedxf" or
    // "savebmp"; empty: cancelled) so tests can stand in for them.
    void outdxfClick();
    void out_autocad();
    void outbmpClick();
    std::function<QString(const QString& dialog)> chooseExportFile;

    // Fresh canvas for the geometry, controller type and chip already set in
    // view.canvas and project.controllerType / chip: a blank grid, or one cell per
    // pixel of a picture. False (after the error box) when it failed.
    bool newCanvas();
    bool newCanvas(const QImage& bitmap);
    // The whole grid centred in the canvas (Ctrl+0); after a new or opened
    // project only when the grid would not fit at its spacing.
    void fitToWindow();
    void fitIfLarger();

    // The canvas view on Panel3 (made by chs); the project's uploads reach it.
    GlCanvas* canvasView = nullptr;
    void createCanvasView();
    // Gesture state of the canvas: pp1, pp2, startCell, endCell, the slot
    // mirrors slotState, moduleSize and the module preview modulePreview.
    CanvasGestures gestures{project};
    // Handlers the view forwards its events to (positions in view pixels).
    void Panel3MouseDown(Qt::MouseButton button, QPoint pos);
    void Panel3MouseMove(QPoint pos);
    void Panel3MouseUp(Qt::MouseButton button, QPoint pos);
    void FormMouseWheel(int delta, QPoint globalPos);
    void FormPaint();
    void delcirClick();
    void f1_b2Click();
    void TreeView1Click(QTreeWidgetItem* node);
    // Name of the command a canvas gesture of the current tool becomes.
    QString gestureName() const;

    // Cursor from "cur/<name>" under the working directory, if it loads.
    std::optional<QCursor> loadCursor(const QString& name) const;

    // Keeping the user's work (MainWindowSafety.cpp): the unsaved-changes
    // question, Save As, confirmed overwrites, recent projects, dropped
    // files, autosave and recovery, the remembered window layout.
    struct Choice {
        QString name, text;
    };
    // A modal question; the name of the choice taken, "" when the box was
    // closed. The last choice is the one Escape takes.
    std::function<QString(const QString& text, const std::vector<Choice>& choices)> ask;
    // The save dialog of Save As (start: the folder or file it opens at);
    // empty: cancelled.
    std::function<QString(const QString& start)> chooseSavePath;
    // True when the document may be replaced: it has no changes, or the user
    // saved them or chose to drop them.
    bool maybeSave();
    // Save: asks before replacing a file not opened or saved in this session.
    bool saveClick();
    bool saveAs();
    // New: the unsaved-changes question, then the new-project dialog.
    void newClick();
    // The path a new project is to be saved at: false (after the box) when
    // its folder cannot be written or the user keeps the project already there.
    bool newProjectPathOk(const QString& path);
    // Offers the newest recovery copy an earlier editor left; true when one was opened.
    bool offerRecovery();
    // Opens a dropped project, or imports a drawing, picture or video as its button would.
    bool openDropped(const QString& file);
    // The project file opened or saved in this session, as it was then:
    // Save writes over it without asking while it is still that file.
    void setOwnFile(const QString& path);
    // As it was when `identity` (fileIdentity) was taken, in an earlier run.
    void setOwnFile(const QString& path, const QString& identity);
    bool isOwnFile(const QString& path) const;
    Autosave* autosave = nullptr;
    QAction* m_saveas = nullptr;
    QMenu* m_recent = nullptr;

signals:
    // The shown page changed (after the page layout ran).
    void pageChanged(int page);
    // The editor was reset: the project's engine and lists are new.
    void editorReset();
    // A right click on the canvas, before it ends the tools.
    void canvasRightClick();
    // Undo or redo is about to run: tools record what they hold first.
    void historyStepComing();

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildUi();
    void connectParts();
    void setUpSafety();
    void safetyCaptions();
    void afterSaved(const QString& path);
    // The window closes for good: its layout is kept, the recovery copy goes.
    void windowClosing();
    // The body of open(path): loads without asking.
    bool loadFile(const QString& path);
    void connectHistory();
    // What the window does when the project reports a change.
    void projectChanged(uint32_t changes);
    bool hasGrid() const;
    void popupAtButton(QMenu* menu, QToolButton* b);

    AppPaths m_paths;
    QString m_ownPath, m_ownStamp;
    QString m_autosaveProblem;  // why the last recovery copy failed; empty once one is written
    QMap<QString, QPointer<QWidget>> m_toolWindows;
};
