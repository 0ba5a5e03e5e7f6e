#include "media/Ffmpeg.h"

namespace media {

QString av_error_text(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

FramePtr make_frame()
{
    FramePtr f(av_frame_alloc());
    if (!f)
        throw std::bad_alloc();
    return f;
}

PacketPtr make_packet()
{
    PacketPtr p(av_packet_alloc());
    if (!p)
        throw std::bad_alloc();
    return p;
}

void Options::set(const char* key, const QString& value)
{
    if (av_dict_set(&d, key, value.toUtf8().constData(), 0) < 0)
        throw std::bad_alloc();
}

void Options::set(const char* key, int64_t value)
{
    if (av_dict_set_int(&d, key, value, 0) < 0)
        throw std::bad_alloc();
}

}  // namespace media
