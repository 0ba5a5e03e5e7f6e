/*
 * Picks grid cells out of video pictures and decides which pictures of a pass enter the scene.
 * VideoCapturePass::accept filters by range and multiple, samples the picture with sample_frame
 * and inserts the result at a position that moves forward. capture_frame_bound and
 * check_capture_memory work on counts and sizes alone, so a capture can be judged before any
 * picture is read.
 */
#include "media/FrameSampling.h"
#include "model/errors.h"
#include <QFile>
#include <algorithm>
#include <unistd.h>

namespace media {

int pixel_step(int srcW, int srcH, int gridW, int gridH)
{
    if (gridW < 1 || gridH < 1 || srcW < 1 || srcH < 1)
        return 1;
    // 1920 × 1080 on a 192 × 108 grid gives 10 both ways, so the step is 10; on 192 × 100 the
    // height does not divide and the step is 1.
    if (srcH % gridH == 0 && srcW % gridW == 0 && srcH / gridH == srcW / gridW)
        return std::max(1, srcW / gridW);
    return 1;
}

Frame sample_frame(const uint8_t* bgr, int srcW, int srcH, int gridW, int gridH, int step, bool whiteChannel)
{
    // Tests the last cell taken, not gridW · step: 4 cells at step 3 need pixel 9, so a width of
    // 10 is enough. The products are 64-bit so that large steps cannot overflow.
    if (gridW < 1 || gridH < 1 || step < 1 || int64_t(gridW - 1) * step >= srcW || int64_t(gridH - 1) * step >= srcH)
        throw TavrinoError(QStringLiteral("A picture of %1 × %2 pixels cannot fill a grid of %3 × %4 cells at a pixel step of %5")
                               .arg(srcW)
                               .arg(srcH)
                               .arg(gridW)
                               .arg(gridH)
                               .arg(step));
    Frame f(size_t(gridW) * size_t(gridH));
    Colour* out = f.data();
    const size_t stride = size_t(srcW) * 3;
    for (int y = 0; y < gridH; ++y) {
        const uint8_t* row = bgr + size_t(y) * size_t(step) * stride;
        for (int x = 0; x < gridW; ++x) {
            const uint8_t* px = row + size_t(x) * size_t(step) * 3;
            *out++ = whiteChannel ? Colour{0, 0, 0, px[2]} : Colour{px[2], px[1], px[0], 0};
        }
    }
    return f;
}

VideoCapturePass::VideoCapturePass(const CaptureSettings& s, int& counter, int position)
    : m_s(s), m_counter(counter), m_pos(std::max(0, position))
{
}

int VideoCapturePass::accept(int n, const uint8_t* bgr, int srcW, int srcH, std::vector<Frame>& frames)
{
    if (n < m_s.start || n > m_s.end)
        return 0;
    if (m_s.multiple > 0) {
        // With multiple 3 and a counter of 0, frames 1 to 3 only raise the counter and frame 4 is
        // captured, then 7, 10 and so on. A counter that starts at 3 captures the first frame at
        // once. Frames outside the range leave it unchanged.
        const bool write = m_counter >= m_s.multiple;
        if (write)
            m_counter = 0;
        ++m_counter;
        if (!write)
            return 0;
    }
    Frame f = sample_frame(bgr, srcW, srcH, m_s.gridW, m_s.gridH, m_s.step, m_s.whiteChannel);
    // The scene may have shrunk since the position was taken.
    m_pos = std::min(m_pos, int(frames.size()));
    // A multiple of -2 gives 2 extra copies, so 3 equal frames go in and m_pos moves by 3, while
    // m_zj rises by one.
    const int copies = m_s.multiple < 0 ? -m_s.multiple : 0;
    frames.insert(frames.begin() + m_pos, size_t(copies) + 1, f);
    m_pos += copies + 1;
    ++m_zj;
    return copies + 1;
}

int64_t capture_frame_bound(int64_t count, int start, int end, int multiple)
{
    const int64_t first = std::max<int64_t>(start, 1);
    const int64_t last = std::min<int64_t>(end, count);
    if (last < first)
        return 0;
    const int64_t inRange = last - first + 1;
    // The extra one covers a counter that is already full at the start: 10 frames at multiple 3
    // can capture 1, 4, 7 and 10, which is 10 / 3 + 1 = 4.
    if (multiple > 0)
        return inRange / multiple + 1;
    return inRange * (1 + (multiple < 0 ? -int64_t(multiple) : 0));
}

int64_t available_memory()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd()) {
            const QByteArray line = f.readLine(256);
            if (line.startsWith("MemAvailable:")) {
                bool ok = false;
                const qint64 kb = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
                if (ok)
                    return kb * 1024;
            }
        }
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? int64_t(pages) * size : -1;
}

void check_capture_memory(int64_t frames, int gridW, int gridH, int64_t available)
{
    if (available < 0 || frames <= 0)
        return;
    const int64_t perFrame = int64_t(gridW) * gridH * int64_t(sizeof(Colour));
    const double need = double(frames) * double(perFrame);
    // Dividing avoids the overflow that frames · perFrame could cause; the double above serves the
    // message only. At 40000 bytes a frame and 1000000 available, 25 frames pass and 26 are
    // refused.
    if (perFrame > 0 && frames > available / perFrame)
        throw TavrinoError(QStringLiteral("The capture would need %1 frames × %2 × %3 cells × 4 bytes = %4 MB, "
                                          "but only %5 MB of memory are free")
                               .arg(frames)
                               .arg(gridW)
                               .arg(gridH)
                               .arg(need / (1024 * 1024), 0, 'f', 0)
                               .arg(available / (1024 * 1024)));
}

}  // namespace media
