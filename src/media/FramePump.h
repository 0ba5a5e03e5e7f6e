#pragma once
// Runs a FrameSource on a worker thread and hands its frames to one consumer
// in order through a short queue; the worker waits while the queue is full,
// so a slow consumer never makes frames pile up in memory.
#include "media/VideoDecoder.h"
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace media {

struct DeliveredFrame {
    int n = 0;  // 1 for the first frame
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;
};

class FramePump {
public:
    // notify runs on the worker whenever a frame or the end becomes
    // available (a GUI posts an event to its own thread there). May be empty.
    explicit FramePump(std::unique_ptr<FrameSource> source, std::function<void()> notify = {}, size_t depth = 8);
    ~FramePump();  // cancels and joins
    FramePump(const FramePump&) = delete;
    FramePump& operator=(const FramePump&) = delete;

    enum class Take { Frame, End, Empty };
    // Next frame, or End once every frame is taken and the source finished
    // (or failed, or was cancelled). `wait` blocks until one of the two.
    Take take(DeliveredFrame& f, bool wait);
    // Error text of a failed run; empty after a clean end or a cancel.
    QString error() const;
    bool cancelled() const { return m_cancel.load(); }
    // Asks the worker to stop; frames not yet taken are dropped.
    void cancel();

private:
    void run();

    std::unique_ptr<FrameSource> m_source;
    std::function<void()> m_notify;
    size_t m_depth;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<DeliveredFrame> m_queue;
    std::vector<std::vector<uint8_t>> m_spare;  // buffers handed back for reuse
    bool m_finished = false;
    QString m_error;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};

}  // namespace media
