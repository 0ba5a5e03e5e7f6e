// The editor never loses work: the unsaved-changes question, no silent
// overwrite, Save As, recent projects, two projects in one folder, and
// recovery after the editor was killed. Questions are answered by clicking
// the real message box's buttons.
#include "AppFixture.h"
#include "app/Autosave.h"
#include "app/KeyBindings.h"
#include "app/RecentFiles.h"
#include "app/StatusBar2.h"
#include "app/TForm2.h"
#include "app/ToolPages.h"
#include "document/ProjectFile.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QDropEvent>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <map>
#include <csignal>

namespace {

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file of a project: the text file and its "dat" folder, by name.
std::map<QString, QByteArray> projectFiles(const QString& mvx)
{
    std::map<QString, QByteArray> out;
    out[QFileInfo(mvx).fileName()] = bytesOf(mvx);
    const QString dat = projectfile::datFolder(mvx);
    for (const QString& name : QDir(dat).entryList(QDir::Files))
        out[QStringLiteral("dat/") + name] = bytesOf(QDir(dat).filePath(name));
    return out;
}

std::vector<Frame> someFrames(size_t cells, int n, int seed)
{
    std::vector<Frame> out;
    for (int k = 0; k < n; ++k) {
        Frame f(cells);
        for (size_t i = 0; i < cells; ++i)
            f[i] = t_color{uint8_t(seed + k), uint8_t(i), uint8_t(90 + k), uint8_t(seed)};
        out.push_back(f);
    }
    return out;
}

size_t framesIn(const QString& mvx)
{
    z_canvas_class geometry;
    return projectfile::open(mvx, geometry).project->ZTcolor_list.at(0).ZTcolor.size();
}

}  // namespace

class KeepWork : public ViewAppFixture {
protected:
    void SetUp() override
    {
        ViewAppFixture::SetUp();
        QObject::connect(&poll, &QTimer::timeout, [this] { answerBox(); });
        poll.start(5);
    }
    void TearDown() override
    {
        poll.stop();
        ViewAppFixture::TearDown();
    }

    // Clicks the next answer's button on a question box as soon as it shows;
    // a question nobody expected is answered "cancel".
    void answerBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        questions << box->text();
        const QString name = answers.empty() ? QStringLiteral("cancel") : answers.front();
        if (!answers.empty())
            answers.pop_front();
        if (const QByteArray shots = qgetenv("TAVRINO_SCREENSHOTS"); !shots.isEmpty())
            box->grab().save(QDir(QString::fromLocal8Bit(shots))
                                 .filePath(QStringLiteral("%1-%2.png")
                                               .arg(QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->name()))
                                               .arg(questions.size())));
        if (auto* b = box->findChild<QAbstractButton*>(name))
            b->click();
        else
            box->reject();
    }

    TForm1& startWindow()
    {
        TForm1& f = start();
        f.show();
        auto* d = new TForm2(f);
        d->catalogueFile = QStringLiteral(TAVRINO_DATA_DIR "/Con_icType.dll");
        d->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
        f.registerToolWindow(QStringLiteral("TForm2"), d);
        QApplication::processEvents();
        return f;
    }

    QWidget* newDialog() const { return form->toolWindow(QStringLiteral("TForm2")); }

    // Fills the new-project dialog and clicks OK; true when it closed.
    bool newProject(const QString& file, const char* rows = "2", const char* cols = "3")
    {
        form->toolbar->m_new->trigger();
        QApplication::processEvents();
        if (!newDialog()->isVisible())
            return false;
        QWidget* d = newDialog();
        d->findChild<QComboBox*>(QStringLiteral("cbb1"))->setCurrentIndex(2);
        d->findChild<QLineEdit*>(QStringLiteral("edt2"))->setText(QLatin1String(rows));
        d->findChild<QLineEdit*>(QStringLiteral("edt3"))->setText(QLatin1String(cols));
        d->findChild<QLineEdit*>(QStringLiteral("edt4"))->setText(QStringLiteral("512"));
        d->findChild<QLineEdit*>(QStringLiteral("edt1"))->setText(file);
        auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        d->findChild<QPushButton*>(QStringLiteral("btn3"))->click();
        QApplication::processEvents();
        return !d->isVisible();
    }

    void edit(int frames = 2, int seed = 7)
    {
        Project& p = form->project;
        p.appendFrames(QStringLiteral("Edit"), 0, someFrames(p.frame_size(), frames, seed));
    }

    std::deque<QString> answers;
    QStringList questions;
    QTimer poll;
};

TEST_F(KeepWork, UnsavedChangesAreAskedForBeforeCloseNewAndOpen)
{
    const QString unsaved = QStringLiteral("保存对项目的更改吗？");
    int run = 0;
    for (const char* action : {"close", "new", "open"})
        for (const char* answer : {"cancel", "discard", "save"}) {
            SCOPED_TRACE(std::string(action) + " / " + answer);
            const QString folder = path(QStringLiteral("run%1").arg(run++));
            const QString file = folder + QStringLiteral("/show.mvx");
            const QString other = folder + QStringLiteral("/other/other.mvx");
            TForm1& f = startWindow();
            ASSERT_TRUE(newProject(file));
            edit(1, 3);
            ASSERT_TRUE(f.saveClick());
            projectfile::savePrj(f.project, other);
            const auto saved = projectFiles(file);
            edit(2, 50);
            EXPECT_TRUE(f.windowTitle().endsWith(QLatin1Char('*'))) << f.windowTitle().toStdString();
            const std::vector<Frame> edited = f.project.ZTcolor_list[0].ZTcolor;

            questions.clear();
            answers = {QLatin1String(answer)};
            if (action == std::string("close"))
                f.close();
            else if (action == std::string("new"))
                f.toolbar->m_new->trigger();
            else
                f.open(other);
            QApplication::processEvents();
            EXPECT_EQ(questions, QStringList{unsaved});

            const bool cancel = answer == std::string("cancel"), save = answer == std::string("save");
            if (cancel) {
                EXPECT_TRUE(f.isVisible());
                EXPECT_FALSE(newDialog()->isVisible());
                EXPECT_EQ(f.project.p_savepath, file);
                EXPECT_EQ(f.project.ZTcolor_list[0].ZTcolor, edited);
                EXPECT_FALSE(f.project.history().isClean());
            } else {
                EXPECT_EQ(f.isVisible(), action != std::string("close"));
                EXPECT_EQ(newDialog()->isVisible(), action == std::string("new"));
                if (action == std::string("open")) {
                    EXPECT_EQ(f.project.p_savepath, other);
                }
            }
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
    TForm1& f = startWindow();
    const QString file = path(QStringLiteral("选 select/show.mvx"));
    ASSERT_TRUE(newProject(file));
    f.project.wireArea(1, 1, QPoint(0, 0), QPoint(3, 2));
    ASSERT_TRUE(f.saveClick());
    const auto saved = projectFiles(file);
    const QString title = f.windowTitle();
    ASSERT_FALSE(title.endsWith(QLatin1Char('*')));

    f.keys->selectAll();
    EXPECT_EQ(f.project.select_dot.size(), 6u);
    EXPECT_EQ(f.windowTitle().toStdString(), title.toStdString());
    f.delcirClick();
    EXPECT_EQ(f.windowTitle().toStdString(), (title + QLatin1Char('*')).toStdString());
    f.m_undoClick();
    EXPECT_EQ(f.windowTitle().toStdString(), title.toStdString()) << "Ctrl+A, Delete, Ctrl+Z";

    // Escape drops the selection the undo gave back; then the select
    // tool's click on a point.
    ASSERT_EQ(f.project.select_dot.size(), 6u);
    f.keys->escape();
    EXPECT_TRUE(f.project.select_dot.empty());
    EXPECT_EQ(f.windowTitle().toStdString(), title.toStdString());
    f.selectClick();
    const m_Tpoint at = f.project.z_pbackdot->z_back_dot.dot_cs.at(4).pix;
    f.Panel3MouseDown(Qt::LeftButton, QPoint(int(at.x), int(at.y)));
    f.Panel3MouseUp(Qt::LeftButton, QPoint(int(at.x), int(at.y)));
    EXPECT_EQ(f.project.select_dot.size(), 1u);
    EXPECT_EQ(f.windowTitle().toStdString(), title.toStdString());

    // A save while points are selected writes what is on disk already.
    ASSERT_TRUE(f.saveClick());
    EXPECT_TRUE(projectFiles(file) == saved) << "the save wrote other bytes";

    questions.clear();
    f.close();
    QApplication::processEvents();
    EXPECT_TRUE(questions.isEmpty()) << questions.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(KeepWork, SavingOverAFileNotOpenedHereAsksFirst)
{
    TForm1& f = startWindow();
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
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(QFile::copy(b, a));
    const QByteArray copied = bytesOf(a);
    edit();
    answers = {"cancel"};
    EXPECT_FALSE(f.saveClick());
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.value(0).startsWith(QStringLiteral("文件已存在，要替换它吗？")));
    EXPECT_EQ(bytesOf(a), copied);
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
    f.chooseSavePath = [&](const QString&) { return b; };
    answers = {"cancel"};
    questions.clear();
    f.m_saveas->trigger();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(projectFiles(b), theirs);
    EXPECT_EQ(f.project.p_savepath, a);
    const QString c = path(QStringLiteral("c/c.mvx"));
    f.chooseSavePath = [&](const QString&) { return path(QStringLiteral("c/c")); };
    questions.clear();
    f.m_saveas->trigger();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(f.project.p_savepath, c);
    EXPECT_EQ(framesIn(c), f.project.ZTcolor_list[0].ZTcolor.size());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("c"));

    // New over an existing project asks at New; kept, the dialog stays.
    questions.clear();
    answers = {"cancel"};
    EXPECT_FALSE(newProject(b));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(f.project.p_savepath, c);
    newDialog()->hide();
    answers = {"replace"};
    ASSERT_TRUE(newProject(b));
    EXPECT_EQ(f.project.p_savepath, b);
    questions.clear();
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
    EXPECT_EQ(f.project.p_savepath, b);
}

TEST_F(KeepWork, RecentProjectsNewestFirstAndMissingOnesGreyed)
{
    TForm1& f = startWindow();
    ASSERT_TRUE(newProject(path(QStringLiteral("seed/seed.mvx"))));
    QStringList files;
    for (int k = 1; k <= 9; ++k) {
        files << path(QStringLiteral("p%1/show%1.mvx").arg(k));
        projectfile::savePrj(f.project, files.last());
    }
    for (const QString& file : files)
        ASSERT_TRUE(f.open(file));
    ASSERT_TRUE(f.open(files[6]));  // opened again: first, once

    auto shown = [this] {
        QMenu* m = form->m_recent;
        emit m->aboutToShow();
        QStringList out;
        for (QAction* a : m->actions())
            out << (a->isEnabled() ? QString() : QStringLiteral("(grey) ")) + a->text();
        return out;
    };
    QStringList expected;
    for (int k : {6, 8, 7, 5, 4, 3, 2, 1})
        expected << QDir::toNativeSeparators(files[k]);

    start();  // a new run reads them back
    EXPECT_EQ(shown(), expected);
    ASSERT_TRUE(QFile::remove(files[7]));
    start();
    expected[2] = QStringLiteral("(grey) ") + expected[2];
    EXPECT_EQ(shown(), expected);
    startWindow();
    emit form->m_recent->aboutToShow();
    form->m_recent->actions().at(3)->trigger();
    EXPECT_EQ(form->project.p_savepath, files[5]);
}

TEST_F(KeepWork, WindowLayoutComesBackAtTheNextStart)
{
    TForm1& f = startWindow();
    f.resize(1000, 800);
    f.spl1->setSizes({300, 700});
    QApplication::processEvents();
    const QList<int> sizes = f.spl1->sizes();
    const QSize size = f.size();
    f.close();
    TForm1& again = startWindow();
    EXPECT_EQ(again.size(), size);
    EXPECT_EQ(again.spl1->sizes(), sizes);
}

TEST_F(KeepWork, ASecondProjectInTheFolderAsksAndTheFirstStaysWhole)
{
    TForm1& f = startWindow();
    const QString a = path(QStringLiteral("hall/a.mvx")), b = path(QStringLiteral("hall/b.mvx"));
    ASSERT_TRUE(newProject(a));
    edit(3, 9);
    ASSERT_TRUE(f.saveClick());
    const auto first = projectFiles(a);
    const std::vector<Frame> frames = f.project.ZTcolor_list[0].ZTcolor;

    ASSERT_TRUE(newProject(b, "4", "4"));
    edit(1, 20);
    answers = {"cancel"};
    EXPECT_FALSE(f.saveClick());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("该文件夹已保存另一个项目的数据：a.mvx。保存到这里会覆盖它。"));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_EQ(projectFiles(a), first);

    // Save elsewhere: Save As into another folder.
    const QString elsewhere = path(QStringLiteral("stage/b.mvx"));
    f.chooseSavePath = [&](const QString&) { return elsewhere; };
    answers = {"elsewhere"};
    EXPECT_TRUE(f.saveClick());
    EXPECT_EQ(f.project.p_savepath, elsewhere);
    EXPECT_EQ(framesIn(elsewhere), 1u);
    EXPECT_EQ(projectFiles(a), first);
    ASSERT_TRUE(f.open(a));
    EXPECT_EQ(f.project.ZTcolor_list[0].ZTcolor, frames);
}

TEST_F(KeepWork, ADroppedProjectOpensAfterTheQuestion)
{
    TForm1& f = startWindow();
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
    answers = {"discard"};
    QApplication::sendEvent(&f, &drop);
    QApplication::processEvents();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(f.project.p_savepath, b);

    mime.setUrls({QUrl::fromLocalFile(path(QStringLiteral("notes.txt")))});
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QApplication::sendEvent(&f, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// A real editor process edits, autosaves and is killed; the next start
// offers the copy, which saved gives the edited project's bytes.
TEST_F(KeepWork, AfterAKillTheNextStartOffersTheAutosavedProject)
{
    {
        auto s = userSettings();
        s->setValue(QStringLiteral("autosave/seconds"), 1);
    }
    TForm1& f = startWindow();
    const QString original = path(QStringLiteral("show/show.mvx"));
    ASSERT_TRUE(newProject(original, "3", "4"));
    edit(2, 1);
    ASSERT_TRUE(f.saveClick());
    const auto before = projectFiles(original);
    form.reset();

    for (const char* answer : {"discard", "open"}) {
        SCOPED_TRACE(answer);
        const QString expected = path(QStringLiteral("expected-%1/show.mvx").arg(QLatin1String(answer)));
        QProcess editor;
        editor.start(QStringLiteral(TAVRINO_AUTOSAVE_DRIVER), {dir.path(), original, expected});
        QByteArray out;
        while (!out.contains('\n') && editor.waitForReadyRead(60000))
            out += editor.readAllStandardOutput();
        ASSERT_TRUE(out.startsWith("ready ")) << out.toStdString() << editor.readAllStandardError().toStdString();
        editor.kill();  // SIGKILL
        ASSERT_TRUE(editor.waitForFinished(60000));
        EXPECT_EQ(editor.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(projectFiles(original), before) << "autosave never writes the user's file";

        TForm1& again = startWindow();
        questions.clear();
        answers = {QLatin1String(answer)};
        const bool opened = again.offerRecovery();
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].contains(QDir::toNativeSeparators(original))) << questions[0].toStdString();
        EXPECT_EQ(opened, answer == std::string("open"));
        if (opened) {
            EXPECT_EQ(again.project.p_savepath, original);
            EXPECT_TRUE(again.windowTitle().endsWith(QLatin1Char('*')));
            ASSERT_TRUE(again.saveClick());
            EXPECT_TRUE(questions.size() == 1) << "its own file";
            EXPECT_EQ(projectFiles(original), projectFiles(expected));
        }
        // Declined or saved: the copy is gone, and not offered again.
        QApplication::processEvents();
        EXPECT_TRUE(QDir(Autosave::baseFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_FALSE(startWindow().offerRecovery());
    }
}
