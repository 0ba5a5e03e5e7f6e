// The editor never loses work: the unsaved-changes question, no silent
// overwrite, Save As, recent projects, two projects in one folder, and
// recovery after the editor was killed. Questions are answered by clicking
// the real message box's buttons.
#include "AppFixture.h"
#include "app/Autosave.h"
#include "app/KeyBindings.h"
#include "app/RecentFiles.h"
#include "app/StatusBar.h"
#include "app/NewProjectDialog.h"
#include "app/ToolPages.h"
#include "document/ProjectFile.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QDropEvent>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <map>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty one, so comparing two
// results says nothing about whether a file exists.
QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file of a project: the text file and its "dat" folder, by name.
std::map<QString, QByteArray> projectFiles(const QString& mvx)
{
    // Keys are relative to the project: "show.mvx" itself, then "dat/" and the name. Two projects
    // in different folders therefore compare equal when their file names and bytes match, which
    // the test after a kill relies on.
    std::map<QString, QByteArray> out;
    out[QFileInfo(mvx).fileName()] = bytesOf(mvx);
    const QString dat = projectfile::datFolder(mvx);
    // Plain files directly in the folder are listed; subfolders of it are not part of the
    // comparison.
    for (const QString& name : QDir(dat).entryList(QDir::Files))
        out[QStringLiteral("dat/") + name] = bytesOf(QDir(dat).filePath(name));
    return out;
}

// The seed tells one edit's frames from another's and k tells the frames of one edit apart. With
// seed 7 the second frame (k = 1) holds Colour{8, i, 91, 7} at cell i. The casts wrap above 255,
// so cell 256 has the same colour as cell 0.
std::vector<Frame> someFrames(size_t cells, int n, int seed)
{
    std::vector<Frame> out;
    for (int k = 0; k < n; ++k) {
        Frame f(cells);
        for (size_t i = 0; i < cells; ++i)
            f[i] = Colour{uint8_t(seed + k), uint8_t(i), uint8_t(90 + k), uint8_t(seed)};
        out.push_back(f);
    }
    return out;
}

// Reads the project back from disk through the normal loader, so the count is what a later open
// would see and not what the window holds. at(0) throws if the project has no scene.
size_t framesIn(const QString& mvx)
{
    CanvasGeometry geometry;
    return projectfile::open(mvx, geometry).project->scenes.at(0).frames.size();
}

// Makes the parent folders first, then replaces what the file held. A parent that cannot be made
// shows up as a failed open, and a short write counts as failure too.
bool writeFile(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// No file of this process may grow past `bytes` while it lives: a full disk
// for whatever writes. The signal such a write raises is ignored, as the
// error it returns is what a full disk gives.
class FullDisk {
public:
    // The limit holds for the whole process, so the test's own output into a file falls under it
    // too. Keep the object's life to the one write that must fail.
    explicit FullDisk(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Ignored before the limit is lowered: the default action of SIGXFSZ ends the process, and
        // a write between the two steps could raise it.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = m_old;
        // Only the soft limit goes down. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        l.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    // Undone in the reverse order, so the signal is still ignored for as long as the low limit
    // holds.
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    // A copy's destructor would lift the limit while the first object still counts on it.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
};

}  // namespace

// Runs the real window against scripted answers. A test puts button names into `answers` and calls
// an action. A question box the action opens runs its own event loop, in which the poll timer
// calls answerBox(), which notes the text in `questions` and clicks. The action then returns to
// the test as if a user had answered. `form` holds the current window; once it is reset or
// replaced, references to the earlier window must not be used.
class KeepWork : public ViewAppFixture {
protected:
    void SetUp() override
    {
        ViewAppFixture::SetUp();
        // Copies an earlier test left are not offered here (links in it are
        // removed, not followed).
        QDir(Autosave::baseFolder()).removeRecursively();
        // The test's code is blocked inside the call that opened the box, so the click has to come
        // from a timer that the box's own event loop serves.
        QObject::connect(&poll, &QTimer::timeout, [this] { answerBox(); });
        poll.start(5);
    }
    void TearDown() override
    {
        // Stopped first, so that no tick looks for a box while the window is being taken down.
        poll.stop();
        ViewAppFixture::TearDown();
        QDir(Autosave::baseFolder()).removeRecursively();
    }

    // Writes the recovery copy now and waits for the end: true when written.
    bool autosaveNow()
    {
        // Both spies are in place before the write starts, so a signal sent from within writeNow()
        // itself is caught as well.
        QSignalSpy written(form->autosave, &Autosave::written), failed(form->autosave, &Autosave::failed);
        form->autosave->writeNow();
        // Either signal ends the wait. After a minute without one the check fails and the method
        // returns false, the same value as for a failed write.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !written.isEmpty() || !failed.isEmpty(); }, 60000));
        return !written.isEmpty();
    }

    // The editor ends without closing, as when it crashes or is killed: its
    // copy stays for the next start.
    void crash() { form.reset(); }

    // What the status bar shows: its labels and its passing message.
    QStringList statusTexts() const
    {
        // The passing message always comes first, even when empty. Labels that are hidden are left
        // out, and QStatusBar hides its ordinary widgets while a passing message shows, so the
        // list holds what a user could read at this moment.
        QStringList out{form->status->currentMessage()};
        for (const QLabel* l : form->status->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty())
                out << l->text();
        return out;
    }

    // Clicks the next answer's button on a question box as soon as it shows;
    // a question nobody expected is answered "cancel".
    void answerBox()
    {
        // No modal widget, one of another kind, or a box not yet on screen: nothing is used up
        // from `answers`, and the next tick looks again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Noted for unexpected questions too, so a test that checks the count or the text notices
        // them although they were answered.
        questions << box->text();
        // An answer is the button's object name, not its label, so it works in either language of
        // the window.
        const QString name = answers.empty() ? QStringLiteral("cancel") : answers.front();
        if (!answers.empty())
            answers.pop_front();
        // With the variable set, the box is saved as a picture named after the test and the number
        // of the question, the first being 1. A test that clears `questions` starts again at 1 and
        // writes over its earlier pictures.
        if (const QByteArray shots = qgetenv("TAVRINO_SCREENSHOTS"); !shots.isEmpty())
            box->grab().save(QDir(QString::fromLocal8Bit(shots))
                                 .filePath(QStringLiteral("%1-%2.png")
                                               .arg(QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->name()))
                                               .arg(questions.size())));
        // A box without a button of that name is rejected and not left open, as it would otherwise
        // block the test for good.
        if (auto* b = box->findChild<QAbstractButton*>(name))
            b->click();
        else
            box->reject();
    }

    // Starts a window as a new run of the editor would, shows it, and gives it a new-project
    // dialog. Showing matters: visibility of the dialog, the labels and the window itself is what
    // many checks read.
    MainWindow& startWindow()
    {
        MainWindow& f = start();
        f.show();
        auto* d = newNewProjectDialog(f);
        d->catalogueFile = QStringLiteral(TAVRINO_DATA_DIR "/Con_icType.dll");
        // The dialog's messages go into `boxes` instead of opening a box, so they never reach
        // answerBox() and do not count as questions.
        d->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
        f.registerToolWindow(QStringLiteral("TForm2"), d);
        QApplication::processEvents();
        return f;
    }

    // Looked up through `form` at each call, so it follows the current window after a restart.
    QWidget* newDialog() const { return form->toolWindow(QStringLiteral("TForm2")); }

    // Fills the new-project dialog and clicks OK; true when it closed.
    bool newProject(const QString& file, const char* rows = "2", const char* cols = "3")
    {
        // With unsaved work this raises the question first, and the answer to it is taken from
        // `answers` before trigger() returns.
        form->toolbar->m_new->trigger();
        QApplication::processEvents();
        // The question was answered with "cancel", so there is no dialog to fill.
        if (!newDialog()->isVisible())
            return false;
        QWidget* d = newDialog();
        d->findChild<QComboBox*>(QStringLiteral("cbb1"))->setCurrentIndex(2);
        d->findChild<QLineEdit*>(QStringLiteral("edt2"))->setText(QLatin1String(rows));
        d->findChild<QLineEdit*>(QStringLiteral("edt3"))->setText(QLatin1String(cols));
        d->findChild<QLineEdit*>(QStringLiteral("edt4"))->setText(QStringLiteral("512"));
        d->findChild<QLineEdit*>(QStringLiteral("edt1"))->setText(file);
        auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        // Picks the first entry of the first group; the catalogue set in startWindow() has to
        // offer at least one.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        d->findChild<QPushButton*>(QStringLiteral("btn3"))->click();
        QApplication::processEvents();
        // OK leaves the dialog open when it refuses, as when replacing a file is declined or the
        // folder cannot be written. Visibility is therefore the result, and a caller that gets
        // false may have to hide the dialog itself.
        return !d->isVisible();
    }

    // Appends frames to the first scene, sized for the current project, and leaves earlier ones in
    // place. Counts add up: edit(1) and then edit(2) give three frames, which is how the tests
    // arrive at their expected numbers.
    void edit(int frames = 2, int seed = 7)
    {
        Project& p = form->project;
        p.appendFrames(QStringLiteral("Edit"), 0, someFrames(p.frame_size(), frames, seed));
    }

    // Taken from the front, one for each question. Assigning a new list drops answers that were
    // not used.
    std::deque<QString> answers;
    // Grows over the whole test, across window restarts, until the test clears it.
    QStringList questions;
    QTimer poll;
};

TEST_F(KeepWork, UnsavedChangesAreAskedForBeforeCloseNewAndOpen)
{
    const QString unsaved = QStringLiteral("保存对项目的更改吗？");
    // Each of the nine combinations gets its own folder; files of an earlier round would otherwise
    // bring up the question about replacing them.
    int run = 0;
    for (const char* action : {"close", "new", "open"})
        for (const char* answer : {"cancel", "discard", "save"}) {
            SCOPED_TRACE(std::string(action) + " / " + answer);
            const QString folder = path(QStringLiteral("run%1").arg(run++));
            const QString file = folder + QStringLiteral("/show.mvx");
            const QString other = folder + QStringLiteral("/other/other.mvx");
            MainWindow& f = startWindow();
            ASSERT_TRUE(newProject(file));
            edit(1, 3);
            ASSERT_TRUE(f.saveClick());
            // Written directly, which leaves the window's project at its own path. It has a folder
            // of its own, as two projects sharing one folder would bring up a different question.
            projectfile::savePrj(f.project, other);
            // The state on disk with one frame. The edit after it brings the project to three, so
            // "save" must change these files and the other two answers must not.
            const auto saved = projectFiles(file);
            edit(2, 50);
            EXPECT_TRUE(f.windowTitle().endsWith(QLatin1Char('*'))) << f.windowTitle().toStdString();
            // A copy, as f.project may be another project by the time it is compared.
            const std::vector<Frame> edited = f.project.scenes[0].frames;

            questions.clear();
            answers = {QLatin1String(answer)};
            if (action == std::string("close"))
                f.close();
            else if (action == std::string("new"))
                f.toolbar->m_new->trigger();
            else
                f.open(other);
            QApplication::processEvents();
            // Exactly one question: saving from within the question must not ask again about the
            // project's own file.
            EXPECT_EQ(questions, QStringList{unsaved});

            // Compared as std::string, since == on two char pointers compares addresses.
            const bool cancel = answer == std::string("cancel"), save = answer == std::string("save");
            if (cancel) {
                EXPECT_TRUE(f.isVisible());
                EXPECT_FALSE(newDialog()->isVisible());
                EXPECT_EQ(f.project.filePath, file);
                EXPECT_EQ(f.project.scenes[0].frames, edited);
                EXPECT_FALSE(f.project.history().isClean());
            } else {
                EXPECT_EQ(f.isVisible(), action != std::string("close"));
                EXPECT_EQ(newDialog()->isVisible(), action == std::string("new"));
                if (action == std::string("open")) {
                    EXPECT_EQ(f.project.filePath, other);
                }
            }
            // Looks at the files and not at the window, because after "open" the window already
            // holds the other project.
            if (save) {
                EXPECT_NE(projectFiles(file), saved);
                EXPECT_EQ(framesIn(file), edited.size());
            } else {
                EXPECT_EQ(projectFiles(file), saved) << "nothing was written";
            }
            newDialog()->hide();
        }
}

// Selecting is no change to keep: neither the title nor closing says there
// is unsaved work, and a delete taken back leaves none.
TEST_F(KeepWork, OnlySelectingLeavesNothingUnsaved)
{
    MainWindow& f = startWindow();
    const QString file = path(QStringLiteral("选 select/show.mvx"));
    ASSERT_TRUE(newProject(file));
    // Wires all 2 x 3 cells of the default size, so selecting everything gives the 6 points
    // checked below.
    f.project.wireArea(1, 1, QPoint(0, 0), QPoint(3, 2));
    ASSERT_TRUE(f.saveClick());
    const auto saved = projectFiles(file);
    const QString title = f.windowTitle();
    ASSERT_FALSE(title.endsWith(QLatin1Char('*')));

    f.keys->selectAll();
    EXPECT_EQ(f.project.selection.size(), 6u);
    EXPECT_EQ(f.windowTitle().toStdString(), title.toStdString());
    // Deleting is a real change and stars the title. The undo has to bring the history back to its
    // saved point and not merely restore the points, or the star would stay.
    f.delcirClick();
    EXPECT_EQ(f.windowTitle().toStdString(), (title + QLatin1Char('*')).toStdString());
    f.m_undoClick();
    EXPECT_EQ(f.windowTitle().toStdString(), title.toStdString()) << "Ctrl+A, Delete, Ctrl+Z";

    // Escape drops the selection the undo gave back; then the select
    // tool's click on a point.
    ASSERT_EQ(f.project.selection.size(), 6u);
    f.keys->escape();
    EXPECT_TRUE(f.project.selection.empty());
    EXPECT_EQ(f.windowTitle().toStdString(), title.toStdString());
    f.selectClick();
    // The click goes to the canvas position of an existing point, so it selects exactly one.
    const Point3 at = f.project.engine->gridCells.records.at(4).canvasPos;
    // Press and release at the same spot make a click; moving between them would span an area.
    f.Panel3MouseDown(Qt::LeftButton, QPoint(int(at.x), int(at.y)));
    f.Panel3MouseUp(Qt::LeftButton, QPoint(int(at.x), int(at.y)));
    EXPECT_EQ(f.project.selection.size(), 1u);
    EXPECT_EQ(f.windowTitle().toStdString(), title.toStdString());

    // A save while points are selected writes what is on disk already.
    ASSERT_TRUE(f.saveClick());
    EXPECT_TRUE(projectFiles(file) == saved) << "the save wrote other bytes";

    // Two signs of one fault: an unexpected question would be recorded, and its default answer
    // "cancel" would also keep the window open.
    questions.clear();
    f.close();
    QApplication::processEvents();
    EXPECT_TRUE(questions.isEmpty()) << questions.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(KeepWork, SavingOverAFileNotOpenedHereAsksFirst)
{
    MainWindow& f = startWindow();
    const QString a = path(QStringLiteral("a/a.mvx")), b = path(QStringLiteral("b/b.mvx"));
    ASSERT_TRUE(newProject(a));
    edit();
    ASSERT_TRUE(f.saveClick());
    EXPECT_TRUE(questions.isEmpty()) << "a new file is not asked for";
    EXPECT_EQ(f.windowTitle(), QStringLiteral("a"));
    EXPECT_EQ(f.status->currentMessage(), QStringLiteral("已保存 ") + QDir::toNativeSeparators(a));

    // Someone else puts a file at the project's path: Save asks.
    projectfile::savePrj(f.project, b);
    const auto theirs = projectFiles(b);
    // QFile::copy does not write over an existing file, so the old one has to go first.
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(QFile::copy(b, a));
    const QByteArray copied = bytesOf(a);
    edit();
    answers = {"cancel"};
    EXPECT_FALSE(f.saveClick());
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.value(0).startsWith(QStringLiteral("文件已存在，要替换它吗？")));
    EXPECT_EQ(bytesOf(a), copied);
    // Replacing makes the file on disk the project's own, so the next save below runs without a
    // question.
    answers = {"replace"};
    EXPECT_TRUE(f.saveClick());
    EXPECT_NE(bytesOf(a), copied);
    // Its own file from then on.
    questions.clear();
    edit();
    EXPECT_TRUE(f.saveClick());
    EXPECT_TRUE(questions.isEmpty());

    // Save As onto an existing project asks as well; Ctrl+Shift+S is Save As.
    EXPECT_EQ(f.m_saveas->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    // Takes the place of the file dialog; the path it returns is used as if the user had picked
    // it.
    f.chooseSavePath = [&](const QString&) { return b; };
    answers = {"cancel"};
    questions.clear();
    f.m_saveas->trigger();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(projectFiles(b), theirs);
    EXPECT_EQ(f.project.filePath, a);
    const QString c = path(QStringLiteral("c/c.mvx"));
    // The chosen name has no extension; the project still ends up at c.mvx.
    f.chooseSavePath = [&](const QString&) { return path(QStringLiteral("c/c")); };
    questions.clear();
    f.m_saveas->trigger();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(f.project.filePath, c);
    EXPECT_EQ(framesIn(c), f.project.scenes[0].frames.size());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("c"));

    // New over an existing project asks at New; kept, the dialog stays.
    questions.clear();
    answers = {"cancel"};
    // The project was just saved, so the single question is the one about replacing b.mvx and not
    // the one about unsaved changes.
    EXPECT_FALSE(newProject(b));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(f.project.filePath, c);
    // Declining left the dialog open; it is put away before New is triggered again.
    newDialog()->hide();
    answers = {"replace"};
    ASSERT_TRUE(newProject(b));
    EXPECT_EQ(f.project.filePath, b);
    questions.clear();
    // Consent given at New holds for the first save, although b.mvx on disk is still the old
    // project until then. Zero frames afterwards show that the new, empty project was written.
    EXPECT_TRUE(f.saveClick()) << "confirmed at New";
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(framesIn(b), 0u);

    // A folder that cannot be written is refused at New, saying so.
    QFile blocker(path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    boxes.clear();
    f.messageBox = [this](const QString& cap, const QString& t) { boxes.push_back({cap, t}); };
    EXPECT_FALSE(newProject(path(QStringLiteral("blocker/x/p.mvx"))));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("无法在此文件夹中写入：") + QDir::toNativeSeparators(path(QStringLiteral("blocker/x"))));
    EXPECT_EQ(f.project.filePath, b);
}

TEST_F(KeepWork, RecentProjectsNewestFirstAndMissingOnesGreyed)
{
    MainWindow& f = startWindow();
    ASSERT_TRUE(newProject(path(QStringLiteral("seed/seed.mvx"))));
    QStringList files;
    // One more project than the menu shows. They are written directly, not through the window, so
    // only the opens below decide their order.
    for (int k = 1; k <= 9; ++k) {
        files << path(QStringLiteral("p%1/show%1.mvx").arg(k));
        projectfile::savePrj(f.project, files.last());
    }
    for (const QString& file : files)
        ASSERT_TRUE(f.open(file));
    ASSERT_TRUE(f.open(files[6]));  // opened again: first, once

    auto shown = [this] {
        QMenu* m = form->m_recent;
        // The menu is brought up to date when it is about to show, so the signal stands in for
        // opening it.
        emit m->aboutToShow();
        QStringList out;
        for (QAction* a : m->actions())
            out << (a->isEnabled() ? QString() : QStringLiteral("(grey) ")) + a->text();
        return out;
    };
    // Opened were 0 to 8 and then 6 again. Newest first, with 6 listed once, that is 6, 8, 7, 5,
    // 4, 3, 2, 1; the list ends at eight entries, so files[0] and the seed project have dropped
    // out.
    QStringList expected;
    for (int k : {6, 8, 7, 5, 4, 3, 2, 1})
        expected << QDir::toNativeSeparators(files[k]);

    start();  // a new run reads them back
    EXPECT_EQ(shown(), expected);
    ASSERT_TRUE(QFile::remove(files[7]));
    start();
    // Position 2 is files[7], just removed: it keeps its place and is only disabled.
    expected[2] = QStringLiteral("(grey) ") + expected[2];
    EXPECT_EQ(shown(), expected);
    startWindow();
    emit form->m_recent->aboutToShow();
    // Position 3 of the same list is files[5]. The signal before it is needed, as the entries are
    // read straight from the menu.
    form->m_recent->actions().at(3)->trigger();
    EXPECT_EQ(form->project.filePath, files[5]);
}

TEST_F(KeepWork, WindowLayoutComesBackAtTheNextStart)
{
    MainWindow& f = startWindow();
    f.resize(1000, 800);
    f.spl1->setSizes({300, 700});
    QApplication::processEvents();
    // Read back and not assumed to be 300 and 700: QSplitter shares out the space it really has in
    // the given proportion.
    const QList<int> sizes = f.spl1->sizes();
    const QSize size = f.size();
    f.close();
    MainWindow& again = startWindow();
    EXPECT_EQ(again.size(), size);
    EXPECT_EQ(again.spl1->sizes(), sizes);
}

TEST_F(KeepWork, ASecondProjectInTheFolderAsksAndTheFirstStaysWhole)
{
    MainWindow& f = startWindow();
    const QString a = path(QStringLiteral("hall/a.mvx")), b = path(QStringLiteral("hall/b.mvx"));
    ASSERT_TRUE(newProject(a));
    edit(3, 9);
    ASSERT_TRUE(f.saveClick());
    const auto first = projectFiles(a);
    const std::vector<Frame> frames = f.project.scenes[0].frames;

    // Another size than the first project, so its data could not pass for that of a.mvx. New
    // itself must not ask here; `questions` is not cleared, so the count of one below covers that
    // too.
    ASSERT_TRUE(newProject(b, "4", "4"));
    edit(1, 20);
    answers = {"cancel"};
    EXPECT_FALSE(f.saveClick());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("该文件夹已保存另一个项目的数据：a.mvx。保存到这里会覆盖它。"));
    // Declining stops the save before anything is written, so not even the text file of b appears.
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_EQ(projectFiles(a), first);

    // Save elsewhere: Save As into another folder.
    const QString elsewhere = path(QStringLiteral("stage/b.mvx"));
    f.chooseSavePath = [&](const QString&) { return elsewhere; };
    // This answer leads into Save As within the same saveClick(), which returns true because the
    // project was saved in the end.
    answers = {"elsewhere"};
    EXPECT_TRUE(f.saveClick());
    EXPECT_EQ(f.project.filePath, elsewhere);
    EXPECT_EQ(framesIn(elsewhere), 1u);
    EXPECT_EQ(projectFiles(a), first);
    // Opens without a question, as the save elsewhere left nothing unsaved; an unexpected one
    // would be cancelled and fail this line.
    ASSERT_TRUE(f.open(a));
    EXPECT_EQ(f.project.scenes[0].frames, frames);
}

TEST_F(KeepWork, ADroppedProjectOpensAfterTheQuestion)
{
    MainWindow& f = startWindow();
    const QString a = path(QStringLiteral("a/a.mvx")), b = path(QStringLiteral("b/b.mvx"));
    ASSERT_TRUE(newProject(a));
    projectfile::savePrj(f.project, b);
    edit();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(b)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Set before the drop is sent, since the question comes up while the drop is handled.
    answers = {"discard"};
    QApplication::sendEvent(&f, &drop);
    QApplication::processEvents();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(f.project.filePath, b);

    mime.setUrls({QUrl::fromLocalFile(path(QStringLiteral("notes.txt")))});
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Cleared by hand, so that acceptance afterwards could only come from the window's handler.
    refused.setAccepted(false);
    QApplication::sendEvent(&f, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// A real editor process edits, autosaves and is killed; the next start
// offers the copy, which saved gives the edited project's bytes.
TEST_F(KeepWork, AfterAKillTheNextStartOffersTheAutosavedProject)
{
    {
        // Stored before the window and the separate editor process start, as both read the user's
        // settings. The inner block lets go of the settings object, and QSettings writes pending
        // values when destroyed.
        auto s = userSettings();
        s->setValue(QStringLiteral("autosave/seconds"), 1);
    }
    MainWindow& f = startWindow();
    const QString original = path(QStringLiteral("show/show.mvx"));
    ASSERT_TRUE(newProject(original, "3", "4"));
    edit(2, 1);
    ASSERT_TRUE(f.saveClick());
    const auto before = projectFiles(original);
    // This window is closed down before the editor process runs. Its project was saved, so the
    // copy offered later comes from the killed process.
    form.reset();

    // "discard" has to come first: the round with "open" ends by saving over the original, after
    // which it would no longer match `before`.
    for (const char* answer : {"discard", "open"}) {
        SCOPED_TRACE(answer);
        const QString expected = path(QStringLiteral("expected-%1/show.mvx").arg(QLatin1String(answer)));
        QProcess editor;
        editor.start(QStringLiteral(TAVRINO_AUTOSAVE_DRIVER), {dir.path(), original, expected});
        QByteArray out;
        // Output may arrive in pieces, so reading goes on until a whole line is there. A timeout
        // or an early end of the process also leaves the loop, and the check below then prints
        // what was received.
        while (!out.contains('\n') && editor.waitForReadyRead(60000))
            out += editor.readAllStandardOutput();
        ASSERT_TRUE(out.startsWith("ready ")) << out.toStdString() << editor.readAllStandardError().toStdString();
        editor.kill();  // SIGKILL
        ASSERT_TRUE(editor.waitForFinished(60000));
        // Shows that the process was really killed and did not end by itself, which could have
        // cleaned up its copy.
        EXPECT_EQ(editor.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(projectFiles(original), before) << "autosave never writes the user's file";

        MainWindow& again = startWindow();
        questions.clear();
        answers = {QLatin1String(answer)};
        const bool opened = again.offerRecovery();
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].contains(QDir::toNativeSeparators(original))) << questions[0].toStdString();
        EXPECT_EQ(opened, answer == std::string("open"));
        if (opened) {
            EXPECT_EQ(again.project.filePath, original);
            EXPECT_TRUE(again.windowTitle().endsWith(QLatin1Char('*')));
            ASSERT_TRUE(again.saveClick());
            EXPECT_TRUE(questions.size() == 1) << "its own file";
            EXPECT_EQ(projectFiles(original), projectFiles(expected));
        }
        // Declined or saved: the copy is gone, and not offered again.
        QApplication::processEvents();
        // Holds for both answers: declining removes the copy at once, opening it removes it with
        // the save.
        EXPECT_TRUE(QDir(Autosave::baseFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_FALSE(startWindow().offerRecovery());
    }
}

// The user's own files and links, in the recovery folder and beside the
// project, pointing to a folder outside: an autosave, a start that recovers
// and the save after it touch none of them.
TEST_F(KeepWork, AutosaveAndRecoveryLeaveTheUsersFilesAndLinksAlone)
{
    const QString outside = path(QStringLiteral("outside 外部"));
    const QString base = Autosave::baseFolder();
    const QString original = path(QStringLiteral("灯光 show/show.mvx"));
    std::map<QString, QByteArray> files{
        {outside + QStringLiteral("/a.txt"), "outside a"},
        {outside + QStringLiteral("/sub/b.txt"), "outside b"},
        {base + QStringLiteral("/notes.txt"), "notes"},
        {base + QStringLiteral("/mine/c.txt"), "mine"},
        {base + QStringLiteral("/123-456/d.txt"), "named as a copy's folder"},
        {path(QStringLiteral("灯光 show/notes.txt")), "beside the project"},
    };
    // Written before the links are made: this also creates the folders the links are put into.
    for (const auto& [file, bytes] : files)
        ASSERT_TRUE(writeFile(file, bytes)) << file.toStdString();
    // Links to the folder outside, named as the editor names its copies' folders and not.
    const QStringList links{base + QStringLiteral("/1234-5678"), base + QStringLiteral("/linked"),
                            path(QStringLiteral("灯光 show/linked"))};
    for (const QString& l : links)
        ASSERT_TRUE(QFile::link(outside, l)) << l.toStdString();

    MainWindow& f = startWindow();
    ASSERT_TRUE(newProject(original));
    edit(1, 2);
    ASSERT_TRUE(f.saveClick());
    edit(2, 4);
    const std::vector<Frame> edited = f.project.scenes[0].frames;
    ASSERT_TRUE(autosaveNow());
    crash();

    MainWindow& again = startWindow();
    answers = {"open"};
    EXPECT_TRUE(again.offerRecovery());
    // One question only: the folder "123-456" and the links have not been taken for copies of a
    // project.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(again.project.scenes[0].frames, edited);
    ASSERT_TRUE(again.saveClick());
    QApplication::processEvents();
    EXPECT_EQ(framesIn(original), edited.size());

    for (const auto& [file, bytes] : files)
        EXPECT_EQ(bytesOf(file), bytes) << file.toStdString();
    // A link that was removed, or replaced by a real folder, gives an empty target and fails here.
    for (const QString& l : links)
        EXPECT_EQ(QFileInfo(l).symLinkTarget(), outside) << l.toStdString();
    // Its own copy went with the save.
    QStringList left = QDir(base).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    // Exactly the five entries the test put there, so the editor's own folder is gone. In sorted
    // order "123-456" comes before "1234-5678" because '-' sorts before '4'.
    EXPECT_EQ(left, (QStringList{"123-456", "1234-5678", "linked", "mine", "notes.txt"}));
}

// The disk fills (every file write fails) while a later copy is written: the
// copy before stays whole, and the next start offers it.
TEST_F(KeepWork, AFullDiskWhileAutosavingKeepsTheCopyBefore)
{
    MainWindow& f = startWindow();
    const QString original = path(QStringLiteral("show/show.mvx"));
    ASSERT_TRUE(newProject(original));
    edit(1, 2);
    ASSERT_TRUE(f.saveClick());
    edit(2, 30);
    // Three frames, 1 + 2, are in the copy written next. The three added after it exist only in
    // memory and are lost with the crash, so recovery must give back these three and not six.
    const std::vector<Frame> copied = f.project.scenes[0].frames;
    ASSERT_TRUE(autosaveNow());
    edit(3, 60);
    bool written = true;
    {
        // The limit ends with this block, before the crash and the next start, which have to write
        // again. The result is checked outside for the same reason.
        FullDisk full(1);
        written = autosaveNow();
    }
    EXPECT_FALSE(written);
    crash();

    MainWindow& again = startWindow();
    answers = {"open"};
    EXPECT_TRUE(again.offerRecovery());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QDir::toNativeSeparators(original))) << questions[0].toStdString();
    EXPECT_EQ(again.project.filePath, original);
    EXPECT_EQ(again.project.scenes[0].frames, copied);
}

// A copy whose record is missing (a crash while it was replaced, an earlier
// version) or unreadable is offered as a copy of unknown origin, kept until
// the user decides, and saved where the user says.
TEST_F(KeepWork, ACopyWithoutARecordIsOfferedNeverDeletedUnasked)
{
    // Both ways of spoiling leave the copied project itself whole; what is lost is the record
    // saying where it came from.
    const struct {
        const char* name;
        std::function<bool(const QString&)> spoil;
    } cases[] = {
        {"record missing", [](const QString& record) { return QFile::remove(record); }},
        {"record unreadable", [](const QString& record) { return writeFile(record, "\x01\x02 not a record\n"); }},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow& f = startWindow();
        const QString original = path(QStringLiteral("run%1/show.mvx").arg(run++));
        ASSERT_TRUE(newProject(original));
        ASSERT_TRUE(f.saveClick());
        edit(2, 40);
        const std::vector<Frame> edited = f.project.scenes[0].frames;
        const QByteArray saved = bytesOf(original);
        ASSERT_TRUE(autosaveNow());
        // Asked for before crash(), which destroys the window and its autosave object.
        const QString folder = f.autosave->folder();
        crash();
        ASSERT_TRUE(c.spoil(folder + QStringLiteral("/recovery.txt")));

        questions.clear();
        // "later" neither opens nor deletes: the call returns false and the folder has to stay for
        // the second start.
        answers = {"later"};
        EXPECT_FALSE(startWindow().offerRecovery());
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].startsWith(QStringLiteral("发现一个来源不明的恢复副本"))) << questions[0].toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << "kept for the next start";

        questions.clear();
        answers = {"open"};
        MainWindow& again = startWindow();
        EXPECT_TRUE(again.offerRecovery());
        EXPECT_EQ(questions.size(), 1);
        EXPECT_EQ(again.project.scenes[0].frames, edited);
        // Whose it was is not known: Save asks where, and the user's file stays.
        const QString chosen = path(QStringLiteral("chosen%1/rescued.mvx").arg(run));
        // With no known path the first save has to go through this hook. Were it to guess the
        // original path, the comparison with `saved` below would fail.
        again.chooseSavePath = [&](const QString&) { return chosen; };
        ASSERT_TRUE(again.saveClick());
        EXPECT_EQ(framesIn(chosen), edited.size());
        EXPECT_EQ(bytesOf(original), saved);
        QApplication::processEvents();
        EXPECT_FALSE(QFileInfo::exists(folder)) << "saved: the copy goes";
    }
}

// A recovered project's first Save writes over its original without asking
// only while the file there is still the one the copy was made from.
TEST_F(KeepWork, SavingARecoveredProjectAsksWhenAnotherFileIsAtItsPath)
{
    // `meanwhile` is what happens to the original between the crash and the next start; `asks` is
    // whether the first save must then bring up the question.
    const struct {
        const char* name;
        std::function<void(const QString& original, const QString& other)> meanwhile;
        bool asks;
    } cases[] = {
        {"untouched", [](const QString&, const QString&) {}, false},
        {"another project put in its place",
         [](const QString& original, const QString& other) {
             ASSERT_TRUE(QFile::remove(original));
             ASSERT_TRUE(QFile::copy(other, original));
         },
         true},
        {"restored from a backup",
         [](const QString& original, const QString&) {
             // The file put back has the same bytes as before but is another file on disk. It must
             // still be asked for, so equal contents alone do not count as untouched.
             const QString backup = original + QStringLiteral(".bak");
             ASSERT_TRUE(QFile::copy(original, backup));
             ASSERT_TRUE(QFile::remove(original));
             ASSERT_TRUE(QFile::rename(backup, original));
         },
         true},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow& f = startWindow();
        const QString original = path(QStringLiteral("run%1/show.mvx").arg(run));
        const QString other = path(QStringLiteral("colleague%1/show.mvx").arg(run++));
        ASSERT_TRUE(newProject(original));
        edit(1, 5);
        ASSERT_TRUE(f.saveClick());
        edit(1, 6);
        // The colleague's file holds two frames, 1 + 1, while the copy written after the next edit
        // holds four, so the contents tell them apart.
        projectfile::savePrj(f.project, other);
        edit(2, 7);
        ASSERT_TRUE(autosaveNow());
        crash();
        c.meanwhile(original, other);
        // Read after the swap: this is what a declined save must leave in place.
        const QByteArray there = bytesOf(original);

        MainWindow& again = startWindow();
        answers = {"open"};
        ASSERT_TRUE(again.offerRecovery());
        // Drops the recovery question, so that what follows counts the save's own question alone.
        questions.clear();
        answers = {"cancel"};
        // When nothing is asked the prepared "cancel" goes unused and the save succeeds, so the
        // result is the opposite of `asks`.
        EXPECT_EQ(again.saveClick(), !c.asks);
        if (c.asks) {
            ASSERT_EQ(questions.size(), 1);
            EXPECT_TRUE(questions[0].startsWith(QStringLiteral("文件已存在，要替换它吗？"))) << questions[0].toStdString();
            EXPECT_EQ(bytesOf(original), there);
        } else {
            EXPECT_TRUE(questions.isEmpty());
            EXPECT_EQ(framesIn(original), 4u);
        }
        // After a declined save the copy is still there and would be offered in the next round as
        // well.
        again.autosave->discard();
    }
}

// A copy that cannot be written is said in the status bar, in the window's
// language, with the reason, until one is written again.
TEST_F(KeepWork, AFailedAutosaveIsShownUntilOneIsWritten)
{
    // Lives outside the table so that one case's two functions can share it: one creates the
    // limit, the other ends it.
    std::unique_ptr<FullDisk> full;
    // `why` is the text the message must contain: the folder's path in the first case, the
    // system's error text in the second. That one is EFBIG, the error a write past the file size
    // limit gives once its signal is ignored.
    const struct {
        const char* name;
        bool copyBefore;  // a copy was written before it failed
        std::function<void()> block, unblock;
        QString why;
    } causes[] = {
        {"the recovery folder cannot be made", false,
         [] {
             // The first case clears the whole recovery folder and puts a file in its place, so it
             // cannot start from an existing copy.
             QDir(Autosave::baseFolder()).removeRecursively();
             ASSERT_TRUE(writeFile(Autosave::baseFolder(), "a file in the way"));
         },
         [] { ASSERT_TRUE(QFile::remove(Autosave::baseFolder())); }, Autosave::baseFolder()},
        {"the disk is full", true, [&] { full = std::make_unique<FullDisk>(1); }, [&] { full.reset(); },
         QString::fromLocal8Bit(std::strerror(EFBIG))},
    };
    int run = 0;
    for (const auto& c : causes) {
        SCOPED_TRACE(c.name);
        MainWindow& f = startWindow();
        ASSERT_TRUE(newProject(path(QStringLiteral("run%1/show.mvx").arg(run++))));
        edit(2, 9);
        if (c.copyBefore) {
            ASSERT_TRUE(autosaveNow());
            edit(1, 11);
        }
        c.block();
        const bool written = autosaveNow();
        // Lifted before any check, so that reporting a failure is not itself hit by the limit.
        c.unblock();
        EXPECT_FALSE(written);
        // Gives the first status text containing the words, or an empty string when none does.
        const auto shown = [this](const QString& prefix) { return statusTexts().filter(prefix).value(0); };
        const QString cn = shown(QStringLiteral("无法写入恢复副本："));
        EXPECT_TRUE(cn.contains(c.why)) << cn.toStdString();
        // Switching the language must translate the message already on show, as no further
        // autosave has run since the failure.
        f.N3Click();  // English
        const QString en = shown(QStringLiteral("Recovery copies cannot be written: "));
        EXPECT_TRUE(en.contains(c.why)) << en.toStdString();
        // A passing message does not hide it.
        f.status->showMessage(QStringLiteral("something else"), 10000);
        EXPECT_FALSE(shown(QStringLiteral("Recovery copies")).isEmpty());

        edit(1, 10);
        EXPECT_TRUE(autosaveNow());
        EXPECT_TRUE(shown(QStringLiteral("Recovery copies")).isEmpty()) << statusTexts().join(QLatin1Char('|')).toStdString();
        // Removes the copy just written, so the next case starts without one.
        f.autosave->discard();
        // Back to Chinese, as the next case looks for the Chinese message first.
        f.N2Click();
    }
}
