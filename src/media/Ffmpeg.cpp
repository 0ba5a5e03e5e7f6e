/*
 * Sets up FFmpeg's logging, loads the capture devices on demand and turns failed allocations into
 * exceptions. The log callback stores the last error line per thread; init_ffmpeg clears it before
 * work starts, and av_error_text appends it to the code's text and clears it, so a line is
 * reported at most once.
 */
#include "media/Ffmpeg.h"
extern "C" {
#include <libavdevice/avdevice.h>
}
#include <cstdio>
#include <dlfcn.h>
#include <mutex>

namespace media {

namespace {

thread_local QString t_lastLog;

void log_callback(void* avcl, int level, const char* fmt, va_list vl)
{
    // Larger levels are less severe, so only errors and worse are kept.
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
    });
    t_lastLog.clear();
}

void init_devices()
{
    // The device library drags in some eighty libraries of its own (sound
    // servers, SDL, X extensions); loaded at the first capture, it leaves
    // every other start of both programs that much quicker.
    static const QString failure = [] {
        const char* name = "libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR);
        // This runs once: a failure is remembered and thrown again by later calls without another
        // try. The library is never closed, since its registered devices stay in use.
        void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return QStringLiteral("Cannot load the FFmpeg device library: %1").arg(QString::fromLocal8Bit(dlerror()));
        auto registerAll = reinterpret_cast<void (*)()>(dlsym(lib, "avdevice_register_all"));
        if (!registerAll)
            return QStringLiteral("The FFmpeg device library %1 has no avdevice_register_all").arg(QLatin1String(name));
        registerAll();
        return QString();
    }();
    init_ffmpeg();
    if (!failure.isEmpty())
        throw MediaError(failure);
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
    // With no flags FFmpeg copies key and value, so the temporary UTF-8 text may go away after the
    // call, and an existing key is replaced.
    if (av_dict_set(&d, key, value.toUtf8().constData(), 0) < 0)
        throw std::bad_alloc();
}

void Options::set(const char* key, int64_t value)
{
    if (av_dict_set_int(&d, key, value, 0) < 0)
        throw std::bad_alloc();
}

}  // namespace media
