// The SD export: every frame is read once and encoded for all controllers
// together, each controller's bytes written in large batches, so the export
// reads the show once and holds one batch per controller whatever its length.
#include "model/FrameStore.h"
#include "output/SdOutput.h"
#include "output/SdSpace.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/mman.h>
#endif

namespace sdout {

namespace {

// Files open at once; more controllers take more passes over the scene.
constexpr size_t kOpenFiles = 64;
// Bytes of frame batches held for one pass, and for one controller.
constexpr int64_t kBatchBudget = int64_t(16) << 20;
constexpr int64_t kControllerBatch = int64_t(2) << 20;
// Frame pages read go back to the page cache a span at a time, which keeps
// huge mappings whole.
constexpr size_t kDropSpan = size_t(8) << 20;

void make_folder(const QString& path)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (ec || !QFileInfo(path).isDir())
        throw TavrinoError(QStringLiteral("Cannot create folder %1: %2")
                               .arg(QDir::toNativeSeparators(path),
                                    ec ? QString::fromLocal8Bit(ec.message().c_str()) : QStringLiteral("not a folder")));
}

uint32_t clock_seed()
{
    // Files written within one clock tick still get different headers.
    static std::atomic<uint32_t> counter{0};
    const auto t = uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    return uint32_t(t ^ (t >> 32)) ^ (++counter * 0x9E3779B9u);
}

// The commit flushes every file to the card; starting the disk writes while
// the next frames are encoded keeps that wait short.
void start_writeback(QFileDevice& f)
{
#ifdef Q_OS_LINUX
    const int fd = f.handle();
    if (fd >= 0)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(f);
#endif
}

// A controller's batch. Fresh memory costs a page fault per page touched;
// asking for huge pages makes that one per 2 MiB.
class BatchBuffer {
public:
    explicit BatchBuffer(size_t bytes) : m_size(bytes)
    {
#ifdef Q_OS_LINUX
        if (bytes >= (size_t(1) << 20)) {
            void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m != MAP_FAILED) {
                madvise(m, bytes, MADV_HUGEPAGE);
                m_mapped = static_cast<uint8_t*>(m);
                return;
            }
        }
#endif
        m_heap.resize(bytes);
    }
    BatchBuffer(const BatchBuffer&) = delete;
    BatchBuffer& operator=(const BatchBuffer&) = delete;
    ~BatchBuffer()
    {
#ifdef Q_OS_LINUX
        if (m_mapped)
            munmap(m_mapped, m_size);
#endif
    }
    uint8_t* data() { return m_mapped ? m_mapped : m_heap.data(); }

private:
    size_t m_size = 0;
    uint8_t* m_mapped = nullptr;
    std::vector<uint8_t> m_heap;
};

// Before anything is deleted: the controller folders hold only what an
// export wrote (or the user agreed to lose the rest), and none of them holds
// a file of the project, which no answer lets go.
void check_folders(const QString& root, size_t controllers, const ExportOptions& opts)
{
    const FolderReplacement r = inspect_controller_folders(root, controllers);
    if (!r.foreign.isEmpty() && !opts.replaceForeign)
        throw ForeignContent(root, r.foreign);
    if (!opts.guard)
        return;
    for (size_t q = 1; q <= controllers; ++q)
        refuse_guarded_inside(root + QLatin1Char('/') + QString::number(q), *opts.guard);
}

[[noreturn]] void write_failed(QSaveFile& file, const QString& why)
{
    const QString path = file.fileName();
    file.cancelWriting();
    throw TavrinoError(QStringLiteral("Cannot write file %1: %2").arg(QDir::toNativeSeparators(path), why));
}

// Gives the pages of frames already encoded back, a span at a time.
class PageDropper {
public:
    explicit PageDropper(const std::vector<Frame>& frames) : m_frames(frames) {}
    void read(size_t s)
    {
        if ((s + 1 - m_from) * m_frames[s].size() * sizeof(Colour) >= kDropSpan)
            drop(s);
    }
    void drop(size_t upTo)
    {
        if (upTo < m_from)
            return;
        const Frame& a = m_frames[m_from];
        const Frame& b = m_frames[upTo];
        if (a.block() == b.block() && b.data() == a.data() + (upTo - m_from) * a.size())
            framestore::drop_resident(a, b);
        else
            for (size_t j = m_from; j <= upTo; ++j)
                framestore::drop_resident(m_frames[j]);
        m_from = upTo + 1;
    }

private:
    const std::vector<Frame>& m_frames;
    size_t m_from = 0;
};

}  // namespace

ExportResult out_bin(const ExportSource& p, const QString& folder, const ExportOptions& opts)
{
    ExportResult res;
    const FileGeometry g = geometry_of(p.type);
    if (!is_known_model(g.modelIndex) || folder.trimmed().isEmpty() || bytes_per_pixel(g.lampType) == 0)
        return res;
    const QString root = folder.trimmed();
    int64_t frameCount = 0;
    for (const auto& scene : p.scenes)
        frameCount += int64_t(scene.frames.size());
    if (frameCount == 0)
        throw TavrinoError(QStringLiteral("The show has no frames; nothing was written to %1").arg(QDir::toNativeSeparators(root)));
    check_space(p, root, opts);
    check_folders(root, p.controllers.size(), opts);
    make_folder(root);

    const bool accepted = chip_accepted(g.modelIndex, p.chip.familyId, p.chip.firstChip);
    const int64_t L = g.L();
    const size_t n = p.controllers.size();
    int64_t total = 0;
    for (const auto& scene : p.scenes)
        total += kHeaderSize + (accepted ? int64_t(scene.frames.size()) * L : 0);
    total *= int64_t(n);
    int64_t done = 0;
    auto report = [&] {
        if (opts.progress && !opts.progress(done, total))
            throw ExportCancelled();
    };

    // Header seeds drawn in the order of the files, controller by controller.
    std::vector<uint32_t> seeds(n * p.scenes.size());
    for (uint32_t& s : seeds)
        s = opts.seed ? opts.seed() : clock_seed();

    // All files of a scene are written together, so every controller folder
    // is replaced before the first file.
    std::vector<QString> dirs(n);
    for (size_t q = 0; q < n; ++q) {
        const QString name = QString::number(q + 1);
        remove_folder_inside(root, name);
        dirs[q] = root + QLatin1Char('/') + name;
        make_folder(dirs[q]);
    }

    const size_t passWidth = std::clamp<size_t>(L > 0 ? size_t(kBatchBudget / 2 / L) : kOpenFiles, 1, kOpenFiles);
    for (size_t first = 0; first < n; first += passWidth) {
        const size_t width = std::min(passWidth, n - first);
        std::vector<FrameEncoder> enc;
        enc.reserve(width);
        for (size_t q = first; q < first + width; ++q)
            enc.emplace_back(p, int(q), opts);
        const int64_t batchFrames =
            L > 0 ? std::clamp<int64_t>(kBatchBudget / (L * int64_t(width)), 1, std::max<int64_t>(1, kControllerBatch / L))
                  : 1;
        // Two sets: one is encoded into while the other is written.
        std::vector<std::unique_ptr<BatchBuffer>> bufs[2];
        for (auto& set : bufs)
            for (size_t k = 0; k < width; ++k)
                set.push_back(std::make_unique<BatchBuffer>(size_t(batchFrames) * size_t(std::max<int64_t>(L, 0))));

        for (size_t r = 0; r < p.scenes.size(); ++r) {
            const auto& frames = p.scenes[r].frames;
            std::vector<std::unique_ptr<QSaveFile>> files;
            for (size_t k = 0; k < width; ++k) {
                const size_t q = first + k;
                const QString name = dirs[q] + QLatin1Char('/') + QString::number(r) + QStringLiteral(".bin");
                if (opts.guard)
                    opts.guard->check(name);
                auto file = std::make_unique<QSaveFile>(name);
                if (!file->open(QIODevice::WriteOnly))
                    write_failed(*file, file->errorString());
                std::mt19937 rng(seeds[q * p.scenes.size() + r]);
                const auto header =
                    make_header(g, int64_t(frames.size()), p.chip.familyId, p.chip.firstChip, q == 0, rng);
                if (file->write(reinterpret_cast<const char*>(header.data()), kHeaderSize) != kHeaderSize)
                    write_failed(*file, file->errorString());
                done += kHeaderSize;
                files.push_back(std::move(file));
            }

            // The batch being written while the next is encoded; it holds the
            // files and buffers, so it is waited for before they go. Without
            // a thread to spare it is written at the wait instead.
            std::future<void> writing;
            if (accepted && L > 0) {
                PageDropper dropper(frames);
                int set = 0;
                for (size_t s = 0; s < frames.size(); set ^= 1) {
                    const size_t count = std::min<size_t>(size_t(batchFrames), frames.size() - s);
                    framestore::read_ahead(frames[s], frames[s + count - 1]);
                    for (size_t i = 0; i < count; ++i) {
                        const Frame& f = frames[s + i];
                        for (size_t k = 0; k < width; ++k)
                            enc[k].encode(f, bufs[set][k]->data() + i * size_t(L));
                        try {
                            framestore::check(f);
                        } catch (const TavrinoError& e) {
                            if (writing.valid())
                                writing.get();
                            write_failed(*files[0], e.message());
                        }
                        dropper.read(s + i);
                        done += L * int64_t(width);
                        report();
                    }
                    dropper.drop(s + count - 1);
                    if (writing.valid())
                        writing.get();
                    auto write = [&files, &bufs, set, width, bytes = qint64(count) * L] {
                        for (size_t k = 0; k < width; ++k) {
                            QSaveFile& file = *files[k];
                            if (file.write(reinterpret_cast<const char*>(bufs[set][k]->data()), bytes) != bytes ||
                                !file.flush())
                                write_failed(file, file.errorString());
                            start_writeback(file);
                        }
                    };
                    writing = std::async(std::launch::async | std::launch::deferred, write);
                    s += count;
                }
            }
            if (writing.valid())
                writing.get();
            report();
            for (auto& file : files) {
                if (!file->commit())
                    throw TavrinoError(QStringLiteral("Cannot write file %1: %2")
                                           .arg(QDir::toNativeSeparators(file->fileName()), file->errorString()));
                ++res.files;
                res.bytes += kHeaderSize + (accepted ? int64_t(frames.size()) * L : 0);
            }
        }
        res.controllers += int(width);
        std::vector<FrameEncoder>().swap(enc);
    }
    return res;
}

}  // namespace sdout
