/*
 * Turns the typed position, size and display texts into checked values, and runs a screen grab as
 * a source of frames. The constructor opens the x11grab input, gives it to a VideoDecoder that
 * scales to the grid and, when a record path is set, opens an Mp4Recorder of the same size. After
 * that next() pulls a picture, passes it to the recorder and returns it to the caller. The pause,
 * stop and cancel flags are atomics read on each round of its loop, so another thread can steer a
 * running grab.
 */
#include "media/ScreenCapture.h"
#include <QRegularExpression>

namespace media {

namespace {

// At most six digits pass the pattern, so toInt() cannot overflow; a sign, an inner blank or an
// empty field fails before the range test. With the limits 1…8192, " 640 " is trimmed to 640, "-1"
// is reported as not a whole number and "9000" as outside.
int parse_int(const QString& s, int min, int max, const QString& field)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    const QString t = s.trimmed();
    if (!digits.match(t).hasMatch())
        throw TavrinoError(QStringLiteral("%1: \"%2\" is not a whole number").arg(field, s));
    const int v = t.toInt();
    if (v < min || v > max)
        throw TavrinoError(QStringLiteral("%1: %2 is outside %3…%4").arg(field).arg(v).arg(min).arg(max));
    return v;
}

}  // namespace

QPoint parse_position(const QString& text)
{
    // Empty parts are kept by split(): "10," has two parts and fails in parse_int under the
    // field's name, while "1,2,3" fails on the count.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        throw TavrinoError(QStringLiteral("Position \"%1\" is not left,top").arg(text));
    return QPoint(parse_int(parts[0], 0, 32767, QStringLiteral("Position left")),
                  parse_int(parts[1], 0, 32767, QStringLiteral("Position top")));
}

QSize parse_size(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        throw TavrinoError(QStringLiteral("Size \"%1\" is not WIDTHxHEIGHT").arg(text));
    return QSize(parse_int(parts[0], 1, 8192, QStringLiteral("Size width")),
                 parse_int(parts[1], 1, 8192, QStringLiteral("Size height")));
}

QString check_display(const QString& display)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9._-]{0,64}:[0-9]{1,5}(\\.[0-9]{1,3})?$"));
    if (!re.match(display).hasMatch())
        throw TavrinoError(QStringLiteral("\"%1\" is not an X11 display name such as :0").arg(display));
    return display;
}

QString session_display()
{
    return qEnvironmentVariable("DISPLAY");
}

bool wayland_session()
{
    return !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty() ||
           qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

QString wayland_message()
{
    return QStringLiteral("Screen capture needs an X11 session; this is a Wayland session. "
                          "Log in with an X11 (Xorg) session to capture the screen.");
}

ScreenCaptureSource::ScreenCaptureSource(const ScreenCaptureSettings& s) : m_s(s)
{
    init_devices();
    const AVInputFormat* fmt = av_find_input_format("x11grab");
    if (!fmt)
        throw MediaError(QStringLiteral("The FFmpeg libraries have no x11grab screen input"));
    if (s.display.isEmpty())
        throw MediaError(wayland_session() ? wayland_message()
                                           : QStringLiteral("Screen capture needs an X11 display; none is set"));
    const QString display = check_display(s.display);
    if (s.area.width() < 1 || s.area.height() < 1 || s.area.left() < 0 || s.area.top() < 0)
        throw MediaError(QStringLiteral("Cannot capture an empty area"));
    Options o;
    o.set("video_size", QStringLiteral("%1x%2").arg(s.area.width()).arg(s.area.height()));
    o.set("framerate", QStringLiteral("15"));
    o.set("grab_x", int64_t(s.area.left()));
    o.set("grab_y", int64_t(s.area.top()));
    o.set("draw_mouse", int64_t(s.drawMouse ? 1 : 0));
    o.set("show_region", int64_t(s.showRegion ? 1 : 0));
    MediaFile input(display, fmt, o, QStringLiteral("the screen %1").arg(display));
    // One decoding thread, because frame threading would hold back a picture for each extra
    // thread.
    m_grab = std::make_unique<VideoDecoder>(std::move(input), s.gridW, s.gridH, 1);
    if (!s.recordPath.isEmpty())
        m_recorder = std::make_unique<Mp4Recorder>(s.recordPath, s.gridW, s.gridH, 15);
}

ScreenCaptureSource::~ScreenCaptureSource() = default;

bool ScreenCaptureSource::next(std::vector<uint8_t>& bgr)
{
    for (;;) {
        // Tested before the stop flag, so a cancelled run ends without finish() even if stop is
        // set as well.
        if (m_finished || m_cancelled.load())
            return false;
        // With maxFrames 3, three calls return pictures and the fourth finishes the file.
        // m_finished is set first, so later calls return false without a second finish().
        if (m_stop.load() || (m_s.maxFrames > 0 && m_count >= m_s.maxFrames)) {
            m_finished = true;
            if (m_recorder)
                m_recorder->finish();
            return false;
        }
        if (!m_grab->next(bgr))
            throw MediaError(QStringLiteral("The screen input ended unexpectedly"));
        // The input is still read while paused, and the flags are tested again after each dropped
        // picture. Dropped pictures are neither recorded nor counted towards maxFrames.
        if (m_pause.load())
            continue;
        if (m_recorder)
            m_recorder->write(bgr.data());
        ++m_count;
        return true;
    }
}

}  // namespace media
