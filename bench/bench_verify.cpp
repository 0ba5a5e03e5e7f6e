// Commissioning: reading an SD card back, and the power estimate.
// (a) verify_sd of the SD export of 8 "QX-E" controllers (8 ports x 1024 RGB
//     pixels, 256 x 256 cells) and 1000 frames, about 197 MB, against
//     `cat` of the same files to /dev/null, both with the files in the page
//     cache: target >= 0.5;
// (b) power::per_port over those 1000 frames of 256 x 256 cells against
//     memcpy of the same frame bytes: target >= 0.25.
#include "document/ProjectOutputs.h"
#include "bench_util.h"
#include "model/HugePageHeap.h"
#include "document/Project.h"
#include "commission/PowerEstimate.h"
#include "commission/SdVerify.h"
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

using bench::Clock;
using bench::seconds;

// These must agree: 8 controllers * 8 ports * 1024 points = 65 536 = 256 * 256 cells. With more
// points the rows would run past the grid, with fewer some cells would stay unwired.
constexpr int kSide = 256;
constexpr int kControllers = 8;
constexpr int kPorts = 8;
constexpr int kPoints = 1024;
constexpr int kFrames = 1000;

// Every cell wired once in S order, 1024 points a port, as area wiring does.
std::unique_ptr<Project> bigShow()
{
    auto p = std::make_unique<Project>();
    p->grid.rows = p->grid.columns = kSide;
    ControllerType& t = p->controllerType;
    t.modelIndex = 5;  // QX-E
    t.modelName = QStringLiteral("QX-E");
    t.lampType = 0;
    t.portsPerController = kPorts;
    t.pointsPerPort = t.pointsPerPortTyped = kPoints;
    p->chip.familyId = 151;
    for (int q = 0; q < kControllers; ++q) {
        p->controllers.push_back(std::make_unique<Controller>(kPorts, kPoints, kPoints, t.modelName));
        for (int B = 0; B < kPorts; ++B) {
            auto& port = p->controllers.back()->ports[size_t(B)];
            for (int k = 0; k < kPoints; ++k) {
                // The point's place in the whole run of wiring, counted across ports and
                // controllers. For q = 1, B = 2, k = 5 it is (8 + 2) * 1024 + 5 = 10245, which is
                // row 40, column 5.
                const int n = (q * kPorts + B) * kPoints + k;
                // Odd rows run backwards: n = 300 is row 1 with remainder 44, so column 255 - 44 =
                // 211. Points 255 and 256 thus both sit in column 255, one above the other.
                const int row = n / kSide, col = row % 2 ? kSide - 1 - n % kSide : n % kSide;
                CellRecord rec;
                rec.cellPos = {float(col), float(row), 0};
                port.points.push_back(rec);
                // Added in step with points, so both lists keep the same length and index.
                port.sprites.push_back({});
            }
        }
    }
    bench::add_varied_frames(*p, kFrames, 11);
    return p;
}

// Seconds for one cat of all the files, the start of the process included, or -1 if it cannot
// start or reports an error.
double catFiles(const QStringList& files)
{
    QProcess cat;
    // Sends the output straight to the null device. Otherwise it would pass through a pipe into
    // this process and add to the time.
    cat.setStandardOutputFile(QProcess::nullDevice());
    const auto t0 = Clock::now();
    cat.start(QStringLiteral("cat"), files);
    // -1 waits without a time limit; the default would give up after 30 seconds.
    if (!cat.waitForFinished(-1) || cat.exitCode() != 0)
        return -1;
    return seconds(t0, Clock::now());
}

}  // namespace

int main(int, char** argv)
{
    use_huge_page_heap(argv);
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_verify-XXXXXX"));
    auto p = bigShow();
    sdout::ExportOptions o;
    // A fixed seed, and the same options go to both the export and the verify, so the two work
    // from the same settings.
    o.seed = [] { return 1u; };
    const int64_t L = sdout::geometry_of(*p).L();
    // Each controller's file is 512 bytes plus L bytes per frame. With L = 8 * 1024 * 3 = 24 576
    // that is 24 576 512 bytes, and about 197 MB for the eight.
    const double bytes = double(512 + int64_t(kFrames) * L) * kControllers;
    std::printf("bench_verify: %d controllers x %d ports x %d RGB pixels, %d frames of %d x %d cells; %.0f MB of files\n",
                kControllers, kPorts, kPoints, kFrames, kSide, kSide, bytes / 1e6);
    if (QStorageInfo(tmp.path()).bytesAvailable() < 2 * bytes) {
        std::printf("not enough free space in %s\n", qPrintable(tmp.path()));
        return 1;
    }
    const QString out = tmp.filePath(QStringLiteral("card"));
    sdout::out_bin(*p, out, o);
    QStringList files;
    for (QDirIterator it(out, {QStringLiteral("*.bin")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    // The directory walk promises no order. Sorting gives cat the same sequence on every machine.
    files.sort();

    // (a) verify against cat, alternating, best of 5; the first cat warms the cache.
    if (catFiles(files) < 0) {
        std::printf("cat failed\n");
        return 1;
    }
    double bestVerify = 1e30, bestCat = 1e30;
    for (int run = 0; run < 5; ++run) {
        const double c = catFiles(files);
        if (c < 0)
            return 1;
        bestCat = std::min(bestCat, c);
        const auto t0 = Clock::now();
        const sdout::VerifyResult r = sdout::verify_sd(*p, out, o);
        bestVerify = std::min(bestVerify, seconds(t0, Clock::now()));
        // The time only counts if the check went through: a verify that stopped early or missed a
        // file would look fast. The file count can be wrong with no difference listed, hence the
        // "?" below.
        if (!r.ok() || r.files != kControllers) {
            std::printf("verify did not find the export clean: %s\n",
                        r.differences.empty() ? "?" : qPrintable(r.differences[0].text()));
            return 1;
        }
    }
    const double ratioA = bestCat / bestVerify;
    // Built for controller 0 only to ask which path the encoder takes; it encodes nothing.
    std::printf("  encoder path: %s\n", sdout::FrameEncoder::path_name(sdout::FrameEncoder(sdout::export_source(*p), 0, o).path()));
    std::printf("  verify %.3f s (%.0f MB/s); cat > /dev/null %.3f s (%.0f MB/s)\n", bestVerify, bytes / bestVerify / 1e6,
                bestCat, bytes / bestCat / 1e6);
    std::printf("  (a) verify speed relative to cat: %.2f (target >= 0.50) %s\n", ratioA, ratioA >= 0.5 ? "OK" : "BELOW TARGET");
    QDir(out).removeRecursively();

    // (b) power estimate against memcpy of every frame into one frame-sized buffer.
    const auto& frames = p->currentScene().frames;
    // Taken from the first frame and used to copy every one, so all frames must have the same
    // size.
    const size_t frameBytes = frames[0].size() * sizeof(Colour);
    // One buffer reused for all frames, so the copy is mostly the cost of reading them, which the
    // estimate has to do as well.
    std::vector<uint8_t> buf(frameBytes);
    double bestPower = 1e30, bestCopy = 1e30, sink = 0;
    for (int run = 0; run < 5; ++run) {
        auto t0 = Clock::now();
        const auto v = power::per_port(*p, 20, 5);
        bestPower = std::min(bestPower, seconds(t0, Clock::now()));
        // Reads a different port each run, after the clock has stopped, so the estimate's result
        // stays in use. This needs at least five entries; the show has 64 ports.
        sink += v[size_t(run)].peak_mA;
        t0 = Clock::now();
        for (const Frame& f : frames)
            std::memcpy(buf.data(), f.data(), frameBytes);
        bestCopy = std::min(bestCopy, seconds(t0, Clock::now()));
        sink += buf[size_t(run)];
    }
    const double total = double(frameBytes) * double(frames.size());
    // Both passes cover the same frames, so the ratio of times is the ratio of speeds: memcpy 0.03
    // s against power 0.10 s gives 0.30, within the target.
    const double ratioB = bestCopy / bestPower;
    std::printf("  power %.3f s (%.0f MB/s of frames); memcpy %.3f s (%.0f MB/s)\n", bestPower, total / bestPower / 1e6,
                bestCopy, total / bestCopy / 1e6);
    std::printf("  (b) power estimate speed relative to memcpy: %.2f (target >= 0.25) %s\n", ratioB,
                ratioB >= 0.25 ? "OK" : "BELOW TARGET");
    // The verdict is in this text only. The program returns 0 even when a target is missed, and 1
    // only when a step could not be measured, so a script has to read the line.
    std::printf("bench_verify: %s (%d)\n", ratioA >= 0.5 && ratioB >= 0.25 ? "within targets" : "OUTSIDE TARGETS",
                int(sink) & 1);
    return 0;
}
