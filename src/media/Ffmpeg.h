#pragma once
// Owning handles over the FFmpeg C structures, and FFmpeg's error text.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}
#include "model/errors.h"
#include <QString>
#include <memory>

namespace media {

// A video or screen that cannot be read, decoded, grabbed or encoded.
class MediaError : public TavrinoError {
public:
    using TavrinoError::TavrinoError;
};

// FFmpeg's text for an error code ("Invalid data found when processing input"),
// followed by the last error FFmpeg logged on this thread, if any.
QString av_error_text(int code);
// Keeps FFmpeg's own log quiet (errors reach the user through ours) and
// registers the grabbing devices. Called by everything that opens media.
void init_ffmpeg();
// init_ffmpeg plus the capture devices (x11grab), loaded on first use;
// throws MediaError when the device library cannot be loaded.
void init_devices();

struct InputDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

FramePtr make_frame();
PacketPtr make_packet();

// Frees a dictionary of options on every path.
class Options {
public:
    Options() = default;
    ~Options() { av_dict_free(&d); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    void set(const char* key, const QString& value);
    void set(const char* key, int64_t value);
    AVDictionary** ptr() { return &d; }

private:
    AVDictionary* d = nullptr;
};

// Largest source picture we decode: 8K in either direction, 8K UHD in area.
// Larger frames would need gigabytes per decoded picture.
inline constexpr int kMaxSourceSide = 8192;
inline constexpr int64_t kMaxSourceArea = int64_t(8192) * 4320;
// Largest picture we scale to.
inline constexpr int kMaxOutputSide = 16384;
inline constexpr int64_t kMaxOutputArea = int64_t(16384) * 16384;

}  // namespace media
