#pragma once
// Test videos made with the ffmpeg command line, and its decoded frames as
// the reference our decoder must match.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <gtest/gtest.h>

namespace mediatest {

// Runs the ffmpeg command line; its standard output is returned.
inline QByteArray ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                   QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")} +
                                          args);
    if (!p.waitForStarted()) {
        ADD_FAILURE() << "the ffmpeg command line is not installed (scripts/deps.sh installs it)";
        return {};
    }
    p.waitForFinished(120000);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << "ffmpeg " << args.join(QLatin1Char(' ')).toStdString() << ": "
                               << p.readAllStandardError().toStdString();
    return out;
}

// Makes a video from a lavfi source ("testsrc2=s=640x480:r=25:d=1").
inline void make_video(const QString& out, const QString& source, const QStringList& encode)
{
    ffmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source} + encode +
           QStringList{out});
}

// Every frame of a file scaled to w × h in bgr24, one after the other, as
// "ffmpeg -i FILE -s WxH -pix_fmt bgr24 -f rawvideo -" gives them (each
// decoded frame once).
inline QByteArray reference_frames(const QString& file, int w, int h)
{
    return ffmpeg({QStringLiteral("-i"), file, QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
                   QStringLiteral("-s"), QStringLiteral("%1x%2").arg(w).arg(h), QStringLiteral("-pix_fmt"),
                   QStringLiteral("bgr24"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")});
}

// Largest difference of any byte; -1 when the sizes differ.
inline int max_difference(const uint8_t* a, const uint8_t* b, size_t n)
{
    int m = 0;
    for (size_t i = 0; i < n; ++i)
        m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

// Sets the display matrix of the first track of an MP4 written by ffmpeg to
// a turn of 90, 180 or 270 degrees clockwise, as phones record it.
inline void set_mp4_rotation(const QString& path, int degrees)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray d = f.readAll();
    const qsizetype i = d.indexOf("tkhd");
    ASSERT_GT(i, 4);
    ASSERT_EQ(d[i + 4], char(0));  // version 0 box
    const qsizetype off = i - 4 + 48;
    const int32_t one = 65536;
    int32_t m[9] = {one, 0, 0, 0, one, 0, 0, 0, 1 << 30};
    if (degrees == 90) {
        m[0] = 0; m[1] = one; m[3] = -one; m[4] = 0;
    } else if (degrees == 180) {
        m[0] = -one; m[4] = -one;
    } else if (degrees == 270) {
        m[0] = 0; m[1] = -one; m[3] = one; m[4] = 0;
    }
    for (int k = 0; k < 9; ++k)
        for (int b = 0; b < 4; ++b)
            d[off + k * 4 + b] = char(uint32_t(m[k]) >> (24 - 8 * b));
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(d), d.size());
}

}  // namespace mediatest
