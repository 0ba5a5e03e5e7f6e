/*
 * Decides, before an export deletes or writes anything, whether the target file system has room
 * for it. check_space() gets a SpaceCheck from space_needed() and throws NoSpaceError when it does
 * not fit. space_needed() takes the block size and free bytes from fs_info(), predicts the new
 * files from scene and frame counts, and measures with usage() what the old folders give back. The
 * file system is only read.
 */
#include "output/SdSpace.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/statvfs.h>
#endif

namespace sdout {

namespace {

QString native(const QString& p)
{
    return QDir::toNativeSeparators(p);
}

struct FsInfo {
    bool known = false;
    int64_t block = 4096;
    int64_t available = 0;
};

// The file system holding `folder`, or its nearest existing parent.
FsInfo fs_info(const QString& folder)
{
    FsInfo info;
#ifdef Q_OS_UNIX
    QString probe = QFileInfo(folder).absoluteFilePath();
    // Climbs to the nearest path that exists, since statvfs fails on a missing one: for /a/b/c
    // with only /a present it ends at /a. The parent of the root is the root itself, which ends
    // the loop.
    while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            break;
        probe = parent;
    }
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(probe).constData(), &st) == 0) {
        info.known = true;
        // f_bavail counts in f_frsize units, so the product below needs that unit; f_bsize only
        // stands in for a zero f_frsize.
        info.block = st.f_frsize > 0 ? int64_t(st.f_frsize) : int64_t(st.f_bsize);
        if (info.block <= 0)
            info.block = 4096;
        info.available = int64_t(st.f_bavail) * info.block;
    }
#else
    Q_UNUSED(folder);
#endif
    return info;
}

// Bytes a folder occupies, links counted as themselves and never followed.
int64_t usage(const QString& path)
{
    int64_t total = 0;
#ifdef Q_OS_UNIX
    // st_blocks is in units of 512 bytes, whatever block size the file system uses.
    auto add = [&total](const std::filesystem::path& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) == 0)
            total += int64_t(st.st_blocks) * 512;
    };
    const std::filesystem::path root(path.toStdU16String());
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(root, ec);
    if (ec || !std::filesystem::exists(st))
        return 0;
    add(root);
    if (!std::filesystem::is_directory(st))
        return total;
    // A read error ends the walk with what was added so far, which lowers the freed space and
    // makes the check stricter.
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        add(it->path());
#else
    Q_UNUSED(path);
#endif
    return total;
}

int64_t round_up(int64_t n, int64_t block)
{
    return (n + block - 1) / block * block;
}

}  // namespace

QString size_text(int64_t bytes)
{
    if (bytes >= int64_t(1) << 30)
        return QStringLiteral("%1 GB").arg(double(bytes) / double(int64_t(1) << 30), 0, 'f', 2);
    if (bytes >= int64_t(1) << 20)
        return QStringLiteral("%1 MB").arg(double(bytes) / double(int64_t(1) << 20), 0, 'f', 1);
    if (bytes >= 1024)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 bytes").arg(bytes);
}

NoSpaceError::NoSpaceError(const SpaceCheck& s, const QString& folder)
    : TavrinoError(compose(s, folder, false)), m_check(s), m_folder(folder)
{
}

QString NoSpaceError::text(bool chinese) const
{
    return compose(m_check, m_folder, chinese);
}

// Static because the constructor calls it for the base class, before m_check and m_folder exist.
QString NoSpaceError::compose(const SpaceCheck& s, const QString& folder, bool chinese)
{
    const int64_t shortBy = s.peak - s.available;
    if (chinese)
        return QStringLiteral("%1 空间不足：SD 文件需要 %2，替换的旧控制器文件夹可释放 %3，剩余空间 %4，还差 %5。未删除或写入任何文件。")
            .arg(native(folder), size_text(s.needed), size_text(s.freed), size_text(s.available), size_text(shortBy));
    return QStringLiteral("Not enough space in %1: the SD files need %2, the old controller folders they replace free %3, "
                          "and %4 is free: %5 short. Nothing was deleted or written.")
        .arg(native(folder), size_text(s.needed), size_text(s.freed), size_text(s.available), size_text(shortBy));
}

// ---------------------------------------------------------------------------
// Free space

SpaceCheck space_needed(const ExportSource& p, const QString& folderIn, const ExportOptions& opts, bool wholeFolder)
{
    SpaceCheck s;
    const QString folder = folderIn.trimmed();
    const FsInfo fs = fs_info(folder);
    const int64_t block = fs.block;
    if (opts.freeSpace) {
        // Replaces only the free bytes: the block size still comes from fs_info(), and known stays
        // true, so the figure is enforced.
        s.available = opts.freeSpace(folder);
    } else {
        s.known = fs.known;
        s.available = fs.available;
    }

    const FileGeometry g = geometry_of(p.type);
    const bool accepted = chip_accepted(g.modelIndex, p.chip.familyId, p.chip.firstChip);
    const int64_t L = std::max<int64_t>(g.L(), 0);
    int64_t perController = block;  // the folder itself
    // A chip the writer does not accept is counted as a bare header per scene. Otherwise, with L =
    // 6144, 10 frames and 4096-byte blocks, a file of 61952 bytes takes 16 blocks, 65536 bytes.
    for (const auto& scene : p.scenes)
        perController += round_up(kHeaderSize + (accepted ? int64_t(scene.frames.size()) * L : 0), block);

    // Every old controller folder goes before the first file is written, and
    // the files then grow together: the most held is at the end.
    s.needed = QFileInfo::exists(folder) ? 0 : block;
    // This already includes the numbered folders, so the loop below must not add them again.
    if (wholeFolder)
        s.freed = usage(folder);
    for (size_t q = 0; q < p.controllers.size(); ++q) {
        s.needed += perController;
        if (!wholeFolder)
            s.freed += usage(folder + QLatin1Char('/') + QString::number(q + 1));
    }
    // Needing 10 MB while 4 MB are freed gives 6 MB; when the old folders hold more than the new
    // files need, the peak is 0.
    s.peak = std::max<int64_t>(s.needed - s.freed, 0);
    return s;
}

void check_space(const ExportSource& p, const QString& folder, const ExportOptions& opts, bool wholeFolder)
{
    const SpaceCheck s = space_needed(p, folder, opts, wholeFolder);
    if (!s.fits())
        throw NoSpaceError(s, folder.trimmed());
}

}  // namespace sdout
