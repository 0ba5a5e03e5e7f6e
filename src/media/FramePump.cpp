/*
 * Moves frames from a source to a consumer on another thread through a bounded queue. run() fills
 * the queue on the worker, take() empties it, and spent pixel buffers travel back through m_spare
 * for later reads. One mutex guards the queue, the spares, the finished flag and the error text,
 * and one condition variable signals both directions.
 */
#include "media/FramePump.h"

namespace media {

FramePump::FramePump(std::unique_ptr<FrameSource> source, std::function<void()> notify, size_t depth)
    : m_source(std::move(source)), m_notify(std::move(notify)), m_depth(depth < 1 ? 1 : depth)
{
    m_thread = std::thread([this] { run(); });
}

FramePump::~FramePump()
{
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void FramePump::cancel()
{
    m_cancel.store(true);
    if (m_source)
        m_source->cancel();
    // Taking the mutex after setting the flag means the worker is either already waiting or will
    // see the flag, so the notify cannot be missed.
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_cv.notify_all();
}

void FramePump::run()
{
    int n = 0;
    QString error;
    try {
        for (;;) {
            std::vector<uint8_t> buf;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [&] { return m_cancel.load() || m_queue.size() < m_depth; });
                if (m_cancel.load())
                    break;
                if (!m_spare.empty()) {
                    buf = std::move(m_spare.back());
                    m_spare.pop_back();
                }
            }
            // Reads without the mutex, so take() can go on emptying the queue meanwhile.
            if (!m_source->next(buf))
                break;
            DeliveredFrame f{++n, m_source->width(), m_source->height(), std::move(buf)};
            {
                std::lock_guard lock(m_mutex);
                // A cancel during the read has already cleared the queue; pushing now would leave
                // a stale frame in it.
                if (m_cancel.load())
                    break;
                m_queue.push_back(std::move(f));
                m_cv.notify_all();
            }
            if (m_notify)
                m_notify();
        }
    } catch (const TavrinoError& e) {
        error = e.message();
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("Out of memory while reading video frames");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        if (!m_cancel.load())
            m_error = error;
        m_cv.notify_all();
    }
    if (m_notify)
        m_notify();
}

FramePump::Take FramePump::take(DeliveredFrame& f, bool wait)
{
    std::unique_lock lock(m_mutex);
    if (wait)
        m_cv.wait(lock, [&] { return !m_queue.empty() || m_finished; });
    if (!m_queue.empty()) {
        // The caller's old buffer is recycled, so passing the same DeliveredFrame each time saves
        // allocations.
        if (!f.bgr.empty() && m_spare.size() < m_depth)
            m_spare.push_back(std::move(f.bgr));
        f = std::move(m_queue.front());
        m_queue.pop_front();
        m_cv.notify_all();
        return Take::Frame;
    }
    return m_finished ? Take::End : Take::Empty;
}

QString FramePump::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

}  // namespace media
