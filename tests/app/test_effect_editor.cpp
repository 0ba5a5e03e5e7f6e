// The colour-effect editor over a real main window: captions, ramp images,
// insert modes, the white-channel refusal, deleting and clearing, colour-list
// files through the dialog hooks, number fields, and the generators feeding
// the scene and the timeline.
#include "document/ProjectOutputs.h"
#include "AppFixture.h"
#include "app/StatusBar.h"
#include "app/EffectEditor.h"
#include "app/EffectEditorWidgets.h"
#include "app/TimelineGrid.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "effects/ColourEffects.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>
#include <QtTest/QTest>

namespace {

// Ctrl+key typed into a focused widget: the shortcut map sees it first, as
// with a real keyboard.
void typeShortcut(QWidget* focus, Qt::Key key)
{
    // Qt matches shortcuts against the active window and the focused widget. Both are set first,
    // and the check that the focus really arrived keeps a shortcut that does not fire from being
    // blamed on the editor.
    QApplication::setActiveWindow(focus->window());
    focus->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), focus);
    QTest::keyClick(focus, key, Qt::ControlModifier);
}

// Delivers the event straight to `w` before returning, without finding the widget under the point.
// `held` follows Qt's rule for mouse events: the buttons down after the event, so the left button
// for a press and none for a release.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Handlers may act on either half of a click, so both are sent, at the same point.
void click(QWidget* w, QPoint at)
{
    sendMouse(w, QEvent::MouseButtonPress, at);
    sendMouse(w, QEvent::MouseButtonRelease, at);
}

void click(QWidget* w)
{
    click(w, w->rect().center());
}

// Each level is cut to a byte, so 256 would become 0. White defaults to 0, as for a plain RGB
// colour.
Colour rgb(int r, int g, int b, int w = 0)
{
    return {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(w)};
}

}  // namespace

// Googletest finds this through the type's namespace, so it stands outside the anonymous one. The
// levels are cast to int because a uint8_t would be streamed as a character.
inline void PrintTo(const Colour& c, std::ostream* os)
{
    *os << '(' << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ',' << int(c.w) << ')';
}

// `open` builds the window and the editor and must be the first call of a test, since the other
// helpers use `ed` or `form`. Dialogs are replaced by functions that read the answer fields when
// they are called, so a test can change an answer between two clicks.
class EffectEditorTest : public AppFixture {
protected:
    // The editor registered on a main window with a rows x cols grid, opened
    // by the edit page's button, every dialog answered by the fields below.
    EffectEditor& open(int rows = 4, int cols = 6)
    {
        MainWindow& f = start();
        // The callback holds a reference to the main window, so it must not be called after that
        // window is gone. `ed` is a plain pointer, and the first test checks that the main window
        // is the editor's parent.
        ed = new EffectEditor(f.windowContext(), [&f] { f.showCursorFrame(); });
        f.registerToolWindow(QStringLiteral("TForm11"), ed);
        // Messages land in `boxes` in the order shown instead of blocking the test in a dialog.
        ed->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
        ed->chooseColour = [this](const QColor&) { return colourAnswer; };
        // The default answers, an empty path and an invalid colour, stand for a cancelled dialog.
        ed->chooseOpenFile = [this] { return openAnswer; };
        ed->chooseSaveFile = [this] { return saveAnswer; };
        // The grid is made before the editor is shown, because showing is when the work canvas
        // takes its size: 4 x 6 gives 24 cells.
        makeGrid(rows, cols);
        f.tool(QStringLiteral("Animatio"))->click();
        EXPECT_TRUE(ed->isVisible());
        return *ed;
    }

    // The live list, not a copy. Clearing it through this reference goes past the editor, so the
    // colour grid and the count field are not refreshed.
    std::vector<Colour>& list() { return ed->editor().Tcolortlist; }
    // Images are numbered from 1 and stored from 0, so image(5) is Image[4].
    NudgeImage* image(int n) { return ed->Image[size_t(n - 1)]; }

    void setFineness(const char* n)
    {
        // Choosing a text that is not in a fixed combo box changes nothing, so the check catches a
        // fineness that is not offered. The ASSERT leaves this helper, not the calling test.
        ed->ComboBox2->setCurrentText(QLatin1String(n));
        ASSERT_EQ(ed->ComboBox2->currentText(), QLatin1String(n));
    }
    // Clicks a ramp image on its tab: 0 single colour, 1 full colour.
    void addRamp(int tab, int imageNumber)
    {
        // The image's tab is brought to the front first, as a user would have to do before
        // clicking it.
        ed->PageControl1->setCurrentIndex(tab);
        click(image(imageNumber));
    }
    void addCustom(Colour c, int times)
    {
        // Goes through the same fields and ADD button as a user. The white level of `c` is not
        // passed on, since there is no field for it here.
        ed->Edit4->setText(QString::number(c.r));
        ed->Edit5->setText(QString::number(c.g));
        ed->Edit6->setText(QString::number(c.b));
        ed->Edit7->setText(QString::number(times));
        ed->Button5->click();
    }
    void selectColumns(int first, int last)
    {
        ColourListGrid* g = ed->StringGrid1;
        // Sets the current column and then adds the range first to last over rows 0 to 2. Select
        // adds to the existing selection and does not clear it, so columns chosen earlier can stay
        // selected.
        g->setCol(first);
        g->selectionModel()->select(QItemSelection(g->model()->index(0, first), g->model()->index(2, last)),
                                    QItemSelectionModel::Select | QItemSelectionModel::Columns);
    }
    // A reference into the current scene, so it shows later changes, and changing it goes past the
    // undo history.
    std::vector<Frame>& frames() { return form->project.currentScene().frames; }

    EffectEditor* ed = nullptr;
    QColor colourAnswer;
    QString openAnswer, saveAnswer;
};

TEST_F(EffectEditorTest, OpensAsAStayOnTopToolWindowWithItsDefaults)
{
    EffectEditor& e = open();
    EXPECT_EQ(e.objectName(), QStringLiteral("Form11"));
    EXPECT_EQ(e.windowTitle(), QStringLiteral("效果编辑"));
    EXPECT_TRUE(e.windowFlags() & Qt::WindowStaysOnTopHint);
    // The mask separates the window type from the hint bits. Without it the stay-on-top hint would
    // make the comparison fail.
    EXPECT_EQ(e.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(e.parentWidget(), form.get());
    EXPECT_FALSE(e.isModal());
    EXPECT_EQ(e.size(), QSize(631, 712));
    EXPECT_EQ(e.PageControl1->currentWidget(), e.TabSheet3);
    EXPECT_EQ(e.ComboBox2->currentText(), QStringLiteral("32"));
    EXPECT_EQ(e.Edit1->text(), QStringLiteral("300"));
    EXPECT_EQ(e.Edit2->text(), QStringLiteral("1"));
    EXPECT_EQ(e.Edit7->text(), QStringLiteral("1"));
    EXPECT_EQ(e.ComboBox1->currentText(), QStringLiteral("推移"));
    EXPECT_EQ(e.Edit8->text(), QStringLiteral("末尾追加"));
    EXPECT_FALSE(e.Edit8->isEnabled());
    EXPECT_TRUE(e.Edit3->isReadOnly());
    EXPECT_EQ(e.Shape1->colour(), QColor(Qt::red));
    EXPECT_EQ(e.Shape2->colour(), QColor(Qt::red));
    // The work canvas follows the grid when shown.
    EXPECT_EQ(e.editor().canvasFrame.size(), 24u);
    // Character 5 is the letter after "Ctrl+", so "Ctrl+A"[5] is 'A'. The buttons' text is
    // compared with "CRTL+", spelled as the program shows it.
    const std::array<const char*, 4> keys{"Ctrl+A", "Ctrl+D", "Ctrl+W", "Ctrl+S"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(e.Button[i]->text(), QStringLiteral("CRTL+") + QLatin1Char(keys[i][5]));
        EXPECT_EQ(e.Action[i]->shortcut(), QKeySequence(QLatin1String(keys[i])));
        EXPECT_EQ(e.Action[i]->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    }
    // Every image of the two ramp tabs is there, on the tab the table puts it.
    for (int n = 1; n <= 28; ++n) {
        // Stops before the null image would be used in the lines below.
        ASSERT_NE(image(n), nullptr) << n;
        EXPECT_EQ(image(n)->objectName(), QStringLiteral("Image%1").arg(n));
        // Images 5 and 8 to 20 are on the single-colour tab, 14 in all. The other 14, which are 1
        // to 4, 6, 7 and 21 to 28, are on the full-colour tab.
        const bool single = (n >= 5 && n <= 20 && n != 6 && n != 7);
        EXPECT_TRUE((single ? e.TabSheet1 : e.TabSheet2)->isAncestorOf(image(n))) << n;
    }
    // This image lies one level deeper, inside a panel on the tab. The panel takes clicks too, as
    // EveryImageAddsTheRampOfItsPlace shows.
    EXPECT_EQ(image(4)->parentWidget(), e.Panel4);
}

// Captions are read when the window is shown, so each change of language or of the language file
// is followed by closing and reopening the editor.
TEST_F(EffectEditorTest, CaptionsFollowTheLanguageWhenShown)
{
    EffectEditor& e = open();
    EXPECT_EQ(e.f11_g1->title(), QStringLiteral("已选色"));
    EXPECT_EQ(e.f11_l1->text(), QStringLiteral("颜色总数 "));
    EXPECT_EQ(e.PageControl1->tabText(2), QStringLiteral("自选"));
    EXPECT_EQ(e.f11_l4->text(), QStringLiteral("节拍"));
    EXPECT_EQ(e.f11_close->text(), QStringLiteral("关闭"));
    e.close();
    form->N3Click();
    form->AnimatioClick();
    EXPECT_EQ(e.f11_g1->title(), QStringLiteral("Selected colours"));
    EXPECT_EQ(e.PageControl1->tabText(0), QStringLiteral("Single colour"));
    EXPECT_EQ(e.f11_g4->title(), QStringLiteral("Gradient"));
    EXPECT_EQ(e.f11_clear->text(), QStringLiteral("Clear"));

    // Without their sections the captions read "cn", the custom tab its Chinese name.
    {
        // The inner block matters: the destructor of QSettings writes the removals to the file,
        // which must happen before the editor is shown again.
        QSettings ini(path(QStringLiteral("lang.ini")), QSettings::IniFormat);
        ini.remove(QStringLiteral("f11_TabSheet3"));
        ini.remove(QStringLiteral("f11_g2"));
    }
    e.close();
    form->AnimatioClick();
    EXPECT_EQ(e.PageControl1->tabText(2), QStringLiteral("自选"));
    EXPECT_EQ(e.f11_g2->title(), QStringLiteral("cn"));
}

TEST_F(EffectEditorTest, RampImagesAddTheirRampInTheListAndRedrawWithTheFineness)
{
    EffectEditor& e = open();
    setFineness("8");
    addRamp(0, 5);  // rising red
    // Fineness 8 gives eight levels in steps of 256 / 8 = 32, so red runs 0, 32, 64 up to 224 and
    // never reaches 255.
    ASSERT_EQ(list().size(), 8u);
    EXPECT_EQ(list().front(), rgb(0, 0, 0));
    EXPECT_EQ(list()[1], rgb(32, 0, 0));
    EXPECT_EQ(list().back(), rgb(224, 0, 0));
    EXPECT_EQ(e.StringGrid1->ColCount(), 8);
    EXPECT_EQ(e.Edit3->text(), QStringLiteral("8"));
    EXPECT_TRUE(e.StringGrid1->isEnabled());
    EXPECT_EQ(e.StringGrid1->model()->index(0, 7).data().toString(), QStringLiteral("8"));
    EXPECT_EQ(e.StringGrid1->columnWidth(3), 35);

    // A falling ramp starts at its highest level.
    addRamp(0, 14);
    // The second ramp is added behind the first, at indexes 8 to 15, and runs the other way.
    ASSERT_EQ(list().size(), 16u);
    EXPECT_EQ(list()[8], rgb(224, 0, 0));
    EXPECT_EQ(list()[15], rgb(0, 0, 0));

    // The picture is the ramp: dark at the left end, red at the right, and
    // redrawn when the fineness changes.
    const QImage coarse = image(5)->picture().toImage();
    const int y = coarse.height() / 2;
    // Samples two pixels in from either end, clear of the edge. The expected levels there are
    // about 0 and 224, and the limits 40 and 200 leave room around them.
    EXPECT_LT(coarse.pixelColor(2, y).red(), 40);
    EXPECT_GT(coarse.pixelColor(coarse.width() - 3, y).red(), 200);
    EXPECT_EQ(coarse.pixelColor(coarse.width() - 3, y).green(), 0);
    setFineness("256");
    // Compares the whole picture, since finer strips may leave the sampled end points nearly
    // alike.
    EXPECT_NE(image(5)->picture().toImage(), coarse);
}

// The second addition comes from another tab, which must not reset the insert position. It fills
// indexes 8 to 15 in its own order, from green 0 up to 224.
TEST_F(EffectEditorTest, AppendModeKeepsTheLastAdditionAtTheEnd)
{
    open();
    setFineness("8");
    addRamp(1, 22);  // full colour, appended
    addRamp(0, 8);   // rising green, at the insert position
    ASSERT_EQ(list().size(), 16u);
    EXPECT_EQ(list()[8], rgb(0, 0, 0));
    EXPECT_EQ(list()[15], rgb(0, 224, 0));
}

// Which image adds which ramp, per tab.
struct ImageRamp {
    // The image number counts from 1 as in the object names. The ramp number counts from 0 and
    // indexes the array of ramps.
    int image;
    int ramp;
};
constexpr std::array<ImageRamp, 14> kSingleTab{{{5, 0}, {8, 1}, {9, 2}, {10, 3}, {11, 4}, {12, 5}, {13, 6},
                                               {14, 7}, {15, 8}, {16, 9}, {17, 10}, {18, 11}, {19, 12}, {20, 13}}};
// This tab does not follow the numbering: images 22 to 28 come first, then 21, then 7 down to 1
// without 5, which belongs to the other tab.
constexpr std::array<ImageRamp, 14> kFullTab{{{22, 0}, {23, 1}, {24, 2}, {25, 3}, {26, 4}, {27, 5}, {28, 6},
                                             {21, 7}, {7, 8}, {6, 9}, {4, 10}, {3, 11}, {2, 12}, {1, 13}}};

TEST_F(EffectEditorTest, EveryImageAddsTheRampOfItsPlace)
{
    EffectEditor& e = open();
    setFineness("16");
    // The expected ramps come from the effects library at the same fineness as the editor.
    // `single` is compared on tab 0 and `full` on tab 1.
    const effects::Ramps single = effects::rampStartColour(16), full = effects::rampEndColour(16);
    for (int tab : {0, 1})
        for (const ImageRamp& m : tab == 0 ? kSingleTab : kFullTab) {
            SCOPED_TRACE(testing::Message() << "Image" << m.image);
            // Emptied directly so that the list holds exactly one ramp after the click and can be
            // compared whole.
            list().clear();
            addRamp(tab, m.image);
            EXPECT_EQ(list(), (tab == 0 ? single : full)[size_t(m.ramp)]);
            // The picture shows the same ramp: its first and last strips.
            const QImage pic = image(m.image)->picture().toImage();
            const Colour first = list().front(), last = list().back();
            // At fineness 16 the picture consists of flat strips, so the colour near each end must
            // match exactly, unlike the limits used in the fineness test.
            EXPECT_EQ(pic.pixelColor(2, pic.height() / 2), QColor(first.r, first.g, first.b));
            EXPECT_EQ(pic.pixelColor(pic.width() - 3, pic.height() / 2), QColor(last.r, last.g, last.b));
        }
    list().clear();
    e.PageControl1->setCurrentIndex(1);
    // The point (1, 1) hits the panel beside its image. It must add ramp 10, the same as image 4
    // in kFullTab.
    click(e.Panel4, QPoint(1, 1));
    EXPECT_EQ(list(), full[10]);
}

// Follows one list through the three modes: insert before the current column, insert after it, and
// append. The lengths run 8, 11, 11, 19 and end at 20.
TEST_F(EffectEditorTest, InsertModesComeFromThePopupMenu)
{
    EffectEditor& e = open();
    setFineness("8");
    addRamp(0, 5);
    const std::vector<Colour> ramp = list();

    // The column is chosen before the mode, because the mode's caption names the position: "2前插入"
    // means insert before 2.
    e.StringGrid1->setCol(2);
    e.N2->trigger();
    EXPECT_EQ(e.Edit8->text(), QStringLiteral("2前插入"));
    addCustom(rgb(1, 2, 3), 3);
    ASSERT_EQ(list().size(), 11u);
    // Three copies take indexes 2 to 4 and push the colour that stood at 2 to index 5, so 8 + 3 =
    // 11.
    for (size_t i : {2u, 3u, 4u})
        EXPECT_EQ(list()[i], rgb(1, 2, 3)) << i;
    EXPECT_EQ(list()[5], ramp[2]);
    EXPECT_EQ(e.editor().currentFrameNumber, 2);  // ADD does not move it
    // A count of 0 is valid input: it adds nothing and gives no message.
    addCustom(rgb(9, 9, 9), 0);
    EXPECT_EQ(list().size(), 11u);

    // Column 0 in insert-after mode shows position 1. The new ramp takes indexes 1 to 8, and the
    // colour that stood at 1 moves to 9.
    e.StringGrid1->setCol(0);
    e.N3->trigger();
    EXPECT_EQ(e.Edit8->text(), QStringLiteral("1后插入"));
    addRamp(0, 5);
    ASSERT_EQ(list().size(), 19u);
    EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), list().begin() + 1));  // in order after column 0
    EXPECT_EQ(list()[9], ramp[1]);

    // Switching back to append ignores the column chosen earlier.
    e.N1->trigger();
    EXPECT_EQ(e.Edit8->text(), QStringLiteral("末尾追加"));
    addCustom(rgb(7, 7, 7), 1);
    EXPECT_EQ(list().back(), rgb(7, 7, 7));
}

// The white-channel refusal in one language: the code set on the main window and the message
// expected for it.
struct WhiteCase {
    const char* languageCode;
    const char* caption;
    const char* text;
};

void PrintTo(const WhiteCase& c, std::ostream* os)
{
    *os << c.languageCode;
}

class EffectEditorWhite : public EffectEditorTest, public ::testing::WithParamInterface<WhiteCase> {};

TEST_P(EffectEditorWhite, WhiteChannelTakesOnlyTheWhiteSingleRamps)
{
    EffectEditor& e = open();
    // Set after the editor was opened, so the captions stay as they were. The message must follow
    // the language at the moment of the click.
    form->languageCode = QLatin1String(GetParam().languageCode);
    setFineness("8");
    form->timeline->SpeedButton31Click();
    ASSERT_EQ(form->view.canvas.editedChannel, 1);

    // Rising red carries no white, so it is refused: one message, and neither the list nor the
    // count field changes.
    addRamp(0, 5);
    EXPECT_TRUE(list().empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (MessageRecord{QString::fromUtf8(GetParam().caption), QString::fromUtf8(GetParam().text)}));
    EXPECT_EQ(e.Edit3->text(), QStringLiteral("0"));

    addRamp(0, 20);  // falling white: (0, 0, 0, L)
    // The level goes into the white byte and R, G, B stay 0. At fineness 8 it falls from 224 to 0.
    ASSERT_EQ(list().size(), 8u);
    EXPECT_EQ(list()[0], rgb(0, 0, 0, 224));
    EXPECT_EQ(list()[7], rgb(0, 0, 0, 0));
    addRamp(1, 22);  // full colour as on the RGB channel
    // The refusal concerns single colours. A full-colour ramp is still accepted, with no second
    // message, and keeps its RGB values.
    EXPECT_EQ(list().size(), 16u);
    EXPECT_EQ(list()[8], rgb(255, 0, 0));
    EXPECT_EQ(boxes.size(), 1u);

    // ADD takes the white level from a grey swatch, none from a coloured one.
    addCustom(rgb(77, 77, 77), 1);
    // With R, G and B all 77 the white level is 77. When one of them differs, as in (77, 78, 77),
    // an entry is still added, but it is all zero.
    EXPECT_EQ(list().back(), rgb(0, 0, 0, 77));
    addCustom(rgb(77, 78, 77), 1);
    EXPECT_EQ(list().back(), rgb(0, 0, 0, 0));
}

// The language code names each case, so a failure shows which language broke.
INSTANTIATE_TEST_SUITE_P(EffectEditor, EffectEditorWhite,
                         ::testing::Values(WhiteCase{"cn", "提示", "白色通道请选择单白色"},
                                           WhiteCase{"en", "warn", "W CH please select W Color"}),
                         [](const auto& info) { return std::string(info.param.languageCode); });

TEST_F(EffectEditorTest, GridShowsTheColoursAndHighlightsTheSelection)
{
    EffectEditor& e = open();
    // Columns 0 and 1 get the first colour, 2 and 3 the second, and then 1 and 2 are selected.
    // Column 1 turns to the highlight colour. Column 2 already has that colour, so it turns black
    // to stay recognisable as selected. Column 3 keeps its own colour, which merely equals the
    // highlight.
    addCustom(rgb(10, 20, 30), 2);
    addCustom(rgb(100, 176, 6), 2);  // the highlight colour itself
    ColourListGrid* g = e.StringGrid1;
    selectColumns(1, 2);
    EXPECT_EQ(g->swatch(0), QColor(10, 20, 30));
    EXPECT_EQ(g->swatch(1), QColor(100, 176, 6));
    EXPECT_EQ(g->swatch(2), QColor(Qt::black));
    EXPECT_EQ(g->swatch(3), QColor(100, 176, 6));

    // Painted into the grid's row 1.
    QApplication::processEvents();
    const QImage shot = g->grab().toImage();
    // visualRect counts from the viewport while the grab shows the whole grid, so the viewport's
    // offset is added. The points are used directly as image pixels, which fits a device pixel
    // ratio of 1.
    const QPoint c0 = g->visualRect(g->model()->index(1, 0)).center() + g->viewport()->pos();
    const QPoint c2 = g->visualRect(g->model()->index(1, 2)).center() + g->viewport()->pos();
    EXPECT_EQ(shot.pixelColor(c0), QColor(10, 20, 30));
    EXPECT_EQ(shot.pixelColor(c2), QColor(Qt::black));

    // A press on a swatch puts its colour into the R, G, B fields and stops
    // the painting until the release.
    const QPoint at = g->visualRect(g->model()->index(1, 0)).center();
    // The event goes to the viewport because that is the widget of an item view that receives the
    // mouse.
    sendMouse(g->viewport(), QEvent::MouseButtonPress, at);
    EXPECT_EQ(g->mouse_num, 1);
    // An invalid colour means the swatch is not painted while the button is down.
    EXPECT_FALSE(g->swatch(0).isValid());
    EXPECT_EQ(e.Edit4->text(), QStringLiteral("10"));
    EXPECT_EQ(e.Edit5->text(), QStringLiteral("20"));
    EXPECT_EQ(e.Edit6->text(), QStringLiteral("30"));
    EXPECT_EQ(e.Shape3->colour(), QColor(10, 20, 30));
    sendMouse(g->viewport(), QEvent::MouseButtonRelease, at);
    EXPECT_EQ(g->mouse_num, 0);

    // One colour: nothing to choose between, the grid is off.
    e.f11_clear->click();
    // ADD with a single colour leaves the grid disabled, whereas eight colours enabled it in the
    // ramp test.
    addCustom(rgb(1, 1, 1), 1);
    EXPECT_FALSE(g->isEnabled());
}

TEST_F(EffectEditorTest, DeleteRemovesTheSelectedColumnsAndClearEmptiesTheList)
{
    EffectEditor& e = open();
    setFineness("8");
    addRamp(0, 5);
    std::vector<Colour> expect = list();
    selectColumns(2, 4);
    e.f11_del->click();
    // Columns 2 to 4 are removed inclusively, so the end iterator is begin + 5. That leaves 8 - 3
    // = 5 colours.
    expect.erase(expect.begin() + 2, expect.begin() + 5);
    EXPECT_EQ(list(), expect);
    EXPECT_EQ(e.StringGrid1->ColCount(), 5);
    EXPECT_EQ(e.Edit3->text(), QStringLiteral("5"));
    // The insert position must not point past the shortened list.
    EXPECT_LE(e.editor().currentFrameNumber, 5);

    // Puts a colour on the canvas first, otherwise the check that clearing zeroes it would pass on
    // a canvas that was black all along.
    e.editor().canvasFrame.assign(e.editor().canvasFrame.size(), rgb(5, 5, 5));
    e.f11_clear->click();
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(e.Edit3->text(), QStringLiteral("0"));
    EXPECT_EQ(e.editor().currentFrameNumber, 0);
    EXPECT_EQ(e.StringGrid1->ColCount(), 1);  // a grid keeps one column
    EXPECT_EQ(e.editor().canvasFrame, Frame(24));  // no frames in the scene: canvas zeroed
    // Deleting from an empty list is harmless and silent.
    e.f11_del->click();
    EXPECT_TRUE(list().empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EffectEditorTest, ColourListFilesGoThroughTheDialogs)
{
    EffectEditor& e = open();
    setFineness("8");
    addRamp(0, 11);  // magenta
    const std::vector<Colour> saved = list();

    // The extension of the chosen path decides what is written: .cli the binary list with a
    // closing message, .txt a text export without one, and an unknown extension no file.
    saveAnswer = path(QStringLiteral("colours.cli"));
    e.f11_save->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (MessageRecord{QStringLiteral("提示"), QStringLiteral("保存完成")}));
    // The file is a 4-byte count followed by 4 bytes per colour: 4 + 4 * 8 = 36 bytes for eight
    // colours.
    EXPECT_EQ(QFileInfo(saveAnswer).size(), 4 + 4 * 8);

    saveAnswer = path(QStringLiteral("colours.txt"));
    e.f11_save->click();
    EXPECT_TRUE(QFileInfo::exists(saveAnswer));
    EXPECT_EQ(boxes.size(), 1u);  // the text export says nothing
    saveAnswer = path(QStringLiteral("colours.bin"));
    e.f11_save->click();
    EXPECT_FALSE(QFileInfo::exists(saveAnswer));

    // The list is emptied so that equality after loading proves the colours came from the file.
    // White is stored as well, which is why a colour takes four bytes.
    e.f11_clear->click();
    form->languageCode = QStringLiteral("en");
    openAnswer = path(QStringLiteral("colours.cli"));
    e.f11_open->click();
    EXPECT_EQ(list(), saved);
    EXPECT_EQ(e.Edit3->text(), QStringLiteral("8"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], (MessageRecord{QStringLiteral("warn"), QStringLiteral("Loading complete")}));

    // A file that is not there: a message naming it, the list as it was.
    openAnswer = path(QStringLiteral("missing.cli"));
    e.f11_open->click();
    EXPECT_EQ(list(), saved);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[2].text.contains(QStringLiteral("missing.cli"))) << boxes[2].text.toStdString();
    // A file with a negative count is refused by name too.
    openAnswer = path(QStringLiteral("negative.cli"));
    {
        // The block closes the file before the editor opens it, so the four bytes are really on
        // disk.
        QFile f(openAnswer);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Same width as the count at the head of a valid file, so the reader takes it as a count
        // of -1 and must refuse it before using it as a size.
        const qint32 n = -1;
        f.write(reinterpret_cast<const char*>(&n), 4);
    }
    e.f11_open->click();
    EXPECT_EQ(list(), saved);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_TRUE(boxes[3].text.contains(QStringLiteral("negative.cli"))) << boxes[3].text.toStdString();
    // A cancelled dialog does nothing.
    openAnswer.clear();
    e.f11_open->click();
    EXPECT_EQ(boxes.size(), 4u);
    // A file that cannot be created: a message, never "saving complete".
    form->languageCode = QStringLiteral("cn");
    // The folder does not exist, so the file cannot be created. The failure has to be reported in
    // place of the success message, with the path in it.
    saveAnswer = path(QStringLiteral("no-such-folder/colours.cli"));
    e.f11_save->click();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_TRUE(boxes[4].text.startsWith(QStringLiteral("颜色文件保存失败"))) << boxes[4].text.toStdString();
    EXPECT_TRUE(boxes[4].text.contains(QStringLiteral("colours.cli")));
}

// One field with a text that must be refused, and which button reads it. The generator reads the
// beat, while ADD reads the colour levels and the count.
struct BadField {
    const char* name;
    const char* field;  // objectName of the field
    const char* text;
    bool generator;  // Button1 (left push) or Button5 (ADD)
};

void PrintTo(const BadField& c, std::ostream* os)
{
    *os << c.name;
}

class EffectEditorBadField : public EffectEditorTest, public ::testing::WithParamInterface<BadField> {};

TEST_P(EffectEditorBadField, StopsWithAMessageBeforeAnyChange)
{
    EffectEditor& e = open();
    // Two colours are in the list first, so the generator has something to work with and an
    // unwanted change of the list would be noticed.
    addCustom(rgb(1, 2, 3), 2);
    const std::vector<Colour> before = list();
    // Found by object name. A name that does not exist would give a null pointer here and crash
    // the test.
    e.findChild<QLineEdit*>(QLatin1String(GetParam().field))->setText(QLatin1String(GetParam().text));
    (GetParam().generator ? e.Button[0] : e.Button5)->click();
    // Exactly one message: the button stops at the first bad field. The list and the scene must
    // then be as before, with no partly finished result.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(list(), before);
    EXPECT_TRUE(frames().empty());
}

// A beat whose frames would not fit in memory, or more colours than a list
// holds, are refused like an empty field.
INSTANTIATE_TEST_SUITE_P(EffectEditor, EffectEditorBadField,
                         ::testing::Values(BadField{"empty_beat", "Edit1", "", true},
                                           BadField{"beat_beyond_memory", "Edit1", "999999999", true},
                                           BadField{"empty_red", "Edit4", "", false},
                                           BadField{"empty_blue", "Edit6", "", false},
                                           BadField{"empty_count", "Edit7", "", false},
                                           BadField{"count_beyond_list_limit", "Edit7", "999999999", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs a left push, then the whole-canvas mode, then a beat of 0, and after each run checks both
// the frames and what the timeline and status bar show.
TEST_F(EffectEditorTest, GeneratorsFillTheSceneAndPublishItToTheTimeline)
{
    EffectEditor& e = open(4, 6);
    const std::array<Colour, 3> c{rgb(200, 0, 0), rgb(0, 200, 0), rgb(0, 0, 200)};
    for (const Colour& x : c)
        addCustom(x, 1);
    e.Edit1->setText(QStringLiteral("5"));
    // Ctrl+A belongs to the editor only while it has the focus.
    form->show();
    // First typed into the timeline, where it must not start the generator, then into a field of
    // the editor, where it must. This is the effect of the shortcut context checked in the first
    // test.
    typeShortcut(form->timeline->StringGrid1, Qt::Key_A);
    EXPECT_TRUE(frames().empty());
    typeShortcut(e.Edit1, Qt::Key_A);

    ASSERT_EQ(frames().size(), 5u);
    // Cells are stored row by row, so row * 6 + 5 is the last column. Frame k brings in colour k %
    // 3 there: frame 0 shows red in column 5, frame 1 green in column 5 and red in column 4. After
    // five frames the first red has reached column 1, so column 0 is still black in all of them.
    for (size_t k = 0; k < 5; ++k) {
        const Frame& f = frames()[k];
        ASSERT_EQ(f.size(), 24u);
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(f[size_t(row * 6 + 5)], c[k % 3]) << "frame " << k << " row " << row;
            // Each earlier colour has moved one column to the left per frame.
            if (k >= 1) {
                EXPECT_EQ(f[size_t(row * 6 + 4)], c[(k - 1) % 3]) << "frame " << k;
            }
            EXPECT_EQ(f[size_t(row * 6)], Colour{}) << "frame " << k;
        }
    }
    EXPECT_EQ(form->project.frameCountShown, 5);
    // Frame numbers count from 0, so the last of five frames is 4.
    EXPECT_EQ(form->project.lastFrameNumber, 4);
    EXPECT_EQ(form->timeline->StringGrid1->ColCount(), 5);
    EXPECT_EQ(form->status->panel(4), QStringLiteral("TotalFrames:5"));

    // Whole canvas: one button, appending frames each of one colour.
    e.ComboBox1->setCurrentIndex(1);
    // isHidden looks at the button itself, so the result does not depend on whether the editor is
    // on screen.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(e.Button[i]->isHidden()) << i;
    // Hiding the button does not disable its shortcut, so the action is triggered directly to show
    // that the mode itself blocks it.
    e.Action[1]->trigger();  // right push is off in this mode
    EXPECT_EQ(frames().size(), 5u);
    e.Edit1->setText(QStringLiteral("4"));
    e.Button[0]->click();
    ASSERT_EQ(frames().size(), 9u);
    // Each appended frame is one colour throughout. Four frames from three colours wrap round:
    // red, green, blue, red, at indexes 5 to 8.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(frames()[5 + k], Frame(24, c[k % 3])) << k;
    EXPECT_EQ(form->status->panel(4), QStringLiteral("TotalFrames:9"));
    e.ComboBox1->setCurrentIndex(0);
    EXPECT_FALSE(e.Button[3]->isHidden());

    // Beat 0: no frame, yet the timeline is refreshed.
    form->project.currentScene().frames.pop_back();
    // The frame was removed behind the program's back, so the status bar still says 9. The change
    // to 8 proves that a run without new frames refreshes the display.
    e.Edit1->setText(QStringLiteral("0"));
    e.Button[1]->click();
    EXPECT_EQ(frames().size(), 8u);
    EXPECT_EQ(form->status->panel(4), QStringLiteral("TotalFrames:8"));
}

// The offsets add up: one pixel down while the mouse is over the image, one more to the right
// while the button is held. Each is taken back by its opposite event.
TEST_F(EffectEditorTest, ImagesAndSwatchesNudgeUnderTheMouseAndTheGradientRunsBetweenTheSwatches)
{
    EffectEditor& e = open();
    e.PageControl1->setCurrentIndex(0);
    NudgeImage* img = image(5);
    const QPoint rest = img->pos();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(img->mapToGlobal(QPoint(2, 2))));
    QApplication::sendEvent(img, &enter);
    EXPECT_EQ(img->pos(), rest + QPoint(0, 1));
    sendMouse(img, QEvent::MouseButtonPress, QPoint(2, 2));
    EXPECT_EQ(img->pos(), rest + QPoint(1, 1));
    sendMouse(img, QEvent::MouseButtonRelease, QPoint(2, 2));
    EXPECT_EQ(img->pos(), rest + QPoint(0, 1));
    QEvent leave(QEvent::Leave);
    // Enter and leave are sent by hand, since the test moves no real cursor.
    QApplication::sendEvent(img, &leave);
    EXPECT_EQ(img->pos(), rest);
    // Leaving the tab under the mouse gives no leave event; it still rests.
    QApplication::sendEvent(img, &enter);
    e.PageControl1->setCurrentIndex(1);
    e.PageControl1->setCurrentIndex(0);
    EXPECT_EQ(img->pos(), rest);
    // The press and release above were also a click on the image, so whatever they added is
    // removed before the gradient is checked.
    list().clear();

    // Start swatch: the dialog's colour; cancelling keeps the end swatch.
    const QPoint shapeRest = e.Shape1->pos();
    colourAnswer = QColor(0, 0, 0);
    // The press opens the dialog and the release puts the swatch back in its place, so both are
    // needed before its position is compared.
    sendMouse(e.Shape1, QEvent::MouseButtonPress, QPoint(3, 3));
    EXPECT_EQ(e.Shape1->colour(), QColor(0, 0, 0));
    sendMouse(e.Shape1, QEvent::MouseButtonRelease, QPoint(3, 3));
    EXPECT_EQ(e.Shape1->pos(), shapeRest);
    // An invalid colour is what a cancelled colour dialog returns. The end swatch must keep its
    // red.
    colourAnswer = QColor();
    sendMouse(e.Shape2, QEvent::MouseButtonPress, QPoint(3, 3));
    EXPECT_EQ(e.Shape2->colour(), QColor(Qt::red));

    // Image[28] is the gradient image, number 29. From black to red in 32 steps of 8, the first
    // entry is already one step on, at 8, and entry 30 is 31 * 8 = 248. One more step would be
    // 256, more than a byte holds, and the last entry is the end colour itself, 255.
    click(e.Image[28]);  // fineness 32
    ASSERT_EQ(list().size(), 32u);
    EXPECT_EQ(list().front(), rgb(8, 0, 0));
    EXPECT_EQ(list()[30], rgb(248, 0, 0));
    EXPECT_EQ(list().back(), rgb(255, 0, 0));

    // The custom swatch: its dialog fills the R, G, B fields.
    colourAnswer = QColor(12, 34, 56);
    sendMouse(e.Shape3, QEvent::MouseButtonPress, QPoint(3, 3));
    EXPECT_EQ(e.Edit4->text(), QStringLiteral("12"));
    EXPECT_EQ(e.Edit6->text(), QStringLiteral("56"));
    // Typing into a field recolours the swatch at once. A level above 255 wraps: 290 - 256 = 34.
    e.Edit5->setText(QStringLiteral("290"));  // modulo 256
    EXPECT_EQ(e.Shape3->colour(), QColor(12, 290 % 256, 56));
}

// Fills the window with two ramps, a selection and a changed swatch so that the pictures show real
// content. It compares the two languages with each other, not with stored images, so fonts and
// styles may differ between machines.
TEST_F(EffectEditorTest, WindowPicturesInBothLanguages)
{
    EffectEditor& e = open();
    setFineness("16");
    addRamp(1, 22);
    addRamp(0, 9);
    selectColumns(3, 5);
    colourAnswer = QColor(0, 0, 255);
    sendMouse(e.Shape1, QEvent::MouseButtonPress, QPoint(3, 3));
    sendMouse(e.Shape1, QEvent::MouseButtonRelease, QPoint(3, 3));
    e.PageControl1->setCurrentIndex(2);
    // Lets the tab change and its layout finish before the window is grabbed.
    QApplication::processEvents();
    const QImage custom = e.grab().toImage();
    e.PageControl1->setCurrentIndex(0);
    QApplication::processEvents();
    const QImage cn = e.grab().toImage();
    // A grab is measured in device pixels, so the window size is scaled by the ratio.
    EXPECT_EQ(cn.size(), QSize(631, 712) * cn.devicePixelRatio());
    e.close();
    form->N3Click();
    form->AnimatioClick();
    // The same tab in the other language: only the captions may differ.
    e.PageControl1->setCurrentIndex(0);
    QApplication::processEvents();
    const QImage en = e.grab().toImage();
    EXPECT_EQ(en.size(), cn.size());
    EXPECT_NE(cn, en);
    // With this variable set, the three pictures are written into the folder it names, for a look
    // by eye. The folder must already exist, as saving does not create it, and a failed save does
    // not fail the test.
    if (qEnvironmentVariableIsSet("TAVRINO_SHOTS")) {
        const QDir out(qEnvironmentVariable("TAVRINO_SHOTS"));
        cn.save(out.filePath(QStringLiteral("effect-editor-cn.png")));
        en.save(out.filePath(QStringLiteral("effect-editor-en.png")));
        custom.save(out.filePath(QStringLiteral("effect-editor-custom.png")));
    }
}

TEST_F(EffectEditorTest, GeneratorRunIsTakenBackByUndo)
{
    EffectEditor& e = open(4, 6);
    addCustom(rgb(200, 0, 0), 1);
    addCustom(rgb(0, 0, 200), 1);
    e.Edit1->setText(QStringLiteral("3"));
    e.Button[0]->click();  // left push, 3 frames
    ASSERT_EQ(frames().size(), 3u);
    // A copy, taken before the second run, to compare with the scene after undo and redo.
    const std::vector<Frame> three = frames();
    e.Edit1->setText(QStringLiteral("4"));
    e.Button[1]->click();  // right push appends 4
    // A second run appends to the scene: 3 + 4 = 7.
    ASSERT_EQ(frames().size(), 7u);
    EXPECT_EQ(form->status->panel(4), QStringLiteral("TotalFrames:7"));
    QAction* undo = form->findChild<QAction*>(QStringLiteral("m_undo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    // The undo entry names the latest run, here the right push.
    EXPECT_EQ(undo->text(), QStringLiteral("撤销 右推"));

    // One undo takes back the run's four frames together, not frame by frame.
    form->m_undoClick();
    EXPECT_EQ(frames(), three);
    // The timeline follows without being asked.
    EXPECT_EQ(form->timeline->StringGrid1->ColCount(), 3);
    EXPECT_EQ(form->status->panel(4), QStringLiteral("TotalFrames:3"));
    form->m_undoClick();
    // The second undo empties the scene and leaves nothing more to undo. The two colours added to
    // the list earlier are therefore not steps of the project's history.
    EXPECT_TRUE(frames().empty());
    EXPECT_FALSE(undo->isEnabled());
    form->m_redoClick();
    // Redo restores the same frames as the first run made, although the beat field has said 4
    // since then.
    EXPECT_EQ(frames(), three);
}
