// SD-card export of 8 "QX-E" controllers (8 ports x 1024 RGB pixels each,
// 256 x 256 cells) and one scene of 1000 frames, about 197 MB of files.
// (a) the whole export against writing the same bytes in 8 MiB writes to the
//     same folder, each file flushed to disk as the export flushes its files
//     before it reports success: target >= 0.5 (the ratio against unflushed
//     writes, which only fill the page cache, is printed as well);
// (b) encoding the frames into memory against memcpy of the same bytes:
//     target >= 0.25.
// TAVRINO_SD_ENCODER=portable|avx2|wide picks the encoder's path (both parts);
// SD_ENCODE_ONLY=1 leaves out (a); SD_COLUMNS=1 wires down the columns;
// SD_WHITE=1 makes the lamps "W" (one byte a position, 1/3 of the frame size).
#include "document/ProjectOutputs.h"
#include "bench_util.h"
#include "model/HugePageHeap.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "output/SdOutput.h"
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <unistd.h>

namespace {

using bench::Clock;
using bench::seconds;

constexpr int kSide = 256;
constexpr int kControllers = 8;
constexpr int kPorts = 8;
constexpr int kPoints = 1024;
constexpr int kFrames = 1000;

// Every cell wired once in S order (rows from the top, every other row right
// to left), 1024 points a port, 8 ports a controller, as area wiring does.
// With `columns` the S runs down the columns: no two neighbouring positions
// sit on neighbouring cells.
std::unique_ptr<Project> bigShow(bool columns, int lamp)
{
    auto p = std::make_unique<Project>();
    p->grid.rows = p->grid.columns = kSide;
    ControllerType& t = p->controllerType;
    t.modelIndex = 5;  // QX-E
    t.modelName = QStringLiteral("QX-E");
    t.lampType = lamp;
    t.portsPerController = kPorts;
    t.pointsPerPort = t.pointsPerPortTyped = kPoints;
    p->chip.familyId = 151;
    for (int q = 0; q < kControllers; ++q) {
        p->controllers.push_back(std::make_unique<Controller>(kPorts, kPoints, kPoints, t.modelName));
        for (int B = 0; B < kPorts; ++B) {
            auto& port = p->controllers.back()->ports[size_t(B)];
            for (int k = 0; k < kPoints; ++k) {
                const int n = (q * kPorts + B) * kPoints + k;
                const int line = n / kSide, along = line % 2 ? kSide - 1 - n % kSide : n % kSide;
                const int row = columns ? along : line, col = columns ? line : along;
                CellRecord rec;
                rec.cellPos = {float(col), float(row), 0};
                port.points.push_back(rec);
                port.sprites.push_back({});
            }
        }
    }
    bench::add_varied_frames(*p, kFrames, 11);
    return p;
}

// The same bytes per controller file, written in 8 MiB blocks; with `sync`
// each file is flushed to the disk before it counts as written, as the
// export does before it reports success.
double plainWrite(const QString& dir, int64_t perFile, bool sync)
{
    const int64_t block = int64_t(8) << 20;
    std::vector<char> buf(size_t(block), 0x5A);
    const auto t0 = Clock::now();
    for (int q = 0; q < kControllers; ++q) {
        QFile f(dir + QStringLiteral("/plain%1.bin").arg(q));
        if (!f.open(QIODevice::WriteOnly))
            return -1;
        for (int64_t done = 0; done < perFile;) {
            const int64_t n = std::min(block, perFile - done);
            if (f.write(buf.data(), n) != n)
                return -1;
            done += n;
        }
        if (sync && ::fdatasync(f.handle()) != 0)
            return -1;
        f.close();
    }
    return seconds(t0, Clock::now());
}

}  // namespace

int main(int, char** argv)
{
    use_huge_page_heap(argv);
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_sdexport-XXXXXX"));
    const char* columns = std::getenv("SD_COLUMNS");
    const char* white = std::getenv("SD_WHITE");
    auto p = bigShow(columns && *columns, white && *white ? 2 : 0);
    sdout::ExportOptions o;
    if (const char* m = std::getenv("SD_MAX"); m && *m)  // e.g. SD_MAX=1: distinct maxima per colour
        o.output.colourMax = {90, 80, 70, 100};
    o.seed = [] { return 1u; };
    const int64_t L = sdout::geometry_of(*p).L();
    const int64_t perFile = 512 + int64_t(kFrames) * L;
    const double bytes = double(perFile) * kControllers;
    const QStorageInfo disk(tmp.path());
    std::printf("bench_sdexport: %d controllers x %d ports x %d %s pixels, %d frames; %.0f MB of files in %s "
                "(%.1f GB free)\n",
                kControllers, kPorts, kPoints, white && *white ? "W" : "RGB", kFrames, bytes / 1e6, qPrintable(tmp.path()),
                disk.bytesAvailable() / 1e9);
    if (disk.bytesAvailable() < 3 * bytes) {
        std::printf("not enough free space\n");
        return 1;
    }

    // (a) whole export against plain large writes.
    const char* only = std::getenv("SD_ENCODE_ONLY");
    const bool encodeOnly = only && *only;
    double bestExport = 1e30, bestPlain = 1e30, bestSynced = 1e30;
    for (int run = 0; run < (encodeOnly ? 0 : 3); ++run) {
        const QString out = tmp.filePath(QStringLiteral("card"));
        QDir(out).removeRecursively();
        auto t0 = Clock::now();
        const sdout::ExportResult r = sdout::out_bin(*p, out, o);
        bestExport = std::min(bestExport, seconds(t0, Clock::now()));
        if (r.bytes != int64_t(bytes) || r.files != kControllers) {
            std::printf("export wrote %lld bytes in %d files, expected %.0f in %d\n", (long long)r.bytes, r.files, bytes,
                        kControllers);
            return 1;
        }
        QDir(out).removeRecursively();

        for (const bool sync : {false, true}) {
            const QString plain = tmp.filePath(QStringLiteral("plain"));
            QDir().mkpath(plain);
            const double t = plainWrite(plain, perFile, sync);
            QDir(plain).removeRecursively();
            if (t < 0) {
                std::printf("plain write failed\n");
                return 1;
            }
            (sync ? bestSynced : bestPlain) = std::min(sync ? bestSynced : bestPlain, t);
        }
    }
    const double ratioA = encodeOnly ? 1 : bestSynced / bestExport;
    if (!encodeOnly) {
        std::printf("  export %.3f s (%.0f MB/s), every file flushed to disk before it counts\n", bestExport,
                    bytes / bestExport / 1e6);
        std::printf("  plain 8 MiB writes, each file flushed: %.3f s (%.0f MB/s); not flushed (page cache only): %.3f s "
                    "(%.0f MB/s)\n",
                    bestSynced, bytes / bestSynced / 1e6, bestPlain, bytes / bestPlain / 1e6);
        std::printf("  (a) export speed relative to flushed plain writes: %.2f (target >= 0.50) %s\n", ratioA,
                    ratioA >= 0.5 ? "OK" : "BELOW TARGET");
        std::printf("      relative to unflushed plain writes: %.2f (for information)\n", bestPlain / bestExport);
    }

    // (b) encoding alone against memcpy of the same bytes, both into a 4 MiB
    // batch buffer as the writer uses.
    p->rebuildPlaybackCopy();
    std::vector<sdout::FrameEncoder> enc;
    for (int q = 0; q < kControllers; ++q)
        enc.emplace_back(sdout::export_source(*p), q, o);
    const auto& frames = p->currentScene().frames;
    const size_t perBatch = size_t((int64_t(4) << 20) / L);
    std::vector<uint8_t> batch(perBatch * size_t(L));
    const double frameBytes = double(L) * kFrames * kControllers;
    uint64_t sink = 0;
    double bestEncode = 1e30, bestCopy = 1e30;
    for (int run = 0; run < 5; ++run) {
        auto t0 = Clock::now();
        for (int q = 0; q < kControllers; ++q)
            for (size_t s = 0; s < frames.size(); ++s)
                enc[size_t(q)].encode(frames[s], batch.data() + (s % perBatch) * size_t(L));
        bestEncode = std::min(bestEncode, seconds(t0, Clock::now()));
        sink += batch[size_t(run)];

        t0 = Clock::now();
        for (int q = 0; q < kControllers; ++q)
            for (size_t s = 0; s < frames.size(); ++s)
                std::memcpy(batch.data() + (s % perBatch) * size_t(L),
                            reinterpret_cast<const uint8_t*>(frames[s].data()) + size_t(q) * size_t(L), size_t(L));
        bestCopy = std::min(bestCopy, seconds(t0, Clock::now()));
        sink += batch[size_t(run) + 1];
    }
    const double ratioB = bestCopy / bestEncode;
    std::printf("  encoder path: %s\n", sdout::FrameEncoder::path_name(enc[0].path()));
    std::printf("  encode %.3f s (%.0f MB/s out); memcpy %.3f s (%.0f MB/s)\n", bestEncode,
                frameBytes / bestEncode / 1e6, bestCopy, frameBytes / bestCopy / 1e6);
    std::printf("  (b) encoding speed relative to memcpy: %.2f (target >= 0.25) %s\n", ratioB,
                ratioB >= 0.25 ? "OK" : "BELOW TARGET");
    std::printf("bench_sdexport: %s (%llu)\n", ratioA >= 0.5 && ratioB >= 0.25 ? "within targets" : "OUTSIDE TARGETS",
                (unsigned long long)(sink & 1));
    return 0;
}
