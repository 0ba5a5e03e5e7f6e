// The commissioning controls in the windows: verify in the output dialog,
// the test pattern menu, the wiring diagram export and the power table.
#include "AppFixture.h"
#include "model/ControllerModels.h"
#include "app/CommissionTools.h"
#include "app/PowerWindow.h"
#include "app/SdExportDialog.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "app/ToolWindows.h"
#include "commission/TestPatterns.h"
#include "document/NewProject.h"
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

namespace {

// Builds one small wired project, works its windows by clicks, and compares messages, captions,
// frame counts and table cells with figures that follow from that project's size. Each test calls
// project() first, which also creates the tool windows; the two card tests then call dialog(),
// which needs those windows to exist. Message boxes end up in the fixture's boxes list, so a test
// counts entries there and clears the list before an action whose message it wants to read alone.
class CommissionTest : public AppFixture {
protected:
    // A wired QX-C project (2 ports of 4 points, lamp RGB) of 2 x 5 cells,
    // S-wired: controller 0 holds 8 points, controller 1 two; one frame.
    MainWindow& project()
    {
        MainWindow& f = start();
        createToolWindows(f);
        NewProjectRequest r;
        // Expected values further down depend on these sizes. The 2 x 5 = 10 points fill ports of
        // 4 in turn, so the four ports carry 4, 4, 2 and 0 points.
        r.rows = 2;
        r.cols = 5;
        r.modelIndex = model_index(QStringLiteral("QX-C"));
        r.modelName = QStringLiteral("QX-C");
        r.lampType = kLampRgb;
        r.pointsPerPort = 4;
        r.chip.name = QStringLiteral("UCS1903");
        r.chip.familyId = 200;
        new_project(f.project, r, f.view.canvas);
        f.project.viewNewGrid();
        f.project.engine->wireAreaRange(1, 1, QPoint(0, 0), QPoint(5, 2));
        // The frame needs one colour per cell, 2 x 5 = 10. It goes straight into the scene's list,
        // so the timeline is refreshed afterwards.
        f.project.currentScene().frames.push_back(Frame(10, Colour{10, 20, 30, 0}));
        f.timelineRefresh();
        return f;
    }

    SdExportDialog& dialog(MainWindow& f)
    {
        auto* d = qobject_cast<SdExportDialog*>(f.toolWindow(QStringLiteral("TForm10")));
        // The dialog's questions are answered by these callbacks, so no modal box waits for a
        // user. They capture the fixture, and the folder handed out is created before the dialog
        // is returned.
        d->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
        d->askYesNo = [](const QString&, const QString&) { return SdExportDialog::Answer::Yes; };
        d->chooseFolder = [this] { return path(QStringLiteral("card")); };
        QDir(dir.path()).mkpath(QStringLiteral("card"));
        return *d;
    }

    void shot(QWidget* w, const char* name)
    {
        // Pictures are taken only when the variable names a folder. That folder must exist
        // already, since saving does not create it, and a failed save does not fail the test.
        if (qEnvironmentVariableIsSet("TAVRINO_SHOTS"))
            w->grab().save(QDir(qEnvironmentVariable("TAVRINO_SHOTS")).filePath(QLatin1String(name)));
    }
};

TEST_F(CommissionTest, VerifyAfterWritingIsOnAndReportsTheCard)
{
    MainWindow& f = project();
    SdExportDialog& d = dialog(f);
    f.oubsdClick();
    QApplication::processEvents();
    ASSERT_NE(d.verifyAfterWriting, nullptr);
    EXPECT_EQ(d.verifyAfterWriting->objectName(), QStringLiteral("verifyAfterWriting"));
    EXPECT_TRUE(d.verifyAfterWriting->isChecked());
    EXPECT_EQ(d.verifyAfterWriting->text(), QStringLiteral("写入后校验"));
    shot(&d, "form10_verify.png");

    d.Button1->click();
    // Stops the test here if no message came, because the next line would index an empty list.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (MessageRecord{QStringLiteral("warn"), QStringLiteral("OUT OK\n校验通过：2 个文件一致")}));

    // A card written earlier, then damaged: the verify button names the file.
    boxes.clear();
    f.oubsdClick();
    d.verifyCard->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("校验通过：2 个文件一致"));
    // The folder name is read from the dialog after the export, so the path points at the card
    // just written.
    const QString file = path(QStringLiteral("card/") + d.sdFolderName + QStringLiteral("/2/0.bin"));
    // The changed length makes the file differ from what was written. An assertion, because the
    // checks below mean nothing on an undamaged card.
    ASSERT_TRUE(QFile::resize(file, 600));
    boxes.clear();
    d.verifyCard->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("提示"));
    // The message shows the path with the platform's separators, so the expected path is converted
    // before the search.
    EXPECT_TRUE(boxes[0].text.contains(QDir::toNativeSeparators(file))) << boxes[0].text.toStdString();

    // Unchecked: "OUT OK" alone, as before.
    boxes.clear();
    d.verifyAfterWriting->setChecked(false);
    d.Button1->click();
    ASSERT_EQ(boxes.size(), 1u);
    // Comparing the whole text also proves that no verification line follows.
    EXPECT_EQ(boxes[0], (MessageRecord{QStringLiteral("warn"), QStringLiteral("OUT OK")}));
}

TEST_F(CommissionTest, VerifyCaptionsFollowTheLanguage)
{
    MainWindow& f = project();
    // Switches to English before the dialog is shown; the result message must follow the language
    // as well as the captions.
    f.N3Click();
    SdExportDialog& d = dialog(f);
    f.oubsdClick();
    QApplication::processEvents();
    EXPECT_EQ(d.verifyAfterWriting->text(), QStringLiteral("Verify after writing"));
    EXPECT_EQ(d.verifyCard->text(), QStringLiteral("Verify card"));
    d.Button1->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("OUT OK\nVerified: 2 files match"));
}

TEST_F(CommissionTest, TestPatternMenuAppendsFramesToTheTimeline)
{
    MainWindow& f = project();
    auto* button = find<QToolButton>(QStringLiteral("testpattern"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget(), f.toolbar->TabSheet3);
    EXPECT_EQ(button->text(), QStringLiteral("测试图案"));
    ASSERT_NE(button->menu(), nullptr);
    QStringList names;
    for (QAction* a : button->menu()->actions())
        names << a->objectName();
    // Compares the order of the entries as well as their names.
    EXPECT_EQ(names, (QStringList{"pattern_ports", "pattern_walk", "pattern_rgbw"}));

    find<QAction>(QStringLiteral("pattern_walk"))->trigger();
    // 1 frame before; the longest port has 4 points.
    EXPECT_EQ(f.project.currentScene().frames.size(), 5u);
    EXPECT_EQ(f.project.frameCountShown, 5);
    find<QAction>(QStringLiteral("pattern_rgbw"))->trigger();
    // With this RGB lamp the pattern adds three frames: 5 + 3 = 8. The first of them is therefore
    // at index 5, and it must be pure red.
    EXPECT_EQ(f.project.frameCountShown, 8);
    const Frame& red = f.project.currentScene().frames[5];
    EXPECT_EQ(red[0], (Colour{255, 0, 0, 0}));
    f.N3Click();
    EXPECT_EQ(button->text(), QStringLiteral("Test patterns"));
    EXPECT_EQ(find<QAction>(QStringLiteral("pattern_ports"))->text(), QStringLiteral("Port colours"));
}

TEST_F(CommissionTest, WiringDiagramAndPowerBesideTheOtherExports)
{
    MainWindow& f = project();
    auto* out = find<QToolButton>(QStringLiteral("outwiring"));
    auto* pw = find<QToolButton>(QStringLiteral("power"));
    ASSERT_TRUE(out && pw);
    EXPECT_EQ(out->parentWidget(), f.toolbar->TabSheet4);
    EXPECT_EQ(out->text(), QStringLiteral("导出接线图"));
    EXPECT_EQ(pw->text(), QStringLiteral("功率估算"));

    f.commission->chooseDiagramFile = [this] { return path(QStringLiteral("wiring.png")); };
    out->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("接线图已导出"))) << boxes[0].text.toStdString();
    // An image that cannot be read back loads as null, so this checks the content and not just
    // that a file exists.
    EXPECT_FALSE(QImage(path(QStringLiteral("wiring.png"))).isNull());
    // An empty name stands for a cancelled file dialog. The list is not cleared, so a count still
    // at 1 means no second message.
    f.commission->chooseDiagramFile = [] { return QString(); };
    out->click();
    EXPECT_EQ(boxes.size(), 1u) << "cancelled: nothing said";

    // Frame 0 lights every point at (10, 20, 30): 60 / 255 x 20 mA a point.
    pw->click();
    // Fetched only after the click that opens the window.
    PowerWindow& w = *f.commission->powerWindow;
    ASSERT_TRUE(w.isVisible());
    QStandardItemModel& m = *w.model;
    ASSERT_EQ(m.rowCount(), 4);  // 2 controllers x 2 ports
    EXPECT_EQ(m.item(0, 0)->text(), QStringLiteral("QX-C[1]"));
    EXPECT_EQ(m.item(0, 2)->text(), QStringLiteral("4"));
    EXPECT_EQ(m.item(0, 3)->text(), QStringLiteral("240.0"));  // 4 x 3 x 20
    EXPECT_EQ(m.item(0, 5)->text(), QStringLiteral("18.8"));   // 4 x 60 / 255 x 20
    EXPECT_EQ(m.item(3, 2)->text(), QStringLiteral("0"));      // the empty port last
    // Full load follows the new current without another click: 4 points x 3 channels x 10 mA =
    // 120.
    w.powerMa->setValue(10);
    EXPECT_EQ(m.item(0, 3)->text(), QStringLiteral("120.0"));
    // The show changes while the table is shown: a frame of full red is the
    // new peak, 4 points x 10 mA.
    testpattern::append(f.project, testpattern::Kind::Rgbw);
    QApplication::processEvents();
    // The column holds the highest frame, not a sum. At 10 mA the first frame gives 4 x 60 / 255 x
    // 10 = 9.4, and full red gives 4 x 255 / 255 x 10 = 40.
    EXPECT_EQ(m.item(0, 5)->text(), QStringLiteral("40.0"));
    shot(&w, "power_window.png");
    f.toolbar->PageControl1->setCurrentIndex(1);
    shot(f.toolbar, "toolbar_edit.png");
    f.toolbar->PageControl1->setCurrentIndex(2);
    shot(f.toolbar, "toolbar_overview.png");
    w.close();
}

}  // namespace
