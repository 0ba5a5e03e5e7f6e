// Our sound decoding and resampling against the ffmpeg command line's
// "-f s16le" output of the same files, which the tests make with ffmpeg.
#include "media/AudioFeed.h"
#include "media_util.h"
#include <QTemporaryDir>

using namespace mediatest;

namespace {

// A stereo tone whose left channel peaks at half and right at a quarter of
// full scale, 2 s, plus a picture track (like a real video).
void make_av(const QString& out, int rate, const QStringList& audio)
{
    // The two expressions parted by a bar become the left and right channels. The audio options
    // follow the picture options because ffmpeg takes the last value given: the WebM case replaces
    // libx264 this way, as WebM cannot hold H.264.
    ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=2", "-f", "lavfi", "-i",
                       QStringLiteral("aevalsrc=0.5*sin(2*PI*440*t)|0.25*sin(2*PI*660*t):s=%1:d=2").arg(rate),
                       "-c:v", "libx264", "-pix_fmt", "yuv420p"} +
           audio + QStringList{"-shortest", out});
}

// Gives the samples interleaved, left then right for stereo. The bytes are copied as they come,
// which relies on a little-endian machine. If ffmpeg gives no output, the result is empty.
std::vector<int16_t> reference_pcm(const QString& file, int rate, int channels)
{
    const QByteArray raw = ffmpeg({"-i", file, "-f", "s16le", "-ac", QString::number(channels), "-ar",
                                   QString::number(rate), "-"});
    std::vector<int16_t> s(size_t(raw.size()) / 2);
    std::memcpy(s.data(), raw.constData(), s.size() * 2);
    return s;
}

// Relies on next() appending to the vector and returning false at the end of the sound, so the
// loop needs no body.
std::vector<int16_t> decode_all(media::AudioDecoder& d)
{
    std::vector<int16_t> out;
    while (d.next(out)) {
    }
    return out;
}

// Largest difference between two samples at the same index. Different lengths give -1, which
// cannot be taken for a match; two empty vectors give 0, so callers have to make sure that there
// is sound at all.
int worst(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    if (a.size() != b.size())
        return -1;
    int m = 0;
    // The samples are widened to int first, as a difference can reach 65535, which int16_t cannot
    // hold.
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

struct SoundCase {
    const char* name;
    const char* file;
    int fileRate;
    QStringList audio;
    int rate, channels;  // what we ask for (rate 0: the stream's)
};
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class Sound : public ::testing::TestWithParam<SoundCase> {};

// Compares the whole decoded sound with the reference, sample by sample and with no tolerance, so
// the resampling and channel mixing have to give the very same numbers as the command line.
TEST_P(Sound, EverySampleEqualsTheFfmpegTool)
{
    const SoundCase& c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(c.file));
    make_av(file, c.fileRate, c.audio);
    media::AudioDecoder d(file, c.rate, c.channels);
    const int rate = c.rate ? c.rate : c.fileRate;
    EXPECT_EQ(d.rate(), rate);
    const std::vector<int16_t> want = reference_pcm(file, rate, c.channels);
    // Guards against an empty reference, which would match an empty result. Two seconds give about
    // 2 × rate values even in mono, so more than one times the rate is a sure lower bound.
    ASSERT_GT(want.size(), size_t(rate));
    const std::vector<int16_t> got = decode_all(d);
    // Checked apart from the difference so that a failure shows both lengths and not only -1.
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(worst(got, want), 0);
    // The position counts sample frames, one value for each channel: 192000 stereo values at 48000
    // Hz are 96000 frames, or 2 s.
    EXPECT_NEAR(d.position(), double(got.size() / c.channels) / rate, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Sound,
    ::testing::Values(SoundCase{"pcm_mkv_own_rate", "a.mkv", 48000, {"-c:a", "pcm_s16le"}, 0, 2},
                      SoundCase{"aac_mp4_own_rate", "a.mp4", 44100, {"-c:a", "aac", "-b:a", "128k"}, 0, 2},
                      SoundCase{"aac_mp4_to_48k", "a.mp4", 44100, {"-c:a", "aac", "-b:a", "128k"}, 48000, 2},
                      SoundCase{"mono_flac_mkv_to_stereo_48k", "a.mkv", 22050, {"-c:a", "flac", "-ac", "1"}, 48000, 2},
                      SoundCase{"vorbis_webm_to_mono", "a.webm", 48000, {"-c:v", "libvpx-vp9", "-deadline", "realtime",
                                                                         "-c:a", "libvorbis"}, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Uncompressed sound is used so that the samples after a seek can be compared exactly with the
// tail of the full sound. Each time gets a new decoder, so no seek depends on the one before.
TEST(SoundSeek, ContinuesWithTheSampleAtTheTime)
{
    QTemporaryDir dir;
    // MOV times its sound in samples (Matroska only to the millisecond).
    const QString file = dir.filePath(QStringLiteral("a.mov"));
    make_av(file, 48000, {"-c:a", "pcm_s16le"});
    const std::vector<int16_t> all = reference_pcm(file, 48000, 2);
    for (const double at : {1.0, 0.5125, 1.9}) {
        media::AudioDecoder d(file);
        d.seek(at);
        EXPECT_DOUBLE_EQ(d.position(), at);
        const std::vector<int16_t> rest = decode_all(d);
        // Turns the time into an index into interleaved stereo: 0.5125 s is frame 24600, so index
        // 49200. Rounding matters because the product may fall just below a whole number, and
        // cutting it off would then start one frame early.
        const size_t from = size_t(std::llround(at * 48000)) * 2;
        // This must stop the test on a mismatch, since std::equal below takes its length from the
        // first range alone and could read past the end of the other.
        ASSERT_EQ(rest.size(), all.size() - from) << at;
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), all.begin() + std::ptrdiff_t(from))) << at;
    }
}

// Changing the speed also changes the pitch, as with a tape. The reference gets this from
// asetrate, which relabels the samples without touching them: 2 × 44100 = 88200 Hz, so the
// resampled result lasts half as long.
TEST(SoundSpeed, PlaysFasterOrSlowerAsTheFfmpegToolWithAChangedRate)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.mp4"));
    make_av(file, 44100, {"-c:a", "aac"});
    // The sound taken as recorded at speed × 44100 Hz, resampled to 48000 Hz.
    for (const auto& [speed, rateText] : std::vector<std::pair<double, const char*>>{{2.0, "88200"}, {0.5, "22050"}, {16.0, "705600"}}) {
        const QByteArray raw = ffmpeg({"-i", file, "-af", QStringLiteral("asetrate=%1").arg(QLatin1String(rateText)), "-f",
                                       "s16le", "-ac", "2", "-ar", "48000", "-"});
        std::vector<int16_t> want(size_t(raw.size()) / 2);
        std::memcpy(want.data(), raw.constData(), want.size() * 2);
        media::AudioDecoder d(file, 48000, 2, speed);
        const std::vector<int16_t> got = decode_all(d);
        EXPECT_EQ(got.size(), want.size()) << speed;
        EXPECT_EQ(worst(got, want), 0) << speed;
        // Two seconds of the stream, played in 2 / speed seconds.
        EXPECT_NEAR(d.position(), 2.0, 0.03) << speed;
    }
}

TEST(SoundFeed, ReadsTheSamplesInBlocksWithTheirPeaks)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.mkv"));
    make_av(file, 48000, {"-c:a", "pcm_s16le"});
    const std::vector<int16_t> all = reference_pcm(file, 48000, 2);
    media::AudioFeed feed(std::make_unique<media::AudioDecoder>(file));
    // An odd request is cut to whole sample frames.
    std::vector<int16_t> got(4800 * 2 + 1);
    ASSERT_EQ(feed.read(reinterpret_cast<char*>(got.data()), 4800 * 4 + 3), 4800 * 4);
    // Frames are counted, not bytes or single values: 19200 bytes at 2 channels of 2 bytes are
    // 4800 frames.
    EXPECT_EQ(feed.framesRead(), 4800);
    // 0.1 s of the tone: both sines pass their peak.
    const media::StereoPeak want = media::peak_levels(all.data(), 4800, 2);
    EXPECT_EQ(feed.lastPeak().left, want.left);
    EXPECT_EQ(feed.lastPeak().right, want.right);
    EXPECT_EQ(media::level_percent(feed.lastPeak().left), 50);
    EXPECT_EQ(media::level_percent(feed.lastPeak().right), 25);
    const QByteArray rest = feed.readAll();
    EXPECT_TRUE(feed.finished());
    // The left side is in bytes and the vector in samples, hence the last factor 2. The 4800 × 2
    // samples of the first read must not come again.
    ASSERT_EQ(size_t(rest.size()), (all.size() - 4800 * 2) * 2);
    EXPECT_EQ(std::memcmp(rest.constData(), all.data() + 4800 * 2, size_t(rest.size())), 0);
}

TEST(SoundLevels, PeaksAndPercentages)
{
    const int16_t stereo[] = {100, -200, -32768, 5, 16384, 0};
    // Three frames: left has 100, -32768 and 16384, right has -200, 5 and 0. The left peak 32768
    // is one more than int16_t can hold, so the peak needs a wider type.
    const media::StereoPeak p = media::peak_levels(stereo, 3, 2);
    EXPECT_EQ(p.left, 32768);
    EXPECT_EQ(p.right, 200);
    const media::StereoPeak m = media::peak_levels(stereo, 3, 1);  // mono: the first three samples
    EXPECT_EQ(m.left, 32768);
    EXPECT_EQ(m.right, 32768);
    // peak × 100 / 32768, rounded half away from zero.
    for (const auto& [peak, percent] : std::vector<std::pair<int, int>>{{0, 0}, {163, 0}, {164, 1}, {16384, 50}, {32767, 100}, {32768, 100}})
        EXPECT_EQ(media::level_percent(peak), percent) << peak;
}

TEST(SoundRefused, NoSoundOrNoMediaIsAClearError)
{
    QTemporaryDir dir;
    const QString silent = dir.filePath(QStringLiteral("v.mp4"));
    make_video(silent, QStringLiteral("testsrc2=s=160x120:r=25:d=0.4"), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    EXPECT_FALSE(media::AudioDecoder::has_audio(silent));
    // The message is checked as well as the type, so the exception is caught by hand; getting past
    // the constructor counts as a failure.
    try {
        media::AudioDecoder d(silent);
        ADD_FAILURE() << "opened a file without sound";
    } catch (const media::MediaError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("has no sound"))) << e.message().toStdString();
    }
    // Plain text under a sound file's name: the name alone must not make it pass as sound. The
    // file is closed before use so that the buffered text is on disk.
    QFile junk(dir.filePath(QStringLiteral("notes.wav")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray("not a sound\n").repeated(50));
    junk.close();
    EXPECT_FALSE(media::AudioDecoder::has_audio(junk.fileName()));
    EXPECT_THROW(media::AudioDecoder(junk.fileName()), media::MediaError);
    EXPECT_THROW(media::AudioDecoder(dir.filePath(QStringLiteral("missing.mp4"))), media::MediaError);

    // A file cut in half never hangs: it is refused with a reason, or gives
    // fewer samples than the whole file.
    const QString whole = dir.filePath(QStringLiteral("w.mkv"));
    make_av(whole, 48000, {"-c:a", "aac"});
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray half = in.read(in.size() / 2);
    QFile cut(dir.filePath(QStringLiteral("cut.mkv")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(half);
    cut.close();
    try {
        media::AudioDecoder d(cut.fileName());
        const std::vector<int16_t> got = decode_all(d);
        EXPECT_GT(got.size(), 0u);
        // The whole file holds 2 s × 48000 Hz × 2 channels = 192000 values, and half of it must
        // give fewer.
        EXPECT_LT(got.size(), size_t(2 * 48000 * 2));
    } catch (const media::MediaError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
}

}  // namespace
