// The text window "Word" and the animation window "*mvx *tol", driven
// through the main window's buttons, their own buttons and the text timer.
#include "AppFixture.h"
#include "app/AnimationWindow.h"
#include "app/TextWindow.h"
#include "app/TimelinePanel.h"
#include "app/ToolWindows.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

namespace {

// Saves a picture of the window when TAVRINO_SCREENSHOTS names a folder.
void screenshot(QWidget* w, const char* name)
{
    const QString dirName = qEnvironmentVariable("TAVRINO_SCREENSHOTS");
    if (!dirName.isEmpty())
        w->grab().save(QDir(dirName).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

class TextAnimationWindows : public AppFixture {
protected:
    AnimationWindow* anim = nullptr;
    TextWindow* text = nullptr;

    void open(int rows, int cols)
    {
        MainWindow& f = start();
        makeGrid(rows, cols);
        createToolWindows(f);
        anim = qobject_cast<AnimationWindow*>(f.toolWindow(QStringLiteral("TForm12")));
        text = qobject_cast<TextWindow*>(f.toolWindow(QStringLiteral("TForm13")));
        ASSERT_TRUE(anim && text);
        anim->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
        f.messageBox = anim->messageBox;
    }
    std::vector<Frame>& scene() { return form->project.currentScene().frames; }

    // On 8 x 20: an undoable edit of 4 frames, then a text capture of three
    // ticks still running. Returns the 4 frames.
    std::vector<Frame> captureAfterAnEdit()
    {
        open(8, 20);
        std::vector<Frame> earlier(4, Frame(8 * 20, Colour{7, 7, 7, 0}));
        form->project.appendFrames(QStringLiteral("Animation"), 0, earlier);
        form->tool(QStringLiteral("word"))->click();
        text->Memo1->setPlainText(QStringLiteral("A"));
        text->F13_b2->click();
        text->Timer1.stop();
        for (int k = 0; k < 3; ++k)
            text->Timer1Timer();
        return earlier;
    }

    // N frames of H x W; pixel (x, y) of frame k stores (k, x, y) + base.
    QString writeAnimation(int N, int H, int W, int base = 0)
    {
        QByteArray b(14, '\0');
        b[3] = char(N);
        b[5] = char(H);
        b[7] = char(W);
        for (int k = 0; k < N; ++k)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    b.append(char(k + base)).append(char(x + base)).append(char(y + base));
        const QString p = path(QStringLiteral("clip.tol"));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(b), b.size());
        return p;
    }
};

TEST_F(TextAnimationWindows, TextWindowCapturesTimerTicksAsOneEdit)
{
    open(16, 40);
    scene().assign(10, Frame(16 * 40, Colour{9, 9, 9, 9}));
    form->timelineRefresh();
    // The W channel is edited: captured frames still carry W = 0.
    form->timeline->SpeedButton31->click();
    form->tool(QStringLiteral("word"))->click();
    ASSERT_TRUE(text->isVisible());
    EXPECT_EQ(text->windowTitle(), QStringLiteral("Word"));
    EXPECT_EQ(text->Timer1.interval(), 30);
    EXPECT_TRUE(text->Timer1.isActive()) << "the preview runs from the show";
    EXPECT_EQ(text->ComboBox1->itemText(0), QStringLiteral("左"));
    EXPECT_EQ(text->F13_b2->text(), QStringLiteral("采集"));
    EXPECT_TRUE(text->TrackBar2->isEnabled());
    EXPECT_FALSE(text->TrackBar1->isEnabled());
    text->ComboBox1->setCurrentIndex(3);
    EXPECT_TRUE(text->TrackBar1->isEnabled());
    EXPECT_FALSE(text->TrackBar2->isEnabled());
    text->ComboBox1->setCurrentIndex(0);
    text->TrackBar1->setValue(20);  // disabled for left: no effect
    text->TrackBar2->setValue(2);
    text->Memo1->setPlainText(QStringLiteral("Tv"));
    screenshot(text, "text_window");

    // The preview alone adds nothing.
    QTRY_VERIFY(text->scroll.scrollOffset < -3);
    EXPECT_EQ(scene().size(), 10u);
    const int undoBefore = form->project.history().count();

    text->F13_b2->click();
    QTRY_VERIFY_WITH_TIMEOUT(scene().size() >= 14, 20000);
    text->F13_b3->click();
    EXPECT_FALSE(text->Timer1.isActive());
    const size_t n = scene().size();
    EXPECT_EQ(form->project.frameCountShown, int(n));
    EXPECT_EQ(form->project.history().count(), undoBefore + 1) << "one edit";

    effects::TextMotion m;
    m.offset = 2;
    const auto want = effects::capture_text(40, 16, QStringLiteral("Tv"), m, effects::TextLook{}, int(n - 10));
    for (size_t k = 0; k < 10; ++k)
        EXPECT_EQ(scene()[k], Frame(16 * 40, Colour{9, 9, 9, 9}));
    for (size_t k = 10; k < n; ++k)
        ASSERT_EQ(scene()[k], want[k - 10]) << "frame " << k;

    form->m_undoClick();
    EXPECT_EQ(scene().size(), 10u);
    form->m_redoClick();
    EXPECT_EQ(scene().size(), n);

    // Closing stops the animation.
    text->F13_b4->click();
    EXPECT_FALSE(text->isVisible());
    EXPECT_FALSE(text->Timer1.isActive());
}

TEST_F(TextAnimationWindows, FiftyTicksIntoATenFrameSceneAddFramesTenToFiftyNine)
{
    open(8, 20);
    scene().assign(10, Frame(8 * 20, Colour{1, 2, 3, 0}));
    form->timelineRefresh();
    form->tool(QStringLiteral("word"))->click();
    text->ComboBox1->setCurrentIndex(2);  // up
    text->TrackBar3->setValue(1);
    text->Memo1->setPlainText(QStringLiteral("AB"));
    text->F13_b2->click();
    text->Timer1.stop();  // ticks by hand: exactly fifty
    for (int k = 0; k < 50; ++k)
        text->Timer1Timer();
    EXPECT_EQ(form->project.frameCountShown, 60);
    text->F13_b3->click();
    ASSERT_EQ(scene().size(), 60u);
    effects::TextMotion m;
    m.direction = effects::TextDirection::Up;
    m.speed = 1;
    const auto want = effects::capture_text(20, 8, QStringLiteral("AB"), m, effects::TextLook{}, 50);
    for (size_t k = 0; k < 50; ++k)
        ASSERT_EQ(scene()[10 + k], want[k]) << k;
    // An empty memo draws nothing and stores nothing.
    text->Memo1->clear();
    text->F13_b2->click();
    text->Timer1Timer();
    text->F13_b3->click();
    EXPECT_EQ(scene().size(), 60u);
}

// Undo while the text is being captured takes back the capture so far, not
// the edit before it.
TEST_F(TextAnimationWindows, UndoDuringACaptureTakesBackTheCapture)
{
    const std::vector<Frame> earlier = captureAfterAnEdit();
    ASSERT_EQ(scene().size(), 7u);
    form->m_undoClick();
    EXPECT_FALSE(text->capturing);
    ASSERT_EQ(scene().size(), 4u);
    EXPECT_EQ(scene(), earlier);
    text->Timer1Timer();  // the preview goes on; nothing is stored
    EXPECT_EQ(scene().size(), 4u);
    form->m_redoClick();
    EXPECT_EQ(scene().size(), 7u);
}

// Another edit during a capture ends it: the frames captured so far stay an
// edit of their own below the other one, and both undo in turn.
TEST_F(TextAnimationWindows, AnEditDuringACaptureEndsItAndBothUndo)
{
    const std::vector<Frame> earlier = captureAfterAnEdit();
    const std::vector<Frame> captured = scene();
    ASSERT_EQ(captured.size(), 7u);
    form->project.deleteFrames(0, 1);
    text->Timer1Timer();
    EXPECT_FALSE(text->capturing);
    EXPECT_EQ(scene().size(), 5u);
    EXPECT_EQ(form->project.history().count(), 3);
    form->m_undoClick();
    EXPECT_EQ(scene(), captured);
    form->m_undoClick();
    EXPECT_EQ(scene(), earlier);
}

TEST_F(TextAnimationWindows, EnglishDirectionsAndFontDialog)
{
    open(8, 8);
    form->languageCode = QStringLiteral("en");
    text->chooseFont = [](const QFont& f) {
        QFont g = f;
        g.setPixelSize(20);
        return std::optional<QFont>(g);
    };
    form->tool(QStringLiteral("word"))->click();
    EXPECT_EQ(text->ComboBox1->itemText(3), QStringLiteral("Down"));
    EXPECT_EQ(text->F13_b3->text(), QStringLiteral("Pause"));
    text->F13_b1->click();
    EXPECT_EQ(text->Memo1->font().pixelSize(), 20);
    EXPECT_EQ(text->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(TextAnimationWindows, AnimationWindowPreviewsAndImportsThroughVideo)
{
    open(32, 32);
    const QString file = writeAnimation(10, 16, 16, 40);
    form->chooseMedia = [file] { return file; };
    form->tool(QStringLiteral("video"))->click();
    ASSERT_TRUE(anim->isVisible());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(anim->windowTitle(), QStringLiteral("*mvx *tol"));
    EXPECT_EQ(anim->TrackBar1->maximum(), 9);
    EXPECT_EQ(anim->TrackBar2->maximum(), 9);
    EXPECT_EQ(anim->TrackBar2->value(), 9);
    EXPECT_EQ(anim->Edit2->text(), QStringLiteral("1"));
    EXPECT_EQ(anim->Edit1->text(), QStringLiteral("10"));
    const QImage black = anim->Image1->pixmap().toImage();
    EXPECT_EQ(black.pixel(100, 100), qRgb(0, 0, 0));

    // Moving the start bar to 0 previews frame 0, stretched over the picture.
    anim->TrackBar1->setValue(2);
    anim->TrackBar1->setValue(0);
    EXPECT_EQ(anim->Edit2->text(), QStringLiteral("1"));
    const QImage shown = anim->Image1->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(249, 193));
    for (QPoint at : {QPoint(0, 0), QPoint(248, 192), QPoint(100, 50), QPoint(40, 140)}) {
        const int fx = at.x() * 16 / 249, fy = at.y() * 16 / 193;
        EXPECT_EQ(shown.pixel(at), qRgb(80, (40 + fx) * 2, (40 + fy) * 2)) << at.x() << "," << at.y();
    }
    screenshot(anim, "animation_window");

    // Start 4, end 6: frames 3, 4 and 5.
    anim->TrackBar1->setValue(3);
    anim->TrackBar2->setValue(5);
    EXPECT_EQ(anim->Edit2->text(), QStringLiteral("4"));
    EXPECT_EQ(anim->Edit1->text(), QStringLiteral("6"));
    anim->f12_b2->click();
    ASSERT_EQ(scene().size(), 3u);
    EXPECT_EQ(form->project.frameCountShown, 3);
    EXPECT_EQ(anim->ProgressBar1->value(), 5);
    for (int n = 0; n < 3; ++n)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(scene()[size_t(n)][size_t(y * 32 + x)],
                          (Colour{uint8_t((43 + n) * 2), uint8_t((40 + x / 2) * 2), uint8_t((40 + y / 2) * 2), 0}));

    // The defaults import every frame, after the existing ones, in the W
    // channel: grey pixels move to W.
    form->timeline->SpeedButton31->click();
    anim->TrackBar1->setValue(0);
    anim->TrackBar2->setValue(9);
    anim->f12_b2->click();
    ASSERT_EQ(scene().size(), 13u);
    EXPECT_EQ(scene()[3][0], (Colour{0, 0, 0, 80}));  // pixel (40, 40, 40) of frame 0
    EXPECT_EQ(scene()[4][0], (Colour{82, 80, 80, 0}));
    // One undo takes one import back.
    form->m_undoClick();
    EXPECT_EQ(scene().size(), 3u);
    anim->f12_b4->click();
    EXPECT_FALSE(anim->isVisible());
    EXPECT_FALSE(anim->fileOpen());
}

TEST_F(TextAnimationWindows, AnimationWindowNamesABrokenFile)
{
    open(8, 8);
    QByteArray b(14, '\0');
    b[3] = 2;
    b[5] = 4;
    b[7] = 4;
    b += QByteArray(50, '\x01');  // 96 bytes of frames promised
    const QString file = path(QStringLiteral("cut.mvx"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(b), b.size());
    f.close();
    form->chooseMedia = [file] { return file; };
    form->tool(QStringLiteral("video"))->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("提示"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("cut.mvx"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("110"))) << boxes[0].text.toStdString();
    EXPECT_FALSE(anim->fileOpen());
    anim->f12_b2->click();  // the import reads the file again and refuses it too
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(scene().empty());
}

}  // namespace
