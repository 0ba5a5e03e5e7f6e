#include "model/GbkText.h"
#include <QStringDecoder>
#include <algorithm>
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

    // Converts as much as it can; stops at the first byte sequence it cannot
    // convert (returns false) or at the end (true). Output is appended.
    bool convert(const char*& src, size_t& left, QByteArray& out)
    {
        char buf[4096];
        while (left > 0) {
            char* in = const_cast<char*>(src);
            char* dst = buf;
            size_t room = sizeof buf;
            const size_t r = iconv(m_cd, &in, &left, &dst, &room);
            out.append(buf, dst - buf);
            src = in;
            if (r == size_t(-1) && errno != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t m_cd;
};

// Length in bytes of the UTF-8 sequence that starts with b (1 for junk).
int utf8Length(unsigned char b)
{
    if (b >= 0xF0)
        return 4;
    if (b >= 0xE0)
        return 3;
    if (b >= 0xC0)
        return 2;
    return 1;
}

}  // namespace

QByteArray encode(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    Iconv toGbk("GBK", "UTF-8");
    Iconv to18030("GB18030", "UTF-8");
    const char* src = utf8.constData();
    size_t left = size_t(utf8.size());
    while (left > 0) {
        if (toGbk.ok() && toGbk.convert(src, left, out))
            break;
        // The next character has no GBK form: its GB18030 form alone.
        size_t n = std::min(size_t(utf8Length(uchar(*src))), left);
        const char* one = src;
        size_t oneLeft = n;
        if (!to18030.ok() || !to18030.convert(one, oneLeft, out))
            out.append('?');
        src += n;
        left -= n;
    }
    return out;
}

QString decode(const QByteArray& bytes)
{
    Iconv cv("UTF-8", "GB18030");
    if (!cv.ok())
        return QString::fromLatin1(bytes);
    QByteArray utf8;
    utf8.reserve(bytes.size() * 3 / 2);
    const char* src = bytes.constData();
    size_t left = size_t(bytes.size());
    while (!cv.convert(src, left, utf8)) {
        // Skip one bad byte.
        utf8.append("\xEF\xBF\xBD");
        ++src;
        --left;
    }
    return QString::fromUtf8(utf8);
}

QString decodeUtf8OrGb18030(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    return utf8.hasError() ? decode(bytes) : s;
}

}  // namespace gbk
