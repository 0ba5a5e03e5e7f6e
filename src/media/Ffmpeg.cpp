#include "media/Ffmpeg.h"
extern "C" {
#include <libavdevice/avdevice.h>
}
#include <cstdio>
#include <mutex>

namespace media {

namespace {

thread_local QString t_lastLog;

void log_callback(void* avcl, int level, const char* fmt, va_list vl)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[512];
    int prefix = 1;
    av_log_format_line2(avcl, level, fmt, vl, line, sizeof line, &prefix);
    t_lastLog = QString::fromUtf8(line).trimmed();
}

}  // namespace

void init_ffmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_callback(log_callback);
        avdevice_register_all();
    });
    t_lastLog.clear();
}

QString av_error_text(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    QString text = QString::fromUtf8(buf);
    if (!t_lastLog.isEmpty()) {
        text += QStringLiteral(" (") + t_lastLog + QLatin1Char(')');
        t_lastLog.clear();
    }
    return text;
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
