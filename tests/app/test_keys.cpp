// The usual keys on the real main window, the icon buttons' tooltips in
// both languages and the "Keyboard shortcuts" page.
#include "AppFixture.h"
#include "app/ImportDialog.h"
#include "app/NewProjectDialog.h"
#include "app/CanvasPanel.h"
#include "app/KeyBindings.h"
#include "app/TimelineGrid.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "app/ToolWindows.h"
#include "document/ProjectFile.h"
#include "small_grid.h"
#include "modal_closer.h"
#include "render/GlCanvas.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMap>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>

namespace {

// Every test starts from the same known project on a fresh window, so the expected counts in the
// cases (16 points, 8 after a delete, columns 0 to 4) all go back to window(). Change the grid,
// the wiring or the number of frames there and those numbers must change too.
class KeysTest : public ViewAppFixture {
protected:
    // The window shown with an 8 x 8 grid, its top-left 4 x 4 wired (16
    // points) and a scene of 5 frames; tool windows made as at start.
    MainWindow& window()
    {
        MainWindow& f = startShown();
        Project& p = f.project;
        EXPECT_TRUE(newSmallGrid(f, 8, 8, path(QStringLiteral("keys.mvx"))));
        // A 4 x 4 area gives the 16 wired points; the other 48 cells of the grid stay bare, so a
        // count of 16 tells points from cells.
        p.wireArea(1, 1, QPoint(0, 0), QPoint(4, 4));
        std::vector<Frame> frames;
        // Each frame has one colour per cell, 8 * 8 = 64, and carries its own index as its first
        // channel. Five frames make timeline columns 0 to 4.
        for (int k = 0; k < 5; ++k)
            frames.emplace_back(size_t(64), Colour{uint8_t(k), 0, 0, 0});
        // Appended after the wiring, so the frames are the newest undo step: one Ctrl+Z takes all
        // five and leaves the points.
        p.appendFrames(QStringLiteral("frames"), 0, std::move(frames));
        return f;
    }

    // Shortcuts go to the active window: made active first, as a click would.
    void press(QKeySequence k)
    {
        form->activateWindow();
        // A failed assertion returns from press() alone; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keySequence(form.get(), k);
    }
};

// One row of the key table. The loop uses the fields in a fixed order: page, before, key, check.
struct KeyCase {
    const char* name;
    // Tab index in PageControl1. The editing keys are tried on page 0, the playing and stepping
    // keys on pages 1 and 2.
    int page;
    QKeySequence key;
    std::function<void(MainWindow&)> before;  // state the key acts on
    std::function<void(MainWindow&)> check;
};

}  // namespace

// Each key does its job on the real window, with the keyboard focus wherever
// the window put it.
TEST_F(KeysTest, EachKeyDoesItsJob)
{
    using K = QKeySequence;
    // A case with no preparation still needs something to call, as an empty std::function throws
    // when called.
    const auto nothing = [](MainWindow&) {};
    // Builds a check for one column. k is captured by value because the inner lambda runs long
    // after this call has returned. Both grids are read, so a key that moves only one of them
    // fails.
    const auto atColumn = [](int k) {
        return [k](MainWindow& f) {
            EXPECT_EQ(f.timeline->StringGrid1->Col(), k);
            EXPECT_EQ(f.timeline->StringGrid2->Col(), k);
        };
    };
    // Sets the column on StringGrid1 alone, whereas atColumn reads both grids after the key.
    const auto toColumn = [](int k) { return [k](MainWindow& f) { f.timeline->StringGrid1->setCol(k); }; };
    const KeyCase cases[] = {
        {"Ctrl+N opens the new-project dialog", 0, K(Qt::CTRL | Qt::Key_N), [](MainWindow& f) { f.project.markSaved(); },
         [](MainWindow& f) { EXPECT_TRUE(f.toolWindow(QStringLiteral("TForm2"))->isVisible()); }},
        {"Ctrl+S saves", 0, K(Qt::CTRL | Qt::Key_S), nothing,
         [this](MainWindow& f) {
             EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("keys.mvx"))));
             EXPECT_TRUE(f.project.history().isClean());
         }},
        {"Ctrl+Z undoes the frames appended last", 0, K(Qt::CTRL | Qt::Key_Z), nothing,
         [](MainWindow& f) {
             // All five frames go in one step, and the wiring done before them is untouched.
             EXPECT_TRUE(f.project.currentScene().frames.empty());
             EXPECT_EQ(wiredPoints(f.project), 16);
         }},
        {"Ctrl+Y redoes them", 0, K(Qt::CTRL | Qt::Key_Y), [](MainWindow& f) { f.project.undo(); },
         [](MainWindow& f) { EXPECT_EQ(f.project.currentScene().frames.size(), 5u); }},
        {"Ctrl+A selects every point", 0, K(Qt::CTRL | Qt::Key_A), nothing,
         [](MainWindow& f) {
             // Only wired points are selected: 16, not the 64 cells of the grid.
             EXPECT_EQ(f.project.selection.size(), 16u);
             EXPECT_TRUE(f.tool(QStringLiteral("select"))->isChecked());
         }},
        {"Delete removes the selection", 0, K(Qt::Key_Delete),
         [](MainWindow& f) {
             // The scope is set by hand because selectRect is called straight on the engine, with
             // no click on the select tool before it.
             f.view.canvas.selectScope = 1;
             // The rectangle's far corner is not included: 2 x 4 cells, all wired, give 8 points,
             // which leaves 16 - 8 = 8 after the delete.
             f.project.engine->selectRect(QPoint(0, 0), QPoint(2, 4));
             ASSERT_EQ(f.project.selection.size(), 8u);
         },
         [](MainWindow& f) { EXPECT_EQ(wiredPoints(f.project), 8); }},
        {"Escape ends the area tool between its clicks", 0, K(Qt::Key_Escape),
         [](MainWindow& f) {
             // The area tool takes its area from two clicks. The tool is chosen, the mouse moved
             // and pressed once, so the key arrives with one click counted and nothing wired yet.
             f.wiringPatternClick(1);
             f.Panel3MouseMove(QPoint(5, 5));
             f.Panel3MouseDown(Qt::LeftButton, QPoint(5, 5));
             ASSERT_EQ(f.view.toolState.gestureSlot(1).clicks, 1);
         },
         [](MainWindow& f) {
             // Ending the tool means all four together: no mode, no click kept, the button up, and
             // still the 16 points from before.
             EXPECT_EQ(f.view.toolState.currentMode(), ToolNone);
             EXPECT_EQ(f.view.toolState.gestureSlot(1).clicks, 0);
             EXPECT_FALSE(f.tool(QStringLiteral("block"))->isChecked());
             EXPECT_EQ(wiredPoints(f.project), 16);
         }},
        {"+ zooms in", 0, K(Qt::Key_Plus), nothing, [](MainWindow& f) { EXPECT_EQ(f.view.canvas.spacing, 32.f); }},
        {"- zooms out", 0, K(Qt::Key_Minus), nothing, [](MainWindow& f) { EXPECT_EQ(f.view.canvas.spacing, 8.f); }},
        {"Ctrl+0 fits the grid again", 0, K(Qt::CTRL | Qt::Key_0),
         [](MainWindow& f) {
             // Three steps push the grid out of the view. The assertion after them proves it,
             // since otherwise Ctrl+0 could do nothing and still pass.
             for (int i = 0; i < 3; ++i)
                 f.gestures.zoomIn();
             ASSERT_FALSE(f.gestures.gridInside());
         },
         [](MainWindow& f) {
             EXPECT_TRUE(f.gestures.gridInside());
             // As large as fits: the next step up no longer does.
             const float g = f.view.canvas.spacing;
             // The grid is square, so its columns serve for both directions. With 8 columns and a
             // spacing of 50, for example, 9 * 51 = 459 must be more than the panel's shorter
             // side.
             EXPECT_GT((f.project.grid.columns + 1) * (g + 1), std::min(f.Panel3->width(), f.Panel3->height()));
         }},
        {"Space plays", 1, K(Qt::Key_Space), nothing, [](MainWindow& f) { EXPECT_TRUE(f.timeline->Timer1->isActive()); }},
        {"Space pauses", 1, K(Qt::Key_Space), [](MainWindow& f) { f.timeline->playClick(); },
         [](MainWindow& f) { EXPECT_FALSE(f.timeline->Timer1->isActive()); }},
        {"End goes to the last frame", 1, K(Qt::Key_End), nothing, atColumn(4)},
        {"Home goes to the first frame", 1, K(Qt::Key_Home), toColumn(3), atColumn(0)},
        {"Right steps to the next frame", 1, K(Qt::Key_Right), toColumn(2), atColumn(3)},
        {"Left steps to the previous frame", 1, K(Qt::Key_Left), toColumn(2), atColumn(1)},
        {"Left stops at the first frame", 2, K(Qt::Key_Left), toColumn(0), atColumn(0)},
    };
    for (const KeyCase& c : cases) {
        // Puts the case's name into any failure message raised further down, also from inside the
        // lambdas.
        SCOPED_TRACE(c.name);
        // The last case's window is destroyed first, so its zoom, selection, tool and playing
        // timer cannot reach the next case.
        form.reset();
        MainWindow& f = window();
        // The page comes before the preparation: a page change cancels the current tool and stops
        // Timer1, so it would undo what before() has just set up, such as the playing in "Space
        // pauses".
        f.toolbar->PageControl1->setCurrentIndex(c.page);
        c.before(f);
        press(c.key);
        c.check(f);
    }
}

// Ctrl+O opens the project file dialog; Ctrl with the wheel zooms about the
// mouse like the wheel alone.
TEST_F(KeysTest, CtrlOOpensTheFileDialogAndCtrlWheelZooms)
{
    MainWindow& f = window();
    {
        // Must exist before the key is pressed, as a modal dialog holds up press() until something
        // closes it. Comparing the whole list also proves that no second dialog came up.
        ModalCloser closer;
        f.project.markSaved();  // no unsaved-changes question first
        press(QKeySequence(Qt::CTRL | Qt::Key_O));
        EXPECT_EQ(closer.closed, QStringList{QStringLiteral("OpenDialog1")});
    }
    QWidget* view = f.Panel3->view();
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    // An angle delta of 120 is one notch of an ordinary wheel, so this is a single zoom step and
    // must end at the same spacing as one press of the + key.
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers the event before it returns, so the spacing can be read at once and the
    // event may live on the stack.
    QApplication::sendEvent(view, &wheel);
    EXPECT_EQ(f.view.canvas.spacing, 32.f);
}

// A project opened as from the command line with a relative path (the
// working folder above the project's), edited and saved with Ctrl+S: the
// change is on disk.
TEST_F(KeysTest, CtrlSSavesAProjectOpenedByARelativePath)
{
    // The folder name has a space and non-ASCII letters, so the path also tests how names are
    // encoded on the way to the disk.
    const QString relative = QStringLiteral("灯光 show/p.mvx");
    // Guards the premise: with the project's own folder as working folder, a save that kept only
    // the file name would still land in the right place.
    ASSERT_NE(QDir::currentPath(), QFileInfo(path(relative)).absolutePath());
    {
        // The first window only makes the file, with 4 wired points and no frames. Its reference
        // ends with the block, before the next start.
        MainWindow& f = startShown();
        ASSERT_TRUE(newSmallGrid(f, 6, 5, path(relative)));
        f.project.wireArea(1, 1, QPoint(0, 0), QPoint(2, 2));
        projectfile::savePrj(f.project);
    }
    MainWindow& f = startShown();
    ASSERT_TRUE(f.open(relative));
    // 6 x 5 cells, which is the size each frame below must have.
    ASSERT_EQ(f.project.frame_size(), 30u);
    std::vector<Frame> frames;
    for (int k = 0; k < 3; ++k) {
        // Every colour depends on both frame and cell, so swapped frames or shifted cells show up
        // in the comparison. Cell 7 of frame 2 holds {21, 7, 198, 0}.
        Frame fr(f.project.frame_size());
        for (size_t i = 0; i < fr.size(); ++i)
            fr[i] = Colour{uint8_t(10 * k + 1), uint8_t(i), uint8_t(200 - k), 0};
        frames.push_back(fr);
    }
    // Passed without a move, because the same frames are compared with the saved ones at the end.
    f.project.appendFrames(QStringLiteral("frames"), 0, frames);
    press(QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes[0].text.toStdString());
    EXPECT_TRUE(f.project.history().isClean());

    CanvasGeometry geometry;
    // Reads the file anew into a separate project, so the checks see what is on disk and not what
    // the window holds in memory.
    const auto saved = projectfile::open(path(relative), geometry);
    ASSERT_EQ(saved.project->scenes.size(), 1u);
    ASSERT_EQ(saved.project->scenes[0].frames.size(), frames.size());
    EXPECT_TRUE(saved.project->scenes[0].frames == frames);
    EXPECT_EQ(wiredPoints(*saved.project), 4);
}

// Every icon button of every window carries a tooltip in both languages, a
// different one in each; buttons with a key name it.
TEST_F(KeysTest, EveryIconButtonHasATooltipInBothLanguages)
{
    MainWindow& f = window();
    // A tool window that answers its showing with a box gets it closed.
    ModalCloser closer;
    // Tooltips of the Chinese pass by window and button name. The English pass compares against
    // them, so "cn" has to come first in the list below.
    QMap<QString, QString> chinese;
    for (const QString& languageCode : {QStringLiteral("cn"), QStringLiteral("en")}) {
        f.languageCode = languageCode;
        f.applyLanguage(languageCode);
        int buttons = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Leaves out top-level widgets that are neither the main window nor a window directly
            // under it.
            if (top != &f && top->parentWidget() != &f)
                continue;
            // Tool windows take theirs when shown.
            top->show();
            for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
                // findChildren goes all the way down and also finds the buttons of tool windows
                // under the main window. The window() test keeps each button with its own window,
                // so it is counted once.
                if (b->icon().isNull() || b->window() != top)
                    continue;
                const QString id = top->objectName() + u'/' + b->objectName();
                ++buttons;
                EXPECT_FALSE(b->objectName().isEmpty()) << id.toStdString();
                EXPECT_FALSE(b->toolTip().isEmpty()) << id.toStdString();
                EXPECT_NE(b->toolTip(), QStringLiteral("cn")) << id.toStdString() << ": no lang.ini section";
                if (languageCode == QLatin1String("cn"))
                    chinese[id] = b->toolTip();
                else
                    EXPECT_NE(b->toolTip(), chinese.value(id)) << id.toStdString() << ": not translated";
            }
            if (top != &f)
                top->hide();
        }
        // A lower bound, so that the loop cannot pass by finding no buttons at all.
        EXPECT_GE(buttons, 40);
    }
    // The loop ended with English, so these are the English texts with their key in brackets.
    EXPECT_EQ(f.tool(QStringLiteral("delcir"))->toolTip(), QStringLiteral("Delete the selected points (Del)"));
    EXPECT_EQ(f.tool(QStringLiteral("play"))->toolTip(), QStringLiteral("Play the current scene (Space)"));
    EXPECT_EQ(f.timeline->Button5->toolTip(), QStringLiteral("First frame (Home)"));
}

// The help menu's page lists every key the window carries, in its language.
TEST_F(KeysTest, ShortcutsPageListsTheKeys)
{
    MainWindow& f = window();
    for (const QString& languageCode : {QStringLiteral("cn"), QStringLiteral("en")}) {
        f.languageCode = languageCode;
        f.applyLanguage(languageCode);
        // The trigger returns with the page still open, so it can be read here without a
        // ModalCloser.
        f.keys->m_keys->trigger();
        auto* page = f.findChild<QDialog*>(QStringLiteral("KeyboardShortcuts"));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(page->windowTitle(), languageCode == QLatin1String("cn") ? QStringLiteral("快捷键") : QStringLiteral("Keyboard shortcuts"));
        auto* table = page->findChild<QTableWidget*>();
        // Maps key text to description. A row's key text may hold more than the bare key, which is
        // why the shortcuts below are looked for inside it.
        QMap<QString, QString> listed;
        for (int r = 0; r < table->rowCount(); ++r)
            listed[table->item(r, 0)->text()] = table->item(r, 1)->text();
        const bool cn = languageCode == QLatin1String("cn");
        EXPECT_EQ(listed.value(QStringLiteral("Ctrl+N")), cn ? QStringLiteral("新建项目") : QStringLiteral("New project"));
        EXPECT_EQ(listed.value(QStringLiteral("Del")), cn ? QStringLiteral("删除选中的点") : QStringLiteral("Delete the selected points"));
        EXPECT_EQ(listed.value(QStringLiteral("Ctrl+0")), cn ? QStringLiteral("整个画布适应窗口") : QStringLiteral("Fit the grid in the view"));
        EXPECT_EQ(listed.value(QStringLiteral("Ctrl+Z")), cn ? QStringLiteral("撤销") : QStringLiteral("Undo"));
        // The wheel is not a shortcut of any action, so the loop below would not notice if its row
        // went away.
        EXPECT_TRUE(listed.contains(cn ? QStringLiteral("Ctrl+滚轮") : QStringLiteral("Ctrl+Wheel")));
        // Whatever carries a shortcut on the window is on the page.
        for (QAction* a : f.actions())
            for (const QKeySequence& k : a->shortcuts())
                EXPECT_TRUE(std::any_of(listed.keyBegin(), listed.keyEnd(),
                                        [&](const QString& key) { return key.contains(k.toString(QKeySequence::NativeText)); }))
                    << a->objectName().toStdString();
    }
    f.toolbar->PopupMenu1->close();
    EXPECT_EQ(f.keys->helpMenu->title(), QStringLiteral("Help"));
}
