// Video sampling on a 60 s 1080p H.264 file that this program makes with the
// ffmpeg command line (MEDIA_SECONDS shortens it).
// (a) analysis: counting the frames (from the MP4 index, and by reading the
//     packets of the same video in Matroska) against decoding every frame at
//     4 × 4: target >= 10;
// (b) the capture pass onto a 64 × 48 grid (decode, scale, sample, store the
//     frames) against "ffmpeg -i FILE -s 64x48 -pix_fmt bgr24 -f rawvideo -y
//     /dev/null" on the same file: target >= 0.8.
#include "bench_util.h"
#include "media/FramePump.h"
#include "media/FrameSampling.h"
#include "media/VideoDecoder.h"
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

using bench::Clock;
using bench::seconds;

bool run_ffmpeg(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + args);
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg %s failed\n", qPrintable(args.join(' ')));
        return false;
    }
    return true;
}

int64_t decode_all(const QString& path, int w, int h)
{
    media::VideoDecoder dec(path, w, h);
    std::vector<uint8_t> bgr;
    int64_t n = 0;
    while (dec.next(bgr))
        ++n;
    return n;
}

}  // namespace

int main()
{
    const int secs = std::max(1, std::atoi(qgetenv("MEDIA_SECONDS").isEmpty() ? "60" : qgetenv("MEDIA_SECONDS").constData()));
    QTemporaryDir dir;
    const QString mp4 = dir.filePath(QStringLiteral("v.mp4"));
    const QString mkv = dir.filePath(QStringLiteral("v.mkv"));
    std::printf("making a %d s 1920x1080 30 fps H.264 video...\n", secs);
    std::fflush(stdout);
    if (!run_ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=1920x1080:r=30:d=%1").arg(secs), "-c:v", "libx264",
                     "-preset", "veryfast", "-pix_fmt", "yuv420p", mp4}) ||
        !run_ffmpeg({"-i", mp4, "-c", "copy", mkv}))
        return 1;

    // (a) analysis
    auto t0 = Clock::now();
    const int64_t countMp4 = media::MediaFile(mp4).countFrames();
    auto t1 = Clock::now();
    const int64_t countMkv = media::MediaFile(mkv).countFrames();
    auto t2 = Clock::now();
    const int64_t decoded = decode_all(mp4, 4, 4);
    auto t3 = Clock::now();
    const double tMp4 = seconds(t0, t1), tMkv = seconds(t1, t2), tDecode = seconds(t2, t3);
    std::printf("(a) analysis of %lld frames\n", (long long)decoded);
    std::printf("    count from the MP4 index      %8.3f s  (%lld frames)  ratio %8.1f\n", tMp4, (long long)countMp4,
                tDecode / tMp4);
    std::printf("    count packets of the MKV      %8.3f s  (%lld frames)  ratio %8.1f\n", tMkv, (long long)countMkv,
                tDecode / tMkv);
    std::printf("    decode everything at 4 x 4    %8.3f s  (baseline)\n", tDecode);
    const bool sameCount = countMp4 == decoded && countMkv == decoded;
    const double worstA = std::min(tDecode / tMp4, tDecode / tMkv);
    std::printf("    target >= 10: %s%s\n", worstA >= 10 ? "met" : "NOT met", sameCount ? "" : " (COUNTS DIFFER)");

    // (b) capture pass onto 64 x 48
    constexpr int kW = 64, kH = 48;
    t0 = Clock::now();
    if (!run_ffmpeg({"-i", mp4, "-s", "64x48", "-pix_fmt", "bgr24", "-f", "rawvideo", "-y", "/dev/null"}))
        return 1;
    t1 = Clock::now();
    std::vector<Frame> scene;
    scene.reserve(size_t(decoded));
    int counter = 0;
    media::CaptureSettings s;
    s.gridW = kW;
    s.gridH = kH;
    s.start = 0;
    s.end = int(decoded);
    media::VideoCapturePass pass(s, counter, 0);
    {
        media::FramePump pump(std::make_unique<media::VideoDecoder>(mp4, kW, kH));
        media::DeliveredFrame f;
        while (pump.take(f, true) == media::FramePump::Take::Frame)
            pass.accept(f.n, f.bgr.data(), f.width, f.height, scene);
        if (!pump.error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(pump.error()));
            return 1;
        }
    }
    t2 = Clock::now();
    const double tTool = seconds(t0, t1), tOurs = seconds(t1, t2);
    std::printf("(b) capture pass onto %d x %d\n", kW, kH);
    std::printf("    ffmpeg -s 64x48 -f rawvideo    %8.3f s  (baseline)\n", tTool);
    std::printf("    our capture pass              %8.3f s  (%zu frames)  ratio %6.2f\n", tOurs, scene.size(),
                tTool / tOurs);
    std::printf("    target >= 0.8: %s\n", tTool / tOurs >= 0.8 ? "met" : "NOT met");
    return 0;
}
