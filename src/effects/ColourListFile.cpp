// Colour-list (.cli) and colour-table text (.txt) files.
#include "effects/ColourEffects.h"
#include "model/OutputTarget.h"
#include "model/SafeWrite.h"
#include "model/errors.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

namespace effects {

namespace {

// The colour-table text this program writes starts with digits, spaces and
// commas ("255,  0   ,").
bool looksLikeTableText(const char* head)
{
    // head is the same four bytes that were read as the count. "255," read as a little-endian
    // number is 741684530, far above the limit, so a table text fails as a count and this test
    // only picks the clearer message.
    for (int k = 0; k < 4; ++k) {
        const char c = head[k];
        if (!((c >= '0' && c <= '9') || c == ',' || c == ' ' || c == '\r' || c == '\n'))
            return false;
    }
    return true;
}

}  // namespace

ColourList read_cli(QIODevice& dev, const QString& fileName, qint64* padded)
{
    char head[4];
    if (dev.read(head, 4) != 4)
        throw FileFormatError(QStringLiteral("\"%1\" is too short to hold a colour count").arg(fileName));
    const int32_t n = qFromLittleEndian<int32_t>(head);
    // Must precede the two general checks, or a table text would be reported as an oversized list.
    if ((n < 0 || n > kMaxCliColours) && looksLikeTableText(head))
        throw FileFormatError(QStringLiteral("\"%1\" is not a colour list (.cli): it looks like a colour table text (.txt), "
                                             "which can be written but not read")
                                  .arg(fileName));
    if (n < 0)
        throw FileFormatError(QStringLiteral("\"%1\" declares a negative colour count (%2)").arg(fileName).arg(n));
    if (n > kMaxCliColours)
        throw FileFormatError(QStringLiteral("\"%1\" declares %2 colours; a colour list holds at most %3")
                                  .arg(fileName).arg(n).arg(kMaxCliColours));
    // A short file leaves its missing records as zero colours.
    ColourList out(static_cast<size_t>(n));
    // The file's records are read straight into the vector's memory, so Colour must stay four
    // bytes in the order r, g, b, w.
    static_assert(sizeof(Colour) == 4);
    const qint64 want = qint64(n) * 4;
    qint64 got = 0;
    while (got < want) {
        const qint64 r = dev.read(reinterpret_cast<char*>(out.data()) + got, want - got);
        // A read error is treated like the end of the file: what arrived is kept.
        if (r <= 0)
            break;
        got += r;
    }
    // A record cut in the middle counts as missing: with n = 10 and 18 bytes read, 18 / 4 = 4
    // records are whole and 6 are reported.
    if (padded)
        *padded = n - got / 4;
    return out;
}

ColourList read_cli(const QByteArray& bytes, const QString& fileName, qint64* padded)
{
    // QBuffer wants a non-const array. The copy shares its data with bytes, and is declared first
    // so that it outlives the buffer.
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    return read_cli(buf, fileName, padded);
}

QByteArray cli_bytes(const ColourList& colours)
{
    // Left uninitialised because the count and the records together fill every byte.
    QByteArray out(qsizetype(4 + 4 * colours.size()), Qt::Uninitialized);
    qToLittleEndian<int32_t>(int32_t(colours.size()), out.data());
    if (!colours.empty())
        std::memcpy(out.data() + 4, colours.data(), 4 * colours.size());
    return out;
}

QByteArray txt_bytes(const ColourList& colours)
{
    QByteArray out;
    // An estimate of four characters per field and two per 16 colours; the array grows if fields
    // are longer.
    out.reserve(qsizetype(colours.size() * 12 + colours.size() / 8 + 2));
    auto field = [&out](uint8_t v) {
        out += QByteArray::number(v);
        // 7 gives "7   ," and 42 gives "42  ,", five characters each, while 255 gives the four of
        // "255,".
        out += v < 10 ? "   ," : v < 100 ? "  ," : ",";
    };
    for (size_t i = 0; i < colours.size(); ++i) {
        field(colours[i].r);
        field(colours[i].g);
        field(colours[i].b);
        if ((i + 1) % 16 == 0)
            out += "\r\n";
    }
    return out;
}

ColourList load_cli(const QString& path, qint64* padded)
{
    refuse_special_input(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TavrinoError(QStringLiteral("Cannot open \"%1\": %2").arg(path, f.errorString()));
    return read_cli(f, path, padded);
}

void save_cli(const QString& path, const ColourList& colours)
{
    write_whole_file(path, cli_bytes(colours));
}

bool save_txt(const QString& path, const ColourList& colours)
{
    // Returns before any write, so a file already at path stays as it was.
    if (colours.empty())
        return false;
    write_whole_file(path, txt_bytes(colours));
    return true;
}

// The comparison is case-sensitive: "a.TXT" gives None.
SaveKind save_kind(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".txt")))
        return SaveKind::Txt;
    if (fileName.endsWith(QLatin1String(".cli")))
        return SaveKind::Cli;
    return SaveKind::None;
}

}  // namespace effects
