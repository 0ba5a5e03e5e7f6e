// Animation files written here byte by byte; expected cells worked from the
// bytes (doubled modulo 256, nearest file pixel).
#include "effects/AnimationFile.h"
#include "effects_util.h"
#include "model/errors.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds animation files in memory, a 14-byte header followed by three bytes per pixel, and
// compares what the reader and importer return with cells worked out separately from the raw
// bytes. make() fills the frames with repeatable noise, read() parses them, and expectFrame()
// checks an imported frame cell by cell through expected(), which holds the test's own copy of the
// scaling and channel rules. Later tests patch single pixels or header fields to reach the
// wrap-around and refusal cases.
struct Anim {
    int N, H, W;
    QByteArray bytes;  // header and frames
    // Frames follow one another, each row by row with r, g, b interleaved. For H = 5 and W = 7,
    // at(2, 1, 0, 0) is byte 14 + ((2 * 5 + 0) * 7 + 1) * 3 = 227. The cast matters because char
    // may be signed.
    uint8_t at(int k, int x, int y, int c) const { return uint8_t(bytes[14 + ((qsizetype(k) * H + y) * W + x) * 3 + c]); }
};

Anim make(int N, int H, int W, unsigned seed = 1)
{
    Anim a{N, H, W, QByteArray(14 + qsizetype(N) * H * W * 3, '\0')};
    // Header numbers are 16 bits with the high byte first, so 300 is stored as 01 2c.
    auto put16 = [&](int at, int v) {
        a.bytes[at] = char(v >> 8);
        a.bytes[at + 1] = char(v & 0xff);
    };
    a.bytes[0] = 'x';
    a.bytes[1] = 'y';
    put16(2, N);
    put16(4, H);
    put16(6, W);
    for (int i = 8; i < 14; ++i)
        a.bytes[i] = char(0xa5);  // ignored
    // The same seed gives the same file on each run. The top byte is used because the low bits of
    // such a generator repeat after short periods.
    uint32_t s = seed;
    for (qsizetype i = 14; i < a.bytes.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        a.bytes[i] = char(s >> 24);
    }
    return a;
}

effects::AnimationFile read(const Anim& a)
{
    return effects::read_animation(a.bytes, QStringLiteral("clip.tol"));
}

// Integer division rounds down to the file pixel and stays below W while x < w. A width of 13
// shrunk to 4 reads columns 0, 3, 6 and 9.
Colour expected(const Anim& a, int k, int x, int y, int w, int h, bool white)
{
    const int fx = x * a.W / w, fy = y * a.H / h;
    const auto r = uint8_t(a.at(k, fx, fy, 0) * 2 % 256), g = uint8_t(a.at(k, fx, fy, 1) * 2 % 256),
               b = uint8_t(a.at(k, fx, fy, 2) * 2 % 256);
    // Grey is judged after doubling, so 128, 0, 0 counts as grey: 256 wraps to 0.
    return white && r == g && g == b ? Colour{0, 0, 0, r} : Colour{r, g, b, 0};
}

// The size is asserted before any indexing. A failed ASSERT leaves only this helper, so the
// calling test goes on with its next frame.
void expectFrame(const Anim& a, int k, const Frame& f, int w, int h, bool white)
{
    ASSERT_EQ(f.size(), size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(f[size_t(y * w + x)], expected(a, k, x, y, w, h, white)) << "frame " << k << " cell " << x << "," << y;
}

TEST(AnimationFile, ReadsTheHeaderAndDoublesTheColours)
{
    // Three different sizes make swapped header fields show, and reading frame 2, the last, tests
    // the step from frame to frame.
    const Anim a = make(3, 5, 7);
    const effects::AnimationFile f = read(a);
    EXPECT_EQ(f.N, 3);
    EXPECT_EQ(f.H, 5);
    EXPECT_EQ(f.W, 7);
    const QImage img = f.frame(2);
    ASSERT_EQ(img.size(), QSize(7, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(img.pixel(x, y), qRgb(a.at(2, x, y, 0) * 2 % 256, a.at(2, x, y, 1) * 2 % 256, a.at(2, x, y, 2) * 2 % 256));
}

TEST(AnimationFile, ImportsRangesInclusiveOntoAnyGrid)
{
    const Anim a = make(10, 9, 13);
    const effects::AnimationFile f = read(a);
    struct Case {
        const char* name;
        int first, last, w, h;
        int count;
    };
    // first and last count from 0, while the case name "start 4 end 6" counts from 1. With 10
    // frames, 8 to 20 leaves frames 8 and 9.
    const Case cases[] = {
        {"every frame", 0, 9, 13, 9, 10},
        {"start 4 end 6", 3, 5, 13, 9, 3},
        {"one frame", 7, 7, 5, 4, 1},
        {"enlarged, uneven", 2, 3, 31, 20, 2},
        {"shrunk", 0, 1, 4, 3, 2},
        {"end past the file clipped", 8, 20, 6, 6, 2},
        {"start after end", 5, 4, 6, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool white : {false, true}) {
            const auto frames = effects::import_animation(f, c.first, c.last, c.w, c.h, white);
            ASSERT_EQ(frames.size(), size_t(c.count));
            for (int i = 0; i < c.count; ++i)
                expectFrame(a, c.first + i, frames[size_t(i)], c.w, c.h, white);
        }
    }
}

TEST(AnimationFile, ChannelRulesAndDoubling)
{
    struct Case {
        uint8_t r, g, b;
        Colour rgb, w;
    };
    const Case cases[] = {
        {100, 100, 100, {200, 200, 200, 0}, {0, 0, 0, 200}},
        {100, 0, 50, {200, 0, 100, 0}, {200, 0, 100, 0}},
        {200, 200, 200, {144, 144, 144, 0}, {0, 0, 0, 144}},  // 400 modulo 256
        {0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {128, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},  // doubled to 0: grey
        {127, 255, 1, {254, 254, 2, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Anim a = make(1, 1, 1);
        a.bytes[14] = char(c.r);
        a.bytes[15] = char(c.g);
        a.bytes[16] = char(c.b);
        const effects::AnimationFile f = read(a);
        Frame rgb, w;
        effects::animation_to_grid(f, 0, 2, 2, false, rgb);
        effects::animation_to_grid(f, 0, 2, 2, true, w);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rgb[size_t(i)], c.rgb) << int(c.r) << "," << int(c.g) << "," << int(c.b);
            // The w column counts only when the three doubled values agree. 127, 255, 1 doubles to
            // 254, 254, 2, so the rgb colour is wanted in both modes.
            const Colour wantW = c.r * 2 % 256 == c.g * 2 % 256 && c.g * 2 % 256 == c.b * 2 % 256 ? c.w : c.rgb;
            EXPECT_EQ(w[size_t(i)], wantW);
        }
    }
}

TEST(AnimationFile, SixteenOntoThirtyTwoCoversTwoByTwoCells)
{
    const Anim a = make(1, 16, 16, 7);
    Frame f;
    effects::animation_to_grid(read(a), 0, 32, 32, false, f);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int fx = x / 2, fy = y / 2;
            const Colour want{uint8_t(a.at(0, fx, fy, 0) * 2), uint8_t(a.at(0, fx, fy, 1) * 2),
                               uint8_t(a.at(0, fx, fy, 2) * 2), 0};
            ASSERT_EQ(f[size_t(y * 32 + x)], want) << x << "," << y;
        }
}

TEST(AnimationFile, RefusesHeadersTheBytesDoNotHold)
{
    const Anim good = make(4, 3, 5);
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray mentions;
    };
    // Patches a copy, so good stays intact for the other cases and the last check.
    auto with16 = [&](int at, int v) {
        QByteArray b = good.bytes;
        b[at] = char(v >> 8);
        b[at + 1] = char(v & 0xff);
        return b;
    };
    // The good file has 14 + 4 * 3 * 5 * 3 = 194 bytes. With one byte cut off, the message must
    // still name the 194 needed; with five frames declared it must name 239.
    const Case cases[] = {
        {"empty", QByteArray(), "14"},
        {"header cut short", good.bytes.left(13), "13"},
        {"one frame byte missing", good.bytes.left(good.bytes.size() - 1), QByteArray::number(good.bytes.size())},
        {"more frames than bytes", with16(2, 5), QByteArray::number(14 + 5 * 3 * 5 * 3)},
        {"huge width", with16(6, 65535), "65535"},
        {"no frames", with16(2, 0), "0 frames"},
        {"no height", with16(4, 0), "no frames"},
        {"no width", with16(6, 0), "no frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            effects::read_animation(c.bytes, QStringLiteral("bad.mvx"));
            ADD_FAILURE() << "accepted";
        } catch (const FileFormatError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("bad.mvx"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.mentions))) << e.message().toStdString();
        }
    }
    // Trailing bytes after the frames are ignored.
    EXPECT_EQ(effects::read_animation(good.bytes + "tail", QStringLiteral("x")).frames, good.bytes.mid(14));
}

TEST(AnimationFile, LoadsFromAFileAndNamesAMissingOne)
{
    QTemporaryDir dir;
    const Anim a = make(2, 4, 4);
    const QString path = dir.filePath(QStringLiteral("clip.mvx"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(a.bytes), a.bytes.size());
    // Closing flushes the buffered bytes; without it the loader could find a short file.
    out.close();
    EXPECT_EQ(effects::load_animation(path).frames, a.bytes.mid(14));
    EXPECT_THROW(effects::load_animation(dir.filePath(QStringLiteral("none.tol"))), TavrinoError);
}

}  // namespace
