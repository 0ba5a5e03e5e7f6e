// The window's side of the project's history: undo and redo entries with the
// command's name, their shortcuts, the title's "*", and what the window
// refreshes when the project reports a change.
#include "app/AppPaths.h"
#include "model/Language.h"
#include "app/SidePanel.h"
#include "app/MainWindow.h"
#include "app/TimelinePanel.h"
#include "app/TimelineGrid.h"
#include "app/ToolGuard.h"
#include "app/ToolPages.h"
#include "model/Settings.h"
#include "render/GlCanvas.h"
#include <QAction>
#include <algorithm>
#include <QFileInfo>
#include <QKeySequence>

namespace {

// Chinese names of the commands the project pushes (English is the name itself).
QString chineseName(const QString& name)
{
    // Built once, on the first call. The keys must match the pushed names letter for letter; a
    // name without an entry comes back unchanged and so shows in English.
    static const QHash<QString, QString> names{
        {QStringLiteral("Add area"), QStringLiteral("区域添加")},
        {QStringLiteral("Add module"), QStringLiteral("模组添加")},
        {QStringLiteral("Add point"), QStringLiteral("单点添加")},
        {QStringLiteral("Paint points"), QStringLiteral("绘制点")},
        {QStringLiteral("Select"), QStringLiteral("选择")},
        {QStringLiteral("Move"), QStringLiteral("移动")},
        {QStringLiteral("Delete"), QStringLiteral("删除")},
        {QStringLiteral("New port"), QStringLiteral("新端口")},
        {QStringLiteral("Select controller"), QStringLiteral("选择控制器")},
        {QStringLiteral("Choose port"), QStringLiteral("选择端口")},
        {QStringLiteral("Cancel"), QStringLiteral("取消")},
        {QStringLiteral("Edit"), QStringLiteral("编辑")},
        {QStringLiteral("Push left"), QStringLiteral("左推")},
        {QStringLiteral("Push right"), QStringLiteral("右推")},
        {QStringLiteral("Push up"), QStringLiteral("上推")},
        {QStringLiteral("Push down"), QStringLiteral("下推")},
        {QStringLiteral("Whole canvas"), QStringLiteral("整体")},
        {QStringLiteral("Add scene"), QStringLiteral("添加花样")},
        {QStringLiteral("Delete scene"), QStringLiteral("删除花样")},
        {QStringLiteral("Choose scene"), QStringLiteral("选择花样")},
        {QStringLiteral("Output settings"), QStringLiteral("输出设置")},
        {QStringLiteral("Text"), QStringLiteral("文字")},
        {QStringLiteral("Animation"), QStringLiteral("动画导入")},
        {QStringLiteral("Delete frames"), QStringLiteral("删除帧")},
        {QStringLiteral("Cut frames"), QStringLiteral("剪贴帧")},
        {QStringLiteral("Paste frames"), QStringLiteral("粘贴帧")},
        {QStringLiteral("Multiply frames"), QStringLiteral("加倍帧")},
        {QStringLiteral("Colour channel"), QStringLiteral("颜色通道")},
        {QStringLiteral("Test pattern"), QStringLiteral("测试图案")},
    };
    return names.value(name, name);
}

}  // namespace

// Ties the toolbar's two actions and the project's signals to this window. The toolbar must exist
// by then. The two calls at the end set the first state, since the signals report later changes
// only.
void MainWindow::connectHistory()
{
    QAction* undo = toolbar->m_undo;
    QAction* redo = toolbar->m_redo;
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // The home menu is a popup; the window carries the actions so their
    // shortcuts work while it is closed.
    for (QAction* a : {undo, redo}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(undo, &QAction::triggered, this, &MainWindow::m_undoClick);
    connect(redo, &QAction::triggered, this, &MainWindow::m_redoClick);
    QUndoStack& h = project.history();
    connect(&h, &QUndoStack::indexChanged, this, &MainWindow::updateHistoryActions);
    // Saving can change the clean state without moving the index, so the title's star has a signal
    // of its own.
    connect(&h, &QUndoStack::cleanChanged, this, &MainWindow::updateTitle);
    connect(&project, &Project::changed, this, &MainWindow::projectChanged);
    updateHistoryActions();
    updateTitle();
}

// The history stores the English name and the translation happens here, at display time, so a
// language switch leaves the stored commands alone.
QString MainWindow::commandCaption(const QString& name) const
{
    return lang::pick(languageCode, chineseName(name), name);
}

// Captions are read from the language file on each call, so a changed languageCode shows up at the
// next one. With the caption "Undo" and "Move" as the top command the entry reads "Undo Move";
// with nothing to undo it is the bare caption, disabled.
void MainWindow::updateHistoryActions()
{
    const settings::LangFile ini(m_paths.langFile);
    const QUndoStack& h = project.history();
    QAction* undo = toolbar->m_undo;
    QAction* redo = toolbar->m_redo;
    const QString undoText = ini.caption(QStringLiteral("m_undo"), languageCode);
    const QString redoText = ini.caption(QStringLiteral("m_redo"), languageCode);
    undo->setEnabled(project.canUndo());
    redo->setEnabled(project.canRedo());
    undo->setText(project.canUndo() ? undoText + QLatin1Char(' ') + commandCaption(h.undoText()) : undoText);
    redo->setText(project.canRedo() ? redoText + QLatin1Char(' ') + commandCaption(h.redoText()) : redoText);
    updateTitle();
    if (guard)
        guard->updateHint();
}

// The name is the file name without its last suffix: wall.v2.mvx gives "wall.v2", and "wall.v2*"
// while the history is not clean.
void MainWindow::updateTitle()
{
    const QString name = project.filePath.isEmpty() ? QStringLiteral("Tavrino")
                                                      : QFileInfo(project.filePath).completeBaseName();
    setWindowTitle(project.history().isClean() ? name : name + QLatin1Char('*'));
}

void MainWindow::m_undoClick()
{
    // Sent before the step, so slots connected directly still see the project as it was;
    // m_redoClick keeps the same order.
    emit historyStepComing();
    project.undo();
}

void MainWindow::m_redoClick()
{
    emit historyStepComing();
    project.redo();
}

// The argument is a set of bits and one report can carry several, so each part of the window tests
// its own. The playback copy is rebuilt here while page 2 is shown; after changes made on another
// page, set_bottom rebuilds it when page 2 is entered.
void MainWindow::projectChanged(uint32_t changes)
{
    if (changes & (Project::FramesChange | Project::ScenesChange | Project::ProjectChange))
        timelineRefresh();
    // A scene chosen in the scene tree is already shown there; the tree is
    // only rebuilt when it differs (never under its own signal).
    if ((changes & (Project::ScenesChange | Project::ProjectChange)) && !side->scenesShown())
        side->refreshControllerTree2();
    // The controller tree follows the layout itself (SidePanel).
    if ((changes & (Project::LayoutChange | Project::ProjectChange)) && currentPage() == 2)
        project.rebuildPlaybackCopy();
    updateHistoryActions();
    if (canvasView)
        canvasView->update();
}

void MainWindow::showCursorFrame()
{
    const auto& frames = project.currentScene().frames;
    // The empty check has to come before the clamp below: with no frames the upper bound would be
    // -1, lower than the lower bound 0, which std::clamp does not allow.
    if (frames.empty() || currentPage() == 0)
        return;
    // Channel 0 has its cursor in StringGrid1, the other channels in StringGrid2. The column is
    // then clamped to the frames: with 12 frames, column 15 shows frame 11 and column -1 shows
    // frame 0.
    const int col = view.canvas.editedChannel == 0 ? timeline->StringGrid1->Col() : timeline->StringGrid2->Col();
    timeline->showFrame(frames[size_t(std::clamp(col, 0, int(frames.size()) - 1))]);
}
