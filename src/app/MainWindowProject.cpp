// Project file: writing and reading ".mvx" projects.
#include "app/CanvasPanel.h"
#include "model/Language.h"
#include "app/ProgressRunner.h"
#include "app/RecentFiles.h"
#include "app/SidePanel.h"
#include "app/StatusBar.h"
#include "app/MainWindow.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "geometry/Import.h"
#include "layout/LayoutEngine.h"
#include "document/DataOwner.h"
#include "document/NewProject.h"
#include "document/ProjectFile.h"
#include "document/ProjectLoad.h"
#include "model/Settings.h"
#include "render/GlCanvas.h"
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <new>

namespace {

bool chinese(const MainWindow& f)
{
    return lang::chinese(f.languageCode);
}

void say(MainWindow& f, const QString& cn, const QString& en)
{
    if (chinese(f))
        f.messageBox(QStringLiteral("提示"), cn);
    else
        f.messageBox(QStringLiteral("warn"), en);
}

QString cancelText(const MainWindow& f)
{
    return chinese(f) ? QStringLiteral("取消") : QStringLiteral("Cancel");
}

}  // namespace

// Writes the project to project.filePath, so a caller that wants another file sets that first, as
// saveAs does. Returns true after a completed write; cancelling or a failure shows a message and
// returns false.
bool MainWindow::savePrj()
{
    // The player must not repaint cells while their colours are written.
    const bool playing = timeline->Timer1->isActive();
    timeline->Timer1->stop();
    bool saved = false;
    const QString file = project.filePath;
    try {
        // Cancelling reaches this function as OperationCancelled. Being local to the try block,
        // the runner is destroyed before a handler runs, so it is gone by the time a message box
        // opens.
        ProgressRunner progress(this, chinese(*this) ? QStringLiteral("正在保存 %1").arg(file) : QStringLiteral("Saving %1").arg(file),
                                cancelText(*this));
        projectfile::savePrj(project, progress.callback());
        saved = true;
        // Marked after the write has returned, so a failed save leaves the project unsaved and the
        // title's star in place.
        project.markSaved();
        afterSaved(file);
    } catch (const projectfile::DataFolderTaken& e) {
        // Another project's points and frames live in that folder.
        const settings::LangFile ini(m_paths.langFile);
        const QString text = ini.caption(QStringLiteral("ask_data_taken"), languageCode).arg(QFileInfo(e.owner).fileName());
        const QString choice = ask(text, {{QStringLiteral("elsewhere"), ini.caption(QStringLiteral("ask_save_elsewhere"), languageCode)},
                                          {QStringLiteral("cancel"), ini.caption(QStringLiteral("ask_cancel"), languageCode)}});
        if (choice == QLatin1String("elsewhere")) {
            // The player is started again before saveAs, because savePrj runs a second time inside
            // it and takes its own note of whether the timer is active.
            if (playing)
                timeline->Timer1->start();
            return saveAs();
        }
    } catch (const OperationCancelled&) {
        say(*this, QStringLiteral("保存已取消，原有的项目文件没有改变：%1").arg(file),
            QStringLiteral("Saving was cancelled; the project files of %1 are unchanged").arg(file));
    } catch (const TavrinoError& e) {
        say(*this, QStringLiteral("项目保存失败，原有的项目文件没有改变：\n") + e.message(),
            QStringLiteral("The project was not saved; its files are unchanged:\n") + e.message());
    } catch (const std::bad_alloc&) {
        say(*this, QStringLiteral("项目保存失败（内存不足）：%1").arg(file),
            QStringLiteral("Not enough memory to save %1").arg(file));
    }
    if (playing)
        timeline->Timer1->start();
    updateHistoryActions();
    return saved;
}

bool MainWindow::open()
{
    if (!maybeSave())
        return false;
    // The dialog starts in the folder remembered for it, else in the open project's folder, else
    // wherever Qt starts for an empty path.
    QString start = recent::lastFolder(QStringLiteral("OpenDialog1"));
    if (start.isEmpty())
        start = project.filePath.isEmpty() ? QString() : QFileInfo(project.filePath).absolutePath();
    QFileDialog OpenDialog1(this, QString(), start, QStringLiteral("*.MVX (*.mvx)"));
    OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1.setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1.setFileMode(QFileDialog::ExistingFile);
    if (OpenDialog1.exec() != QDialog::Accepted || OpenDialog1.selectedFiles().isEmpty())
        return false;
    const QString path = OpenDialog1.selectedFiles().first();
    recent::setLastFolder(QStringLiteral("OpenDialog1"), path);
    if (!loadFile(path))
        return false;
    // The file now counts as the session's own, so a later Save replaces it without a question as
    // long as its identity on disk still matches.
    setOwnFile(project.filePath);
    recent::addProject(project.filePath);
    return true;
}

bool MainWindow::open(const QString& path)
{
    if (!maybeSave() || !loadFile(path))
        return false;
    setOwnFile(project.filePath);
    recent::addProject(project.filePath);
    return true;
}

// Replaces the open project without asking about unsaved changes, so the callers run maybeSave
// first. They also set the own file themselves, because offerRecovery needs the original's path
// there and not the loaded copy's.
bool MainWindow::loadFile(const QString& path)
{
    // Loaded into a project of its own; the open project stays until the
    // whole file has been read.
    CanvasGeometry geometry = view.canvas;
    geometry.panelWidth = float(Panel3->width());
    geometry.panelHeight = float(Panel3->height());
    projectfile::LoadResult loaded;
    try {
        ProgressRunner progress(this, chinese(*this) ? QStringLiteral("正在打开 %1").arg(path) : QStringLiteral("Opening %1").arg(path),
                                cancelText(*this));
        // Cancelling, a load error and lack of memory all end in this block, before the open
        // project is given up.
        loaded = projectfile::open_checked(path, geometry, progress.callback());
    } catch (const OperationCancelled&) {
        return false;
    } catch (const TavrinoError& e) {
        say(*this, QStringLiteral("项目打开失败，当前项目保持不变：\n") + e.message(),
            QStringLiteral("The project was not opened; the open project stays as it was:\n") + e.message());
        return false;
    } catch (const std::bad_alloc&) {
        say(*this, QStringLiteral("项目打开失败（内存不足）：%1").arg(path),
            QStringLiteral("Not enough memory to open %1").arg(path));
        return false;
    }

    // From here the old project is given up. chs resets the project, so adopt must follow it, and
    // the view is filled after that from the adopted data.
    project.engine->clearGrid();
    project.engine->clearFrameLoop();
    FormDestroy();
    chs();
    projectfile::adopt(project, *loaded.project);
    // The loader's project is no longer needed after adopt; the status text and notices are
    // separate fields of the result and stay usable below.
    loaded.project.reset();
    upload_to_view(project);

    // chs refreshed this tree for the reset project, so it is refreshed again for the loaded one.
    side->refreshControllerTree2();
    status->setPanel(0, loaded.statusText);
    for (const QString& notice : loaded.notices)
        messageBox(QStringLiteral("提示"), notice);
    side->Button1->setText(project.chip.name);
    side->left_tree_ports();
    timelineRefresh();
    set_bottom();
    // A loaded project starts a fresh history (the editor reset cleared it).
    updateHistoryActions();
    fitIfLarger();
    if (canvasView)
        canvasView->update();
    return true;
}

// Same order as loadFile, but the result is marked as edited, so maybeSave asks before it is
// replaced, and the window goes to the first page.
void MainWindow::adoptImport(ImportResult& imported)
{
    project.engine->clearGrid();
    project.engine->clearFrameLoop();
    FormDestroy();
    chs();
    projectfile::adopt(project, *imported.project);
    imported.project.reset();
    // The imported project exists nowhere yet: it is unsaved work.
    project.editedOutsideHistory(QStringLiteral("Import"));
    upload_to_view(project);
    status->setPanel(0, imported.statusText);
    side->Button1->setText(project.chip.name);
    side->refreshControllerTree2();
    side->left_tree_ports();
    // set_bottom is called below as well, so the panels are right even when page 0 was already
    // showing and nothing changes here.
    toolbar->PageControl1->setCurrentIndex(0);
    timelineRefresh();
    set_bottom();
    updateHistoryActions();
    fitIfLarger();
    if (canvasView)
        canvasView->update();
}
