// The import dialog over a real main window: DXF drawings and pictures
// through the dialog in both languages, a refused drawing that leaves the
// open project, and the DXF and picture export buttons.
// TAVRINO_SCREENSHOTS=<dir> keeps import-dialog-cn.png, import-dialog-en.png
// and imported-drawing.png.
#include "AppFixture.h"
#include "app/ControllerChipChooser.h"
#include "canvas_setup.h"
#include "app/CanvasPanel.h"
#include "app/ProgressRunner.h"
#include "app/SidePanel.h"
#include "app/ImportDialog.h"
#include "app/ToolPages.h"
#include "geometry/Import.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Does nothing when the variable is unset or empty, so a plain run writes no pictures. The result
// of save is ignored: a folder that does not exist loses the picture but does not fail the test.
void keep(const QImage& img, const char* name)
{
    const QByteArray dir = qgetenv("TAVRINO_SCREENSHOTS");
    if (!dir.isEmpty())
        img.save(QDir(QString::fromLocal8Bit(dir)).filePath(QLatin1String(name)));
}

// Builds one DXF entity as text: group code 0 with the entity name, then a code line and a value
// line for each pair, in the order given. Codes come in already padded to three characters, such
// as " 10", because nothing here pads them.
QByteArray entity(const char* name, std::initializer_list<std::pair<const char*, QByteArray>> groups)
{
    QByteArray out = QByteArray("  0\n") + name + "\n";
    for (const auto& [code, value] : groups)
        out += QByteArray(code) + "\n" + value + "\n";
    return out;
}

// Port 1 along row y = 4 (x 0..5), port 2 down column x = 8 (y 4..0).
QByteArray two_port_drawing()
{
    QByteArray b;
    // Appends one port to b: its label as a TEXT, then for each lamp a LINE from the previous
    // position and a CIRCLE of radius 0.5 on the lamp. The lines give the wiring order, so the
    // order of pts is the order the test later expects in the port.
    auto chain = [&](const char* label, QPointF at, std::vector<QPointF> pts) {
        b += entity("TEXT", {{" 10", QByteArray::number(at.x())}, {" 20", QByteArray::number(at.y())}, {" 30", "0"},
                             {"  1", label}});
        // The first line starts at the label's own insertion point, which ties the label to the
        // first lamp. For P1 it runs from (-1.5, 4.5) to (0, 4).
        QPointF prev = at;
        for (const QPointF& q : pts) {
            b += entity("LINE", {{" 10", QByteArray::number(prev.x())}, {" 20", QByteArray::number(prev.y())},
                                 {" 30", "0"}, {" 11", QByteArray::number(q.x())}, {" 21", QByteArray::number(q.y())},
                                 {" 31", "0"}});
            b += entity("CIRCLE", {{" 10", QByteArray::number(q.x())}, {" 20", QByteArray::number(q.y())},
                                   {" 30", "0"}, {" 40", "0.5"}});
            prev = q;
        }
    };
    std::vector<QPointF> row, col;
    for (int i = 0; i < 6; ++i)
        row.push_back(QPointF(i, 4));
    // DXF y grows upwards and grid rows grow downwards, so counting down from y = 4 wires this
    // column from grid row 0 to row 4.
    for (int i = 4; i >= 0; --i)
        col.push_back(QPointF(8, i));
    chain("P1", {-1.5, 4.5}, row);
    chain("P2", {8.5, 5.5}, col);
    return "  0\nSECTION\n  2\nENTITIES\n" + b + "  0\nENDSEC\n  0\nEOF\n";
}

}  // namespace

// Runs the import dialog over a real main window, with message boxes, file choosers and questions
// replaced by callbacks. A test calls startDialog first, sets nextFile and answer as it goes, and
// reads back what was shown from boxes and questions.
class ImportDialogTest : public ViewAppFixture {
protected:
    void TearDown() override
    {
        // The delay is static, so a value changed by one test would carry over to the next.
        // Restoring it here also covers a test that left early on a failed ASSERT.
        ProgressRunner::showAfterMs = ProgressRunner::kDefaultShowAfterMs;
        ViewAppFixture::TearDown();
    }

    // Creates the main window and the dialog and hooks up the callbacks. They capture the fixture
    // and read nextFile and answer when called, so a test may change either between two clicks.
    // The dialog is registered under the name TForm4 but not opened; the toolbar buttons do that.
    ImportDialog& startDialog()
    {
        MainWindow& f = start();
        f.show();
        dlg = newImportDialog(f);
        dlg->catalogueFile = QStringLiteral(TAVRINO_DATA_DIR "/Con_icType.dll");
        // Records caption and text in place of a modal box, which would wait for a user who is not
        // there.
        dlg->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
        dlg->chooseFile = [this] { return nextFile; };
        f.registerToolWindow(QStringLiteral("TForm4"), dlg);
        // The offered choices are ignored: whatever answer holds is returned, even if it is not
        // among them.
        f.ask = [this](const QString& text, const std::vector<MainWindow::Choice>&) {
            questions << text;
            return answer;
        };
        return *dlg;
    }

    // Picks a chip by its exact name at any depth of the tree; without MatchRecursive only
    // top-level items would be searched. If the name occurs twice the first match wins. The ASSERT
    // leaves this helper only, so after a failure the calling test still runs on.
    void chooseChip(const QString& name)
    {
        const auto items = dlg->TreeView1->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(items.isEmpty()) << name.toStdString();
        dlg->TreeView1->setCurrentItem(items.first());
    }

    // Writes a file under the fixture's path, replacing one of the same name. The QFile closes
    // when the helper returns, so the bytes are on disk before an import reads them.
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Null until startDialog has run, so chooseChip must not be called before it.
    ImportDialog* dlg = nullptr;
    QString nextFile;
    // The window's questions and the answer each gets.
    QStringList questions;
    // By default an import may replace unsaved work; a test that wants to be stopped sets
    // "cancel".
    QString answer = QStringLiteral("discard");
};

TEST_F(ImportDialogTest, DrawingThroughTheDialogInBothLanguages)
{
    ImportDialog& d = startDialog();
    MainWindow& f = *form;
    write(QStringLiteral("plan.dxf"), two_port_drawing());

    f.tool(QStringLiteral("i_dxf"))->click();
    QApplication::processEvents();
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Input DXF"));
    EXPECT_EQ(d.SpeedButton1->text(), QStringLiteral("Open DXF"));
    EXPECT_EQ(d.lbl6->text(), QStringLiteral("端口最大点数："));
    EXPECT_EQ(d.grp2->title(), QStringLiteral("控制器型号 "));
    EXPECT_EQ(d.btn3->text(), QStringLiteral("确定"));
    EXPECT_EQ(d.f4_skip->text(), QStringLiteral("跳过不是端口标注的文字"));
    // The item data holds the model index, here 2 for QX-B, which is the model chosen at the
    // start.
    EXPECT_EQ(d.cbb1->currentData().toInt(), 2);
    EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("512"));
    keep(d.grab().toImage(), "import-dialog-cn.png");

    // Nothing chosen yet: the boxes, and nothing changes.
    EXPECT_FALSE(d.btn3Click());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back(), (MessageRecord{QStringLiteral("提示"), QStringLiteral("选择IC型号")}));

    // Looks the entry up by model index and not by position, since the settings can take models
    // out of the list.
    d.cbb1->setCurrentIndex(d.cbb1->findData(3));  // QX-C
    QStringList sizes;
    for (int i = 0; i < d.ComboBox1->count(); ++i)
        sizes << d.ComboBox1->itemText(i);
    EXPECT_EQ(sizes, (QStringList{QStringLiteral("512"), QStringLiteral("1024")}));
    EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("512"));
    chooseChip(QStringLiteral("TM1914"));
    EXPECT_FALSE(d.btn3Click());
    EXPECT_EQ(boxes.back(), (MessageRecord{QStringLiteral("提示"), QStringLiteral("请先选择dxf文件")}));

    d.ComboBox1->setCurrentIndex(1);  // 1024
    d.cbb2->setCurrentIndex(1);       // RGBW: no factor on imports
    nextFile = path(QStringLiteral("plan.dxf"));
    d.SpeedButton1Click();
    // The dialog shows paths with the platform's separators, so the expected path is converted
    // before comparing.
    EXPECT_EQ(d.Edit1->text(), QDir::toNativeSeparators(nextFile));
    d.edt1->setText(path(QStringLiteral("plan.mvx")));
    // On failure the last box's text is printed, which is where the dialog gives its reason.
    ASSERT_TRUE(d.btn3Click()) << (boxes.empty() ? "" : boxes.back().text.toStdString());
    QApplication::processEvents();
    EXPECT_FALSE(d.isVisible());

    const Project& p = f.project;
    // The lamps span y 0 to 4 and x 0 to 8, which makes 5 rows and 9 columns. The empty columns 6
    // and 7 count, while the labels outside the lamps add nothing.
    EXPECT_EQ(p.grid.rows, 5);
    EXPECT_EQ(p.grid.columns, 9);
    // QX-C has two ports per controller, so P1 and P2 land on a single controller. The QX-B import
    // in the next test needs two controllers for the same drawing.
    EXPECT_EQ(p.controllerType.portsPerController, 2);
    EXPECT_EQ(p.controllerType.pointsPerPort, 1024);
    EXPECT_EQ(p.controllerType.pointsPerPortTyped, 1024);
    EXPECT_EQ(p.controllerType.lampType, 1);
    EXPECT_EQ(p.chip.name, QStringLiteral("TM1914"));
    EXPECT_EQ(p.filePath, path(QStringLiteral("plan.mvx")));
    ASSERT_EQ(p.controllers.size(), 1u);
    EXPECT_EQ(p.controllers[0]->ports[0].sprites.size(), 6u);
    EXPECT_EQ(p.controllers[0]->ports[1].sprites.size(), 5u);
    EXPECT_EQ(p.controllers[0]->ports[1].points[0].cellPos.x, 8);  // column 8, row 0 first
    EXPECT_EQ(p.controllers[0]->ports[1].points[0].cellPos.y, 0);
    ASSERT_EQ(f.side->TreeView1->topLevelItemCount(), 1);
    // The second child of the controller is port 2, captioned with its number of points, 5.
    EXPECT_EQ(f.side->TreeView1->topLevelItem(0)->child(1)->text(0), QStringLiteral("P2:5"));

    // The imported drawing on the canvas: the wired points are drawn.
    f.Panel3->update();
    QApplication::processEvents();
    const QImage canvas = f.grab().toImage();
    // The canvas origin is the centre of cell (0, 0), where P1 has its first lamp. The grab covers
    // the whole window, so panel positions are mapped to it first. The pixel at (4, 4) of the
    // panel serves as background to compare with.
    const QPoint first = f.Panel3->mapTo(&f, QPoint(int(p.tools().canvas.origin.x), int(p.tools().canvas.origin.y)));
    EXPECT_NE(QColor(canvas.pixel(first)), QColor(canvas.pixel(f.Panel3->mapTo(&f, QPoint(4, 4)))));
    keep(canvas, "imported-drawing.png");

    // English: the dialog's captions follow the language when shown again.
    f.N3Click();
    f.tool(QStringLiteral("i_dxf"))->click();
    QApplication::processEvents();
    EXPECT_EQ(d.lbl6->text(), QStringLiteral("Max points per port:"));
    EXPECT_EQ(d.btn3->text(), QStringLiteral("OK"));
    EXPECT_EQ(d.f4_skip->text(), QStringLiteral("Skip texts that are not port labels"));
    keep(d.grab().toImage(), "import-dialog-en.png");
    d.close();
}

TEST_F(ImportDialogTest, RefusedDrawingLeavesTheOpenProject)
{
    ImportDialog& d = startDialog();
    MainWindow& f = *form;
    write(QStringLiteral("plan.dxf"), two_port_drawing());
    // Puts one more text just before the end of the section. "Cable plan" is no port label, so
    // this drawing differs from the accepted one in that single entity.
    write(QStringLiteral("titled.dxf"),
          QByteArray(two_port_drawing()).replace("  0\nENDSEC", entity("TEXT", {{" 10", "3"}, {" 20", "9"}, {" 30", "0"},
                                                                                {"  1", "Cable plan"}})
                                                                     + "  0\nENDSEC"));
    f.tool(QStringLiteral("i_dxf"))->click();
    QApplication::processEvents();
    chooseChip(QStringLiteral("WS2811"));
    nextFile = path(QStringLiteral("plan.dxf"));
    d.SpeedButton1Click();
    ASSERT_TRUE(d.btn3Click());
    // Taken after the good import, as the state that the refused one must leave alone.
    const size_t cells = f.project.engine->cellCount();
    ASSERT_EQ(f.project.controllers.size(), 2u);  // QX-B: one port each

    f.tool(QStringLiteral("i_dxf"))->click();
    QApplication::processEvents();
    nextFile = path(QStringLiteral("titled.dxf"));
    d.SpeedButton1Click();
    // Earlier boxes are dropped so that the count below is about this click alone.
    boxes.clear();
    EXPECT_FALSE(d.btn3Click());
    ASSERT_EQ(boxes.size(), 1u);
    // The refusal names the text and its place in drawing coordinates, (3, 9), so a user can find
    // it in the CAD program.
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("\"Cable plan\" at (3, 9)"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(d.isVisible()) << boxes[0].text.toStdString();
    EXPECT_EQ(f.project.controllers.size(), 2u);
    EXPECT_EQ(f.project.engine->cellCount(), cells);

    // The size box can be typed into, so text that is not a number can reach OK. The message must
    // quote it. The valid 512 is put back afterwards, or the last import would fail for this
    // reason too.
    d.ComboBox1->setEditText(QStringLiteral("12a"));
    EXPECT_FALSE(d.btn3Click());
    EXPECT_TRUE(boxes.back().text.contains(QStringLiteral("12a"))) << boxes.back().text.toStdString();
    d.ComboBox1->setEditText(QStringLiteral("512"));

    d.f4_skip->setChecked(true);
    boxes.clear();
    // A box does not mean failure here: the import succeeds and still reports what it left out.
    ASSERT_TRUE(d.btn3Click());
    ASSERT_EQ(boxes.size(), 1u);  // the notice listing the skipped title
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Cable plan")));
}

// Choosing is not importing: until OK the model and the path are the
// dialog's, and a closed dialog leaves the open project as it was.
TEST_F(ImportDialogTest, ChoicesStayInTheDialogUntilOk)
{
    ImportDialog& d = startDialog();
    MainWindow& f = *form;
    write(QStringLiteral("plan.dxf"), two_port_drawing());
    f.tool(QStringLiteral("i_dxf"))->click();
    QApplication::processEvents();
    chooseChip(QStringLiteral("WS2811"));
    nextFile = path(QStringLiteral("plan.dxf"));
    d.SpeedButton1Click();
    d.edt1->setText(path(QStringLiteral("plan.mvx")));
    ASSERT_TRUE(d.btn3Click());
    // These three values are the baseline. The choices made below, QX-A and other.mvx, differ from
    // them, so a choice that leaked into the project early would show.
    ASSERT_EQ(f.project.controllerType.modelIndex, 2);
    ASSERT_EQ(f.project.controllerType.modelName, QStringLiteral("QX-B"));
    ASSERT_EQ(f.project.filePath, path(QStringLiteral("plan.mvx")));

    f.tool(QStringLiteral("i_dxf"))->click();
    QApplication::processEvents();
    ASSERT_TRUE(d.isVisible());
    d.cbb1->setCurrentIndex(d.cbb1->findText(QStringLiteral("QX-A")));
    d.choosePath = [this] { return path(QStringLiteral("other.mvx")); };
    d.btn1Click();
    EXPECT_EQ(d.edt1->text(), QDir::toNativeSeparators(path(QStringLiteral("other.mvx"))));
    // Leaves the dialog by its other button, without importing.
    d.btn2Click();
    EXPECT_EQ(f.project.controllerType.modelIndex, 2);
    EXPECT_EQ(f.project.controllerType.modelName, QStringLiteral("QX-B"));
    EXPECT_EQ(f.project.filePath, path(QStringLiteral("plan.mvx")));
}

TEST_F(ImportDialogTest, PictureAndTheExportButtons)
{
    ImportDialog& d = startDialog();
    MainWindow& f = *form;
    QImage img(40, 25, QImage::Format_RGB888);
    // Each channel stays within 0 to 255: red reaches 39 * 6 = 234 and green falls to 255 - 240 =
    // 15. Every column differs in red and every row in green, so a shifted or mirrored picture
    // gives wrong colours.
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 40; ++x)
            img.setPixel(x, y, qRgb(x * 6, 255 - y * 10, x < 20 ? 40 : 220));
    ASSERT_TRUE(img.save(path(QStringLiteral("pic.png"))));

    f.tool(QStringLiteral("b_bmp"))->click();
    QApplication::processEvents();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Input BMP"));
    EXPECT_EQ(d.SpeedButton1->text(), QStringLiteral("Open BMP"));
    chooseChip(QStringLiteral("WS2811"));
    nextFile = path(QStringLiteral("pic.png"));
    d.SpeedButton1Click();
    ASSERT_TRUE(d.btn3Click()) << (boxes.empty() ? "" : boxes.back().text.toStdString());
    Project& p = f.project;
    EXPECT_EQ(p.grid.rows, 25);
    EXPECT_EQ(p.grid.columns, 40);

    // The picture's colours on the canvas, one pixel per cell centre.
    f.Panel3->update();
    QApplication::processEvents();
    const QImage canvas = f.grab().toImage();
    keep(canvas, "imported-picture.png");
    int checked = 0;
    for (int y = 0; y < 25; y += 8)
        for (int x = 0; x < 40; x += 13) {
            // Cell centre in panel pixels: the origin plus the cell index times the spacing, cut
            // to whole pixels, then moved to window coordinates because the grab is of the whole
            // window.
            const QPoint at = f.Panel3->mapTo(&f, QPoint(int(p.tools().canvas.origin.x + x * p.tools().canvas.spacing),
                                                          int(p.tools().canvas.origin.y + y * p.tools().canvas.spacing)));
            // The one-pixel dot lands on the cell's pixel or a neighbour, as
            // the rasteriser rounds; the nearest in colour of the 3 x 3 is it.
            const QColor want(img.pixel(x, y));
            // Larger than any possible distance, which is 3 * 255 = 765, so the first pixel looked
            // at always replaces it and got is set.
            int best = 1 << 30;
            QColor got;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QColor c(canvas.pixel(at + QPoint(dx, dy)));
                    // Distance in colour is the sum of the absolute differences of the three
                    // channels.
                    const int dist = std::abs(c.red() - want.red()) + std::abs(c.green() - want.green())
                                     + std::abs(c.blue() - want.blue());
                    if (dist < best) {
                        best = dist;
                        got = c;
                    }
                }
            // The allowance of 6 is for all three channels together, not for each one.
            EXPECT_LE(best, 6) << x << "," << y << " " << got.name().toStdString() << " " << want.name().toStdString();
            ++checked;
        }
    // Rows 0, 8, 16, 24 by columns 0, 13, 26, 39 make 16 samples. The count keeps the loops from
    // passing without having compared anything.
    EXPECT_EQ(checked, 16);

    // Wire a few points, then export both ways through the buttons.
    p.engine->wireAreaRange(1, 1, QPoint(2, 3), QPoint(7, 5));
    QString asked;
    // One callback serves both buttons. The dialog name passed in selects the output file and is
    // kept in asked, which shows which button called.
    f.chooseExportFile = [&](const QString& dialog) {
        asked = dialog;
        return path(dialog == QLatin1String("Savedxf") ? QStringLiteral("out.dxf") : QStringLiteral("out.bmp"));
    };
    boxes.clear();
    f.tool(QStringLiteral("outdxf"))->click();
    EXPECT_EQ(asked, QStringLiteral("Savedxf"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (MessageRecord{QStringLiteral("提示"), QStringLiteral("保存DXF完成")}));
    ImportChoice c;
    c.type = import_type(2, QString(), 0, 512, QString());
    // Reads the exported file with the import function directly, so the check does not depend on
    // the dialog and the open project stays as it is.
    ImportResult back = import_dxf_file(path(QStringLiteral("out.dxf")), c, CanvasGeometry{});
    ASSERT_EQ(back.project->controllers.size(), 1u);
    const auto& port = back.project->controllers[0]->ports[0].points;
    // The ten wired points come back on one port. Index 5 is the first point of the second row,
    // wired at column 6, row 4. The import starts its grid at the smallest column and row, 2 and
    // 3, which gives (4, 1).
    ASSERT_EQ(port.size(), 10u);
    EXPECT_EQ(port[5].cellPos.x, 4);  // the second row runs back: columns 6 … 2, shifted by 2
    EXPECT_EQ(port[5].cellPos.y, 1);

    f.tool(QStringLiteral("outbmp"))->click();
    EXPECT_EQ(asked, QStringLiteral("savebmp"));
    // The exported picture has 16 pixels per cell: 640 by 400 for 40 columns and 25 rows.
    EXPECT_EQ(QImage(path(QStringLiteral("out.bmp"))).size(), QSize(40 * 16, 25 * 16));
    const QPointF origin(p.tools().canvas.origin.x, p.tools().canvas.origin.y);
    EXPECT_EQ(QPointF(p.tools().canvas.origin.x, p.tools().canvas.origin.y), origin);
}

// A long import shows the progress dialog; its cancel leaves the open
// project as it was and the dialog open, and a completed import goes on to
// replace the project.
TEST_F(ImportDialogTest, CancelledImportLeavesTheProjectAndACompletedOneReplacesIt)
{
    ImportDialog& d = startDialog();
    MainWindow& f = *form;
    f.view.canvas.rows = 4;
    f.view.canvas.columns = 4;
    f.project.controllerType = canvasController(512, 1);
    f.project.chip.name = QStringLiteral("UCS1903");
    f.project.filePath = path(QStringLiteral("open.mvx"));
    ASSERT_TRUE(f.newCanvas());
    // Fills the 4 by 4 canvas, so that the 16 points give the cancelled import something to
    // damage.
    f.project.wireArea(1, 1, QPoint(0, 0), QPoint(4, 4));
    f.project.markSaved();  // no unsaved-changes question first
    ASSERT_EQ(f.project.controllers[0]->ports[0].sprites.size(), 16u);

    // 1500 * 1500 is 2,250,000 cells, enough work for the progress dialog to appear and be
    // cancelled before the import ends.
    QImage big(1500, 1500, QImage::Format_RGB888);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(path(QStringLiteral("big.png"))));

    // Shows the progress dialog without the usual delay, so the test does not depend on the speed
    // of the machine. TearDown restores the value.
    ProgressRunner::showAfterMs = 0;
    QStringList labels;
    bool cancel = true;
    QTimer look;
    // btn3Click returns only when the import is over, so the cancel has to come from inside it.
    // This timer fires whenever events are processed during the work. It searches the import
    // dialog's children, notes each new label once and cancels if cancel is set. It reads that
    // flag at each firing, so the second import below uses the same timer.
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QProgressDialog* p : d.findChildren<QProgressDialog*>())
            if (p->isVisible() && !p->wasCanceled() && !labels.contains(p->labelText())) {
                labels << p->labelText();
                if (cancel)
                    p->cancel();
            }
    });
    look.start(0);

    f.tool(QStringLiteral("b_bmp"))->click();
    QApplication::processEvents();
    chooseChip(QStringLiteral("WS2811"));
    nextFile = path(QStringLiteral("big.png"));
    d.SpeedButton1Click();
    d.edt1->setText(path(QStringLiteral("pic.mvx")));
    EXPECT_FALSE(d.btn3Click());
    // Exactly one label was seen: a single progress dialog that names the file with native
    // separators.
    EXPECT_EQ(labels, QStringList{QStringLiteral("正在导入 ") + QDir::toNativeSeparators(nextFile)});
    EXPECT_TRUE(boxes.empty()) << "a cancel is the user's own choice";
    EXPECT_TRUE(d.isVisible()) << "the dialog stays for another try";
    EXPECT_TRUE(d.findChildren<QProgressDialog*>().isEmpty()) << "the progress dialog goes with the work";
    // Refers to the window's project object, which an import refills in place. The same reference
    // therefore shows the old project here and the new one after the second import.
    const Project& p = f.project;
    EXPECT_EQ(p.engine->cellCount(), 16u);
    EXPECT_EQ(p.grid.rows, 4);
    EXPECT_EQ(p.grid.columns, 4);
    EXPECT_EQ(p.filePath, path(QStringLiteral("open.mvx")));
    ASSERT_EQ(p.controllers.size(), 1u);
    EXPECT_EQ(p.controllers[0]->ports[0].sprites.size(), 16u);
    EXPECT_TRUE(p.pictureColours.empty());

    // The same dialog left to finish a smaller picture.
    cancel = false;
    labels.clear();
    QImage medium(600, 400, QImage::Format_RGB888);
    medium.fill(Qt::blue);
    ASSERT_TRUE(medium.save(path(QStringLiteral("medium.png"))));
    nextFile = path(QStringLiteral("medium.png"));
    d.SpeedButton1Click();
    ASSERT_TRUE(d.btn3Click()) << (boxes.empty() ? "" : boxes.back().text.toStdString());
    EXPECT_EQ(labels, QStringList{QStringLiteral("正在导入 ") + QDir::toNativeSeparators(nextFile)});
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.findChildren<QProgressDialog*>().isEmpty());
    // Rows come from the picture's height and columns from its width, 400 * 600 = 240000 cells.
    EXPECT_EQ(p.grid.rows, 400);
    EXPECT_EQ(p.grid.columns, 600);
    EXPECT_EQ(p.engine->cellCount(), 240000u);
    // The project path was typed before the cancelled attempt. It survived both the cancel and the
    // choice of another picture.
    EXPECT_EQ(p.filePath, path(QStringLiteral("pic.mvx")));
}

// An imported drawing or picture exists only in the window until it is
// saved: the title says so and closing asks first.
TEST_F(ImportDialogTest, AnImportIsUnsavedWorkUntilSaved)
{
    ImportDialog& d = startDialog();
    MainWindow& f = *form;
    write(QStringLiteral("plan.dxf"), two_port_drawing());
    QImage img(6, 4, QImage::Format_RGB888);
    img.fill(QColor(10, 200, 30));
    ASSERT_TRUE(img.save(path(QStringLiteral("wall.png"))));
    const QString unsaved = QStringLiteral("保存对项目的更改吗？");
    // The project paths hold a space, non-ASCII characters and a folder that does not exist yet,
    // so title, import and save all have to cope with them.
    const struct {
        const char* button;
        const char* file;
        const char* project;
    } imports[] = {
        {"i_dxf", "plan.dxf", "平面 plan/plan.mvx"},
        {"b_bmp", "wall.png", "墙 wall/wall.mvx"},
    };
    for (const auto& c : imports) {
        SCOPED_TRACE(c.file);
        // Starts each pass without unsaved changes. After the first pass answer is still "cancel",
        // so a question before the second import would stop it.
        f.project.markSaved();
        f.tool(QLatin1String(c.button))->click();
        QApplication::processEvents();
        chooseChip(QStringLiteral("WS2811"));
        nextFile = path(QLatin1String(c.file));
        d.SpeedButton1Click();
        const QString project = path(QString::fromUtf8(c.project));
        d.edt1->setText(project);
        ASSERT_TRUE(d.btn3Click()) << (boxes.empty() ? "" : boxes.back().text.toStdString());
        EXPECT_EQ(f.project.filePath, project);
        EXPECT_FALSE(f.project.history().isClean());
        // The title is the file name without folder and suffix, followed by a star while there are
        // unsaved changes, such as "wall*".
        EXPECT_EQ(f.windowTitle().toStdString(), (QFileInfo(project).completeBaseName() + QLatin1Char('*')).toStdString());

        questions.clear();
        answer = QStringLiteral("cancel");
        // Closing asks exactly one question, and the answer "cancel" keeps the window open for the
        // rest of the pass.
        f.close();
        EXPECT_EQ(questions, QStringList{unsaved});
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(QFileInfo::exists(project)) << "nothing is written before it is saved";

        // Saved, it is the project on disk and closing asks nothing.
        QDir().mkpath(QFileInfo(project).path());
        // The folder has to exist by now, which is why mkpath comes first.
        ASSERT_TRUE(f.saveClick());
        EXPECT_TRUE(QFileInfo::exists(project));
        EXPECT_EQ(f.windowTitle().toStdString(), QFileInfo(project).completeBaseName().toStdString());
        questions.clear();
        // Asks what closing would ask, but without closing, as the window is needed for the next
        // pass.
        EXPECT_TRUE(f.maybeSave());
        EXPECT_TRUE(questions.isEmpty());
    }
}

TEST_F(ImportDialogTest, ModelListFromTheSettings)
{
    {
        // QSettings writes its values out at the latest when it is destroyed. The inner block ends
        // before startDialog, so the window finds the finished config.ini.
        QSettings ini(path(QStringLiteral("config.ini")), QSettings::IniFormat);
        // An empty name takes a model out of the list, while a non-empty one, as on the next line,
        // renames it.
        ini.setValue(QStringLiteral("QX-W/name"), QString());
        ini.setValue(QStringLiteral("QX-E/name"), QStringLiteral("QX-E2"));
    }
    ImportDialog& d = startDialog();
    ASSERT_EQ(d.cbb1->count(), 5);
    EXPECT_EQ(d.cbb1->itemText(0), QStringLiteral("QX-A"));
    // The third model stays chosen, not the third entry left.
    EXPECT_EQ(d.cbb1->currentText(), QStringLiteral("QX-B"));
    EXPECT_EQ(d.cbb1->currentData().toInt(), 2);
    d.cbb1->setCurrentIndex(d.cbb1->findText(QStringLiteral("QX-E2")));
    // This model offers no sizes, so the list is empty, yet the editable box still holds 512 as
    // text.
    EXPECT_EQ(d.ComboBox1->count(), 0);
    EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("512"));
    // Five entries have positions 0 to 4, so 5 can only be the model index. The chip chooser must
    // be given the item's data and not its position.
    EXPECT_EQ(d.chips->modelIndex(), 5);
    // The number of ports is found for the renamed model too.
    EXPECT_EQ(importPortsPerController(5, QStringLiteral("QX-E2")), 8);
    // Going back to a model with sizes fills the list again, beginning at 256.
    d.cbb1->setCurrentIndex(d.cbb1->findText(QStringLiteral("QX-A")));
    EXPECT_EQ(d.ComboBox1->itemText(0), QStringLiteral("256"));
}
