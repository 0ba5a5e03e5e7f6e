// The "dat" folder: file names, the 28-byte point record, and where the
// binary files are read from and written to.
#include "document/ProjectFile.h"
#include "document/ProjectFileIo.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace projectfile {

using detail::byte_colour;
using detail::colour_byte;
using detail::trunc_value;

// The folder sits beside the project file, so /a/b/show.x gives /a/b/dat, and projects saved in
// one directory share it.
QString datFolder(const QString& projectPath)
{
    return QDir(QFileInfo(projectPath).path()).filePath(QStringLiteral("dat"));
}

QString pointsFileName()
{
    return QStringLiteral("tcontroller.bin");
}

QString pictureFileName()
{
    return QStringLiteral("bmp.bin");
}

QString sceneFileName(qint64 scene)
{
    return QStringLiteral("mov%1.bin").arg(scene);
}

// High byte first: 300 is stored as 1, 44. Only 0 to 65535 comes back unchanged from get16(),
// which never returns a negative number.
void put16(uchar* at, qint64 v)
{
    at[0] = uchar((v / 256) & 0xFF);
    at[1] = uchar((v % 256) & 0xFF);
}

int get16(const uchar* at)
{
    return at[0] * 256 + at[1];
}

// Fills all 28 bytes at o, which the caller must provide. The offsets have to stay in step with
// decode_point(). The colour comes from the sprite, not from the cell record.
void encode_point(const CellRecord& L, const Sprite& R, uchar* o)
{
    put16(o + 0, trunc_value(L.canvasPos.x));
    put16(o + 2, trunc_value(L.canvasPos.y));
    o[4] = 1;
    o[5] = colour_byte(R.color.r);
    o[6] = colour_byte(R.color.g);
    o[7] = colour_byte(R.color.b);
    o[8] = 0;
    o[9] = L.pointSizeCode;
    put16(o + 10, trunc_value(L.cellPos.x));
    put16(o + 12, trunc_value(L.cellPos.y));
    o[14] = 1;
    o[15] = L.display ? 1 : 0;
    o[16] = L.Invalid ? 1 : 0;
    o[17] = L.hasPoint ? 1 : 0;
    put16(o + 18, L.address.controller);
    put16(o + 20, L.address.port);
    put16(o + 22, L.address.position);
    put16(o + 24, L.layer);
    o[26] = 0;
    o[27] = 0;
}

// Overwrites both records completely. Bytes 4, 14, 26 and 27 are not read, and a flag counts as
// set only when its byte is exactly 1.
void decode_point(const uchar* in, CellRecord& L, Sprite& R)
{
    L = {};
    R = {};
    // Depth is not stored, so it is set to 0.5 here; x and y come back as whole numbers.
    L.canvasPos = {float(get16(in + 0)), float(get16(in + 2)), 0.5f};
    R.pos = L.canvasPos;
    R.color = {byte_colour(in[5]), byte_colour(in[6]), byte_colour(in[7]), byte_colour(in[8])};
    L.pointSizeCode = in[9];
    L.cellPos = {float(get16(in + 10)), float(get16(in + 12)), 0.5f};
    L.display = in[15] == 1;
    L.Invalid = in[16] == 1;
    L.hasPoint = in[17] == 1;
    L.address = {get16(in + 18), get16(in + 20), get16(in + 22)};
    L.layer = get16(in + 24);
    L.colour = {1, 1, 1, 0};
    L.selected = false;
}

bool DatFolderSource::folderExists() const
{
    return QFileInfo(m_folder).isDir();
}

// A missing file gives null, while one that exists but cannot be opened throws, so callers can
// tell absence from failure.
std::unique_ptr<QIODevice> DatFolderSource::open(const QString& name)
{
    const QString path = pathOf(name);
    if (!QFileInfo(path).isFile())
        return nullptr;
    auto f = std::make_unique<QFile>(path);
    if (!f->open(QIODevice::ReadOnly))
        throw FileFormatError(QStringLiteral("Cannot read \"%1\": %2").arg(path, f->errorString()));
    return f;
}

QString DatFolderSource::pathOf(const QString& name) const
{
    return QDir(m_folder).filePath(name);
}

std::unique_ptr<QIODevice> MemoryDat::open(const QString& name)
{
    if (!exists || !files.contains(name))
        return nullptr;
    auto b = std::make_unique<QBuffer>();
    // The buffer holds its own byte array, so a later flush() does not change what this reader
    // sees.
    b->setData(files.value(name));
    b->open(QIODevice::ReadOnly);
    return b;
}

// The device stays owned by m_open: the caller must not delete it, and open() finds its content
// only after flush().
QIODevice* MemoryDat::create(const QString& name)
{
    auto b = std::make_unique<QBuffer>();
    b->open(QIODevice::WriteOnly);
    QIODevice* d = b.get();
    m_open.emplace_back(name, std::move(b));
    return d;
}

// Publishes the written buffers in creation order, so the later of two with the same name wins.
// Clearing m_open then destroys the devices, which invalidates every pointer create() returned.
void MemoryDat::flush()
{
    for (auto& [name, dev] : m_open)
        files[name] = static_cast<QBuffer*>(dev.get())->data();
    m_open.clear();
}

}  // namespace projectfile
