// Our decoding and scaling against the ffmpeg command line, on files of the
// common codecs and containers that the test makes with ffmpeg itself.
#include "media/FramePump.h"
#include "media/VideoDecoder.h"
#include "media_util.h"
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

using namespace mediatest;

namespace {

// One clip to encode and the picture sizes expected from it. The strings in encode are passed to
// make_video together with the lavfi source, and file picks the container through its extension.
// frameSize is what MediaFile must report after the rotation: a 320 × 240 source turned by 90
// degrees is expected as 240 × 320.
struct DecodeCase {
    const char* name;
    const char* source;  // lavfi source
    const char* file;
    QStringList encode;
    int w, h;            // scaled size
    int rotation;        // display matrix written into the MP4
    QSize frameSize;     // expected upright size of the stream
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when it prints a
// parameter. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

const QString kTest = QStringLiteral("testsrc2=s=640x480:r=25:d=0.6");

std::vector<DecodeCase> decodeCases()
{
    const QStringList x264{"-c:v", "libx264", "-pix_fmt", "yuv420p"};
    return {
        {"h264_mp4_64x48", "testsrc2=s=640x480:r=25:d=0.6", "a.mp4", x264, 64, 48, 0, {640, 480}},
        {"h264_mp4_64x40", "testsrc2=s=640x480:r=25:d=0.6", "a.mp4", x264, 64, 40, 0, {640, 480}},
        {"h264_bt709_mov", "testsrc2=s=640x480:r=25:d=0.6", "a.mov",
         x264 + QStringList{"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"}, 64, 48, 0,
         {640, 480}},
        {"hevc_mkv", "testsrc2=s=640x480:r=25:d=0.6", "a.mkv",
         {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error"}, 64, 48, 0, {640, 480}},
        {"vp9_webm", "testsrc2=s=640x480:r=25:d=0.6", "a.webm",
         {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "400k"}, 64, 48, 0, {640, 480}},
        {"mpeg4_bframes_avi", "testsrc2=s=640x480:r=25:d=0.6", "a.avi", {"-c:v", "mpeg4", "-q:v", "4", "-bf", "2"}, 64,
         48, 0, {640, 480}},
        {"mjpeg_mov", "testsrc2=s=640x480:r=25:d=0.6", "a.mov", {"-c:v", "mjpeg", "-q:v", "3"}, 64, 48, 0, {640, 480}},
        {"odd_size_yuv444_mkv", "testsrc2=s=320x240:r=25:d=0.6,scale=333:211", "a.mkv", {"-c:v", "libx264", "-pix_fmt", "yuv444p"},
         37, 23, 0, {333, 211}},
        {"solid_colour_upscaled", "color=c=0x3080C0:s=32x24:r=25:d=0.3", "a.mp4", x264, 64, 48, 0, {32, 24}},
        {"rotated_90_mp4", "testsrc2=s=320x240:r=25:d=0.4", "a.mp4", x264, 24, 32, 90, {240, 320}},
        {"rotated_180_mp4", "testsrc2=s=320x240:r=25:d=0.4", "a.mp4", x264, 32, 24, 180, {320, 240}},
        {"rotated_270_mp4", "testsrc2=s=320x240:r=25:d=0.4", "a.mp4", x264, 24, 32, 270, {240, 320}},
        {"rotated_90_odd_yuv422_mp4", "testsrc2=s=320x240:r=25:d=0.4,scale=322:239", "a.mp4",
         {"-c:v", "libx264", "-pix_fmt", "yuv422p"}, 24, 32, 90, {239, 322}},
        {"variable_frame_rate_mkv", "testsrc2=s=160x120:r=25:d=1", "a.mkv",
         {"-vf", "select='not(between(n,5,9))+not(mod(n,3))',setpts=N*N/25/TB", "-fps_mode", "vfr", "-c:v", "libx264",
          "-pix_fmt", "yuv420p"},
         16, 12, 0, {160, 120}},
    };
}

class Decode : public ::testing::TestWithParam<DecodeCase> {};

// Encodes the clip, has reference_frames give the expected pictures in the scaled size, and
// compares them byte by byte with what VideoDecoder delivers. The same reference also gives the
// frame count that MediaFile must report.
TEST_P(Decode, FramesMatchTheFfmpegTool)
{
    const DecodeCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(c.file));
    make_video(path, QString::fromLatin1(c.source), c.encode);
    if (c.rotation)
        set_mp4_rotation(path, c.rotation);
    const QByteArray ref = reference_frames(path, c.w, c.h);
    // The reference is one block of bgr24 pictures laid end to end, so frame n (from 0) starts at
    // n · frameBytes. At 64 × 48 a frame takes 64 · 48 · 3 = 9216 bytes; a remainder in the check
    // below would mean a partial picture or a wrong size.
    const size_t frameBytes = size_t(c.w) * size_t(c.h) * 3;
    ASSERT_GT(ref.size(), 0);
    ASSERT_EQ(size_t(ref.size()) % frameBytes, 0u);
    const int64_t refCount = int64_t(size_t(ref.size()) / frameBytes);

    {
        // MediaFile and VideoDecoder each open the path themselves, so counting the frames here
        // takes none away from the decoder below.
        media::MediaFile f(path);
        EXPECT_EQ(f.frameSize(), c.frameSize);
        EXPECT_EQ(f.rotation(), c.rotation);
        EXPECT_EQ(f.countFrames(), refCount);
    }

    media::VideoDecoder dec(path, c.w, c.h);
    std::vector<uint8_t> bgr;
    int64_t n = 0;
    int worst = 0;
    while (dec.next(bgr)) {
        ASSERT_EQ(bgr.size(), frameBytes);
        // Must stay ahead of the comparison: with one frame too many, the pointer into ref would
        // run past its end.
        ASSERT_LT(n, refCount) << "more frames than the ffmpeg tool gives";
        // Only the largest difference over all frames is kept, so a bad clip gives one failure
        // with its worst value instead of one per frame.
        worst = std::max(worst, max_difference(bgr.data(), reinterpret_cast<const uint8_t*>(ref.constData()) +
                                                               size_t(n) * frameBytes, frameBytes));
        ++n;
    }
    EXPECT_EQ(n, refCount);
    EXPECT_LE(worst, 2) << "largest difference per channel";
    // Goes into the test report even when the case passes, which shows how close it came to the
    // limit of 2.
    RecordProperty("max_difference", worst);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Media, Decode, ::testing::ValuesIn(decodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FramePump, DeliversTheDecoderFramesInOrderNumberedFromOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mkv"));
    make_video(path, QStringLiteral("testsrc2=s=160x120:r=25:d=1.2"), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const QByteArray ref = reference_frames(path, 16, 12);
    const size_t fb = 16 * 12 * 3;
    // Atomic because the pump's callback may run on another thread than the test.
    std::atomic<int> notices{0};
    int n = 0;
    {
    media::FramePump pump(std::make_unique<media::VideoDecoder>(path, 16, 12), [&] { ++notices; }, 2);
    media::DeliveredFrame f;
    while (pump.take(f, true) == media::FramePump::Take::Frame) {
        ++n;
        ASSERT_EQ(f.n, n);
        ASSERT_EQ(f.width, 16);
        ASSERT_EQ(f.height, 12);
        ASSERT_EQ(f.bgr.size(), fb);
        // Delivered frames count from 1 and the reference from 0: frame 1 is at offset 0, frame 2
        // at 16 · 12 · 3 = 576.
        EXPECT_LE(max_difference(f.bgr.data(), reinterpret_cast<const uint8_t*>(ref.constData()) + size_t(n - 1) * fb, fb),
                  2);
    }
    EXPECT_EQ(size_t(n), size_t(ref.size()) / fb);
    // 1.2 seconds at 25 frames per second. The fixed number also catches a clip that was encoded
    // too short, which the comparison with ref alone would miss.
    EXPECT_EQ(n, 30);
    EXPECT_TRUE(pump.error().isEmpty());
    // The end is lasting: a further take, this time without waiting, gives End again.
    EXPECT_EQ(pump.take(f, false), media::FramePump::Take::End);
    }
    // Read after the block has closed and the pump is destroyed; with 30 frames the total must be
    // 31.
    EXPECT_EQ(notices.load(), n + 1);  // every frame and the end
}

TEST(FramePump, CancelStopsTheWorkerAndDropsWhatIsQueued)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mp4"));
    // 4 seconds at 25 frames per second make 100 frames, so the clip is far from used up when the
    // cancel comes after the first one.
    make_video(path, QStringLiteral("testsrc2=s=320x240:r=25:d=4"), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    media::FramePump pump(std::make_unique<media::VideoDecoder>(path, 32, 24), {}, 2);
    media::DeliveredFrame f;
    ASSERT_EQ(pump.take(f, true), media::FramePump::Take::Frame);
    EXPECT_EQ(f.n, 1);
    pump.cancel();
    // Whatever the worker was doing, the next wait ends with End, not a frame.
    EXPECT_EQ(pump.take(f, true), media::FramePump::Take::End);
    EXPECT_TRUE(pump.cancelled());
    // A cancel counts as a normal end and leaves no error text behind.
    EXPECT_TRUE(pump.error().isEmpty());
}

// A source that stays inside next() while it drops pictures (a paused screen
// grab): a cancel must reach it, or closing the window waits on it forever.
TEST(FramePump, CancelEndsASourceThatIsDroppingPictures)
{
    // Never delivers a picture: next() spins until cancel() sets the flag or 20 seconds pass. In
    // the second case endedByCancel stays false and the test fails instead of hanging.
    struct Dropping : media::FrameSource {
        std::atomic<bool> cancelled{false}, inside{false};
        std::atomic<bool>* endedByCancel = nullptr;
        bool next(std::vector<uint8_t>&) override
        {
            inside = true;
            // The bound keeps a missing cancel from hanging the test.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!cancelled && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
            *endedByCancel = cancelled.load();
            return false;
        }
        int width() const override { return 1; }
        int height() const override { return 1; }
        void cancel() override { cancelled = true; }
    };
    // Declared in the test, ahead of the pump, because the pump owns the source and destroys it;
    // the result has to outlive both.
    std::atomic<bool> endedByCancel{false};
    auto source = std::make_unique<Dropping>();
    source->endedByCancel = &endedByCancel;
    // Taken before the move empties source. The pointer may be used only while the pump lives,
    // hence only inside the block.
    Dropping* seen = source.get();
    {
        media::FramePump pump(std::move(source));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The cancel must arrive while next() is running. Sent earlier, it could end the pump
        // before the source was ever asked for a picture, and the case would go untested.
        while (!seen->inside && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        ASSERT_TRUE(seen->inside.load());
        pump.cancel();
        media::DeliveredFrame f;
        EXPECT_EQ(pump.take(f, true), media::FramePump::Take::End);
    }
    EXPECT_TRUE(endedByCancel.load());
}

}  // namespace
