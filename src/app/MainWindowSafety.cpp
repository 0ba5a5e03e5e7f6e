// Keeping the user's work: the unsaved-changes question before the document
// is replaced or the window closes, Save As and confirmed overwrites, recent
// projects, dropped files, autosave and recovery, and the window's layout
// remembered between runs.
#include "app/Autosave.h"
#include "app/RecentFiles.h"
#include "app/StatusBar.h"
#include "app/MainWindow.h"
#include "app/ImportDialog.h"
#include "app/ToolPages.h"
#include "document/ProjectFile.h"
#include "model/Language.h"
#include "model/Settings.h"
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryFile>

namespace {

enum class Dropped { None, Project, Drawing, Picture, Video };

// Goes by the suffix alone, in any letter case, so WALL.DXF is a drawing; the content is not
// looked at. An empty path has no suffix and gives None, so the drag handlers can pass on
// localFileOf's result as it is.
Dropped kindOf(const QString& file)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("mvx"))
        return Dropped::Project;
    if (ext == QLatin1String("dxf"))
        return Dropped::Drawing;
    static const QStringList pictures{"bmp", "png", "jpg", "jpeg", "gif"};
    if (pictures.contains(ext))
        return Dropped::Picture;
    static const QStringList videos{"3gp", "asf", "avi", "flv", "mkv", "mov", "mp4", "mpeg", "mpg", "ts", "vob", "wmv", "webm"};
    if (videos.contains(ext))
        return Dropped::Video;
    return Dropped::None;
}

QString localFileOf(const QMimeData* m)
{
    // One local file is accepted; several files, a web address or no data give an empty path. The
    // null and size tests come first, as first() needs a list with an entry.
    if (!m || !m->hasUrls() || m->urls().size() != 1 || !m->urls().first().isLocalFile())
        return {};
    return m->urls().first().toLocalFile();
}

}  // namespace

// Sets up the questions, menu entries, autosave and remembered layout. The toolbar with its menu
// actions, the status bar and both splitters must exist before this runs, since it uses them
// straight away.
void MainWindow::setUpSafety()
{
    // The answer is the name of the chosen button, not its caption, so callers compare fixed words
    // in either language. The order of the choices matters: the first is the default button, and
    // the last is what Escape or closing the box answers, so the choice that changes nothing
    // belongs at the end.
    ask = [this](const QString& text, const std::vector<Choice>& choices) -> QString {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Tavrino"), text, QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("question"));
        QPushButton* last = nullptr;
        for (const Choice& c : choices) {
            last = box.addButton(c.text, c.name == QLatin1String("cancel") ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
            last->setObjectName(c.name);
            if (&c == &choices.front())
                box.setDefaultButton(last);
        }
        box.setEscapeButton(last);
        box.exec();
        const QAbstractButton* clicked = box.clickedButton();
        return clicked ? clicked->objectName() : QString();
    };
    chooseSavePath = [this](const QString& start) -> QString {
        QFileDialog d(this, QString(), start, QStringLiteral("*.MVX (*.mvx)"));
        d.setObjectName(QStringLiteral("SaveDialog1"));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(QStringLiteral("mvx"));
        // The window asks itself, in its own words, before replacing a file.
        d.setOption(QFileDialog::DontConfirmOverwrite);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        return d.selectedFiles().first();
    };

    ToolPages& t = *toolbar;
    m_saveas = new QAction(t.PopupMenu1);
    m_saveas->setObjectName(QStringLiteral("m_saveas"));
    m_saveas->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    m_saveas->setShortcutContext(Qt::WindowShortcut);
    addAction(m_saveas);
    t.PopupMenu1->insertAction(t.m_undo, m_saveas);
    connect(m_saveas, &QAction::triggered, this, &MainWindow::saveAs);
    m_recent = new QMenu(t.PopupMenu1);
    m_recent->setObjectName(QStringLiteral("m_recent"));
    t.PopupMenu1->insertMenu(t.m_save, m_recent);
    // The list is filled each time the menu opens, so it can show projects opened or saved since;
    // choosing one goes through open(path) and its question about unsaved work.
    connect(m_recent, &QMenu::aboutToShow, this, [this] {
        const settings::LangFile ini(m_paths.langFile);
        recent::fillMenu(m_recent, ini.caption(QStringLiteral("recent_none"), languageCode), [this](const QString& path) { open(path); });
    });

    autosave = new Autosave(project, this);
    // Worked out when called, not now. The stamp is given while the file on disk still matches the
    // recorded one; otherwise the identity is empty.
    autosave->originalIdentity = [this] { return isOwnFile(project.filePath) ? m_ownStamp : QString(); };
    // Said until a copy is written again.
    connect(autosave, &Autosave::failed, this, [this](const QString& why) {
        m_autosaveProblem = why;
        safetyCaptions();
    });
    connect(autosave, &Autosave::written, this, [this] {
        m_autosaveProblem.clear();
        safetyCaptions();
    });
    setAcceptDrops(true);

    const auto s = userSettings();
    if (const QByteArray g = s->value(QStringLiteral("window/geometry")).toByteArray(); !g.isEmpty())
        restoreGeometry(g);
    if (const QByteArray a = s->value(QStringLiteral("window/spl1")).toByteArray(); !a.isEmpty())
        spl1->restoreState(a);
    if (const QByteArray b = s->value(QStringLiteral("window/spl2")).toByteArray(); !b.isEmpty())
        spl2->restoreState(b);
    safetyCaptions();
}

void MainWindow::safetyCaptions()
{
    // Before setUpSafety there is nothing to caption. It makes m_recent right after m_saveas with
    // no call to this method in between, so one test covers both.
    if (!m_saveas)
        return;
    const settings::LangFile ini(m_paths.langFile);
    m_saveas->setText(ini.caption(QStringLiteral("m_saveas"), languageCode));
    m_recent->setTitle(ini.caption(QStringLiteral("m_recent"), languageCode));
    status->setAutosaveProblem(m_autosaveProblem.isEmpty() ? QString()
                                                           : ini.caption(QStringLiteral("msg_autosave_failed"), languageCode).arg(m_autosaveProblem));
}

void MainWindow::windowClosing()
{
    // Saved or dropped by the user's own choice.
    autosave->discard();
    const auto s = userSettings();
    s->setValue(QStringLiteral("window/geometry"), saveGeometry());
    s->setValue(QStringLiteral("window/spl1"), spl1->saveState());
    s->setValue(QStringLiteral("window/spl2"), spl2->saveState());
}

// True means the caller may replace the document. A clean history needs no question. "save" passes
// on the result of saveClick, so a failed or cancelled save also stops the caller, and an answer
// other than "save" or "discard" counts as no.
bool MainWindow::maybeSave()
{
    if (project.history().isClean())
        return true;
    const settings::LangFile ini(m_paths.langFile);
    const QString choice = ask(ini.caption(QStringLiteral("ask_unsaved"), languageCode),
                               {{QStringLiteral("save"), ini.caption(QStringLiteral("ask_save"), languageCode)},
                                {QStringLiteral("discard"), ini.caption(QStringLiteral("ask_discard"), languageCode)},
                                {QStringLiteral("cancel"), ini.caption(QStringLiteral("ask_cancel"), languageCode)}});
    if (choice == QLatin1String("save"))
        return saveClick();
    return choice == QLatin1String("discard");
}

namespace {

// Asks before `path` is replaced unless it is the session's own file.
bool mayReplace(MainWindow& f, const QString& path, const settings::LangFile& ini)
{
    // A session file whose identity has changed on disk no longer matches its stamp, so it is
    // asked about like a foreign one.
    if (!QFileInfo::exists(path) || f.isOwnFile(path))
        return true;
    const QString text = ini.caption(QStringLiteral("ask_replace"), f.languageCode) + QStringLiteral("\n") + QDir::toNativeSeparators(path);
    return f.ask(text, {{QStringLiteral("replace"), ini.caption(QStringLiteral("ask_replace_ok"), f.languageCode)},
                        {QStringLiteral("cancel"), ini.caption(QStringLiteral("ask_cancel"), f.languageCode)}})
           == QLatin1String("replace");
}

}  // namespace

bool MainWindow::saveClick()
{
    if (project.filePath.isEmpty())
        return saveAs();
    if (!mayReplace(*this, project.filePath, settings::LangFile(m_paths.langFile)))
        return false;
    return savePrj();
}

bool MainWindow::saveAs()
{
    QString start = recent::lastFolder(QStringLiteral("SaveDialog1"));
    // Suggests the current file name in the remembered folder: /work and /old/wall.mvx give
    // /work/wall.mvx. Without a remembered folder the project's full path is used.
    if (!project.filePath.isEmpty())
        start = start.isEmpty() ? project.filePath : QDir(start).filePath(QFileInfo(project.filePath).fileName());
    QString path = chooseSavePath(start);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".mvx");
    recent::setLastFolder(QStringLiteral("SaveDialog1"), path);
    if (!mayReplace(*this, path, settings::LangFile(m_paths.langFile)))
        return false;
    // savePrj writes to project.filePath, so the new path goes in first and comes out again on
    // failure; otherwise the next Save would aim at a file that was not written. This also holds
    // when savePrj itself calls saveAs, since each call keeps its own earlier path.
    const QString before = project.filePath;
    project.filePath = path;
    if (savePrj())
        return true;
    project.filePath = before;
    updateTitle();
    return false;
}

void MainWindow::afterSaved(const QString& path)
{
    // Writing can give the file a new identity; without recording it here the next Save could take
    // the file for a changed one and ask.
    setOwnFile(path);
    recent::addProject(path);
    const settings::LangFile ini(m_paths.langFile);
    status->showMessage(ini.caption(QStringLiteral("msg_saved"), languageCode) + QLatin1Char(' ') + QDir::toNativeSeparators(path), 10000);
    updateTitle();
}

bool MainWindow::newProjectPathOk(const QString& path)
{
    const settings::LangFile ini(m_paths.langFile);
    const QString folder = QFileInfo(path).absolutePath();
    // Tests the folder by creating a file in it. The constructor just stores the name pattern and
    // the file appears at open(), so mkpath in the condition below comes in time. The probe is
    // deleted when the function returns; a folder made by mkpath stays.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tavrino-XXXXXX")));
    if (!QDir().mkpath(folder) || !probe.open()) {
        messageBox(lang::chinese(languageCode) ? QStringLiteral("提示") : QStringLiteral("warn"),
                   ini.caption(QStringLiteral("msg_not_writable"), languageCode).arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    if (!QFileInfo::exists(path))
        return true;
    const QString text = ini.caption(QStringLiteral("ask_replace"), languageCode) + QStringLiteral("\n") + QDir::toNativeSeparators(path);
    return ask(text, {{QStringLiteral("replace"), ini.caption(QStringLiteral("ask_replace_ok"), languageCode)},
                      {QStringLiteral("cancel"), ini.caption(QStringLiteral("ask_cancel"), languageCode)}})
           == QLatin1String("replace");
}

// Records the file with the identity it has on disk now. The other form takes the identity from
// the caller, for a recovered copy whose original may have changed since.
void MainWindow::setOwnFile(const QString& path)
{
    setOwnFile(path, fileIdentity(path));
}

void MainWindow::setOwnFile(const QString& path, const QString& identity)
{
    m_ownPath = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    m_ownStamp = identity;
}

bool MainWindow::isOwnFile(const QString& path) const
{
    // Path and identity must both match, so a file of another identity at the same path is not the
    // session's own. With no own file set the answer is false, even for an empty path.
    return !m_ownPath.isEmpty() && QFileInfo(path).absoluteFilePath() == m_ownPath && fileIdentity(path) == m_ownStamp;
}

void MainWindow::newClick()
{
    if (maybeSave())
        showToolWindow(QStringLiteral("TForm2"));
}

// Goes through the copies autosave reports as orphans and opens at most one; the result tells
// whether one was opened. After that the loop passes over the rest without asking.
bool MainWindow::offerRecovery()
{
    bool opened = false;
    for (const Recovery& r : autosave->orphans()) {
        if (opened) {
            // Offered again at the next start.
            continue;
        }
        const settings::LangFile ini(m_paths.langFile);
        const QString text = ini.caption(r.known ? QStringLiteral("ask_recover") : QStringLiteral("ask_recover_unknown"), languageCode)
                                 .arg(QLocale().toString(r.time, QLocale::ShortFormat),
                                      QDir::toNativeSeparators(r.original.isEmpty() ? r.projectFile : r.original));
        const QString choice = ask(text, {{QStringLiteral("open"), ini.caption(QStringLiteral("ask_recover_open"), languageCode)},
                                          {QStringLiteral("discard"), ini.caption(QStringLiteral("ask_recover_discard"), languageCode)},
                                          {QStringLiteral("later"), ini.caption(QStringLiteral("ask_recover_later"), languageCode)}});
        if (choice == QLatin1String("discard"))
            autosave->remove(r);
        // Later, or the box closed: offered again at the next start.
        if (choice != QLatin1String("open"))
            continue;
        if (!maybeSave() || !loadFile(r.projectFile))
            continue;
        // Save asks before replacing whatever is at the original's path now,
        // unless it is still the file the copy was made from.
        project.filePath = r.original;
        // The identity is the one stored with the copy, not the one on disk now: if they differ,
        // Save asks before replacing the original. A copy without an original leaves an empty
        // path, so Save becomes Save As.
        setOwnFile(r.original, r.originalId);
        autosave->adopt(r);
        // Not saved in the user's file yet.
        project.editedOutsideHistory(QStringLiteral("Recovered"));
        updateTitle();
        opened = true;
    }
    return opened;
}

bool MainWindow::openDropped(const QString& file)
{
    switch (kindOf(file)) {
    case Dropped::Project:
        return open(file);
    case Dropped::Drawing:
    case Dropped::Picture: {
        if (kindOf(file) == Dropped::Drawing)
            i_dxfClick();
        else
            b_bmpClick();
        auto* import = qobject_cast<ImportDialog*>(toolWindow(QStringLiteral("TForm4")));
        // The question in maybeSave may have been answered with cancel during the click; then the
        // window may not be showing and the file is not taken.
        if (!import || !import->isVisible())
            return false;
        // The window's own way of choosing a file is swapped for one that returns the dropped
        // path, for a single press of its button, and then put back.
        const auto choose = import->chooseFile;
        import->chooseFile = [file] { return file; };
        import->SpeedButton1Click();
        import->chooseFile = choose;
        return true;
    }
    case Dropped::Video: {
        const auto choose = chooseMedia;
        chooseMedia = [file] { return file; };
        videoClick();
        chooseMedia = choose;
        return mediaPath == file;
    }
    case Dropped::None:
        break;
    }
    return false;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e)
{
    if (kindOf(localFileOf(e->mimeData())) != Dropped::None)
        e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e)
{
    // The path is copied into the queued call below, because the event and its data are gone by
    // the time that call runs.
    const QString file = localFileOf(e->mimeData());
    if (kindOf(file) == Dropped::None)
        return;
    e->acceptProposedAction();
    // The question and dialogs it may open wait until the drop is over.
    QMetaObject::invokeMethod(this, [this, file] { openDropped(file); }, Qt::QueuedConnection);
}
