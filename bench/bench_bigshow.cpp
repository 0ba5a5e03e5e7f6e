// What a user pays for a big show, each step in a fresh process: opening a
// 256 x 256 project (8 "QX-E" controllers wired over every cell) with 1000
// and with 10000 frames, playing through every frame, and the SD export from
// the command line. The scene file is written here in the project file
// format, not made by generators. Every figure is the first run of a new
// process with the files in the page cache, and again with the page cache
// dropped where the machine allows it. Peak resident memory comes from the
// kernel's account of each child process (wait4).
// Each open figure is the median of five fresh processes; the export and dd
// are run five times in turns and compared by their medians.
// Targets: open of 1000 frames at most 0.1 s; 10000 frames within 1.2x of
// that; the open's peak at most 64 MiB above the layout's; the export at
// least 0.5x the throughput of dd writing the same bytes with fdatasync, its
// peak at most 128 MiB; no frame of the play-through over 30 ms after the
// first sweep.
// BIGSHOW_FRAMES=a,b replaces 1000,10000; BIGSHOW_HUGE=1 adds the show of
// 1.5 x the machine's memory (see hugeShow).
#include "bench_util.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include "model/FrameStore.h"
#include "model/HugePageHeap.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::seconds;
using bench::Run;
using bench::run;

constexpr int kSide = 256;

CanvasGeometry panel()
{
    CanvasGeometry c;
    c.panelWidth = 1200;
    c.panelHeight = 900;
    return c;
}

// Drops the page cache when the machine lets us.
bool dropCaches()
{
    sync();
    QFile f(QStringLiteral("/proc/sys/vm/drop_caches"));
    return f.open(QIODevice::WriteOnly) && f.write("1\n") == 2 && f.flush();
}

double field(const std::string& out, const char* name)
{
    const size_t at = out.find(name);
    return at == std::string::npos ? -1 : std::atof(out.c_str() + at + std::strlen(name));
}

// ------------------------------------------------------------ children

// Opens the project in this fresh process; reports the open's time.
int childOpen(const char* path, int sweeps)
{
    const auto t0 = Clock::now();
    auto loaded = projectfile::open(QString::fromLocal8Bit(path), panel());
    const double open = seconds(t0, Clock::now());
    Project& p = *loaded.project;
    std::printf("open %.6f\n", open);
    if (sweeps > 0) {
        // The player's loop: every frame onto the playback copy.
        p.rebuildPlaybackCopy();
        const auto& frames = p.currentScene().frames;
        double worst = 0, first = 0;
        for (int sweep = 0; sweep < sweeps; ++sweep)
            for (const Frame& f : frames) {
                const auto a = Clock::now();
                p.showFrameOnPlayback(f, false);
                const double t = seconds(a, Clock::now());
                (sweep ? worst : first) = std::max(sweep ? worst : first, t);
            }
        std::printf("firstsweep %.6f worst %.6f\n", first, worst);
    }
    std::fflush(stdout);
    // As the command line does: the process ends without freeing the show.
    _exit(0);
}

// ------------------------------------------------------------ the show

// The layout saved with no frames, then its scene file written directly.
void writeShow(const QString& path, int frames)
{
    {
        Project p;
        NewProjectRequest r;
        r.rows = r.cols = kSide;
        r.modelIndex = 5;  // QX-E, 8 ports
        r.pointsPerPort = 1024;
        r.chip.name = QStringLiteral("WS2811");
        r.chip.familyId = 151;
        r.path = path;
        new_project(p, r, panel());
        p.wireArea(1, 1, {0, 0}, {kSide, kSide});
        projectfile::savePrj(p, path);
    }
    QFile text(path);
    if (!text.open(QIODevice::ReadOnly))
        std::abort();
    QList<QByteArray> lines = text.readAll().split('\n');
    text.close();
    lines[14] = QByteArray::number(frames) + '\r';  // frame count of scene 0
    if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate) || text.write(lines.join('\n')) < 0)
        std::abort();
    text.close();

    QFile scene(QDir(projectfile::datFolder(path)).filePath(projectfile::sceneFileName(0)));
    if (!scene.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    const size_t cells = size_t(kSide) * kSide;
    const int batch = 32;
    std::vector<Colour> buf(cells * batch);
    std::mt19937 rng(5);
    for (int k = 0; k < frames; k += batch) {
        const int n = std::min(batch, frames - k);
        for (int j = 0; j < n; ++j) {
            const uint32_t s = rng();
            for (size_t i = 0; i < cells; ++i)
                buf[size_t(j) * cells + i] = Colour::fromValue(s ^ uint32_t(i * 2654435761u));
        }
        if (scene.write(reinterpret_cast<const char*>(buf.data()), qint64(size_t(n) * cells * 4)) < 0)
            std::abort();
    }
    scene.close();
}

qint64 folderBytes(const QString& dir)
{
    qint64 n = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        n += QFileInfo(it.next()).size();
    return n;
}

// A show whose frames are 1.5 times the machine's memory: opened, played
// through once, exported and verified, each in a fresh process that must not
// be killed. It writes tens of gigabytes, so it runs only when asked for
// (BIGSHOW_HUGE=1); BIGSHOW_HUGE_FRAMES sets another frame count.
void hugeShow(const std::string& self, const std::string& cli, const QString& base)
{
    const double memory = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGESIZE));
    const double frameBytes = double(kSide) * kSide * 4;
    // The scene file and the card, whose frames hold 3 bytes for each 4.
    const double perFrame = frameBytes * 1.75;
    int64_t frames = int64_t(std::ceil(memory * 1.5 / frameBytes));
    if (const char* f = std::getenv("BIGSHOW_HUGE_FRAMES"); f && *f)
        frames = std::atoll(f);
    const double margin = 10e9;  // left for everyone else on the disk
    const double free = double(QStorageInfo(base).bytesAvailable());
    std::printf(" show of %.1f GB of frames (%lld frames, %.2f x the memory of %.1f GB); %.1f GB free\n",
                frameBytes * double(frames) / 1e9, (long long)frames, frameBytes * double(frames) / memory, memory / 1e9,
                free / 1e9);
    if (double(frames) * perFrame + margin > free) {
        frames = std::max<int64_t>(0, int64_t((free - margin) / perFrame));
        std::printf("  notice: the disk cannot hold it with its SD export; scaled down to %lld frames (%.2f x memory)\n",
                    (long long)frames, frameBytes * double(frames) / memory);
    }
    if (frames <= 0)
        return;
    const QString dir = QDir(base).filePath(QStringLiteral("huge"));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("show.mvx"));
    const auto t0 = Clock::now();
    writeShow(path, int(frames));
    std::printf("  written in %.1f s\n", seconds(t0, Clock::now()));
    auto step = [](const char* what, const Run& r) {
        std::printf("  %s: %.2f s, peak %.1f MiB%s\n", what, r.seconds, r.peakMiB, r.seconds < 0 ? " FAILED" : "");
    };
    step("open", run({self, "--child", "open", path.toStdString()}));
    const Run play = run({self, "--child", "play1", path.toStdString()});
    step("open and play through every frame once", play);
    std::printf("  worst player frame %.1f ms\n", field(play.out, "firstsweep ") * 1e3);
    const QString card = QDir(dir).filePath(QStringLiteral("card"));
    step("export-sd", run({cli, "export-sd", path.toStdString(), card.toStdString()}));
    const Run verify = run({cli, "verify-sd", path.toStdString(), card.toStdString()});
    step("verify-sd", verify);
    std::printf("  verify-sd says: %s\n", verify.out.substr(0, verify.out.find('\n')).c_str());
    QDir(dir).removeRecursively();
}

// An open timed in kOpens fresh processes, each the first open of its
// process: the median, so one moment the shared machine spends elsewhere
// does not make the figure; the range is printed beside it.
constexpr int kOpens = 5;
struct Opens {
    Run median;  // the run of the median open time
    double open = -1, low = -1, high = -1;
};

Opens opens(const std::string& self, const QString& path)
{
    std::vector<std::pair<double, Run>> runs;
    for (int k = 0; k < kOpens; ++k) {
        Run r = run({self, "--child", "open", path.toStdString()});
        runs.emplace_back(field(r.out, "open "), std::move(r));
    }
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return {runs[kOpens / 2].second, runs[kOpens / 2].first, runs.front().first, runs.back().first};
}

bool report(const char* what, double value, double target, bool atMost)
{
    const bool ok = atMost ? value <= target : value >= target;
    std::printf("  %s: %.3f (target %s %.2f) %s\n", what, value, atMost ? "<=" : ">=", target, ok ? "OK" : "BELOW TARGET");
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    use_huge_page_heap(argv);
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return childOpen(argv[3], std::strcmp(argv[2], "play") == 0 ? 2 : std::strcmp(argv[2], "play1") == 0 ? 1 : 0);
    if (argc >= 4 && std::strcmp(argv[1], "--write") == 0) {
        // A show left on disk for looking into one step by hand.
        writeShow(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
        return 0;
    }

    const std::string self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath().toStdString();
    const std::string cli = QDir(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath())
                                .filePath(QStringLiteral("../tavrino-cli"))
                                .toStdString();
    std::vector<int> counts{1000, 10000};
    if (const char* f = std::getenv("BIGSHOW_FRAMES"); f && *f) {
        counts.clear();
        for (const QByteArray& n : QByteArray(f).split(','))
            counts.push_back(n.toInt());
    }
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_bigshow-XXXXXX"));
    const double frameBytes = double(kSide) * kSide * 4;
    const QStorageInfo disk(tmp.path());
    const double need = frameBytes * *std::max_element(counts.begin(), counts.end()) * 2.2;
    std::printf("bench_bigshow: %d x %d cells, 8 QX-E controllers; %s, %.1f GB free, %.1f GB needed\n", kSide, kSide,
                qPrintable(tmp.path()), disk.bytesAvailable() / 1e9, need / 1e9);
    if (disk.bytesAvailable() < need) {
        std::printf("not enough free space\n");
        return 1;
    }
    const bool canDrop = dropCaches();
    if (!canDrop)
        std::printf("  notice: cannot drop the page cache here (needs root and a writable /proc/sys/vm/drop_caches); "
                    "cold figures are left out\n");

    bool ok = true;
    const QString layoutPath = tmp.filePath(QStringLiteral("layout/show.mvx"));
    QDir().mkpath(tmp.filePath(QStringLiteral("layout")));
    writeShow(layoutPath, 0);
    const Opens layoutOpens = opens(self, layoutPath);
    const Run& layout = layoutOpens.median;
    std::printf("  layout alone (0 frames): open %.3f s (median of %d processes, %.3f-%.3f), process %.3f s, peak %.1f "
                "MiB\n",
                layoutOpens.open, kOpens, layoutOpens.low, layoutOpens.high, layout.seconds, layout.peakMiB);

    std::vector<double> openTimes;
    for (size_t c = 0; c < counts.size(); ++c) {
        const int frames = counts[c];
        const QString dir = tmp.filePath(QStringLiteral("show%1").arg(frames));
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(QStringLiteral("show.mvx"));
        writeShow(path, frames);
        std::printf(" %d frames (%.0f MB of frames)\n", frames, frameBytes * frames / 1e6);

        const Opens warmOpens = opens(self, path);
        const Run& warm = warmOpens.median;
        const double open = warmOpens.open;
        openTimes.push_back(open);
        std::printf("  open, fresh process, page cache warm: %.4f s (median of %d processes, %.4f-%.4f; process %.3f s), "
                    "peak %.1f MiB (%.1f MiB above the layout)\n",
                    open, kOpens, warmOpens.low, warmOpens.high, warm.seconds, warm.peakMiB, warm.peakMiB - layout.peakMiB);
        if (c == 0) {
            ok &= report("open of the first show, s", open, 0.1, true);
            const Run play = run({self, "--child", "play", path.toStdString()});
            std::printf("  open and play-through of every frame, twice (playback copy, no canvas): %.3f s, peak %.1f MiB; "
                        "first sweep worst frame %.1f ms, then worst %.1f ms\n",
                        play.seconds, play.peakMiB, field(play.out, "firstsweep ") * 1e3, field(play.out, "worst ") * 1e3);
            ok &= report("worst player frame after the first sweep, ms", field(play.out, "worst ") * 1e3, 30, true);
        }
        ok &= report("open peak above the layout, MiB", warm.peakMiB - layout.peakMiB, 64, true);
        if (canDrop && dropCaches()) {
            const Run cold = run({self, "--child", "open", path.toStdString()});
            std::printf("  open, fresh process, page cache dropped: %.4f s (process %.3f s), peak %.1f MiB\n",
                        field(cold.out, "open "), cold.seconds, cold.peakMiB);
        }

        // The export from the command line against dd writing as many bytes,
        // run in turns: this disk's flush time swings two- or threefold from
        // one run to the next, so each side's figure is its median.
        const QString card = QDir(dir).filePath(QStringLiteral("card"));
        const std::string ddOut = QDir(dir).filePath(QStringLiteral("dd.bin")).toStdString();
        std::vector<Run> exps, dds;
        qint64 bytes = 0;
        for (int k = 0; k < kOpens; ++k) {
            exps.push_back(run({cli, "export-sd", path.toStdString(), card.toStdString()}));
            bytes = folderBytes(card);
            QDir(card).removeRecursively();
            dds.push_back(run({"/bin/dd", "if=/dev/zero", "of=" + ddOut, "bs=4M",
                               "count=" + std::to_string((bytes + (4 << 20) - 1) >> 22), "conv=fdatasync",
                               "status=none"}));
            QFile::remove(QString::fromStdString(ddOut));
        }
        auto bySeconds = [](const Run& a, const Run& b) { return a.seconds < b.seconds; };
        std::sort(exps.begin(), exps.end(), bySeconds);
        std::sort(dds.begin(), dds.end(), bySeconds);
        const Run& exp = exps[kOpens / 2];
        const Run& dd = dds[kOpens / 2];
        double expPeak = 0;
        for (const Run& r : exps)
            expPeak = std::max(expPeak, r.peakMiB);
        std::printf("  export-sd from the command line: %.3f s for %.0f MB (%.0f MB/s; median of %d, %.3f-%.3f), "
                    "peak %.1f MiB; dd with fdatasync: %.3f s (%.0f MB/s; %.3f-%.3f)\n",
                    exp.seconds, bytes / 1e6, bytes / exp.seconds / 1e6, kOpens, exps.front().seconds,
                    exps.back().seconds, expPeak, dd.seconds, bytes / dd.seconds / 1e6, dds.front().seconds,
                    dds.back().seconds);
        ok &= exp.seconds > 0 && dd.seconds > 0;
        ok &= report("export throughput relative to dd", dd.seconds / exp.seconds, 0.5, false);
        ok &= report("export peak, MiB", expPeak, 128, true);
        if (canDrop && dropCaches()) {
            const Run cold = run({cli, "export-sd", path.toStdString(), card.toStdString()});
            QDir(card).removeRecursively();
            std::printf("  export-sd, page cache dropped: %.3f s, peak %.1f MiB\n", cold.seconds, cold.peakMiB);
        }
        QDir(dir).removeRecursively();
    }
    if (openTimes.size() >= 2 && openTimes[0] > 0)
        ok &= report("open of the last show relative to the first (flat in frames)", openTimes.back() / openTimes.front(),
                     1.2, true);
    if (qEnvironmentVariableIntValue("BIGSHOW_HUGE") == 1)
        hugeShow(self, cli, tmp.path());
    else
        std::printf(" show of 1.5 x the memory: skipped (it writes tens of gigabytes; BIGSHOW_HUGE=1 runs it)\n");
    std::printf("bench_bigshow: %s\n", ok ? "within targets" : "OUTSIDE TARGETS");
    return 0;
}
