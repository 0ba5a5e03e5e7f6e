// What a new user trips over first, on the real window: the canvas shows
// built frames at once, the frame count goes with the project, the English
// texts, the status bar, guidance without a project, fitting big grids,
// the grid whole beside the timeline, and long work that can be cancelled.
#include "AppFixture.h"
#include "app/NewProjectDialog.h"
#include "app/CanvasPanel.h"
#include "app/ProgressRunner.h"
#include "app/StatusBar.h"
#include "app/EffectEditor.h"
#include "app/ImportDialog.h"
#include "app/TimelinePanel.h"
#include "app/ToolGuard.h"
#include "app/ToolPages.h"
#include "app/ToolWindows.h"
#include "canvas_setup.h"
#include "document/ProjectFile.h"
#include "modal_closer.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

class Trust : public ViewAppFixture {
protected:
    MainWindow& shown()
    {
        MainWindow& f = startShown();
        return f;
    }

    bool grid(int h, int w)
    {
        Project& p = form->project;
        form->view.canvas.rows = h;
        form->view.canvas.columns = w;
        p.controllerType = canvasController(512, 1);
        p.chip.name = QStringLiteral("UCS1903");
        p.filePath = path(QStringLiteral("trust.mvx"));
        return form->newCanvas();
    }

    void TearDown() override
    {
        ProgressRunner::showAfterMs = ProgressRunner::kDefaultShowAfterMs;
        ViewAppFixture::TearDown();
    }
};

}  // namespace

// Frames built on the edit page are on the canvas at once (the frame under
// the timeline's cursor), and a new project takes the old frame count away.
TEST_F(Trust, BuiltFramesShowAtOnceAndNewForgetsTheFrameCount)
{
    MainWindow& f = shown();
    ASSERT_TRUE(grid(4, 4));
    f.toolbar->PageControl1->setCurrentIndex(1);
    // One colour in the effect editor's list, then its first generator.
    f.AnimatioClick();
    QWidget* editor = f.toolWindow(QStringLiteral("TForm11"));
    editor->findChild<QPushButton*>(QStringLiteral("Button5"))->click();
    editor->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    const auto& frames = f.project.currentScene().frames;
    ASSERT_FALSE(frames.empty());
    const auto& cells = f.project.engine->gridCells.sprites;
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cells[i].color.r, frames[0][i].r / 255.f) << "cell " << i << " shows frame 1 without a click";
    EXPECT_EQ(f.status->panel(4), QStringLiteral("TotalFrames:%1").arg(frames.size()));

    ASSERT_TRUE(grid(2, 2));
    EXPECT_EQ(f.status->panel(4), QStringLiteral("TotalFrames:0"));
    EXPECT_EQ(f.project.frameCountShown, 0);
}

// English mode: the effect editor's title and lists, the canvas size in the
// status bar; Chinese mode keeps the texts of the Parts.
TEST_F(Trust, EnglishModeSpeaksEnglish)
{
    setConfigLanguage(QStringLiteral("en"));
    MainWindow& f = shown();
    ASSERT_TRUE(grid(8, 12));
    EXPECT_EQ(f.status->panel(0), QStringLiteral("[canvas:8 X 12]"));
    f.AnimatioClick();
    auto* editor = qobject_cast<EffectEditor*>(f.toolWindow(QStringLiteral("TForm11")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Effect editor"));
    EXPECT_EQ(editor->ComboBox1->itemText(0), QStringLiteral("Push"));
    EXPECT_EQ(editor->ComboBox1->itemText(1), QStringLiteral("Whole canvas"));
    editor->close();

    f.N2Click();
    EXPECT_EQ(f.status->panel(0), QStringLiteral("[画布:8 X 12]"));
    f.AnimatioClick();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("效果编辑"));
    EXPECT_EQ(editor->ComboBox1->itemText(0), QStringLiteral("推移"));
}

// Without a project: no "[-1Row-1Col]", every tool that needs a grid answers
// a click with the guidance (the area tool offers no menu), and the canvas
// says what to do; a project takes the hint away.
TEST_F(Trust, WithoutAProjectEveryToolGuides)
{
    MainWindow& f = shown();
    QWidget* view = f.Panel3->view();
    QTest::mouseMove(view, view->rect().center());
    EXPECT_EQ(f.status->panel(1), QString());
    EXPECT_EQ(f.Panel3->hint(), QStringLiteral("新建或打开项目"));

    const QStringList pages[] = {{"s_addcir", "block", "module", "select", "delcir"},
                                 {"copy2", "cut2", "pate2", "double", "block2", "del2", "video", "screenshot", "Animatio", "word"},
                                 {"outdxf", "outbmp", "oubsd"}};
    int tools = 0;
    for (int page = 0; page < 3; ++page) {
        f.toolbar->PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        for (const QString& name : pages[page]) {
            SCOPED_TRACE(name.toStdString());
            boxes.clear();
            QToolButton* b = f.tool(name);
            ASSERT_NE(b, nullptr);
            ModalCloser closer;
            QTest::mouseClick(b, Qt::LeftButton);
            ++tools;
            if (!b->isEnabled()) {
                // A tool whose window this program lacks says so instead.
                EXPECT_TRUE(boxes.empty());
                EXPECT_TRUE(b->toolTip().contains(QStringLiteral("尚未提供"))) << b->toolTip().toStdString();
                continue;
            }
            EXPECT_EQ(boxes, (std::vector<MessageRecord>{{QStringLiteral("提示"), QStringLiteral("新建或打开项目")}}));
            EXPECT_TRUE(closer.closed.isEmpty()) << closer.closed.join(u',').toStdString();
            EXPECT_FALSE(b->isChecked());
        }
    }
    EXPECT_EQ(tools, ToolGuard::needGrid().size()) << "the list here and the guarded tools agree";
    EXPECT_FALSE(f.toolbar->PopupMenu2->isVisible());

    f.N3Click();
    EXPECT_EQ(f.Panel3->hint(), QStringLiteral("New or open a project"));
    f.toolbar->PageControl1->setCurrentIndex(0);
    ASSERT_TRUE(grid(4, 4));
    EXPECT_EQ(f.Panel3->hint(), QString());
    boxes.clear();
    QTest::mouseClick(f.tool(QStringLiteral("select")), Qt::LeftButton);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(f.tool(QStringLiteral("select"))->isChecked());
}

// Status panels widen for what they show instead of cutting it.
TEST_F(Trust, StatusPanelsAreNotClipped)
{
    MainWindow& f = shown();
    f.N3Click();
    ASSERT_TRUE(grid(8, 8));
    f.status->setPanel(0, QStringLiteral("[canvas:65536 X 128]"));
    f.status->setPanel(1, QStringLiteral("[65536Row65536Col]"));
    f.status->setPanel(4, QStringLiteral("TotalFrames:1000000"));
    QApplication::processEvents();
    for (int i = 0; i < StatusBar::kPanels; ++i) {
        QLabel* l = f.status->panelLabel(i);
        EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text())) << i;
    }
    // The toolbar's English captions share one size.
    QSet<qreal> sizes;
    for (QToolButton* b : f.toolbar->tools())
        if (!b->isHidden())
            sizes.insert(b->font().pointSizeF());
    EXPECT_EQ(sizes.size(), 1u);
}

// A 1000 x 1000 project opens whole in view (spacing 1/2 in a panel smaller
// than 1000 pixels), its middle cell under the middle of the canvas; Ctrl+0
// brings a zoomed view back; a small grid keeps the spacing 16 it starts with.
TEST_F(Trust, BigGridsOpenWholeInView)
{
    MainWindow& f = shown();
    ASSERT_LT(f.Panel3->height(), 1000);
    ASSERT_GE(f.Panel3->height(), 501);
    ASSERT_TRUE(grid(1000, 1000));
    ASSERT_TRUE(f.savePrj());
    ASSERT_TRUE(grid(4, 4));
    EXPECT_EQ(f.view.canvas.spacing, 16.f);
    ASSERT_TRUE(f.open(path(QStringLiteral("trust.mvx"))));
    const CanvasGeometry& c = f.view.canvas;
    EXPECT_EQ(c.spacing, 0.5f);
    EXPECT_TRUE(f.gestures.gridInside());
    const QPoint middle(f.Panel3->width() / 2, f.Panel3->height() / 2);
    f.Panel3MouseMove(middle);
    const QString cell = f.status->panel(1);
    EXPECT_TRUE(cell.startsWith(QLatin1String("[50")) || cell.startsWith(QLatin1String("[49"))) << cell.toStdString();

    for (int i = 0; i < 5; ++i)
        f.gestures.zoomIn();
    EXPECT_EQ(c.spacing, 16.f) << "zooming in from 1/2 comes back to whole spacings";
    f.fitToWindow();
    EXPECT_EQ(c.spacing, 0.5f);
}

// A grid whole in view on the design page stays whole and centred on the
// edit page, where the timeline takes room, and when the window is resized.
// TAVRINO_SCREENSHOTS=<dir> keeps resized-design.png and resized-edit.png.
TEST_F(Trust, GridStaysWholeBesideTheTimelineAndOnResize)
{
    MainWindow& f = shown();
    const int designHeight = f.Panel3->height();
    // Fits at spacing 16 on the design page, not above the timeline.
    const int rows = designHeight / 16 - 2;
    ASSERT_TRUE(grid(rows, 20));
    EXPECT_EQ(f.view.canvas.spacing, 16.f);
    EXPECT_TRUE(f.gestures.gridInside());
    const CanvasGeometry& c = f.view.canvas;
    auto centredAcross = [&] {
        const float left = c.origin.x, right = float(f.Panel3->width()) - (c.origin.x + float(c.columns - 1) * c.spacing);
        return std::abs(left - right) <= c.spacing;
    };
    auto keep = [&](const char* name) {
        const QByteArray dir = qgetenv("TAVRINO_SCREENSHOTS");
        if (!dir.isEmpty()) {
            f.Panel3->update();
            QApplication::processEvents();
            f.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QLatin1String(name)));
        }
    };

    f.resize(f.width() - 300, f.height() - 50);
    QApplication::processEvents();
    EXPECT_TRUE(f.gestures.gridInside());
    EXPECT_TRUE(centredAcross()) << "design page, resized";
    keep("resized-design.png");

    f.toolbar->PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_LT(f.Panel3->height(), designHeight - 32) << "the timeline takes room";
    EXPECT_TRUE(f.gestures.gridInside());
    EXPECT_LT(c.spacing, 16.f);

    f.resize(f.width() + 200, f.height() - 100);
    QApplication::processEvents();
    EXPECT_TRUE(f.gestures.gridInside());
    EXPECT_TRUE(centredAcross()) << "edit page, resized";
    keep("resized-edit.png");

    // A view the user zoomed into is left where it is on the edit page.
    for (int i = 0; i < 3; ++i)
        f.gestures.zoomIn();
    const float zoomed = c.spacing;
    ASSERT_FALSE(f.gestures.gridInside());
    f.resize(f.width() - 100, f.height());
    QApplication::processEvents();
    EXPECT_EQ(c.spacing, zoomed);
}

// A new canvas of millions of cells (new-project dialog) shows the progress
// dialog; cancelling leaves the open project as it was, its grid size, chip
// and path included.
TEST_F(Trust, CancelledNewCanvasLeavesTheProject)
{
    MainWindow& f = shown();
    ASSERT_TRUE(grid(4, 4));
    f.project.wireArea(1, 1, QPoint(0, 0), QPoint(4, 4));
    ProgressRunner::showAfterMs = 0;
    QStringList labels;
    auto cancelSoon = [&] {
        QTimer::singleShot(0, &f, [&] {
            for (QProgressDialog* d : f.findChildren<QProgressDialog*>()) {
                labels << d->labelText();
                d->cancel();
            }
        });
    };

    QWidget* dialog = f.toolWindow(QStringLiteral("TForm2"));
    ModalCloser closer;
    f.project.markSaved();  // no unsaved-changes question first
    f.m_newClick();
    dialog->findChild<QLineEdit*>(QStringLiteral("edt2"))->setText(QStringLiteral("2048"));
    dialog->findChild<QLineEdit*>(QStringLiteral("edt3"))->setText(QStringLiteral("2048"));
    dialog->findChild<QLineEdit*>(QStringLiteral("edt1"))->setText(path(QStringLiteral("big.mvx")));
    auto* chips = dialog->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    ASSERT_GT(chips->topLevelItemCount(), 0) << closer.closed.join(u',').toStdString();
    chips->setCurrentItem(chips->topLevelItem(0)->child(0));
    cancelSoon();
    dialog->findChild<QPushButton*>(QStringLiteral("btn3"))->click();
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays for another try";
    dialog->close();

    QImage picture(1500, 1500, QImage::Format_RGB888);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path(QStringLiteral("big.png"))));
    auto* import = qobject_cast<ImportDialog*>(f.toolWindow(QStringLiteral("TForm4")));
    f.b_bmpClick();
    import->Edit1->setText(path(QStringLiteral("big.png")));
    import->edt1->setText(path(QStringLiteral("pic.mvx")));
    import->TreeView1->setCurrentItem(import->TreeView1->topLevelItem(0)->child(0));
    cancelSoon();
    EXPECT_FALSE(import->btn3Click());

    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0], QStringLiteral("正在建立画布 2048 X 2048"));
    EXPECT_TRUE(labels[1].startsWith(QStringLiteral("正在导入 "))) << labels[1].toStdString();
    EXPECT_TRUE(closer.closed.isEmpty()) << closer.closed.join(u',').toStdString();
    EXPECT_TRUE(boxes.empty()) << "a cancel is the user's own choice";
    const Project& p = f.project;
    EXPECT_EQ(p.engine->cellCount(), 16u);
    EXPECT_EQ(p.grid.rows, 4);
    EXPECT_EQ(p.grid.columns, 4);
    EXPECT_EQ(p.filePath, path(QStringLiteral("trust.mvx")));
    EXPECT_EQ(p.chip.name, QStringLiteral("UCS1903"));
    EXPECT_EQ(p.controllers[0]->ports[0].sprites.size(), 16u);
    EXPECT_TRUE(p.pictureColours.empty());
    EXPECT_TRUE(f.findChildren<QProgressDialog*>().isEmpty());
}
