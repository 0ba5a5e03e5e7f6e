// The frame editor on a real main window: the edit-page buttons and their
// dialogs, the timeline pop-up menus with the white-channel items, the
// messages and refusals, and the area tool's blink.
#include "AppFixture.h"
#include "app/CanvasPanel.h"
#include "app/FrameEditor.h"
#include "app/TimelineGrid.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "model/ViewSink.h"
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <string>

namespace {

// Drives a real main window through its buttons, dialogs and menu actions, then checks the project
// state behind them. Frames are encoded as letters, so a scene or the clipboard reads as a string
// such as "ABCDE" and an edit is checked by comparing strings. In FrameEditorTest, open() has to
// run first, because the other helpers work on the window and scene it sets up; setScene() can
// then swap the frames midway through a test. Dialog fields and messages count frames from 1,
// while timeline columns count from 0. The blink is checked twice: by the sprite colours handed to
// a recording sink, and by pixels grabbed from the window.
constexpr int kCells = 4;  // a 2 x 2 grid

// Frame 'A'..: all four bytes of every cell differ, from frame to frame too.
Frame letterFrame(char c)
{
    Frame f(kCells);
    for (int i = 0; i < kCells; ++i)
        f[size_t(i)] = {uint8_t(c + i), uint8_t(c + 10 + i), uint8_t(c + 20 + i), uint8_t(c + 30 + i)};
    return f;
}

// Inverse of letterFrame: each frame is compared with all 26 patterns, and at most one can match.
// A frame that was altered, or has another cell count, comes out as '?', so the string always has
// one character per frame.
std::string letters(const std::vector<Frame>& frames)
{
    std::string out;
    for (const Frame& f : frames) {
        char found = '?';
        for (char c = 'A'; c <= 'Z'; ++c)
            if (f == letterFrame(c))
                found = c;
        out += found;
    }
    return out;
}

// Keeps only the latest sprite list, so a test must read it after the update it wants to check.
struct RecordingSink : ViewSink {
    std::vector<Sprite> last;
    void updateSprites(const std::vector<Sprite>& d) override { last = d; }
};

class FrameEditorTest : public AppFixture {
protected:
    // The sink is attached after makeGrid, and the scene is filled after it too, because the
    // letter frames have kCells cells and must match the 2 x 2 grid.
    void open(const std::string& scene)
    {
        MainWindow& f = start();
        editor = newFrameEditor(f);
        f.show();
        makeGrid(2, 2);
        f.project.view = &sink;
        setScene(scene);
        f.toolbar->PageControl1->setCurrentIndex(1);
        QApplication::processEvents();
    }

    // Writes the frames straight into the model, past the editor, so the timeline has to be
    // refreshed by hand. The clipboard is left as it was.
    void setScene(const std::string& s)
    {
        auto& frames = form->project.currentScene().frames;
        frames.clear();
        for (char c : s)
            frames.push_back(letterFrame(c));
        form->timeline->refresh();
    }

    std::string scene() const { return letters(form->project.currentScene().frames); }
    std::string clip() const { return letters(form->project.frameClipboard); }

    void clickTool(const char* name) { find<QToolButton>(QLatin1String(name))->click(); }
    QWidget* dialog(const char* name) { return find<QWidget>(QLatin1String(name)); }
    void type(const char* dlg, const char* edit, const QString& text)
    {
        dialog(dlg)->findChild<QLineEdit*>(QLatin1String(edit))->setText(text);
    }
    void press(const char* dlg, const char* button) { dialog(dlg)->findChild<QPushButton*>(QLatin1String(button))->click(); }

    // Selects columns l..r of a grid, as a drag over them would.
    void selectColumns(TimelineGrid* g, int l, int r)
    {
        // The current column is moved first; the ClearAndSelect that follows replaces whatever
        // selection existed, so exactly l..r remains.
        g->setCol(l);
        const QModelIndex a = g->model()->index(0, l), b = g->model()->index(0, r);
        g->selectionModel()->select(QItemSelection(a, b), QItemSelectionModel::ClearAndSelect);
    }

    void trigger(const char* item)
    {
        QAction* a = form->findChild<QAction*>(QLatin1String(item));
        // A failed ASSERT returns from this helper only. The calling test is marked as failed but
        // carries on with its next line.
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }

    FrameEditor* editor = nullptr;
    RecordingSink sink;
};

TEST_F(FrameEditorTest, DialogsCopyPasteCutDeleteMultiply)
{
    open("ABCDE");
    clickTool("copy2");
    ASSERT_TRUE(dialog("TForm5")->isVisible());
    // Both ends are included and counted from 1: 3 to 5 in "ABCDE" copies C, D and E.
    type("TForm5", "Edit1", "3");
    type("TForm5", "Edit2", "5");
    press("TForm5", "f5_copy");
    EXPECT_FALSE(dialog("TForm5")->isVisible());
    EXPECT_EQ(clip(), "CDE");
    EXPECT_EQ(scene(), "ABCDE");

    clickTool("pate2");
    ASSERT_TRUE(dialog("TForm6")->isVisible());
    type("TForm6", "Edit1", "1");
    // f6_Button1 pastes before the given frame and f6_Button2 after it, so 1 puts CDE at the front
    // and 8, further down, puts it behind the last of eight frames.
    press("TForm6", "f6_Button1");
    EXPECT_EQ(scene(), "CDEABCDE");
    EXPECT_FALSE(dialog("TForm6")->isVisible());
    EXPECT_EQ(form->project.frameCountShown, 8);
    EXPECT_EQ(form->timeline->StringGrid1->ColCount(), 8);

    clickTool("pate2");
    type("TForm6", "Edit1", "8");
    press("TForm6", "f6_Button2");
    EXPECT_EQ(scene(), "CDEABCDECDE");

    setScene("ABCDE");
    clickTool("cut2");
    // The range is entered backwards on purpose: 5 to 3 must cut the same frames as 3 to 5.
    type("TForm7", "Edit1", "5");
    type("TForm7", "Edit2", "3");
    press("TForm7", "f7_cut");
    EXPECT_EQ(scene(), "AB");
    EXPECT_EQ(clip(), "CDE");

    setScene("ABCD");
    clickTool("double");
    // Frames 2 to 3 times 3: each frame is repeated next to itself, giving BBBCCC and not BCBCBC,
    // and the total goes from 4 to 8.
    type("TForm9", "Edit1", "2");
    type("TForm9", "Edit2", "3");
    type("TForm9", "Edit3", "3");
    press("TForm9", "f9_raise");
    EXPECT_EQ(scene(), "ABBBCCCD");
    // Multiplying empties the clipboard, which held CDE from the cut. With nothing to paste, the
    // paste button then leaves its dialog closed.
    EXPECT_EQ(clip(), "");
    clickTool("pate2");
    EXPECT_FALSE(dialog("TForm6")->isVisible());

    // The delete dialog opens with the end at the frame count: its defaults delete all.
    clickTool("del2");
    EXPECT_EQ(dialog("TForm8")->findChild<QLineEdit*>("Edit2")->text(), QStringLiteral("8"));
    type("TForm8", "Edit1", "1");
    press("TForm8", "f8_del");
    EXPECT_EQ(scene(), "");
    // Nothing in this test clears boxes, so this covers every dialog step above: none of them
    // showed a message.
    EXPECT_TRUE(boxes.empty());
    // No frames: the buttons open nothing.
    clickTool("copy2");
    EXPECT_FALSE(dialog("TForm5")->isVisible());
}

TEST_F(FrameEditorTest, RefusalsShowAMessageAndChangeNothing)
{
    open("ABCDE");
    form->project.frameClipboard = {letterFrame('X')};
    // One bad input per row: the dialog, the field to spoil, the text put there, the button
    // pressed and the exact message expected.
    struct Row {
        const char* dlg;
        const char* edit;
        const char* text;
        const char* button;
        const char* message;
    };
    // Paste-before accepts one number more than there are frames: with 5 frames, 6 is allowed and
    // means the end, so 7 is the first number refused.
    const Row rows[] = {
        {"TForm5", "Edit1", "", "f5_copy", "“开始”为空，请输入数字"},
        {"TForm7", "Edit2", "", "f7_cut", "“结束”为空，请输入数字"},
        {"TForm8", "Edit1", "0", "f8_del", "没有第 0 帧：当前花样有 5 帧，帧号应在 1 到 5 之间"},
        {"TForm9", "Edit3", "", "f9_raise", "“倍数”为空，请输入数字"},
        {"TForm6", "Edit1", "7", "f6_Button1", "不能在第 7 帧前粘贴：当前花样有 5 帧，前粘贴的帧号应在 1 到 6 之间"},
        {"TForm6", "Edit1", "", "f6_Button2", "“帧号”为空，请输入数字"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        boxes.clear();
        form->showToolWindow(QLatin1String(r.dlg));
        // Typing comes after opening, and only this field is overwritten; the others keep what
        // they held once the dialog was open.
        type(r.dlg, r.edit, QString::fromUtf8(r.text));
        press(r.dlg, r.button);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], (MessageRecord{QStringLiteral("提示"), QString::fromUtf8(r.message)}));
        EXPECT_EQ(scene(), "ABCDE");
        EXPECT_EQ(clip(), "X");
        // A refusal leaves the dialog open, unlike a successful edit, so it is closed by hand
        // before the next row.
        EXPECT_TRUE(dialog(r.dlg)->isVisible());
        dialog(r.dlg)->close();
    }
    // A clipboard from another grid size is refused.
    boxes.clear();
    // A frame of nine cells against the four of the 2 x 2 grid. The frame number typed below is
    // valid, so only the size can cause the refusal.
    form->project.frameClipboard = {Frame(9)};
    form->showToolWindow(QStringLiteral("TForm6"));
    type("TForm6", "Edit1", "1");
    press("TForm6", "f6_Button1");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("剪贴板中的帧每帧有 9 个单元格，而当前画布有 4 个：复制之后画布大小已改变，不能粘贴"));
    EXPECT_EQ(scene(), "ABCDE");
}

TEST_F(FrameEditorTest, PopUpItemsActOnTheSelectedColumns)
{
    open("ABCDEFGHIJ");
    TimelineGrid* g1 = form->timeline->StringGrid1;
    // Columns 0 and 1 are frames 1 and 2 in the message, which counts from 1.
    selectColumns(g1, 0, 1);
    trigger("N5");
    EXPECT_EQ(clip(), "AB");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (MessageRecord{QStringLiteral("提示"), QStringLiteral("从第 1 到第 2 帧Copy 完成")}));

    // Paste after, with columns 4..9 selected: after frame index 4.
    selectColumns(g1, 4, 9);
    trigger("N11");
    EXPECT_EQ(scene(), "ABCDEABFGHIJ");
    // Paste-before also goes by the first selected column: AB lands ahead of index 2, turning
    // "ABCDE..." into "ABABCDE...".
    selectColumns(g1, 2, 3);
    trigger("N10");
    EXPECT_EQ(scene(), "ABABCDEABFGHIJ");

    // Indices 2 to 4 of "ABABCDEABFGHIJ" are A, B and C, so the result starts "ABDE". Clearing
    // boxes first drops the messages of the earlier items.
    selectColumns(g1, 2, 4);
    boxes.clear();
    trigger("N7");
    EXPECT_EQ(scene(), "ABDEABFGHIJ");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("从第 3 到第 5 帧Del 完成"));

    // W channel: the items act on StringGrid2's selection.
    form->timeline->SpeedButton31Click();
    setScene("ABCDEF");
    // StringGrid1 gets a different selection, so a cut that read the wrong grid would take A
    // instead of D and E.
    selectColumns(g1, 0, 0);
    selectColumns(form->timeline->StringGrid2, 3, 4);
    trigger("MenuItem5");
    EXPECT_EQ(scene(), "ABCF");
    EXPECT_EQ(clip(), "DE");
}

// Every range item of both menus, each on the grid of its channel.
TEST_F(FrameEditorTest, EveryPopUpRangeItem)
{
    open("ABCDEF");
    // The after and clipAfter columns tell similar items apart: cut and delete both leave "ADEF",
    // but cut puts BC on the clipboard while delete leaves XY there.
    struct Row {
        const char* item;
        int channel;
        int l, r;
        const char* after;
        const char* clipAfter;
    };
    // Pastes use only the start of the selection: with columns 1 to 3, before gives A XY BCDEF and
    // after gives AB XY CDEF.
    const Row rows[] = {
        {"N5", 0, 1, 2, "ABCDEF", "BC"},         {"MenuItem1", 1, 1, 2, "ABCDEF", "BC"},
        {"N10", 0, 1, 3, "AXYBCDEF", "XY"},      {"MenuItem3", 1, 1, 3, "AXYBCDEF", "XY"},
        {"N11", 0, 1, 3, "ABXYCDEF", "XY"},      {"MenuItem4", 1, 1, 3, "ABXYCDEF", "XY"},
        {"N8", 0, 1, 2, "ADEF", "BC"},           {"MenuItem5", 1, 1, 2, "ADEF", "BC"},
        {"N7", 0, 1, 2, "ADEF", "XY"},           {"MenuItem6", 1, 1, 2, "ADEF", "XY"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        // Scene and clipboard are reset for each row, since most items change one or both and the
        // rows must not depend on their order.
        setScene("ABCDEF");
        form->project.frameClipboard = {letterFrame('X'), letterFrame('Y')};
        if (r.channel == 0)
            form->timeline->SpeedButton30Click();
        else
            form->timeline->SpeedButton31Click();
        // The other grid's selection must not count.
        selectColumns(r.channel == 0 ? form->timeline->StringGrid2 : form->timeline->StringGrid1, 4, 5);
        selectColumns(r.channel == 0 ? form->timeline->StringGrid1 : form->timeline->StringGrid2, r.l, r.r);
        trigger(r.item);
        EXPECT_EQ(scene(), r.after);
        EXPECT_EQ(clip(), r.clipAfter);
    }
    // The multiply items open the multiply dialog, with the selection of StringGrid1.
    setScene("ABCDEF");
    form->timeline->SpeedButton30Click();
    selectColumns(form->timeline->StringGrid1, 2, 4);
    trigger("N9");
    ASSERT_TRUE(dialog("TForm9")->isVisible());
    EXPECT_EQ(dialog("TForm9")->findChild<QLineEdit*>("Edit1")->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog("TForm9")->findChild<QLineEdit*>("Edit2")->text(), QStringLiteral("5"));
    dialog("TForm9")->close();
    trigger("MenuItem8");
    EXPECT_TRUE(dialog("TForm9")->isVisible());
    // RGB white to W keeping the RGB white.
    dialog("TForm9")->close();
    auto& frames = form->project.currentScene().frames;
    // Cells with equal red, green and blue get that value as white: {255, 255, 255, 0} gains 255,
    // and {0, 0, 0, 9} drops to 0 because white is overwritten, not added to. The unequal cell {1,
    // 2, 3, 4} stays as it is.
    frames[0] = {{255, 255, 255, 0}, {1, 2, 3, 4}, {0, 0, 0, 9}, {7, 7, 7, 7}};
    selectColumns(form->timeline->StringGrid1, 0, 0);
    trigger("RGBWRGB2");
    EXPECT_EQ(frames[0], (Frame{{255, 255, 255, 255}, {1, 2, 3, 4}, {0, 0, 0, 0}, {7, 7, 7, 7}}));
    // Pop-up copy with no frames only discards the clipboard.
    setScene("");
    trigger("N5");
    // The last row of the loop ended with XY on the clipboard, so an empty string here shows that
    // the copy removed it.
    EXPECT_EQ(clip(), "");
}

TEST_F(FrameEditorTest, WhiteItemsConvertTheSelectionAndLeaveTheClipboard)
{
    open("AAAAAA");
    form->project.frameClipboard = {letterFrame('X')};
    auto& frames = form->project.currentScene().frames;
    for (Frame& f : frames)
        f = {{200, 200, 200, 0}, {200, 100, 200, 50}, {0, 0, 0, 120}, {10, 20, 30, 90}};
    // A copy, not a reference, because the conversion below changes the frames in place and the
    // untouched ones are compared with this.
    const Frame original = frames[0];
    selectColumns(form->timeline->StringGrid1, 3, 5);
    trigger("RGBWRGB1");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("从第 4 到第 6 帧转换完成"));
    // This item moves the grey level into white and zeroes the colours: {200, 200, 200, 0} becomes
    // {0, 0, 0, 200}. {0, 0, 0, 120} counts as grey level 0, so its white is lost, and both cells
    // with unequal colours are kept.
    const Frame rgbToW{{0, 0, 0, 200}, {200, 100, 200, 50}, {0, 0, 0, 0}, {10, 20, 30, 90}};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(frames[size_t(k)], k >= 3 ? rgbToW : original) << k;
    EXPECT_EQ(clip(), "X");

    form->timeline->SpeedButton31Click();
    selectColumns(form->timeline->StringGrid2, 0, 0);
    // MenuItem14 copies white over all three colours and keeps it, so {10, 20, 30, 90} becomes
    // four times 90. MenuItem13 does the same but then zeroes white, which is the only change
    // visible here because the colours already equal it.
    trigger("MenuItem14");
    EXPECT_EQ(frames[0], (Frame{{0, 0, 0, 0}, {50, 50, 50, 50}, {120, 120, 120, 120}, {90, 90, 90, 90}}));
    trigger("MenuItem13");
    EXPECT_EQ(frames[0], (Frame{{0, 0, 0, 0}, {50, 50, 50, 0}, {120, 120, 120, 0}, {90, 90, 90, 0}}));
    EXPECT_EQ(clip(), "X");
    // A later paste inserts the frame copied before.
    selectColumns(form->timeline->StringGrid2, 0, 0);
    trigger("MenuItem3");
    // Only the first frame is turned into a letter; the converted frames behind it match no
    // pattern and would read as '?'.
    EXPECT_EQ(letters({frames[0]}), "X");
}

// A delete through the dialog is one command: Ctrl+Z brings the frames back,
// Ctrl+Y takes them again, and the Undo entry names it.
TEST_F(FrameEditorTest, DialogDeleteIsUndoneByCtrlZ)
{
    open("ABCDE");
    // Makes the present state the saved one, so the star in the title appears with the delete and
    // goes away again once undo returns to this state.
    form->project.markSaved();
    clickTool("del2");
    type("TForm8", "Edit1", "2");
    type("TForm8", "Edit2", "4");
    press("TForm8", "f8_del");
    ASSERT_EQ(scene(), "AE");
    QAction* undo = form->findChild<QAction*>(QStringLiteral("m_undo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), QStringLiteral("撤销 删除帧"));
    EXPECT_TRUE(form->windowTitle().endsWith(QLatin1Char('*')));

    auto key = [&](Qt::Key k) {
        // The main window is made active before each key press, since a window shortcut fires only
        // while its window is active and a dialog was used just before.
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
        QTest::keyClick(form.get(), k, Qt::ControlModifier);
    };
    key(Qt::Key_Z);
    EXPECT_EQ(scene(), "ABCDE");
    EXPECT_EQ(form->timeline->StringGrid1->ColCount(), 5);
    EXPECT_FALSE(form->windowTitle().endsWith(QLatin1Char('*')));
    key(Qt::Key_Y);
    EXPECT_EQ(scene(), "AE");
    EXPECT_EQ(form->timeline->StringGrid1->ColCount(), 2);
}

TEST_F(FrameEditorTest, AreaToolBlinksBetweenGreyAndCyan)
{
    open("AB");
    makeGrid(3, 4);
    clickTool("block2");
    EXPECT_EQ(form->view.toolState.currentMode(), ToolAreaBlink);
    // Points are (column, row) and the end is exclusive: from (1, 0) to (3, 2) marks columns 1 and
    // 2 in rows 0 and 1, four cells in all.
    form->gestures.startCell = QPoint(1, 0);
    form->gestures.dragEndCell = QPoint(3, 2);
    const GlColour grey{0.3f, 0.3f, 0.3f, 0.3f}, cyan{0, 0.8f, 0.8f, 0};
    // Sprites are stored row by row, so row 1, column 2 of this four-column grid is entry 6. at()
    // throws if too few sprites were sent.
    auto colourAt = [&](int row, int col) { return sink.last.at(size_t(row * 4 + col)).color; };
    for (int tick = 0; tick < 3; ++tick) {
        emit form->timeline->areaTick();  // what each areaTimer tick sends
        // The first tick paints the marked cells grey like the rest, the second paints them cyan
        // and the third returns to grey, so the area shows only on every second tick.
        const GlColour mark = tick % 2 == 0 ? grey : cyan;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) {
                const bool inside = row < 2 && col >= 1 && col < 3;
                EXPECT_EQ(colourAt(row, col), inside ? mark : grey) << tick << " " << row << "," << col;
            }
    }
    // A right click on the canvas ends it: the timer stops, every cell white.
    form->timeline->areaTimer->start();
    form->Panel3MouseDown(Qt::RightButton, QPoint(2, 2));
    EXPECT_FALSE(form->timeline->areaTimer->isActive());
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(colourAt(row, col), (GlColour{1, 1, 1, 1})) << row << "," << col;
}

}  // namespace

namespace {

// A separate class because GoogleTest requires all tests of one suite to share a fixture class,
// and this test builds on a different base.
class FrameEditorView : public ViewAppFixture {};

// The blink as drawn: the marked cells alternate between the grey of the
// rest of the canvas and cyan.
TEST_F(FrameEditorView, AreaBlinkInCanvasPixels)
{
    MainWindow& f = start();
    newFrameEditor(f);
    f.show();
    const int h = 8, w = 12;
    Project& p = f.project;
    // Size and spacing are set before newCanvas(), and the frames are then given 8 x 12 = 96 cells
    // each to match the grid.
    f.view.canvas.rows = h;
    f.view.canvas.columns = w;
    p.tools().canvas.spacing = 16;
    p.tools().canvas.pointSize = 8;
    ASSERT_TRUE(f.newCanvas());
    p.currentScene().frames.assign(2, Frame(size_t(h * w)));
    f.toolbar->PageControl1->setCurrentIndex(1);
    f.timeline->refresh();
    QApplication::processEvents();
    f.tool(QStringLiteral("block2"))->click();
    // Marks columns 2 to 5 and rows 1 to 3, the end point again being left out.
    f.gestures.startCell = QPoint(2, 1);
    f.gestures.dragEndCell = QPoint(6, 4);
    // Cells lie 16 pixels apart from the canvas origin, so row 6, column 9 is at origin + (144,
    // 96). The point is mapped from Panel3 to the main window because the grabbed image shows the
    // whole window.
    auto pixel = [&](const QImage& img, int row, int col) {
        return QColor(img.pixel(f.Panel3->mapTo(
            &f, QPoint(int(p.tools().canvas.origin.x + col * 16), int(p.tools().canvas.origin.y + row * 16)))));
    };
    emit f.timeline->areaTick();
    // Pending events are handled before each grab so that the picture shows the tick just sent.
    QApplication::processEvents();
    const QImage grey = f.grab().toImage();
    emit f.timeline->areaTick();
    QApplication::processEvents();
    const QImage cyan = f.grab().toImage();

    // Row 6, column 9 lies outside the area and serves as the reference grey: marked cells must
    // equal it on the first tick and differ on the second.
    const QColor out = pixel(grey, 6, 9);
    EXPECT_EQ(pixel(grey, 2, 3), out);
    EXPECT_EQ(pixel(cyan, 6, 9), out);
    EXPECT_EQ(out.red(), out.green());
    EXPECT_EQ(out.green(), out.blue());
    EXPECT_GT(out.red(), 0);
    // The first and last marked cells, at opposite corners of the area. Cyan at 0.8 is about 204
    // of 255 in green and blue with no red, well inside the limits.
    for (auto [row, col] : {std::pair{1, 2}, {3, 5}}) {
        const QColor in = pixel(cyan, row, col);
        EXPECT_LT(in.red(), 20) << row << "," << col;
        EXPECT_GT(in.green(), 150) << row << "," << col;
        EXPECT_EQ(in.green(), in.blue()) << row << "," << col;
    }
    // Outside the rectangle's end row and column: not marked.
    EXPECT_EQ(pixel(cyan, 4, 3), out);
    EXPECT_EQ(pixel(cyan, 2, 6), out);
}

}  // namespace
