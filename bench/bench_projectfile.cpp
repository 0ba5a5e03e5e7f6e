// Saving and loading a large project (256 × 256 cells, 3000 frames, about
// 790 MB) against copying the same bytes with one large read and one large
// write, in the same temporary folder. Target: the save and load together
// at no less than half the speed of the plain copy.
#include "bench_util.h"
#include "model/HugePageHeap.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

using bench::Clock;
using bench::seconds;

constexpr int kSide = 256;
constexpr int kFrames = 3000;

std::unique_ptr<Project> bigProject()
{
    auto p = std::make_unique<Project>();
    NewProjectRequest r;
    r.rows = r.cols = kSide;
    r.t_num = 5;  // QX-E, 8 ports
    r.pointsPerPort = 1024;
    r.chip.com_name = QStringLiteral("WS2811");
    new_project(*p, r, z_canvas_class{});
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

int main(int, char** argv)
{
    // The same heap the editor runs with.
    use_huge_page_heap(argv);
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
    const QString path = tmp.filePath(QStringLiteral("big.mvx"));
    const QString scene = QDir(projectfile::datFolder(path)).filePath(projectfile::sceneFileName(0));
    const double bytes = double(p->frame_size()) * 4 * kFrames;
    std::printf("project: %d x %d cells, %d frames, %.0f MB of frames\n", kSide, kSide, kFrames, bytes / 1e6);

    double bestSave = 1e30, bestLoad = 1e30, bestCopy = 1e30;
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        projectfile::savePrj(*p, path);
        bestSave = std::min(bestSave, seconds(t0, Clock::now()));

        t0 = Clock::now();
        auto loaded = projectfile::open(path, z_canvas_class{});
        bestLoad = std::min(bestLoad, seconds(t0, Clock::now()));
        if (loaded.project->currentScene().ZTcolor != p->currentScene().ZTcolor) {
            std::printf("loaded frames differ\n");
            return 1;
        }
        loaded.project.reset();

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
    const double ours = bestSave + bestLoad;
    std::printf("save %.3f s (%.0f MB/s), load %.3f s (%.0f MB/s), save+load %.3f s\n", bestSave, bytes / bestSave / 1e6,
                bestLoad, bytes / bestLoad / 1e6, ours);
    std::printf("plain copy (one read, one write) %.3f s (%.0f MB/s)\n", bestCopy, bytes / bestCopy / 1e6);
    const double ratio = bestCopy / ours;
    std::printf("speed of save+load relative to the plain copy: %.2f (target >= 0.50) %s\n", ratio,
                ratio >= 0.5 ? "OK" : "BELOW TARGET");
    return 0;
}
