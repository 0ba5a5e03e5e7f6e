// The video window and the screen-capture window driven through their
// buttons: frames land in the current scene as the ffmpeg tool decodes them.
#include "AppFixture.h"
#include "app/SoundOutput.h"
#include "app/VideoWindow.h"
#include "app/ScreenCaptureWindow.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "media/AudioFeed.h"
#include "media/media_util.h"
#include "media/xvfb_util.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace mediatest;

namespace {

// Saves a picture of the window when TAVRINO_SCREENSHOTS names a folder.
void screenshot(QWidget* w, const char* name)
{
    const QString dirName = qEnvironmentVariable("TAVRINO_SCREENSHOTS");
    if (!dirName.isEmpty())
        w->grab().save(QDir(dirName).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

int worst_cell(const Frame& f, const uint8_t* ref, int gridW, int gridH, int w, int step, bool white)
{
    int worst = 0;
    for (int y = 0; y < gridH; ++y)
        for (int x = 0; x < gridW; ++x) {
            const uint8_t* px = ref + (size_t(y) * step * w + size_t(x) * step) * 3;
            const Colour c = f[size_t(y * gridW + x)];
            const Colour want = white ? Colour{0, 0, 0, px[2]} : Colour{px[2], px[1], px[0], 0};
            for (int k = 0; k < 4; ++k)
                worst = std::max(worst, std::abs(int((&c.r)[k]) - int((&want.r)[k])));
        }
    return worst;
}

class MediaWindows : public AppFixture {
protected:
    VideoWindow* video = nullptr;
    ScreenCaptureWindow* screen = nullptr;

    void open(int rows, int cols)
    {
        MainWindow& f = start();
        makeGrid(rows, cols);
        video = newVideoWindow(f);
        video->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
        f.registerToolWindow(QStringLiteral("TForm14"), video);
        screen = new ScreenCaptureWindow(f.windowContext());
        screen->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
        f.registerToolWindow(QStringLiteral("TfrmScreenCapture"), screen);
    }
    std::vector<Frame>& scene() { return form->project.currentScene().frames; }
    // Runs the event loop until the running screen capture holds n frames.
    void waitForFrames(size_t n)
    {
        QSignalSpy added(screen, &ScreenCaptureWindow::framesAdded);
        while (screen->pendingFrames().size() < n)
            ASSERT_TRUE(added.wait(20000)) << screen->pendingFrames().size() << " frames";
    }

    // Clicks "video" with `file` chosen and waits for the analysis.
    void analyse(const QString& file)
    {
        form->chooseMedia = [file] { return file; };
        QSignalSpy ended(video, &VideoWindow::passEnded);
        form->tool(QStringLiteral("video"))->click();
        ASSERT_TRUE(video->isVisible());
        if (video->busy()) {
            ASSERT_TRUE(ended.wait(60000));
        }
    }
    void capture(QAction* item)
    {
        QSignalSpy ended(video, &VideoWindow::passEnded);
        item->trigger();
        ASSERT_TRUE(video->busy());
        ASSERT_TRUE(ended.wait(60000));
    }
};

TEST_F(MediaWindows, VideoAnalysisThenNormalAndReferenceCaptures)
{
    open(48, 64);
    make_video(path("v.mp4"), QStringLiteral("testsrc2=s=640x480:r=25:d=0.6"), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    // The scene holds 2 frames before.
    scene().assign(2, Frame(48 * 64, Colour{9, 9, 9, 0}));
    form->timelineRefresh();
    analyse(path("v.mp4"));
    ASSERT_EQ(boxes, (std::vector<MessageRecord>{{"Analysis", "Media analysis completed"}}));
    EXPECT_EQ(video->frameCountShown, 15);
    EXPECT_EQ(video->xfang, 10);
    EXPECT_EQ(video->TrackBar1->maximum(), 15);
    EXPECT_EQ(video->TrackBar1->value(), 15);
    EXPECT_EQ(video->Edit1->text(), QStringLiteral("15"));
    EXPECT_FALSE(video->Panel2->isVisible());
    screenshot(video, "video_window_analysed");

    // Moving a frame bar shows that frame in the player: frame 10 at 25 fps.
    video->TrackBar2->setValue(10);
    EXPECT_EQ(video->lblCurrentPTS->text(), QStringLiteral("00:00:00.360"));
    EXPECT_EQ(video->ProgressBar1->value(), 10);
    const QImage shown = video->Panel1->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    // Below the time-stamp text the picture is frame 10 as the ffmpeg tool scales it.
    {
        const QByteArray ref = reference_frames(path("v.mp4"), shown.width(), shown.height());
        const size_t fb = size_t(shown.width()) * shown.height() * 3;
        ASSERT_EQ(size_t(ref.size()), 15 * fb);
        auto diff = [&](int frame) {
            int worst = 0;
            const auto* px = reinterpret_cast<const uint8_t*>(ref.constData()) + size_t(frame - 1) * fb;
            for (int y = shown.height() / 2; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb c = shown.pixel(x, y);
                    const uint8_t* p = px + (size_t(y) * shown.width() + x) * 3;
                    worst = std::max({worst, std::abs(qRed(c) - p[2]), std::abs(qGreen(c) - p[1]), std::abs(qBlue(c) - p[0])});
                }
            return worst;
        };
        EXPECT_LE(diff(10), 2);
        EXPECT_GT(diff(9), 2);
    }

    video->TrackBar2->setValue(3);
    video->TrackBar1->setValue(6);
    capture(video->N1);
    EXPECT_EQ(boxes.back(), (MessageRecord{"Morvex", "采集数据完成"}));
    ASSERT_EQ(scene().size(), 6u);  // 2 + frames 3..6
    const QByteArray small = reference_frames(path("v.mp4"), 64, 48);
    const size_t fb = 64 * 48 * 3;
    for (int k = 0; k < 4; ++k)
        EXPECT_LE(worst_cell(scene()[size_t(2 + k)], reinterpret_cast<const uint8_t*>(small.constData()) + size_t(2 + k) * fb,
                             64, 48, 64, 1, false),
                  2)
            << k;
    EXPECT_EQ(scene()[1][0], (Colour{9, 9, 9, 0}));
    EXPECT_EQ(form->project.frameCountShown, 6);

    // A reference capture of frame 15 continues after them, unscaled at step 10.
    video->TrackBar2->setValue(15);
    video->TrackBar1->setValue(15);
    capture(video->N2);
    ASSERT_EQ(scene().size(), 7u);
    const QByteArray full = reference_frames(path("v.mp4"), 640, 480);
    EXPECT_LE(worst_cell(scene()[6], reinterpret_cast<const uint8_t*>(full.constData()) + size_t(14) * 640 * 480 * 3, 64, 48,
                         640, 10, false),
              2);
    EXPECT_EQ(form->project.frameCountShown, 7);

    // Each pass is one edit: undo takes the passes back, redo restores them.
    const std::vector<Frame> seven = scene();
    form->project.undo();
    EXPECT_EQ(scene().size(), 6u);
    form->project.undo();
    ASSERT_EQ(scene().size(), 2u);
    EXPECT_EQ(scene()[1][0], (Colour{9, 9, 9, 0}));
    EXPECT_EQ(form->project.frameCountShown, 2);
    form->project.redo();
    form->project.redo();
    EXPECT_EQ(scene(), seven);
    EXPECT_EQ(form->project.frameCountShown, 7);
    video->flash_b4->click();
    EXPECT_FALSE(video->isVisible());
}

TEST_F(MediaWindows, VideoCaptureOnTheWhiteChannelWithAMultiple)
{
    open(12, 16);
    make_video(path("v.mkv"), QStringLiteral("testsrc2=s=160x120:r=25:d=0.8"), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    form->view.canvas.editedChannel = 1;
    analyse(path("v.mkv"));
    ASSERT_EQ(video->frameCountShown, 20);
    video->TrackBar3->setValue(-2);
    EXPECT_EQ(video->Edit3->text(), QStringLiteral("-2"));
    video->TrackBar2->setValue(1);
    video->TrackBar1->setValue(2);
    // Frames added in the main window after the window was shown come after
    // the captured ones, which go where the scene ended on show.
    const Frame later(16 * 12, Colour{0, 0, 0, 77});
    form->project.appendFrames(QStringLiteral("later"), form->project.currentSceneIndex, {later, later});
    capture(video->N1);
    ASSERT_EQ(scene().size(), 8u);  // each of frames 1 and 2 three times
    EXPECT_EQ(scene()[6], later);
    EXPECT_EQ(scene()[7], later);
    const std::vector<Frame> eight = scene();
    form->project.undo();
    EXPECT_EQ(scene(), (std::vector<Frame>{later, later}));
    form->project.redo();
    EXPECT_EQ(scene(), eight);
    const QByteArray ref = reference_frames(path("v.mkv"), 16, 12);
    const size_t fb = 16 * 12 * 3;
    for (size_t i = 0; i < 6; ++i)
        EXPECT_LE(worst_cell(scene()[i], reinterpret_cast<const uint8_t*>(ref.constData()) + (i / 3) * fb, 16, 12, 16, 1, true), 2)
            << i;
    EXPECT_EQ(scene()[0], scene()[2]);
}

TEST_F(MediaWindows, PlayerPictureFollowsTheSoundAndTheMetersShowItsPeaks)
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "a sound device would pace the player; this test steps the clock of a silent output";
    open(12, 16);
    // Picture and a stereo tone peaking at half (left) and a quarter (right) of full scale.
    const QString file = path("av.mov");
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=2", "-f", "lavfi", "-i",
            "aevalsrc=0.5*sin(2*PI*440*t)|0.25*sin(2*PI*660*t):s=48000:d=2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
            "-c:a", "pcm_s16le", "-shortest", file});
    const QByteArray pcm = ffmpeg({"-i", file, "-f", "s16le", "-ac", "2", "-ar", "48000", "-"});
    qint64 ms = 0;
    video->playerClock = [&] { return ms; };
    analyse(file);
    ASSERT_TRUE(video->ff_start);
    EXPECT_EQ(video->cboAudioDevice->currentText(), QStringLiteral("(no sound output)"));
    QByteArray heard;
    video->sound()->tap = [&](const char* d, qint64 n) { heard.append(d, n); };

    const QSize shown = video->Panel1->pixmap().size();
    const QByteArray ref = reference_frames(file, shown.width(), shown.height());
    const size_t fb = size_t(shown.width()) * shown.height() * 3;
    // Below the time-stamp text, how far the picture shown is from frame n.
    auto diff = [&](int n) {
        const QImage img = video->Panel1->pixmap().toImage();
        const auto* px = reinterpret_cast<const uint8_t*>(ref.constData()) + size_t(n - 1) * fb;
        int worst = 0;
        for (int y = img.height() / 2; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                const uint8_t* p = px + (size_t(y) * img.width() + x) * 3;
                worst = std::max({worst, std::abs(qRed(c) - p[2]), std::abs(qGreen(c) - p[1]), std::abs(qBlue(c) - p[0])});
            }
        return worst;
    };

    // The sound's clock runs apart from the player's (as a device's does): the
    // picture must follow the sound.
    qint64 soundMs = 0;
    video->sound()->clock = [&] { return soundMs; };
    video->SpeedButton1->click();
    ASSERT_TRUE(video->sound()->active());
    EXPECT_FALSE(video->sound()->audible());
    soundMs = 1000;
    ms = 1300;
    video->playerTick();
    // One second of sound went out, sample for sample what the ffmpeg tool decodes,
    // and the picture is the one of that second: frame 26 at 25 frames a second.
    ASSERT_EQ(heard.size(), 48000 * 4);
    EXPECT_EQ(heard, pcm.left(48000 * 4));
    EXPECT_EQ(video->playFrame(), 26);
    EXPECT_LE(diff(26), 2);
    EXPECT_GT(diff(25), 2);
    EXPECT_EQ(video->lblCurrentPTS->text(), QStringLiteral("00:00:01.000"));
    EXPECT_EQ(video->prbLeft->value(), 50);
    EXPECT_EQ(video->prbRight->value(), 25);
    screenshot(video, "video_window_playing");

    // Paused, neither moves.
    video->SpeedButton3->click();
    soundMs = 1500;
    ms = 1800;
    video->playerTick();
    EXPECT_EQ(heard.size(), 48000 * 4);
    EXPECT_EQ(video->playFrame(), 26);
    // Resumed: half a second of sound later both are at 1.5 s.
    video->SpeedButton1->click();
    soundMs = 2000;
    ms = 2400;
    video->playerTick();
    ASSERT_EQ(heard.size(), 72000 * 4);
    EXPECT_EQ(heard, pcm.left(72000 * 4));
    EXPECT_EQ(video->playFrame(), 38);
    EXPECT_LE(diff(38), 2);

    // At 16 times the speed the sound plays 16 times faster from the picture
    // shown, and still leads.
    video->trbSpeed->setValue(100);
    EXPECT_EQ(video->lblSpeed->text(), QStringLiteral("Playback Speed 1600%"));
    EXPECT_EQ(video->playFrame(), 38);
    ASSERT_TRUE(video->sound()->active());
    heard.clear();
    soundMs = 2020;  // 0.02 s of sound, 0.32 s of video: 1.48 + 0.32 = 1.8 s
    ms = 9000;
    video->playerTick();
    EXPECT_EQ(video->playFrame(), 46);
    EXPECT_EQ(heard.size(), 960 * 4);
    // Past the end of the sound and the pictures the player goes back to the start and waits.
    QSignalSpy ended(video, &VideoWindow::playerEnded);
    soundMs = 2100;
    video->playerTick();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(video->playFrame(), 1);
    EXPECT_EQ(video->playPosition(), 0.0);
    video->trbSpeed->setValue(0);
    EXPECT_EQ(video->lblSpeed->text(), QStringLiteral("Playback Speed 100%"));
}

// Runs only where a sound device exists (CI has none; a PulseAudio null sink will do).
TEST_F(MediaWindows, PlayerOnASoundDeviceKeepsThePictureWithTheSound)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "no sound device";
    open(12, 16);
    const QString file = path("av.mov");
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=3", "-f", "lavfi", "-i",
            "aevalsrc=0.5*sin(2*PI*440*t)|0.25*sin(2*PI*660*t):s=44100:d=3", "-c:v", "libx264", "-pix_fmt", "yuv420p",
            "-c:a", "pcm_s16le", "-shortest", file});
    analyse(file);
    EXPECT_EQ(video->cboAudioDevice->currentText(), QMediaDevices::audioOutputs().first().description());
    video->SpeedButton1->click();
    ASSERT_TRUE(video->sound()->audible());
    // While it plays, the picture shown is the one of the sound's position.
    for (int k = 0; k < 20; ++k) {
        const int before = video->playFrame();
        ASSERT_TRUE(QTest::qWaitFor([&] { return video->playFrame() > before; }, 5000)) << "the picture stopped";
        const double sound = video->soundFeed()->timeAfter(video->sound()->playedSeconds());
        EXPECT_NEAR((video->playFrame() - 1) / 25.0, sound, 0.08) << k;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->prbLeft->value() > 0; }, 5000));
    EXPECT_LE(std::abs(video->prbLeft->value() - 50), 1);
    EXPECT_LE(std::abs(video->prbRight->value() - 25), 1);
    video->SpeedButton3->click();
    const int paused = video->playFrame();
    const double at = video->playPosition();
    video->playerTick();
    EXPECT_EQ(video->playFrame(), paused);
    EXPECT_EQ(video->playPosition(), at);
}

TEST_F(MediaWindows, AFileThatIsNotAVideoIsRefusedWithTheReason)
{
    open(12, 16);
    QFile f(path("notes.mp4"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("not a video\n").repeated(100));
    f.close();
    analyse(path("notes.mp4"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("文件调入失败\nCannot open"))) << boxes[0].text.toStdString();
    EXPECT_FALSE(video->ff_start);
    video->N1->trigger();
    EXPECT_FALSE(video->busy());
    EXPECT_TRUE(scene().empty());
}

TEST_F(MediaWindows, ScreenCaptureThroughItsButtons)
{
    open(24, 32);
    // The windows live on the test's display; the grab reads a private one.
    Xvfb x(QStringLiteral("320x240"));
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    x.paint(QStringLiteral("#2060E0"));
    screen->display = x.display();
    form->show();
    form->tool(QStringLiteral("screenshot"))->click();
    ASSERT_TRUE(screen->isVisible());
    ASSERT_NE(screen->frameWindow(), nullptr);
    EXPECT_TRUE(screen->frameWindow()->isVisible());
    // The fields follow the frame window: its left + 1, top + 1 and client size.
    screen->frameWindow()->setGeometry(200, 100, 320, 240);
    QApplication::processEvents();
    EXPECT_EQ(screen->edtLeftTop->text(), QStringLiteral("%1,%2").arg(screen->frameWindow()->x() + 1).arg(screen->frameWindow()->y() + 1));
    EXPECT_EQ(screen->edtWH->text(), QStringLiteral("320x240"));
    screenshot(screen, "screen_capture_window");

    // Typed text never reaches FFmpeg.
    screen->edtLeftTop->setText(QStringLiteral("0 -i /etc/passwd"));
    screen->btnStart->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Position"))) << boxes[0].text.toStdString();
    EXPECT_FALSE(screen->running());

    screen->edtLeftTop->setText(QStringLiteral("0,0"));
    screen->edtWH->setText(QStringLiteral("64x48"));
    screen->CheckBox1->setChecked(true);
    const QString mp4 = path("rec.mp4");
    screen->chooseSaveFile = [&](const QString& proposed) {
        EXPECT_EQ(proposed, QStringLiteral("screen_capture.mp4"));
        return mp4;
    };
    screen->btnStart->click();
    ASSERT_TRUE(screen->running());
    EXPECT_FALSE(screen->btnStart->isEnabled());
    EXPECT_TRUE(screen->btnStop->isEnabled());
    EXPECT_TRUE(screen->btnPause->isEnabled());
    EXPECT_FALSE(screen->btnResume->isEnabled());
    EXPECT_FALSE(screen->frameWindow()->isVisible());
    waitForFrames(8);
    screen->btnPause->click();
    EXPECT_TRUE(screen->btnResume->isEnabled());
    screen->btnResume->click();
    waitForFrames(16);
    EXPECT_TRUE(screen->lblStatus->text().startsWith(QStringLiteral("Frame number: "))) << screen->lblStatus->text().toStdString();
    screenshot(screen, "screen_capture_running");
    EXPECT_TRUE(scene().empty());  // the run joins the scene when it ends
    screen->btnStop->click();
    EXPECT_FALSE(screen->running());
    EXPECT_TRUE(screen->btnStart->isEnabled());
    EXPECT_TRUE(screen->frameWindow()->isVisible());
    ASSERT_GE(scene().size(), 16u);
    EXPECT_EQ(form->project.frameCountShown, int(scene().size()));
    // The whole run is one edit.
    const std::vector<Frame> captured = scene();
    form->project.undo();
    EXPECT_TRUE(scene().empty());
    EXPECT_EQ(form->project.frameCountShown, 0);
    form->project.redo();
    EXPECT_EQ(scene(), captured);
    for (const Frame& fr : scene())
        for (const Colour c : fr)
            ASSERT_TRUE(std::abs(c.r - 0x20) <= 6 && std::abs(c.g - 0x60) <= 6 && std::abs(c.b - 0xE0) <= 6 && c.w == 0)
                << int(c.r) << "," << int(c.g) << "," << int(c.b);
    // The recording has the grid's size and every captured frame.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                            "stream=width,height,nb_read_frames", "-of", "csv=p=0", mp4});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.readAllStandardOutput().trimmed().toStdString(), QStringLiteral("32,24,%1").arg(scene().size()).toStdString());
    screen->Button1->click();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(screen->frameWindow(), nullptr);
}

}  // namespace
