/*
 * Reads an animation file into memory and turns its stored frames into images or grid frames.
 * Loading from a path or from bytes ends in the device reader, which checks the header, then the
 * size, and only then fills the frame buffer. The result is plain data: a preview image or a grid
 * frame is converted from the stored bytes on request, and an import runs the grid conversion once
 * per chosen frame.
 */
#include "effects/AnimationFile.h"
#include "model/OutputTarget.h"
#include "model/errors.h"
#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <cstring>

namespace effects {

namespace {

// The product is taken in 64 bits: 65535 in all three fields gives about 8.4e14 bytes, which would
// overflow an int but fits here.
struct Header {
    int N = 0, H = 0, W = 0;
    int64_t frameBytes() const { return int64_t(N) * H * W * 3; }
};

// Needs at least 8 readable bytes at head; the caller passes the full header. Bytes 00 1E at
// offset 2 give N = 30.
Header parse_header(const char* head, const QString& fileName)
{
    Header h;
    h.N = qFromBigEndian<quint16>(head + 2);
    h.H = qFromBigEndian<quint16>(head + 4);
    h.W = qFromBigEndian<quint16>(head + 6);
    if (h.N == 0 || h.H == 0 || h.W == 0)
        throw FileFormatError(QStringLiteral("\"%1\" holds no frames: its header gives %2 frames of %3 x %4 pixels")
                                  .arg(fileName)
                                  .arg(h.N)
                                  .arg(h.W)
                                  .arg(h.H));
    // Checked before anything is allocated, so a header alone cannot ask for an enormous buffer.
    if (h.frameBytes() > kMaxAnimationBytes)
        throw FileFormatError(QStringLiteral("\"%1\" declares %2 bytes of frames; at most %3 are read")
                                  .arg(fileName)
                                  .arg(h.frameBytes())
                                  .arg(kMaxAnimationBytes));
    return h;
}

// size counts the header too, so it compares directly with the need shown beside it.
[[noreturn]] void too_short(const QString& fileName, const Header& h, int64_t size)
{
    throw FileFormatError(QStringLiteral("\"%1\" is too short: its header gives %2 frames of %3 x %4 pixels, "
                                         "which need %5 bytes, but the file has %6")
                              .arg(fileName)
                              .arg(h.N)
                              .arg(h.W)
                              .arg(h.H)
                              .arg(h.frameBytes() + kAnimationHeader)
                              .arg(size));
}

}  // namespace

QImage AnimationFile::frame(int k) const
{
    QImage img(W, H, QImage::Format_RGB888);
    // An index outside the file yields a black image of the usual size, so a caller still gets
    // something to draw.
    if (k < 0 || k >= N) {
        img.fill(Qt::black);
        return img;
    }
    const uint8_t* src = frameBytes(k);
    for (int y = 0; y < H; ++y) {
        // QImage pads each row to a multiple of 4 bytes (W = 5 has 15 bytes of colour in a 16-byte
        // row), so the rows cannot be filled as one block.
        uint8_t* row = img.scanLine(y);
        for (int i = 0; i < W * 3; ++i)
            row[i] = uint8_t(src[i] << 1);
        src += W * 3;
    }
    return img;
}

AnimationFile read_animation(QIODevice& dev, const QString& fileName)
{
    char head[kAnimationHeader];
    const qint64 got = dev.read(head, kAnimationHeader);
    if (got != kAnimationHeader)
        throw FileFormatError(QStringLiteral("\"%1\" is too short to hold an animation header (%2 bytes; 14 needed)")
                                  .arg(fileName)
                                  .arg(std::max<qint64>(got, 0)));
    const Header h = parse_header(head, fileName);
    const int64_t need = h.frameBytes();
    // The position is already past the header, so this compares only the bytes left. A sequential
    // device has no usable size, and its shortage shows up in the loop below.
    if (!dev.isSequential() && dev.size() - dev.pos() < need)
        too_short(fileName, h, dev.size());
    AnimationFile a;
    a.N = h.N;
    a.H = h.H;
    a.W = h.W;
    // A sequential device grows the buffer only with bytes that arrived.
    const int64_t chunk = dev.isSequential() ? std::min<int64_t>(need, 1 << 20) : need;
    a.frames.resize(qsizetype(chunk));
    int64_t have = 0;
    // read may deliver less than asked, so it repeats until all bytes are in. The buffer doubles
    // when full but never passes need, so it ends at exactly the frames' size.
    while (have < need) {
        if (have == a.frames.size())
            a.frames.resize(qsizetype(std::min<int64_t>(need, have * 2)));
        const qint64 r = dev.read(a.frames.data() + have, a.frames.size() - have);
        // End of data and a read error both end here; the size reported is what arrived plus the
        // header.
        if (r <= 0)
            too_short(fileName, h, have + kAnimationHeader);
        have += r;
    }
    return a;
}

AnimationFile read_animation(const QByteArray& bytes, const QString& fileName)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return read_animation(b, fileName);
}

AnimationFile load_animation(const QString& path)
{
    refuse_special_input(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TavrinoError(QStringLiteral("Cannot open \"%1\": %2").arg(path, f.errorString()));
    return read_animation(f, path);
}

// Each call leaves out with w * h cells, all zero when k or the grid is out of range. A negative
// side counts as 0.
void animation_to_grid(const AnimationFile& a, int k, int w, int h, bool white, Frame& out)
{
    const size_t n = size_t(std::max(w, 0)) * size_t(std::max(h, 0));
    if (w <= 0 || h <= 0 || k < 0 || k >= a.N) {
        out.assign(n, Colour{});
        return;
    }
    // Every cell is written below: no zero fill when the size fits.
    if (out.size() != n)
        out.assign(n, Colour{});
    // Column lookup once; each file row is converted once and its cells
    // gathered; grid rows that take the same file row are copies.
    std::vector<int> srcX(static_cast<size_t>(w));
    // x * W / w stays below W because x < w. For W = 4 and w = 6 the columns are 0, 0, 1, 2, 2, 3.
    for (int x = 0; x < w; ++x)
        srcX[size_t(x)] = int(int64_t(x) * a.W / w);
    std::vector<uint32_t> fileRow(static_cast<size_t>(a.W));
    const uint8_t* frame = a.frameBytes(k);
    Colour* cells = out.data();
    int lastSrcY = -1;
    for (int y = 0; y < h; ++y) {
        Colour* row = cells + size_t(y) * size_t(w);
        const int sy = int(int64_t(y) * a.H / h);
        // sy never decreases as y grows, so comparing with the previous row finds every repeat.
        // Starting at -1 makes the first row convert, so row - w never points before the cells.
        if (sy == lastSrcY) {
            std::memcpy(row, row - w, size_t(w) * sizeof(Colour));
            continue;
        }
        lastSrcY = sy;
        const uint8_t* src = frame + int64_t(sy) * a.W * 3;
        // The three bytes as r | g << 8 | b << 16, each doubled modulo 256
        // by one shift of the word with the carries masked off.
        uint32_t* conv = fileRow.data();
        for (int x = 0; x < a.W; ++x) {
            // A stored red of 0x80 doubles to 0x100; the stray bit falls on the lowest bit of
            // green, which the mask clears.
            const uint32_t v = ((uint32_t(src[3 * x]) | uint32_t(src[3 * x + 1]) << 8 | uint32_t(src[3 * x + 2]) << 16) << 1) &
                               0x00fefefeu;
            const uint32_t r = v & 0xffu;
            // Grey is judged after doubling: stored (50, 50, 50) becomes 0x646464 and goes out as
            // 0x64000000, with the level in the top byte.
            conv[x] = white && v == r * 0x010101u ? r << 24 : v;
        }
        const int* sx = srcX.data();
        for (int x = 0; x < w; ++x)
            row[x] = Colour::fromValue(conv[sx[x]]);
    }
}

std::vector<Frame> import_animation(const AnimationFile& a, int first, int last, int w, int h, bool white,
                                    const std::function<void(int)>& progress)
{
    // With 30 frames in the file, -3..100 becomes 0..29.
    first = std::max(first, 0);
    last = std::min(last, a.N - 1);
    std::vector<Frame> frames;
    if (last < first || w <= 0 || h <= 0)
        return frames;
    frames.reserve(size_t(last - first + 1));
    for (int k = first; k <= last; ++k) {
        // k is the index in the file, so it starts at first and not at 0.
        if (progress)
            progress(k);
        frames.emplace_back();
        animation_to_grid(a, k, w, h, white, frames.back());
    }
    return frames;
}

}  // namespace effects
