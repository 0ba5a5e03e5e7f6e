#pragma once
// Helpers shared by the project file's text, binary and disk parts: number
// conversions of stored values, whole reads and writes, and progress.
#include "document/ProjectFile.h"
#include <QIODevice>
#include <QString>
#include <algorithm>
#include <cmath>

namespace projectfile::detail {

// Trunc of a stored float, kept finite and in range.
inline qint64 trunc_value(double v)
{
    if (!std::isfinite(v))
        return 0;
    return qint64(std::trunc(std::clamp(v, -1e15, 1e15)));
}

inline uchar colour_byte(float v)
{
    return uchar(trunc_value(double(v) * 255.0) & 0xFF);
}

inline float byte_colour(int b)
{
    return float(b / 255.0);
}

// Progress over a known total; throws OperationCancelled when asked to stop.
class Progress {
public:
    Progress(const ProgressFn& fn, qint64 total, const char* what) : m_fn(fn), m_total(total), m_what(what) {}
    void add(qint64 n)
    {
        m_done += n;
        if (m_fn && !m_fn(m_done, m_total))
            throw OperationCancelled(QStringLiteral("The %1 was cancelled").arg(QLatin1String(m_what)));
    }
    void start() { add(0); }

private:
    const ProgressFn& m_fn;
    qint64 m_total;
    qint64 m_done = 0;
    const char* m_what;
};

inline void write_all(QIODevice& d, const char* data, qint64 n, const QString& name)
{
    while (n > 0) {
        const qint64 w = d.write(data, n);
        if (w <= 0)
            throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(name, d.errorString()));
        data += w;
        n -= w;
    }
}

// Reads exactly n bytes (fewer only at the end of the device); returns the count.
inline qint64 read_up_to(QIODevice& d, char* data, qint64 n)
{
    qint64 got = 0;
    while (got < n) {
        const qint64 r = d.read(data + got, n - got);
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

}  // namespace projectfile::detail
