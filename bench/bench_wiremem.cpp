// Memory and time of wiring from the command line, each step a fresh
// process: `info` on a new empty project (the grid alone) and `wire` of one
// S-order area over every cell (open, wire, save, exit). The bytes a wired
// point costs are the peak of `wire` minus the peak of `info`, divided by
// the points. Targets at 4 000 000 points: at most 80 bytes a point; the
// end-to-end time per point at most 1.3x that of 250 000 points.
// WIREMEM_SIDES=a,b replaces 500,2000.
#include "bench_util.h"
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Figures {
    double points = 0, wireSeconds = -1, infoMiB = 0, wireMiB = 0;
    double bytesPerPoint() const { return (wireMiB - infoMiB) * 1048576.0 / points; }
};

Figures measure(const std::string& cli, const QString& dir, int side)
{
    Figures f;
    f.points = double(side) * side;
    // A folder each: a project's data folder sits beside its file.
    const QString folder = QDir(dir).filePath(QString::number(side));
    QDir().mkpath(folder);
    const std::string path = QDir(folder).filePath(QStringLiteral("show.mvx")).toStdString();
    const std::string s = std::to_string(side);
    const bench::Run made = bench::run({cli, "new", path, "--rows", s, "--cols", s, "--model", "QX-B",
                                        "--points-per-port", "1024", "--lamp", "RGB", "--chip", "WS2811"});
    if (made.seconds < 0)
        return f;
    const bench::Run info = bench::run({cli, "info", path});
    const bench::Run wire =
        bench::run({cli, "wire", path, "area", "--mode", "1", "--from", "0,0", "--to", s + "," + s});
    if (info.seconds < 0 || wire.seconds < 0)
        return f;
    f.infoMiB = info.peakMiB;
    f.wireMiB = wire.peakMiB;
    f.wireSeconds = wire.seconds;
    const std::string expect = "Wired " + std::to_string(side * side) + " points";
    if (wire.out.find(expect) == std::string::npos) {
        std::printf("  wiring incomplete: %s", wire.out.c_str());
        f.wireSeconds = -1;
    }
    return f;
}

}  // namespace

int main(int, char** argv)
{
    const std::string cli = QDir(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath())
                                .filePath(QStringLiteral("../tavrino-cli"))
                                .toStdString();
    std::vector<int> sides{500, 2000};
    if (const char* e = std::getenv("WIREMEM_SIDES"); e && *e) {
        sides.clear();
        for (const QByteArray& n : QByteArray(e).split(','))
            sides.push_back(n.toInt());
    }
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_wiremem-XXXXXX"));
    std::printf("bench_wiremem: tavrino-cli info and wire (area over every cell, QX-B, 1024 points a port)\n");
    std::vector<Figures> all;
    for (int side : sides) {
        const Figures f = measure(cli, tmp.path(), side);
        if (f.wireSeconds < 0) {
            std::printf("  %d x %d: failed\n", side, side);
            return 1;
        }
        std::printf("  %9.0f points: info peak %7.1f MiB, wire peak %7.1f MiB -> %5.1f bytes a point; "
                    "wire %.3f s (%.0f ns a point)\n",
                    f.points, f.infoMiB, f.wireMiB, f.bytesPerPoint(), f.wireSeconds, f.wireSeconds / f.points * 1e9);
        all.push_back(f);
    }
    bool ok = true;
    const Figures& big = all.back();
    ok &= big.bytesPerPoint() <= 80;
    std::printf("  bytes a wired point at %.0f points: %.1f (target <= 80)\n", big.points, big.bytesPerPoint());
    if (all.size() >= 2) {
        const Figures& small = all.front();
        const double ratio = (big.wireSeconds / big.points) / (small.wireSeconds / small.points);
        ok &= ratio <= 1.3;
        std::printf("  time a point, %.0f / %.0f points, end to end: %.2f (target <= 1.3)\n", big.points, small.points,
                    ratio);
    }
    std::printf("bench_wiremem: %s (wall times on a shared machine: noisy)\n", ok ? "within targets" : "OUTSIDE TARGETS");
    return 0;
}
