// Damaged and hostile inputs end in a clear MediaError, never a crash or hang.
#include "media/FramePump.h"
#include "media/VideoDecoder.h"
#include "media_util.h"
#include <QTemporaryDir>

using namespace mediatest;

namespace {

// Returns the full path of the new file; the QFile closes on return, so the bytes are on disk for
// the caller. The checks are EXPECT because ASSERT works only in functions that return void.
QString write_file(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
}

QByteArray read_file(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Opening throws MediaError whose text contains every fragment.
void expect_open_fails(const QString& path, const QStringList& fragments)
{
    try {
        media::MediaFile f(path);
        ADD_FAILURE() << "opened " << path.toStdString();
    } catch (const media::MediaError& e) {
        // Each fragment is checked by itself, so one run reports every missing one, together with
        // the whole message.
        for (const QString& frag : fragments)
            EXPECT_TRUE(e.message().contains(frag)) << e.message().toStdString();
    }
}

TEST(HostileMedia, FilesThatCannotBeOpenedNameTheFileAndTheReason)
{
    QTemporaryDir dir;
    // A truncated MP4: ffmpeg writes the index at the end, so half a file has none.
    const QString mp4 = dir.filePath(QStringLiteral("whole.mp4"));
    make_video(mp4, QStringLiteral("testsrc2=s=320x240:r=25:d=1"), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const QByteArray whole = read_file(mp4);
    const QString cut = write_file(dir, "cut.mp4", whole.left(whole.size() / 2));
    expect_open_fails(cut, {QStringLiteral("cut.mp4"), QStringLiteral("Invalid data")});

    // Plain text under a video name: the extension alone must not be enough to open it.
    const QString text = write_file(dir, "notes.mp4", QByteArray("These are not the frames you are looking for.\n").repeated(40));
    expect_open_fails(text, {QStringLiteral("notes.mp4"), QStringLiteral("Invalid data")});

    expect_open_fails(dir.filePath(QStringLiteral("missing.mp4")), {QStringLiteral("missing.mp4"), QStringLiteral("No such file")});

    // A sound file that ffmpeg can read, so the refusal has to come from the missing video stream
    // and not from a parsing error.
    const QString audio = dir.filePath(QStringLiteral("sound.m4a"));
    make_video(audio, QStringLiteral("sine=frequency=440:duration=0.5"), {"-c:a", "aac"});
    expect_open_fails(audio, {QStringLiteral("sound.m4a"), QStringLiteral("has no video stream")});

    // The header of a raw video claims 16000 × 16000 pixels.
    const QString huge = write_file(dir, "huge.y4m", QByteArray("YUV4MPEG2 W16000 H16000 F25:1 Ip A1:1 C420jpeg\nFRAME\n") +
                                                         QByteArray(4096, '\x80'));
    // One 4:2:0 picture of that size would take 16000 · 16000 · 3 / 2 = 384 000 000 bytes, while
    // the file holds 4096 after its FRAME line. The message must name the claimed size, not the
    // lack of data.
    expect_open_fails(huge, {QStringLiteral("huge.y4m"), QStringLiteral("16000 × 16000")});
}

TEST(HostileMedia, NamesAreFilesNotProtocols)
{
    QTemporaryDir dir;
    // This file does exist, so a reading as protocol would open it and expect_open_fails would
    // report that.
    const QString inner = dir.filePath(QStringLiteral("a.mkv"));
    make_video(inner, QStringLiteral("testsrc2=s=64x48:r=25:d=0.2"), {"-c:v", "libx264"});
    // Read as a protocol this would open a.mkv; as a file name it does not exist.
    expect_open_fails(QStringLiteral("concat:") + inner, {QStringLiteral("No such file")});
}

TEST(HostileMedia, AFileWithoutFramesDeliversNone)
{
    QTemporaryDir dir;
    // A complete header with no FRAME after it. Such a file opens normally, counts 0 frames, and
    // its first take is End without an error text, unlike the files above that are refused on
    // opening.
    const QString empty = write_file(dir, "empty.y4m", QByteArray("YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg\n"));
    media::MediaFile f(empty);
    EXPECT_EQ(f.countFrames(), 0);
    media::FramePump pump(std::make_unique<media::VideoDecoder>(empty, 8, 6));
    media::DeliveredFrame frame;
    EXPECT_EQ(pump.take(frame, true), media::FramePump::Take::End);
    EXPECT_TRUE(pump.error().isEmpty());
}

TEST(HostileMedia, DamagedFramesInTheMiddleEndTheRunWithoutACrash)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mkv"));
    make_video(path, QStringLiteral("testsrc2=s=320x240:r=25:d=1"), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    QByteArray bytes = read_file(path);
    // Overwrite the middle third with noise and cut the tail.
    uint32_t x = 12345;
    // The generator starts from a fixed value, so the noise is the same on every run. For a file
    // of 30 000 bytes it covers 10 000 to 19 999, and the cut below leaves 25 000. The start of
    // the file stays whole, so the decoder has a header to open.
    for (qsizetype i = bytes.size() / 3; i < 2 * bytes.size() / 3; ++i) {
        x = x * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a generator repeat after a short
        // period.
        bytes[i] = char(x >> 24);
    }
    const QString bad = write_file(dir, "bad.mkv", bytes.left(bytes.size() * 5 / 6));
    media::FramePump pump(std::make_unique<media::VideoDecoder>(bad, 32, 24));
    media::DeliveredFrame frame;
    int n = 0;
    while (pump.take(frame, true) == media::FramePump::Take::Frame)
        ++n;
    // The undamaged clip has 25 frames. How many survive is left open, even none; what matters is
    // that the loop above ends and that some are lost.
    EXPECT_LT(n, 25);
}

TEST(HostileMedia, OutputSizesAreChecked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mkv"));
    make_video(path, QStringLiteral("testsrc2=s=64x48:r=25:d=0.2"), {"-c:v", "libx264"});
    // The clip itself is good, so the exception can only come from the size: a zero on either
    // side, a negative width, and a width that is too large even at a height of 10.
    for (QSize s : {QSize(0, 10), QSize(10, 0), QSize(-1, 5), QSize(20000, 10)})
        EXPECT_THROW(media::VideoDecoder(path, s.width(), s.height()), media::MediaError) << s.width() << "x" << s.height();
}

}  // namespace
