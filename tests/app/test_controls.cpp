// Every named control of every window, with a project open: clicking it
// changes the document, changes the view or opens something, or the control
// is disabled because it has no action. The controls come from the live
// widget tree, so a control missing from the table fails the test.
#include "AppFixture.h"
#include "app/TForm4.h"
#include "app/TForm2.h"
#include "app/CanvasPanel.h"
#include "app/SidePanel.h"
#include "app/StatusBar2.h"
#include "app/TimelineGrid.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "app/ToolWindows.h"
#include "canvas_setup.h"
#include "modal_closer.h"
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>

namespace {

// NeedsMedia: acts only on a loaded video or a running capture, which this
// table does not set up yet; listed so the control is known, not checked.
enum class Does { Document, View, Opens, Closes, Disabled, NeedsMedia };

const char* name(Does d)
{
    switch (d) {
    case Does::Document: return "changes the document";
    case Does::View: return "changes the view";
    case Does::Opens: return "opens something";
    case Does::Closes: return "closes its window";
    case Does::NeedsMedia: return "needs a loaded video or a running capture (not checked)";
    default: return "is disabled";
    }
}

struct Control {
    const char* window;  // objectName of the control's window
    const char* name;
    Does does;
    // State the control needs to act on, beyond the open project.
    std::function<void(TForm1&)> before = {};
    // The tool window the control opens: while the program has none, the
    // control is disabled instead.
    const char* needsWindow = nullptr;
};

// What a control is, as found in the live tree: window/name.
QString idOf(const QWidget* window, const QString& name)
{
    return window->objectName() + u'/' + name;
}

QWidget* windowOfAction(const QAction* a)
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

bool isTabBarButton(const QAbstractButton* b)
{
    return qobject_cast<QTabBar*>(b->parentWidget()) != nullptr;
}

// The windows of the program: the main window and every window it made.
QList<QWidget*> windowsOf(TForm1& f)
{
    QList<QWidget*> out{&f};
    for (QWidget* w : f.findChildren<QWidget*>())
        if (w->isWindow() && !qobject_cast<QMenu*>(w) && !w->objectName().isEmpty())
            out << w;
    return out;
}

// Buttons and menu items of the windows, by id.
QMap<QString, QObject*> controlsOf(TForm1& f)
{
    QMap<QString, QObject*> out;
    const QList<QWidget*> windows = windowsOf(f);
    for (QWidget* w : windows)
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->window() == w && !b->objectName().isEmpty() && !isTabBarButton(b) &&
                !b->objectName().startsWith(QLatin1String("qt_")))
                out.insert(idOf(w, b->objectName()), b);
    for (QAction* a : f.findChildren<QAction*>())
        if (!a->objectName().isEmpty() && !a->isSeparator() && !a->menu())
            if (QWidget* w = windowOfAction(a); w && windows.contains(w))
                out.insert(idOf(w, a->objectName()), a);
    return out;
}

// What the user sees of every window: each widget's state, the canvas's
// geometry and tool, the player and the status bar.
QString viewState(TForm1& f)
{
    QStringList s;
    for (QWidget* w : windowsOf(f)) {
        s << w->objectName() + (w->isVisible() ? u'+' : u'-');
        for (QWidget* c : w->findChildren<QWidget*>()) {
            QString t = c->objectName() + u':' + QString::number(c->isVisible()) + QString::number(c->isEnabled());
            if (auto* b = qobject_cast<QAbstractButton*>(c))
                t += QString::number(b->isChecked()) + b->text();
            else if (auto* e = qobject_cast<QLineEdit*>(c))
                t += e->text();
            else if (auto* x = qobject_cast<QComboBox*>(c))
                t += QString::number(x->currentIndex());
            else if (auto* tw = qobject_cast<QTabWidget*>(c))
                t += QString::number(tw->currentIndex());
            else if (auto* sl = qobject_cast<QAbstractSlider*>(c))
                t += QString::number(sl->value());
            else if (auto* tg = qobject_cast<TimelineGrid*>(c))
                t += QStringLiteral("%1,%2,%3").arg(tg->Col()).arg(tg->Row()).arg(tg->rowSelect());
            else if (auto* tr = qobject_cast<QTreeWidget*>(c))
                t += tr->currentItem() ? tr->currentItem()->text(0) : QString();
            s << t;
        }
    }
    const z_canvas_class& c = f.view.p_canvas;
    s << QStringLiteral("canvas %1 %2 %3 %4 %5 %6")
             .arg(c.jiange)
             .arg(c.left_top.x)
             .arg(c.left_top.y)
             .arg(c.select_type)
             .arg(c.list_RGBWY_p)
             .arg(c.m_layer_down);
    s << QStringLiteral("tool %1 %2 %3").arg(int(f.view.p_state.get_key_value())).arg(f.view.p_state.get_mouse(1).key_count)
             .arg(f.project.select_dot.size());
    s << QStringLiteral("player %1 %2").arg(f.timeline->Timer1->isActive()).arg(f.timeline->tim_mov->isActive());
    for (int i = 0; i < StatusBar2::kPanels; ++i)
        s << f.status->panel(i);
    s << QString::number(f.Panel3->cursor().shape());
    return s.join(u'\n');
}

// The document beyond its change signal: scenes and frames, the frame
// clipboard, the layout's points and the selection.
QString projectState(const Project& p)
{
    QStringList s;
    for (const auto& scene : p.ZTcolor_list) {
        QString frames = QString::number(scene.ZTcolor.size());
        if (!scene.ZTcolor.empty() && !scene.ZTcolor.front().empty())
            frames += u'/' + QString::number(scene.ZTcolor.front().front().r) + u'/' +
                      QString::number(scene.ZTcolor.back().back().g);
        s << frames;
    }
    s << QStringLiteral("current %1 clipboard %2").arg(p.ZTColor_n).arg(p.ZTcolor_copy.size());
    for (const auto& c : p.Tcontroller)
        for (const auto& port : c->portlist)
            s << QString::number(port.dot.size());
    s << QStringLiteral("selected %1 path %2").arg(p.select_dot.size()).arg(p.p_savepath);
    return s.join(u' ');
}

QStringList filesUnder(const QString& dir)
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
    TForm1& window()
    {
        TForm1& f = startShown();
        Project& p = f.project;
        f.view.p_canvas.h = 8;
        f.view.p_canvas.w = 8;
        p.Tcontroller_t = canvasController(512, 1);
        p.P_ic.com_name = QStringLiteral("UCS1903");
        p.p_savepath = path(QStringLiteral("show/show.mvx"));
        QDir().mkpath(path(QStringLiteral("show")));
        EXPECT_TRUE(f.newCanvas());
        p.wireArea(1, 1, QPoint(0, 0), QPoint(4, 4));
        std::vector<Frame> frames;
        for (int k = 0; k < 5; ++k)
            frames.emplace_back(size_t(64), t_color{uint8_t(40 * k), uint8_t(200 - 40 * k), 0, 0});
        p.appendFrames(QStringLiteral("frames"), 0, std::move(frames));
        EXPECT_TRUE(f.savePrj());
        p.tools().p_canvas.select_type = 1;
        p.z_pbackdot->set_select_cir(QPoint(0, 0), QPoint(4, 4));
        return f;
    }

    // Shows the control's window, or the page of the main window it is on.
    void reveal(TForm1& f, QObject* control)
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
};

}  // namespace

TEST_F(ControlsTest, EveryNamedControlDoesSomethingOrIsDisabled)
{
    const auto D = Does::Document;
    const auto V = Does::View;
    const auto O = Does::Opens;
    const auto C = Does::Closes;
    const auto X = Does::Disabled;
    const auto playing = [](TForm1& f) { f.timeline->playClick(); };
    const auto english = [](TForm1& f) { f.N3Click(); };
    const auto edited = [](TForm1& f) { f.project.addScene(); };
    const auto undone = [](TForm1& f) { f.project.undo(); };
    const auto whiteChannel = [](TForm1& f) { f.timeline->SpeedButton31Click(); };
    const auto frame0 = [](TForm1& f) { f.timeline->StringGrid1->moveTo(0, 1); };
    const auto copied = [](TForm1& f) { f.project.ZTcolor_copy = f.project.currentScene().ZTcolor; };
    // A control of a window clicked first; a chip chosen in a dialog's tree.
    const auto click = [](const char* window, const char* name) {
        return [window, name](TForm1& f) {
            for (QObject* o : f.toolWindow(QLatin1String(window))->findChildren<QObject*>(QLatin1String(name))) {
                if (auto* b = qobject_cast<QAbstractButton*>(o))
                    b->click();
                else if (auto* a = qobject_cast<QAction*>(o))
                    a->trigger();
            }
        };
    };
    const auto chip = [](const char* window) {
        return [window](TForm1& f) {
            auto* tree = f.toolWindow(QLatin1String(window))->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
            tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        };
    };
    const Control table[] = {
        // Main window: home menu and pages.
        {"Form1", "home", O},
        {"Form1", "m_new", O},
        {"Form1", "m_open", O},
        {"Form1", "m_save", D, edited},
        {"Form1", "m_saveas", O},
        {"Form1", "m_undo", D},
        {"Form1", "m_redo", D, undone},
        {"Form1", "m_exit", C},
        {"Form1", "N2", V, english},
        {"Form1", "N3", V},
        {"Form1", "m_keys", O},
        // Design page.
        {"Form1", "b_bmp", O},
        {"Form1", "i_dxf", O},
        {"Form1", "s_addcir", O},
        {"Form1", "m_newport", D},
        {"Form1", "m_addpix", V},
        {"Form1", "block", O},
        {"Form1", "S1", V},
        {"Form1", "S2", V},
        {"Form1", "S3", V},
        {"Form1", "Z1", V},
        {"Form1", "module", O},
        {"Form1", "select", V},
        {"Form1", "p_all_select", V},
        {"Form1", "p_part_select", V},
        {"Form1", "delcir", D},
        {"Form1", "b_congdie", V},
        {"Form1", "b_layer", X},
        {"Form1", "paste", X},
        {"Form1", "forward", X},
        {"Form1", "Button1", X},
        {"Form1", "f1_b1", X},
        {"Form1", "f1_b2", D},
        // Edit page.
        {"Form1", "copy2", O},
        {"Form1", "cut2", O},
        {"Form1", "pate2", O, copied},
        {"Form1", "double", O},
        {"Form1", "block2", V},
        {"Form1", "del2", O},
        {"Form1", "video", O},
        {"Form1", "screenshot", O},
        {"Form1", "Animatio", O},
        {"Form1", "word", O, {}, "TForm13"},
        {"Form1", "testpattern", O},
        {"Form1", "Button2", X},
        {"Form1", "b_cj_add", D},
        {"Form1", "b_cj_del", D},
        // Timeline.
        {"Form1", "layer", X},
        {"Form1", "SpeedButton30", V, whiteChannel},
        {"Form1", "SpeedButton31", V},
        {"Form1", "Button3", V},
        {"Form1", "Button4", V, playing},
        {"Form1", "Button5", V},
        {"Form1", "Button6", V},
        // Overview page.
        {"Form1", "stop", V, playing},
        {"Form1", "play", V},
        {"Form1", "First", V},
        {"Form1", "last", V},
        {"Form1", "outdxf", O},
        {"Form1", "outbmp", O},
        {"Form1", "oubsd", O},
        {"Form1", "outmov", X},
        {"Form1", "outwiring", O},
        {"Form1", "power", O},
        // The timeline's frame menus (RGB grid, W grid) and the test patterns.
        {"Form1", "N5", D},
        {"Form1", "N10", D, copied},
        {"Form1", "N11", D, copied},
        {"Form1", "N8", D},
        {"Form1", "N7", D},
        {"Form1", "N9", O},
        {"Form1", "RGBWRGB1", D},
        {"Form1", "RGBWRGB2", D},
        {"Form1", "MenuItem1", D, whiteChannel},
        {"Form1", "MenuItem3", D, copied},
        {"Form1", "MenuItem4", D, copied},
        {"Form1", "MenuItem5", D, whiteChannel},
        {"Form1", "MenuItem6", D, whiteChannel},
        {"Form1", "MenuItem8", O, whiteChannel},
        {"Form1", "MenuItem13", D, whiteChannel},
        {"Form1", "MenuItem14", D, whiteChannel},
        {"Form1", "pattern_ports", D},
        {"Form1", "pattern_walk", D},
        {"Form1", "pattern_rgbw", D},
        // New project.
        {"Form2", "btn1", O},
        {"Form2", "btn2", C},
        {"Form2", "btn3", D, chip("TForm2")},
        // Module.
        {"TForm3", "SpeedButton1", V, click("TForm3", "SpeedButton2")},
        {"TForm3", "SpeedButton2", V},
        {"TForm3", "SpeedButton3", V},
        {"TForm3", "SpeedButton4", V},
        {"TForm3", "SpeedButton5", V, click("TForm3", "SpeedButton6")},
        {"TForm3", "SpeedButton6", V},
        {"TForm3", "SpeedButton7", V},
        {"TForm3", "SpeedButton8", V},
        {"TForm3", "f3_CheckBox1", V},
        {"TForm3", "f3_ok", V},
        {"TForm3", "f3_cancel", C},
        // Drawing and picture import.
        {"Form4", "SpeedButton1", O},
        {"Form4", "btn1", O},
        {"Form4", "btn2", C},
        {"Form4", "btn3", O},
        {"Form4", "f4_skip", V},
        // Frame range dialogs.
        {"TForm5", "f5_copy", D},
        {"TForm5", "f5_cancel", C},
        {"TForm6", "f6_Button1", D, copied},
        {"TForm6", "f6_Button2", D, copied},
        {"TForm7", "f7_cut", D},
        {"TForm7", "f7_cancel", C},
        {"TForm8", "f8_del", D},
        {"TForm8", "f8_cancel", C},
        {"TForm9", "f9_raise", D},
        {"TForm9", "f9_cancel", C},
        // SD output.
        {"Form10", "CheckBox1", V},
        {"Form10", "verifyAfterWriting", V},
        {"Form10", "Button1", O},
        {"Form10", "verifyCard", O},
        {"Form10", "Button2", C},
        // Colour-effect editor: the colour list first gets one colour.
        {"Form11", "Button5", V},
        {"Form11", "Button1", D, click("TForm11", "Button5")},
        {"Form11", "Button2", D, click("TForm11", "Button5")},
        {"Form11", "Button3", D, click("TForm11", "Button5")},
        {"Form11", "Button4", D, click("TForm11", "Button5")},
        {"Form11", "N1", V, click("TForm11", "N2")},
        {"Form11", "N2", V},
        {"Form11", "N3", V},
        {"Form11", "f11_open", O},
        {"Form11", "f11_save", O, click("TForm11", "Button5")},
        {"Form11", "f11_del", V, click("TForm11", "Button5")},
        {"Form11", "f11_clear", V, click("TForm11", "Button5")},
        {"Form11", "f11_close", C},
        // Video sampling.
        // Animation window: import needs a file chosen through `video`.
        {"Form12", "f12_b1", X},
        {"Form12", "f12_b2", Does::NeedsMedia},
        {"Form12", "f12_b3", X},
        {"Form12", "f12_b4", C},
        // Text window: capture and pause act on the timer's ticks.
        {"Form13", "F13_b1", O},
        {"Form13", "F13_b2", Does::NeedsMedia},
        {"Form13", "F13_b3", Does::NeedsMedia},
        {"Form13", "F13_b4", C},
        {"Form14", "CheckBox1", V},
        {"Form14", "N1", Does::NeedsMedia},
        {"Form14", "N2", Does::NeedsMedia},
        {"Form14", "SpeedButton1", Does::NeedsMedia},
        {"Form14", "SpeedButton2", Does::NeedsMedia},
        {"Form14", "SpeedButton3", Does::NeedsMedia},
        {"Form14", "btnSpeed", Does::NeedsMedia},
        {"Form14", "flash_b2", O},
        {"Form14", "flash_b4", Does::NeedsMedia},
        // Screen capture.
        {"frmScreenCapture", "CheckBox1", V},
        {"frmScreenCapture", "btnStart", V},
        {"frmScreenCapture", "btnStop", Does::NeedsMedia},
        {"frmScreenCapture", "btnPause", Does::NeedsMedia},
        {"frmScreenCapture", "btnResume", Does::NeedsMedia},
        {"frmScreenCapture", "Button1", C},
    };
    (void)frame0;

    TForm1& f0 = window();
    const QMap<QString, QObject*> live = controlsOf(f0);
    QStringList missing;
    for (auto it = live.begin(); it != live.end(); ++it)
        if (std::none_of(std::begin(table), std::end(table),
                         [&](const Control& c) { return it.key() == QLatin1String(c.window) + u'/' + QLatin1String(c.name); }))
            missing << it.key() + u' ' + QString::fromLatin1(it.value()->metaObject()->className());
    EXPECT_TRUE(missing.isEmpty()) << "controls missing from the table:\n" << missing.join(u'\n').toStdString();
    form.reset();

    for (const Control& c : table) {
        const QString id = QLatin1String(c.window) + u'/' + QLatin1String(c.name);
        SCOPED_TRACE(id.toStdString() + " " + name(c.does));
        boxes.clear();
        TForm1& f = window();
        QObject* control = controlsOf(f).value(id);
        ASSERT_NE(control, nullptr) << "in the table but not in any window";
        if (c.does == Does::NeedsMedia) {
            form.reset();
            continue;
        }
        {
            // A window that greets its showing with a box (no video yet) gets it closed.
            ModalCloser closer;
            reveal(f, control);
            if (c.before)
                c.before(f);
            QCoreApplication::processEvents();
        }
        auto* button = qobject_cast<QAbstractButton*>(control);
        auto* action = qobject_cast<QAction*>(control);
        const bool enabled = button ? button->isEnabled() : action->isEnabled();
        if (c.needsWindow && !f.toolWindow(QLatin1String(c.needsWindow))) {
            EXPECT_FALSE(enabled) << "no " << c.needsWindow << " in this program";
            form.reset();
            continue;
        }
        if (c.does == Does::Disabled) {
            EXPECT_FALSE(enabled);
            const QString tip = button ? button->toolTip() : action->toolTip();
            EXPECT_FALSE(tip.isEmpty() || tip == QLatin1String("cn")) << "a disabled control says why";
            form.reset();
            continue;
        }
        EXPECT_TRUE(enabled);
        if (!enabled) {
            form.reset();
            continue;
        }
        const QString view = viewState(f);
        const QString document = projectState(f.project);
        const QStringList files = filesUnder(dir.path());
        QSet<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown.insert(w);
        QSignalSpy edits(&f.project, &Project::changed);
        const int historyIndex = f.project.history().index();
        QStringList closed;
        {
            ModalCloser closer;
            if (button)
                button->click();
            else
                action->trigger();
            QCoreApplication::processEvents();
            closed = closer.closed;
        }
        bool opened = !closed.isEmpty() || !boxes.empty();
        for (QWidget* w : QApplication::topLevelWidgets())
            opened = opened || (w->isVisible() && !shown.contains(w));
        const bool documentChanged = !edits.isEmpty() || f.project.history().index() != historyIndex ||
                                     projectState(f.project) != document || filesUnder(dir.path()) != files;
        switch (c.does) {
        case Does::Document: EXPECT_TRUE(documentChanged); break;
        case Does::View: EXPECT_NE(viewState(f), view); break;
        case Does::Opens: EXPECT_TRUE(opened) << closed.join(u',').toStdString(); break;
        case Does::Closes: {
            QWidget* w = button ? button->window() : windowOfAction(action);
            // Closing may first ask (unsaved changes): the question opened.
            EXPECT_TRUE((w && !w->isVisible()) || opened);
            break;
        }
        default: break;
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w))
                m->close();
        form.reset();
    }
}
