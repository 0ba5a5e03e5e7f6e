// Saving and loading a large project (256 × 256 cells, 3000 frames, about
// 790 MB) against copying the same bytes with one large read and one large
// write, in the same temporary folder. Target: the save and load together
// at no less than half the speed of the plain copy. The load is timed in a
// fresh process, the first load there, as a user opens a show: the file in
// the page cache, and again with the page cache dropped where allowed.
#include "bench_util.h"
#include "model/HugePageHeap.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

using bench::Clock;
using bench::seconds;

// A checksum of every frame, to see the loaded frames are the saved ones.
uint64_t frameSum(Project& p)
{
    uint64_t h = 1469598103934665603ull;
    for (const Frame& f : p.currentScene().frames)
        for (const Colour& c : f)
            h = (h ^ c.value()) * 1099511628211ull;
    return h;
}

// In a fresh process: one load, its time, then the checksum.
int childLoad(const char* path)
{
    const auto t0 = Clock::now();
    auto loaded = projectfile::open(QString::fromLocal8Bit(path), CanvasGeometry{});
    const double t = seconds(t0, Clock::now());
    std::printf("load %.6f sum %llu\n", t, (unsigned long long)frameSum(*loaded.project));
    std::fflush(stdout);
    _exit(0);
}

double field(const std::string& out, const char* name)
{
    const size_t at = out.find(name);
    return at == std::string::npos ? -1 : std::atof(out.c_str() + at + std::strlen(name));
}

bool dropCaches()
{
    sync();
    QFile f(QStringLiteral("/proc/sys/vm/drop_caches"));
    return f.open(QIODevice::WriteOnly) && f.write("1\n") == 2 && f.flush();
}

constexpr int kSide = 256;
constexpr int kFrames = 3000;

std::unique_ptr<Project> bigProject()
{
    auto p = std::make_unique<Project>();
    NewProjectRequest r;
    r.rows = r.cols = kSide;
    r.modelIndex = 5;  // QX-E, 8 ports
    r.pointsPerPort = 1024;
    r.chip.name = QStringLiteral("WS2811");
    new_project(*p, r, CanvasGeometry{});
    bench::add_varied_frames(*p, kFrames, 7);
    return p;
}

// One read of the whole file, one write of it.
double plainCopy(const QString& from, const QString& to)
{
    const auto t0 = Clock::now();
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return -1;
    QByteArray all(in.size(), Qt::Uninitialized);
    if (in.read(all.data(), all.size()) != all.size() || out.write(all) != all.size())
        return -1;
    out.close();
    return seconds(t0, Clock::now());
}

}  // namespace

int main(int argc, char** argv)
{
    // The same heap the editor runs with.
    use_huge_page_heap(argv);
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0)
        return childLoad(argv[2]);
    const std::string self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath().toStdString();
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_projectfile-XXXXXX"));
    const qint64 need = qint64(kSide) * kSide * 4 * kFrames * 3;
    const QStorageInfo disk(tmp.path());
    std::printf("temp folder %s, %.1f GB free, about %.1f GB needed\n", qPrintable(tmp.path()),
                disk.bytesAvailable() / 1e9, need / 1e9);
    if (disk.bytesAvailable() < need) {
        std::printf("not enough free space\n");
        return 1;
    }

    auto p = bigProject();
    const uint64_t sum = frameSum(*p);
    const QString path = tmp.filePath(QStringLiteral("big.mvx"));
    const QString scene = QDir(projectfile::datFolder(path)).filePath(projectfile::sceneFileName(0));
    const double bytes = double(p->frame_size()) * 4 * kFrames;
    std::printf("project: %d x %d cells, %d frames, %.0f MB of frames\n", kSide, kSide, kFrames, bytes / 1e6);

    double bestSave = 1e30, firstLoad = -1, bestCopy = 1e30;
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        projectfile::savePrj(*p, path);
        bestSave = std::min(bestSave, seconds(t0, Clock::now()));

        const bench::Run child = bench::run({self, "--load", path.toStdString()});
        if (child.seconds < 0 || uint64_t(std::strtoull(child.out.c_str() + child.out.find("sum ") + 4, nullptr, 10)) != sum) {
            std::printf("loaded frames differ\n");
            return 1;
        }
        const double load = field(child.out, "load ");
        std::printf("  load %d in a fresh process: %.3f s (the process %.3f s, peak %.0f MiB)\n", run + 1, load,
                    child.seconds, child.peakMiB);
        if (firstLoad < 0)
            firstLoad = load;

        const QString copy = tmp.filePath(QStringLiteral("copy.bin"));
        QFile::remove(copy);
        const double c = plainCopy(scene, copy);
        if (c < 0) {
            std::printf("plain copy failed\n");
            return 1;
        }
        bestCopy = std::min(bestCopy, c);
        QFile::remove(copy);
    }
    if (dropCaches()) {
        const bench::Run cold = bench::run({self, "--load", path.toStdString()});
        std::printf("  load in a fresh process, page cache dropped: %.3f s\n", field(cold.out, "load "));
    } else {
        std::printf("  notice: cannot drop the page cache here (needs root); no cold load figure\n");
    }
    {
        // Saving the opened show unchanged copies its scene file.
        auto opened = projectfile::open(path, CanvasGeometry{});
        const QString other = tmp.filePath(QStringLiteral("again/big.mvx"));
        QDir().mkpath(tmp.filePath(QStringLiteral("again")));
        const auto t0 = Clock::now();
        projectfile::savePrj(*opened.project, other);
        const double t = seconds(t0, Clock::now());
        std::printf("  save of the opened, unchanged show: %.3f s (%.0f MB/s)\n", t, bytes / t / 1e6);
    }
    const double ours = bestSave + firstLoad;
    std::printf("save %.3f s (%.0f MB/s), load %.3f s (%.0f MB/s), save+load %.3f s\n", bestSave, bytes / bestSave / 1e6,
                firstLoad, bytes / firstLoad / 1e6, ours);
    std::printf("plain copy (one read, one write) %.3f s (%.0f MB/s)\n", bestCopy, bytes / bestCopy / 1e6);
    const double ratio = bestCopy / ours;
    std::printf("speed of save+load relative to the plain copy: %.2f (target >= 0.50) %s\n", ratio,
                ratio >= 0.5 ? "OK" : "BELOW TARGET");
    return 0;
}
