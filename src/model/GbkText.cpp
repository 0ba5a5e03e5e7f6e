#include "model/GbkText.h"
#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

namespace gbk {

namespace {

// One conversion descriptor per call keeps this thread-safe; opening one is
// cheap next to the file I/O around it.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t cd() const { return m_cd; }

private:
    iconv_t m_cd;
};

}  // namespace

bool encode(const QString& text, QByteArray* out)
{
    Iconv cv("GBK", "UTF-8");
    if (!cv.ok())
        return false;
    QByteArray in = text.toUtf8();
    QByteArray result(in.size() * 2 + 16, Qt::Uninitialized);
    char* src = in.data();
    size_t srcLeft = size_t(in.size());
    char* dst = result.data();
    size_t dstLeft = size_t(result.size());
    while (srcLeft > 0) {
        if (iconv(cv.cd(), &src, &srcLeft, &dst, &dstLeft) == size_t(-1))
            return false;  // EILSEQ: no GBK form (E2BIG cannot happen: 2 bytes per UTF-8 byte suffice)
    }
    result.truncate(int(dst - result.data()));
    *out = result;
    return true;
}

QString decode(const QByteArray& bytes)
{
    Iconv cv("UTF-8", "GBK");
    if (!cv.ok())
        return QString::fromLatin1(bytes);
    QByteArray in = bytes;
    QByteArray result(in.size() * 3 + 16, Qt::Uninitialized);
    char* src = in.data();
    size_t srcLeft = size_t(in.size());
    char* dst = result.data();
    size_t dstLeft = size_t(result.size());
    static const char kReplacement[] = "\xEF\xBF\xBD";
    while (srcLeft > 0) {
        if (iconv(cv.cd(), &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            continue;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // Skip one bad byte; the output has room (3 bytes out per byte in).
        if (dstLeft < 3)
            break;
        std::copy(kReplacement, kReplacement + 3, dst);
        dst += 3;
        dstLeft -= 3;
        ++src;
        --srcLeft;
    }
    result.truncate(int(dst - result.data()));
    return QString::fromUtf8(result);
}

QString decodeUtf8OrGbk(const QByteArray& bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(b);
    if (!utf8.hasError())
        return s;
    return decode(b);
}

}  // namespace gbk
