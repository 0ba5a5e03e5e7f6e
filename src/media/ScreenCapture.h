#pragma once
// Grabbing a rectangle of an X11 screen at 15 frames per second (with the
// cursor and a frame drawn around the area), scaled to the grid, and
// optionally recorded as an MP4 file.
#include "media/FramePump.h"
#include "media/Mp4Recorder.h"
#include <QRect>
#include <QString>
#include <atomic>
#include <optional>

namespace media {

// Parses the typed fields: "left,top" and "WxH", plain decimal integers
// only, each within the limits of a screen (0…32767, sizes 1…8192). Throws
// TavrinoError naming the field; the text never reaches FFmpeg.
QPoint parse_position(const QString& text);
QSize parse_size(const QString& text);
// A display name such as ":0" or ":99.0"; throws TavrinoError otherwise.
QString check_display(const QString& display);
// The display of this session ($DISPLAY), or empty.
QString session_display();
// A Wayland session: its X11 display (if any) shows only X11 programs, so
// grabbing the screen needs an X11 session.
bool wayland_session();
// The text shown when screen capture is refused for a Wayland session.
QString wayland_message();

struct ScreenCaptureSettings {
    QString display;       // ":0"
    QRect area;            // screen pixels
    int gridW = 0, gridH = 0;
    QString recordPath;    // empty: nothing is encoded
    int64_t maxFrames = 0; // 0: until stopped
    bool showRegion = true;
    bool drawMouse = true;
};

class ScreenCaptureSource : public FrameSource {
public:
    // Opens the grabber and the recording; throws MediaError.
    explicit ScreenCaptureSource(const ScreenCaptureSettings& s);
    ~ScreenCaptureSource() override;

    bool next(std::vector<uint8_t>& bgr) override;
    int width() const override { return m_s.gridW; }
    int height() const override { return m_s.gridH; }
    // Ends next() without finishing the recording, also while paused.
    void cancel() override { m_cancelled = true; }

    // Shared with the user-interface thread. While paused the grabbed
    // pictures are dropped; stop ends the run after finishing the recording.
    std::atomic<bool>& pauseFlag() { return m_pause; }
    std::atomic<bool>& stopFlag() { return m_stop; }
    const Mp4Recorder* recorder() const { return m_recorder.get(); }

private:
    ScreenCaptureSettings m_s;
    std::unique_ptr<VideoDecoder> m_grab;
    std::unique_ptr<Mp4Recorder> m_recorder;
    std::atomic<bool> m_pause{false}, m_stop{false}, m_cancelled{false};
    int64_t m_count = 0;
    bool m_finished = false;
};

}  // namespace media
