#pragma once
// What the control tables look at: the windows of the program and their
// named controls as found in the live widget tree, what the user sees of
// them, the document, the files and the state of the captures; and the
// program with a project open and, where a control needs them, a video, an
// animation file or a running capture.
#include "AppFixture.h"
#include "app/CanvasPanel.h"
#include "app/SidePanel.h"
#include "app/StatusBar.h"
#include "app/TextWindow.h"
#include "app/VideoWindow.h"
#include "app/NewProjectDialog.h"
#include "app/ImportDialog.h"
#include "app/ScreenCaptureWindow.h"
#include "app/TimelineGrid.h"
#include "small_grid.h"
#include <algorithm>
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "app/ToolWindows.h"
#include "media/media_util.h"
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>

namespace controls {

// What a control is, as found in the live tree: window/name.
inline QString idOf(const QWidget* window, const QString& name)
{
    return window->objectName() + u'/' + name;
}

inline QWidget* windowOfAction(const QAction* a)
{
    for (QObject* o : a->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(o)) {
            // A menu's window is the window of the widget it hangs from.
            QWidget* w = m;
            while (w && (w->isWindow() && qobject_cast<QMenu*>(w)))
                w = w->parentWidget();
            if (w)
                return w->window();
        }
    return nullptr;
}

// The windows of the program: the main window and every window it made.
inline QList<QWidget*> windowsOf(MainWindow& f)
{
    QList<QWidget*> out{&f};
    for (QWidget* w : f.findChildren<QWidget*>())
        if (w->isWindow() && !qobject_cast<QMenu*>(w) && !w->objectName().isEmpty())
            out << w;
    return out;
}

// Named widgets of type T that belong to one of the windows (not to a part
// Qt builds inside a widget, such as a spin box's line edit), by id.
template <typename T>
void namedWidgets(MainWindow& f, QMap<QString, QObject*>& out, const std::function<bool(const T*)>& keep = {})
{
    for (QWidget* w : windowsOf(f))
        for (T* c : w->findChildren<T*>())
            if (c->window() == w && !c->objectName().isEmpty() && !c->objectName().startsWith(QLatin1String("qt_")) &&
                (!keep || keep(c)))
                out.insert(idOf(w, c->objectName()), c);
}

// The live controls no row of `table` names, each with its class, so a
// control nobody added to a table fails it.
template <typename Table>
QStringList notInTable(const QMap<QString, QObject*>& live, const Table& table)
{
    QStringList missing;
    for (auto it = live.begin(); it != live.end(); ++it)
        if (std::none_of(std::begin(table), std::end(table), [&](const auto& row) {
                return it.key() == QLatin1String(row.window) + u'/' + QLatin1String(row.name);
            }))
            missing << it.key() + u' ' + QString::fromLatin1(it.value()->metaObject()->className());
    return missing;
}

inline bool insideWidget(const QWidget* w, const QWidget* outer)
{
    for (; w; w = w->parentWidget())
        if (w == outer)
            return true;
    return false;
}

// What the user sees of every window: each widget's state (but `except` and
// what is inside it), the canvas's geometry and tool, the players and the
// status bar.
inline QString viewState(MainWindow& f, const QWidget* except = nullptr)
{
    QStringList s;
    for (QWidget* w : windowsOf(f)) {
        s << w->objectName() + (w->isVisible() ? u'+' : u'-');
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (except && insideWidget(c, except))
                continue;
            QString t = c->objectName() + u':' + QString::number(c->isVisible()) + QString::number(c->isEnabled());
            if (auto* b = qobject_cast<QAbstractButton*>(c))
                t += QString::number(b->isChecked()) + b->text();
            else if (auto* e = qobject_cast<QLineEdit*>(c))
                t += e->text();
            else if (auto* x = qobject_cast<QComboBox*>(c))
                t += QString::number(x->currentIndex()) + u'/' + QString::number(x->count());
            else if (auto* tw = qobject_cast<QTabWidget*>(c))
                t += QString::number(tw->currentIndex());
            else if (auto* sl = qobject_cast<QAbstractSlider*>(c))
                t += QString::number(sl->value()) + u'/' + QString::number(sl->minimum()) + u'/' +
                     QString::number(sl->maximum());
            else if (auto* tg = qobject_cast<TimelineGrid*>(c))
                t += QStringLiteral("%1,%2,%3").arg(tg->Col()).arg(tg->Row()).arg(tg->rowSelect());
            else if (auto* tr = qobject_cast<QTreeWidget*>(c))
                t += (tr->currentItem() ? tr->currentItem()->text(0) : QString()) + u'/' +
                     QString::number(tr->topLevelItemCount());
            else if (auto* pe = qobject_cast<QPlainTextEdit*>(c))
                t += pe->toPlainText() + pe->palette().color(QPalette::Base).name();
            else if (auto* te = qobject_cast<QTextEdit*>(c))
                t += te->toPlainText();
            else if (auto* l = qobject_cast<QLabel*>(c))
                t += l->text();
            s << t;
        }
    }
    const CanvasGeometry& c = f.view.canvas;
    s << QStringLiteral("canvas %1 %2 %3 %4 %5 %6")
             .arg(c.spacing)
             .arg(c.origin.x)
             .arg(c.origin.y)
             .arg(c.selectScope)
             .arg(c.editedChannel)
             .arg(c.stackedPlacement);
    s << QStringLiteral("tool %1 %2 %3")
             .arg(int(f.view.toolState.currentMode()))
             .arg(f.view.toolState.gestureSlot(1).clicks)
             .arg(f.project.selection.size());
    s << QStringLiteral("player %1 %2").arg(f.timeline->Timer1->isActive()).arg(f.timeline->areaTimer->isActive());
    if (auto* v = qobject_cast<VideoWindow*>(f.toolWindow(QStringLiteral("TForm14"))))
        s << QStringLiteral("video player %1 frame %2").arg(v->playing()).arg(v->playFrame());
    for (int i = 0; i < StatusBar::kPanels; ++i)
        s << f.status->panel(i);
    s << QString::number(f.Panel3->cursor().shape());
    return s.join(u'\n');
}

// The document beyond its change signal: scenes and frames, the frame
// clipboard, the layout's points and the selection.
inline QString projectState(const Project& p)
{
    QStringList s;
    for (const auto& scene : p.scenes) {
        QString frames = QString::number(scene.frames.size());
        if (!scene.frames.empty() && !scene.frames.front().empty())
            frames += u'/' + QString::number(scene.frames.front().front().r) + u'/' +
                      QString::number(scene.frames.back().back().g);
        s << frames;
    }
    s << QStringLiteral("current %1 clipboard %2").arg(p.currentSceneIndex).arg(p.frameClipboard.size());
    for (const auto& c : p.controllers)
        for (const auto& port : c->ports)
            s << QString::number(port.sprites.size());
    s << QStringLiteral("selected %1 path %2").arg(p.selection.size()).arg(p.filePath);
    return s.join(u' ');
}

// The state of the captures: the text window's timer and capture, the
// screen capture running or paused, the video window's passes and player.
inline QString captureState(MainWindow& f)
{
    QStringList s;
    if (auto* t = qobject_cast<TextWindow*>(f.toolWindow(QStringLiteral("TForm13"))))
        s << QStringLiteral("text ticking %1 capturing %2").arg(t->Timer1.isActive()).arg(t->capturing);
    if (auto* sc = qobject_cast<ScreenCaptureWindow*>(f.toolWindow(QStringLiteral("TfrmScreenCapture"))))
        s << QStringLiteral("screen running %1 paused %2").arg(sc->running()).arg(sc->paused());
    if (auto* v = qobject_cast<VideoWindow*>(f.toolWindow(QStringLiteral("TForm14"))))
        s << QStringLiteral("video busy %1 playing %2").arg(v->busy()).arg(v->playing());
    return s.join(u' ');
}

inline QStringList filesUnder(const QString& dir)
{
    QStringList out;
    for (QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QFileInfo fi(it.next());
        out << fi.filePath() + QString::number(fi.size()) + fi.lastModified().toString(Qt::ISODateWithMs);
    }
    out.sort();
    return out;
}

class ControlsTest : public ViewAppFixture {
protected:
    // The program as started, with a project open: an 8 x 8 grid, its
    // top-left 4 x 4 wired and selected, a scene of 5 frames with frames 2
    // to 3 selected on the timeline, saved once.
    MainWindow& window()
    {
        MainWindow& f = startShown();
        Project& p = f.project;
        QDir().mkpath(path(QStringLiteral("show")));
        EXPECT_TRUE(newSmallGrid(f, 8, 8, path(QStringLiteral("show/show.mvx"))));
        p.wireArea(1, 1, QPoint(0, 0), QPoint(4, 4));
        std::vector<Frame> frames;
        for (int k = 0; k < 5; ++k)
            frames.emplace_back(size_t(64), Colour{uint8_t(40 * k), uint8_t(200 - 40 * k), 0, 0});
        p.appendFrames(QStringLiteral("frames"), 0, std::move(frames));
        EXPECT_TRUE(f.savePrj());
        p.tools().canvas.selectScope = 1;
        p.engine->selectRect(QPoint(0, 0), QPoint(4, 4));
        // The media windows answer with a record, not a box of their own.
        const auto record = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
        videoWindow(f)->messageBox = record;
        screenWindow(f)->messageBox = record;
        return f;
    }

    // Shows the control's window, or the page of the main window it is on.
    void reveal(MainWindow& f, QObject* control)
    {
        QWidget* w = qobject_cast<QWidget*>(control);
        if (auto* a = qobject_cast<QAction*>(control))
            w = windowOfAction(a);
        if (!w)
            return;
        if (w->window() != &f) {
            const QString n = w->window()->objectName();
            for (const QString& name : {n, u'T' + n})
                if (f.toolWindow(name) == w->window())
                    f.showToolWindow(name);
            w->window()->show();
            return;
        }
        for (QWidget* p = w; p; p = p->parentWidget()) {
            if (p == f.toolbar->TabSheet3 || p == f.timeline || p == f.side->TabSheet5)
                f.toolbar->PageControl1->setCurrentIndex(1);
            if (p == f.toolbar->TabSheet4)
                f.toolbar->PageControl1->setCurrentIndex(2);
        }
        // The timeline's cursor on frame 3 of 5.
        f.timeline->StringGrid1->moveTo(2, 1);
    }

    static VideoWindow* videoWindow(MainWindow& f) { return qobject_cast<VideoWindow*>(f.toolWindow(QStringLiteral("TForm14"))); }
    static TextWindow* textWindow(MainWindow& f) { return qobject_cast<TextWindow*>(f.toolWindow(QStringLiteral("TForm13"))); }
    static ScreenCaptureWindow* screenWindow(MainWindow& f)
    {
        return qobject_cast<ScreenCaptureWindow*>(f.toolWindow(QStringLiteral("TfrmScreenCapture")));
    }

    // A video of 5 frames of 32 x 32, made by the ffmpeg command line.
    QString clip()
    {
        const QString file = path(QStringLiteral("clip.mp4"));
        if (!QFileInfo::exists(file))
            mediatest::make_video(file, QStringLiteral("testsrc=s=32x32:r=25:d=0.2"), {"-c:v", "mpeg4"});
        return file;
    }

    // An animation file of 3 frames of 4 x 2 pixels: a 14-byte header with
    // the big-endian frame count, height and width at offsets 2, 4 and 6.
    QString animation()
    {
        const QString file = path(QStringLiteral("clip.tol"));
        QByteArray b(14, '\0');
        b[3] = 3;
        b[5] = 2;
        b[7] = 4;
        b.append(QByteArray(3 * 2 * 4 * 3, char(45)));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_EQ(out.write(b), b.size());
        return file;
    }

    // `video` clicked with `file` chosen: the window of the matching kind shows.
    static void choose(MainWindow& f, const QString& file)
    {
        f.chooseMedia = [file] { return file; };
        f.videoClick();
    }

    // The video window showing `clip()`, its analysis waited for.
    ::testing::AssertionResult videoAnalysed(MainWindow& f)
    {
        VideoWindow* v = videoWindow(f);
        // Shown again with the video: the analysis starts at the show.
        v->hide();
        QSignalSpy ended(v, &VideoWindow::passEnded);
        choose(f, clip());
        if (v->busy() && !ended.wait(30000))
            return ::testing::AssertionFailure() << "the analysis did not end";
        if (!v->ff_start)
            return ::testing::AssertionFailure() << "the video was not analysed";
        return ::testing::AssertionSuccess();
    }

    // A pass the click started (a capture of the video) waited for.
    static ::testing::AssertionResult videoPassEnds(MainWindow& f)
    {
        VideoWindow* v = videoWindow(f);
        QSignalSpy ended(v, &VideoWindow::passEnded);
        if (v->busy() && !ended.wait(30000))
            return ::testing::AssertionFailure() << "the capture did not end";
        return ::testing::AssertionSuccess();
    }

    // The text window capturing "Tv", until its first two frames came.
    static ::testing::AssertionResult textCapturing(MainWindow& f)
    {
        TextWindow* t = textWindow(f);
        t->Memo1->setPlainText(QStringLiteral("Tv"));
        t->F13_b2->click();
        return framesArrive(f, 2);
    }

    // At least n more frames in the current scene within a bounded wait.
    static ::testing::AssertionResult framesArrive(MainWindow& f, size_t n)
    {
        const size_t before = f.project.currentScene().frames.size();
        if (!QTest::qWaitFor([&] { return f.project.currentScene().frames.size() >= before + n; }, 10000))
            return ::testing::AssertionFailure() << "no frames came";
        return ::testing::AssertionSuccess();
    }

    // The screen capture running, its first frame grabbed.
    static ::testing::AssertionResult screenRunning(MainWindow& f)
    {
        ScreenCaptureWindow* s = screenWindow(f);
        QSignalSpy added(s, &ScreenCaptureWindow::framesAdded);
        s->btnStart->click();
        if (!s->running())
            return ::testing::AssertionFailure() << "the capture did not start";
        if (s->pendingFrames().empty() && !added.wait(10000))
            return ::testing::AssertionFailure() << "no frame grabbed";
        return ::testing::AssertionSuccess();
    }
};

}  // namespace controls
