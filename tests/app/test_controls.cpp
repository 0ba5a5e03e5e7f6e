// Every named control of every window, with a project open: clicking it
// changes the document, changes the view or opens something, or the control
// is disabled because it has no action. The controls come from the live
// widget tree, so a control missing from the table fails the test.
#include "controls_probe.h"
#include "modal_closer.h"
#include <functional>

using namespace controls;

namespace {

// The value picks the check made after the click. Document accepts a changed file on disk as well
// as a changed project, Closes accepts a question that opened instead, and Capture also demands
// that the document stayed as it was. Disabled rows are never clicked.
enum class Does { Document, View, Opens, Closes, Capture, Disabled };

// Feeds the SCOPED_TRACE text, so a failing row reads like "Form1/m_undo changes the document".
// Disabled has no case of its own and takes the default.
const char* name(Does d)
{
    switch (d) {
    case Does::Document: return "changes the document";
    case Does::View: return "changes the view";
    case Does::Opens: return "opens something";
    case Does::Closes: return "closes its window";
    case Does::Capture: return "changes the state of a capture";
    default: return "is disabled";
    }
}

// One row of the table, filled as an aggregate, so the order of the fields matters. Trailing
// fields may be left out. A row that needs a later field but no preparation writes {} for
// `before`, as the "word" row does to reach `needsWindow`. An empty function is tested before it
// is called.
struct Control {
    const char* window;  // objectName of the control's window
    const char* name;
    Does does;
    // State the control needs to act on, beyond the open project.
    std::function<void(MainWindow&)> before = {};
    // The tool window the control opens: while the program has none, the
    // control is disabled instead.
    const char* needsWindow = nullptr;
    // Work the click starts that ends on its own (a capture pass), waited for.
    std::function<::testing::AssertionResult(MainWindow&)> after = {};
};

// A QTabBar creates buttons of its own, such as its scroll arrows. They are children of the bar
// and carry names, so without this filter they would be reported as controls missing from the
// table.
bool isTabBarButton(const QAbstractButton* b)
{
    return qobject_cast<QTabBar*>(b->parentWidget()) != nullptr;
}

// Buttons and menu items of the windows, by id.
QMap<QString, QObject*> controlsOf(MainWindow& f)
{
    // The key is the window's name and the control's name, because names repeat between windows:
    // "Button1" exists in Form1, Form10, Form11 and others. Inserting an id twice keeps the later
    // object, so an action replaces a button with the same id.
    QMap<QString, QObject*> out;
    namedWidgets<QAbstractButton>(f, out, [](const QAbstractButton* b) { return !isTabBarButton(b); });
    const QList<QWidget*> windows = windowsOf(f);
    // Separators and entries that open a submenu are left out, since triggering them has no effect
    // of its own to test. An action counts when its window is among those whose buttons were
    // collected.
    for (QAction* a : f.findChildren<QAction*>())
        if (!a->objectName().isEmpty() && !a->isSeparator() && !a->menu())
            if (QWidget* w = windowOfAction(a); w && windows.contains(w))
                out.insert(idOf(w, a->objectName()), a);
    return out;
}

}  // namespace

// Works in two passes. The first compares the live controls with the table. The second gives each
// row a fresh main window, brings it to the needed state, takes snapshots, clicks, and compares.
// The fresh window keeps one row's edits, language or running capture out of the next.
TEST_F(ControlsTest, EveryNamedControlDoesSomethingOrIsDisabled)
{
    // One-letter aliases keep a table row short enough to read as a line.
    const auto D = Does::Document;
    const auto V = Does::View;
    const auto O = Does::Opens;
    const auto C = Does::Closes;
    const auto X = Does::Disabled;
    const auto K = Does::Capture;
    const auto playing = [](MainWindow& f) { f.timeline->playClick(); };
    const auto english = [](MainWindow& f) { f.N3Click(); };
    const auto edited = [](MainWindow& f) { f.project.addScene(); };
    const auto undone = [](MainWindow& f) { f.project.undo(); };
    // The rows for the white grid's menu need this first, and so does SpeedButton30, which would
    // change nothing in the view if its own channel were already chosen.
    const auto whiteChannel = [](MainWindow& f) { f.timeline->SpeedButton31Click(); };
    const auto frame0 = [](MainWindow& f) { f.timeline->StringGrid1->moveTo(0, 1); };
    // Fills the frame clipboard directly instead of going through a copy dialog, so the paste rows
    // depend on no other control.
    const auto copied = [](MainWindow& f) { f.project.frameClipboard = f.project.currentScene().frames; };
    // A control of a window clicked first; a chip chosen in a dialog's tree.
    const auto click = [](const char* window, const char* name) {
        // The two pointers are captured by value and used later, while the table runs. They must
        // point to string literals or something else that lives as long.
        return [window, name](MainWindow& f) {
            // Acts on each match, be it a button or an action, because a name may belong to
            // either. In "TForm11" the name "N2" is a menu action and "Button5" a push button. The
            // window is looked up by its registered name, which can differ from the objectName in
            // the table ("TForm11" against "Form11").
            for (QObject* o : f.toolWindow(QLatin1String(window))->findChildren<QObject*>(QLatin1String(name))) {
                if (auto* b = qobject_cast<QAbstractButton*>(o))
                    b->click();
                else if (auto* a = qobject_cast<QAction*>(o))
                    a->trigger();
            }
        };
    };
    const auto chip = [](const char* window) {
        return [window](MainWindow& f) {
            auto* tree = f.toolWindow(QLatin1String(window))->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
            // Chooses the first entry below the first group. The tree must already hold a group
            // with a child, as nothing here checks for null.
            tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        };
    };
    // What the media controls need: an animation file or an analysed video
    // chosen through `video`, a text typed, captures running.
    const auto animationChosen = [this](MainWindow& f) { choose(f, animation()); };
    const auto typed = [](MainWindow& f) { textWindow(f)->Memo1->setPlainText(QStringLiteral("Tv")); };
    const auto frames = [](MainWindow& f) { return framesArrive(f, 1); };
    // An EXPECT inside a preparation records the failure but does not stop the row, so a later
    // failure of the same row may only be a consequence of this one.
    const auto textRunning = [](MainWindow& f) { EXPECT_TRUE(textCapturing(f)); };
    const auto analysed = [this](MainWindow& f) { EXPECT_TRUE(videoAnalysed(f)); };
    // SpeedButton2 and SpeedButton3 act on a running player, so the video is analysed first and
    // then started with the player's own button.
    const auto videoPlaying = [this](MainWindow& f) {
        EXPECT_TRUE(videoAnalysed(f));
        videoWindow(f)->SpeedButton1->click();
    };
    // The speed is moved away from its starting value so that btnSpeed has something to change in
    // the view.
    const auto slowed = [](MainWindow& f) { videoWindow(f)->trbSpeed->setValue(-50); };
    // Resuming needs a capture that was started and then paused, in that order.
    const auto screenPaused = [](MainWindow& f) {
        EXPECT_TRUE(screenRunning(f));
        screenWindow(f)->btnPause->click();
    };
    // Rows are independent of each other, so their order is free. A new named control needs a row
    // here, and a removed one must lose its row, because both directions are checked below.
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
        // Animation window: the speed buttons have nothing to pace.
        {"Form12", "f12_b1", X},
        {"Form12", "f12_b2", D, animationChosen},
        {"Form12", "f12_b3", X},
        {"Form12", "f12_b4", C},
        // Text window: capturing appends the scrolled pictures; pausing
        // stops the ticks, which is no edit.
        {"Form13", "F13_b1", O},
        {"Form13", "F13_b2", D, typed, nullptr, frames},
        {"Form13", "F13_b3", K, textRunning},
        {"Form13", "F13_b4", C},
        // Video window: captures of the analysed video, its player.
        {"Form14", "CheckBox1", V},
        {"Form14", "N1", D, analysed, nullptr, videoPassEnds},
        {"Form14", "N2", D, analysed, nullptr, videoPassEnds},
        {"Form14", "SpeedButton1", K, analysed},
        {"Form14", "SpeedButton2", K, videoPlaying},
        {"Form14", "SpeedButton3", K, videoPlaying},
        {"Form14", "btnSpeed", V, slowed},
        {"Form14", "flash_b2", O, analysed},
        {"Form14", "flash_b4", C, analysed},
        // Screen capture.
        {"frmScreenCapture", "CheckBox1", V},
        {"frmScreenCapture", "btnStart", K},
        {"frmScreenCapture", "btnStop", D, screenRunning},
        {"frmScreenCapture", "btnPause", K, screenRunning},
        {"frmScreenCapture", "btnResume", K, screenPaused},
        {"frmScreenCapture", "Button1", C},
    };
    (void)frame0;

    MainWindow& f0 = window();
    // An EXPECT, not an ASSERT: all missing ids are listed at once and the rows that do exist are
    // still tested.
    const QStringList missing = notInTable(controlsOf(f0), table);
    EXPECT_TRUE(missing.isEmpty()) << "controls missing from the table:\n" << missing.join(u'\n').toStdString();
    form.reset();

    for (const Control& c : table) {
        const QString id = QLatin1String(c.window) + u'/' + QLatin1String(c.name);
        SCOPED_TRACE(id.toStdString() + " " + name(c.does));
        boxes.clear();
        MainWindow& f = window();
        // An id without a control gives null here, which catches rows left behind after a control
        // was removed or renamed. The ASSERT ends the whole test, so later rows are not run.
        QObject* control = controlsOf(f).value(id);
        ASSERT_NE(control, nullptr) << "in the table but not in any window";
        {
            // A window that greets its showing with a box (no video yet) gets it closed.
            ModalCloser closer;
            // The control's page or window is shown before the preparation runs, and both happen
            // before any snapshot, so their effects are not taken for the click's.
            reveal(f, control);
            if (c.before)
                c.before(f);
            // Lets queued updates finish now. Otherwise they would arrive after the snapshots and
            // count as the result of the click.
            QCoreApplication::processEvents();
        }
        auto* button = qobject_cast<QAbstractButton*>(control);
        auto* action = qobject_cast<QAction*>(control);
        // controlsOf collects buttons and actions and nothing else, so when `button` is null,
        // `action` is not.
        const bool enabled = button ? button->isEnabled() : action->isEnabled();
        // Without the needed window the row passes by being disabled, and it ends before the
        // click. With the window registered, it goes on as an ordinary row.
        if (c.needsWindow && !f.toolWindow(QLatin1String(c.needsWindow))) {
            EXPECT_FALSE(enabled) << "no " << c.needsWindow << " in this program";
            form.reset();
            continue;
        }
        // The tooltip has to carry a reason. The text "cn" is what a caption reads when its
        // language entry is absent, so it counts as no reason.
        if (c.does == Does::Disabled) {
            EXPECT_FALSE(enabled);
            const QString tip = button ? button->toolTip() : action->toolTip();
            EXPECT_FALSE(tip.isEmpty() || tip == QLatin1String("cn")) << "a disabled control says why";
            form.reset();
            continue;
        }
        // Records the failure and moves on to the next row, since clicking a disabled control
        // would only add a second, misleading failure.
        EXPECT_TRUE(enabled);
        if (!enabled) {
            form.reset();
            continue;
        }
        const QString view = viewState(f);
        const QString capture = captureState(f);
        const QString document = projectState(f.project);
        const QStringList files = filesUnder(dir.path());
        // Windows visible before the click, including the control's own. One that is visible
        // afterwards and not in this set was opened by the click.
        QSet<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown.insert(w);
        // Created after the preparation, so it counts only signals from here on. The same holds
        // for the second clearing of `boxes` and for the history index.
        QSignalSpy edits(&f.project, &Project::changed);
        boxes.clear();
        const int historyIndex = f.project.history().index();
        QStringList closed;
        {
            // A modal dialog runs its own event loop inside the click, so the click would not
            // return until something closed it. The closer does that and notes what it closed.
            ModalCloser closer;
            if (button)
                button->click();
            else
                action->trigger();
            QCoreApplication::processEvents();
            // The wait stays inside the closer's scope, so a box shown at the end of a capture
            // pass is closed too.
            if (c.after) {
                EXPECT_TRUE(c.after(f));
            }
            closed = closer.closed;
        }
        // Three signs of opening: a modal window the closer had to close, a message recorded by
        // the hook, or a new window still visible.
        bool opened = !closed.isEmpty() || !boxes.empty();
        for (QWidget* w : QApplication::topLevelWidgets())
            opened = opened || (w->isVisible() && !shown.contains(w));
        // Any one sign is enough, because edits show up differently: undo moves the history index,
        // saving may change just the files, and a direct edit may show only in the signal or the
        // project state.
        const bool documentChanged = !edits.isEmpty() || f.project.history().index() != historyIndex ||
                                     projectState(f.project) != document || filesUnder(dir.path()) != files;
        switch (c.does) {
        case Does::Document: EXPECT_TRUE(documentChanged); break;
        case Does::View: EXPECT_NE(viewState(f), view); break;
        case Does::Opens: EXPECT_TRUE(opened) << closed.join(u',').toStdString(); break;
        case Does::Capture:
            EXPECT_NE(captureState(f).toStdString(), capture.toStdString());
            EXPECT_FALSE(documentChanged) << "starting, pausing or resuming is no edit";
            break;
        // The window is asked for after the click, so hiding it is enough to pass.
        case Does::Closes: {
            QWidget* w = button ? button->window() : windowOfAction(action);
            // Closing may first ask (unsaved changes): the question opened.
            EXPECT_TRUE((w && !w->isVisible()) || opened);
            break;
        }
        // Disabled rows have left the loop before this point.
        default: break;
        }
        // A popup menu opened by the row is still on screen, so it is closed before the main
        // window is destroyed.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w))
                m->close();
        form.reset();
    }
}
