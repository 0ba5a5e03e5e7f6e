// tavrino-cli video and capture: frames compared with the ffmpeg command
// line, the capture rules end to end, failures leave the project untouched.
#include "media/media_util.h"
#include "media/xvfb_util.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include "cli_fixture.h"

using namespace mediatest;

namespace {

// The video tests' projects take 512 points per port.
class CliVideo : public CliProjectTest {
protected:
    void make_project(int rows, int cols) { makeProject(rows, cols, "RGB", 512); }
};

// Cell (x, y) of a scene frame against pixel (x·step, y·step) of a bgr24
// reference picture of width w.
int worst_cell(const Frame& f, const uint8_t* ref, int gridW, int gridH, int w, int step, bool white)
{
    // Returns the largest difference in a single channel over the whole grid, so one wrong cell is
    // enough to fail and cannot be averaged away.
    int worst = 0;
    for (int y = 0; y < gridH; ++y)
        for (int x = 0; x < gridW; ++x) {
            // Rows are packed with no padding, three bytes a pixel. With step 10 and w = 640, cell
            // (2, 1) reads pixel (20, 10) at byte (6400 + 20) * 3 = 19260.
            const uint8_t* px = ref + (size_t(y) * step * w + size_t(x) * step) * 3;
            const Colour c = f[size_t(y * gridW + x)];
            // The reference is stored blue first, so px[2] is red. In white mode that red byte is
            // expected in w and the other three channels must be zero.
            const Colour want = white ? Colour{0, 0, 0, px[2]} : Colour{px[2], px[1], px[0], 0};
            // Steps from r through the three channels after it, so this depends on Colour keeping
            // its four channels side by side with r first.
            for (int k = 0; k < 4; ++k)
                worst = std::max(worst, std::abs(int((&c.r)[k]) - int((&want.r)[k])));
        }
    return worst;
}

// The reference size has to cover the grid times the step: 64 x 48 cells at step 10 need a 640 x
// 480 picture, or the comparison would read the wrong pixels.
struct VideoCase {
    const char* name;
    int rows, cols;
    QStringList options;
    int refW, refH, step;  // reference decode size and pixel step
    bool white;
    std::vector<int> sourceFrames;  // video frame (1-based) of every scene frame
};

// GoogleTest finds this overload by the argument type and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

// The fixture already brings in the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring that base in a second time.
class CliVideoCases : public CliVideo, public ::testing::WithParamInterface<VideoCase> {};

// Both ends are included: range(1, 4) gives 1, 2, 3, 4. When a is greater than b the result is
// empty.
std::vector<int> range(int a, int b)
{
    std::vector<int> v;
    for (int i = a; i <= b; ++i)
        v.push_back(i);
    return v;
}

TEST_P(CliVideoCases, FramesMatchTheFfmpegTool)
{
    const VideoCase& c = GetParam();
    make_project(c.rows, c.cols);
    // testsrc2 moves every frame, so each frame is told apart from its neighbours.
    make_video(path("v.mp4"), QStringLiteral("testsrc2=s=640x480:r=25:d=0.6"), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const QByteArray ref = reference_frames(path("v.mp4"), c.refW, c.refH);
    const size_t fb = size_t(c.refW) * c.refH * 3;
    // 0.6 seconds at 25 frames a second make 15 frames. This must hold before the loop below,
    // which points into the reference by frame number.
    ASSERT_EQ(size_t(ref.size()), 15 * fb);

    const CliRun r = cli(QStringList{"video", "show.mvx", "v.mp4"} + c.options);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Captured "))) << r.out.toStdString();
    const std::vector<Frame> got = frames();
    // Stops the test on a wrong count, because the loop indexes sourceFrames with the positions of
    // the captured frames.
    ASSERT_EQ(got.size(), c.sourceFrames.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // Source frames count from 1, so frame 4 starts after three pictures: at 64 x 48 that is 3
        // * 9216 = 27648 bytes in.
        const auto* px = reinterpret_cast<const uint8_t*>(ref.constData()) + size_t(c.sourceFrames[i] - 1) * fb;
        EXPECT_LE(worst_cell(got[i], px, c.cols, c.rows, c.refW, c.step, c.white), 2) << "scene frame " << i;
        // A neighbouring source frame does not match: the frames are the right ones.
        if (c.sourceFrames[i] < 15) {
            EXPECT_GT(worst_cell(got[i], px + fb, c.cols, c.rows, c.refW, c.step, c.white), 2) << "scene frame " << i;
        }
    }
}

// A multiple of 3 takes frames 4, 7, 10 and 13: the first one is start + 3, and 16 would lie past
// the end. A multiple of -2 shows each source frame three times. The reference mode picks pixels
// at 64 x 48 because 640 / 64 and 480 / 48 are both 10; at 64 x 40 the ratios are 10 and 12, and
// the picture is scaled instead.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliVideoCases,
    ::testing::Values(
        VideoCase{"normal_64x48", 48, 64, {}, 64, 48, 1, false, range(1, 15)},
        VideoCase{"reference_64x48_pixel_step_10", 48, 64, {"--reference"}, 640, 480, 10, false, range(1, 15)},
        VideoCase{"reference_64x40_scales_like_normal", 40, 64, {"--reference"}, 64, 40, 1, false, range(1, 15)},
        VideoCase{"normal_64x40", 40, 64, {}, 64, 40, 1, false, range(1, 15)},
        VideoCase{"start_0_end_10", 48, 64, {"--start", "0", "--end", "10"}, 64, 48, 1, false, range(1, 10)},
        VideoCase{"multiple_3", 48, 64, {"--start", "1", "--end", "15", "--multiple", "3"}, 64, 48, 1, false,
                  {4, 7, 10, 13}},
        VideoCase{"multiple_minus_2", 48, 64, {"--start", "2", "--end", "3", "--multiple", "-2"}, 64, 48, 1, false,
                  {2, 2, 2, 3, 3, 3}},
        VideoCase{"white_channel", 48, 64, {"--channel", "w", "--end", "4"}, 64, 48, 1, true, range(1, 4)}),
    [](const auto& info) { return std::string(info.param.name); });

// FFmpeg is opened at its first use: a command without video work starts
// without it, and the video command loads it and reads the video (the
// loader's own record of the files it opened, LD_DEBUG=files).
TEST_F(CliVideo, FfmpegIsLoadedOnlyByCommandsThatUseIt)
{
    make_project(48, 64);
    make_video(path("v.mp4"), QStringLiteral("testsrc2=s=64x48:r=25:d=0.2"), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    // Starts the program as its own process with a changed environment, since the loader reads
    // LD_DEBUG when a process starts. Its record goes to standard error, where it is picked out
    // line by line.
    auto loaded = [&](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TAVRINO_CLI), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString();
        QStringList libs;
        for (const QString& line : QString::fromLocal8Bit(p.readAllStandardError()).split('\n'))
            for (const char* lib : {"libavcodec.so", "libavformat.so", "libavutil.so", "libswscale.so", "libswresample.so"})
                if (line.contains(QStringLiteral("file=")) && line.contains(QLatin1String(lib)) && !libs.contains(lib))
                    libs << lib;
        // Libraries are noted in the order the loader opened them; sorting makes the result
        // independent of that order, so it can be compared with one fixed string.
        libs.sort();
        return libs.join(' ').toStdString();
    };
    EXPECT_EQ(loaded({"info", "show.mvx"}), "");
    EXPECT_EQ(loaded({"video", "show.mvx", "v.mp4"}),
              "libavcodec.so libavformat.so libavutil.so libswresample.so libswscale.so");
    // 0.2 seconds at 25 frames a second give 5 frames, which shows that the video command did its
    // work and did not merely load the libraries.
    EXPECT_EQ(frames().size(), 5u);
}

TEST_F(CliVideo, ASecondCaptureContinuesAfterTheFramesOfTheScene)
{
    make_project(12, 16);
    make_video(path("red.mkv"), QStringLiteral("color=c=red:s=160x120:r=25:d=0.4"), {"-c:v", "libx264", "-pix_fmt", "yuv444p"});
    make_video(path("blue.mkv"), QStringLiteral("color=c=blue:s=160x120:r=25:d=0.2"), {"-c:v", "libx264", "-pix_fmt", "yuv444p"});
    ASSERT_EQ(cli({"video", "show.mvx", "red.mkv"}).code, 0);
    const CliRun r = cli({"video", "show.mvx", "blue.mkv"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("the scene now has 15 frames\n"))) << r.out.toStdString();
    const auto got = frames();
    // 0.4 seconds of red give 10 frames and 0.2 seconds of blue give 5.
    ASSERT_EQ(got.size(), 15u);
    for (size_t i = 0; i < got.size(); ++i) {
        // Index 50 is row 3, column 2 on a grid 16 wide. The pictures are a single colour, so one
        // cell stands for the frame; the limits leave room for rounding in the colour conversion.
        const Colour c = got[i][50];
        if (i < 10)
            EXPECT_TRUE(c.r > 250 && c.g < 5 && c.b < 5) << i;
        else
            EXPECT_TRUE(c.b > 250 && c.r < 5 && c.g < 5) << i;
    }
}

TEST_F(CliVideo, FailuresLeaveTheProjectByteIdentical)
{
    make_project(12, 16);
    make_video(path("v.mp4"), QStringLiteral("testsrc2=s=160x120:r=25:d=0.4"), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    // A successful capture comes first, so the digest covers a scene that has frames to lose.
    ASSERT_EQ(cli({"video", "show.mvx", "v.mp4"}).code, 0);
    const QByteArray before = digest();
    QFile v(path("v.mp4"));
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    const QByteArray bytes = v.readAll();
    QFile cut(path("cut.mp4"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    // QFile buffers its writes, and the command reads the file from disk, so the file is closed
    // before the command runs.
    cut.close();
    make_video(path("sound.m4a"), QStringLiteral("sine=duration=0.3"), {"-c:a", "aac"});
    QFile empty(path("empty.y4m"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // This is a complete stream header with no frame after it, so the file opens and has a video
    // stream but yields no pictures.
    empty.write("YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg\n");
    empty.close();

    struct Failure {
        QStringList args;
        int code;
        const char* message;
    };
    // Bad option values end with 2, and files or scenes that cannot be used end with 1. Values
    // with more text after a good start, such as "10x10 -f null", must be refused whole and not
    // read up to the first space.
    const Failure cases[] = {
        {{"video", "show.mvx", "cut.mp4"}, 1, "文件调入失败: Cannot open \"cut.mp4\""},
        {{"video", "show.mvx", "sound.m4a"}, 1, "文件调入失败: \"sound.m4a\" has no video stream"},
        {{"video", "show.mvx", "empty.y4m"}, 1, "\"empty.y4m\" holds no video frames"},
        {{"video", "show.mvx", "missing.mp4"}, 1, "No such file"},
        {{"video", "show.mvx", "v.mp4", "--multiple", "11"}, 2, "--multiple"},
        {{"video", "show.mvx", "v.mp4", "--scene", "3"}, 1, "There is no scene 3"},
        {{"video", "show.mvx", "v.mp4", "--channel", "x"}, 2, "--channel"},
        {{"capture", "show.mvx", "--at", "0 -i /etc/passwd", "--size", "10x10", "--seconds", "1"}, 2, "Position"},
        {{"capture", "show.mvx", "--at", "0,0", "--size", "10x10 -f null", "--seconds", "1"}, 2, "Size"},
        {{"capture", "show.mvx", "--at", "0,0", "--size", "0x10", "--seconds", "1"}, 2, "Size width"},
        {{"capture", "show.mvx", "--at", "0,0", "--size", "10x10", "--seconds", "1", "--display", ":0 -i x"}, 2,
         "display"},
    };
    for (const Failure& f : cases) {
        const CliRun r = cli(f.args);
        EXPECT_EQ(r.code, f.code) << f.args.join(' ').toStdString() << ": " << r.err.toStdString();
        // Some messages hold Chinese text, so the expected bytes are decoded as UTF-8; reading
        // them as Latin-1 would not match.
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(f.message))) << r.err.toStdString();
        EXPECT_EQ(digest(), before) << f.args.join(' ').toStdString();
    }
}

// The recording can be larger than the grid, because yuv420p video needs even sides: 31 x 23
// becomes 32 x 24. Cases that save nothing leave mp4 unset, and it is then not read.
struct ScreenCase {
    const char* name;
    int rows, cols;
    bool save;
    QString channel;
    QSize mp4;  // expected size of the recording
};

class CliCapture : public CliVideo, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(CliCapture, TwoSecondsOfAPaintedScreen)
{
    const ScreenCase& c = GetParam();
    // The area captured below runs from 10,20 to 210,170 and so lies wholly inside this screen of
    // 320 x 240.
    Xvfb x(QStringLiteral("320x240"));
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start (scripts/deps.sh installs it)";
    x.paint(QStringLiteral("#FF8020"));
    make_project(c.rows, c.cols);
    // Scene 0 holds 5 frames before the capture.
    make_video(path("black.mkv"), QStringLiteral("color=c=black:s=64x48:r=25:d=0.2"), {"-c:v", "libx264"});
    ASSERT_EQ(cli({"video", "show.mvx", "black.mkv"}).code, 0);

    QStringList args{"capture", "show.mvx", "--at", "10,20", "--size", "200x150", "--seconds", "2", "--display",
                     x.display(), "--channel", c.channel};
    if (c.save)
        args << "--save" << "rec.mp4";
    const CliRun r = cli(args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Captured 30 frames of 200 x 150 at 10,20"))) << r.out.toStdString();
    const auto got = frames();
    // Two seconds give 30 frames, 15 a second, and they follow the 5 that were there before.
    ASSERT_EQ(got.size(), 35u);
    // The same area grabbed by the ffmpeg tool and scaled to the grid.
    const QByteArray ref = ffmpeg({"-f", "x11grab", "-video_size", "200x150", "-grab_x", "10", "-grab_y", "20", "-i",
                                   x.display(), "-frames:v", "1", "-s", QStringLiteral("%1x%2").arg(c.cols).arg(c.rows),
                                   "-pix_fmt", "bgr24", "-f", "rawvideo", "-"});
    // The reference is compared as raw bytes, so its size is checked first: 24 rows of 32 cells
    // take 2304 bytes.
    ASSERT_EQ(ref.size(), c.rows * c.cols * 3);
    const bool white = c.channel == QLatin1String("w");
    // Starts at 5 to pass over the black frames. One reference picture serves all the others
    // because the painted screen does not change.
    for (size_t i = 5; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), size_t(c.rows * c.cols));
        EXPECT_LE(worst_cell(got[i], reinterpret_cast<const uint8_t*>(ref.constData()), c.cols, c.rows, c.cols, 1, white), 2)
            << "frame " << i;
        // Far from the cursor the painted colour, give or take the scaler's rounding.
        const Colour corner = got[i][0];
        // The white channel carries the red byte of the picture, so the orange FF8020 is expected
        // as 0xFF in w.
        if (white)
            EXPECT_NEAR(corner.w, 0xFF, 6);
        else
            EXPECT_TRUE(std::abs(corner.r - 0xFF) <= 6 && std::abs(corner.g - 0x80) <= 6 && std::abs(corner.b - 0x20) <= 6 &&
                        corner.w == 0)
                << int(corner.r) << "," << int(corner.g) << "," << int(corner.b);
    }
    // The five frames before stay as they were (black).
    EXPECT_TRUE(got[4][0].r <= 2 && got[4][0].g <= 2 && got[4][0].b <= 2 && got[4][0].w == 0);
    EXPECT_EQ(QFile::exists(path("rec.mp4")), c.save);
    if (c.save) {
        // The frames are decoded and counted rather than taken from the file header. The codec
        // name comes first in the output although it is asked for third, so the expected text
        // follows the order ffprobe prints.
        const QByteArray probe = [&] {
            QProcess p;
            p.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                                "stream=width,height,codec_name,pix_fmt,nb_read_frames", "-of", "csv=p=0",
                                                path("rec.mp4")});
            p.waitForFinished(30000);
            return p.readAllStandardOutput().trimmed();
        }();
        EXPECT_EQ(QString::fromLatin1(probe),
                  QStringLiteral("h264,%1,%2,yuv420p,30").arg(c.mp4.width()).arg(c.mp4.height()));
    }
    // Nothing but the recording is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.mp4*", "*.tmp"}, QDir::Files),
              c.save ? QStringList{"rec.mp4"} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Cli, CliCapture,
                         ::testing::Values(ScreenCase{"saved_mp4_has_the_grid_size", 24, 32, true, "rgb", {32, 24}},
                                           ScreenCase{"odd_grid_is_padded_in_the_mp4", 23, 31, true, "rgb", {32, 24}},
                                           ScreenCase{"not_saved_writes_no_file", 24, 32, false, "rgb", {}},
                                           ScreenCase{"white_channel", 24, 32, false, "w", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The area ends at 400,300 while the screen ends at 320,240. A failed capture must leave neither
// new frames in the project nor a recording, even though one was asked for.
TEST_F(CliVideo, CaptureOfAnAreaOutsideTheScreenFailsClearly)
{
    Xvfb x(QStringLiteral("320x240"));
    ASSERT_FALSE(x.display().isEmpty());
    make_project(12, 16);
    const QByteArray before = digest();
    const CliRun r = cli({"capture", "show.mvx", "--at", "300,200", "--size", "100x100", "--seconds", "1", "--display",
                          x.display(), "--save", "rec.mp4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot open the screen"))) << r.err.toStdString();
    EXPECT_EQ(digest(), before);
    EXPECT_FALSE(QFile::exists(path("rec.mp4")));
}

}  // namespace

namespace {

// Both display variables are set, as in a Wayland session that also offers an X display, so a
// DISPLAY value alone must not be enough to start the capture. The process is started directly
// here because it needs its own environment.
TEST_F(CliVideo, CaptureInAWaylandSessionSaysItNeedsX11)
{
    make_project(12, 16);
    const QByteArray before = digest();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(TAVRINO_CLI), {"capture", "show.mvx", "--at", "0,0", "--size", "10x10", "--seconds", "1"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("needs an X11 session")));
    EXPECT_EQ(digest(), before);
}

}  // namespace
