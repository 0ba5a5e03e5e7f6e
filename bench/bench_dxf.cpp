// Importing a drawing of 100 000 circles in 1 000 labelled chains against a
// plain line-by-line read of the same file in the same run. Targets: the
// import at no less than a quarter of the speed of the plain read, and the
// time per circle of 100 000 circles at most 1.5 times that of 10 000 (the
// chain following is not quadratic). The entities are written in shuffled
// order with lines drawn both ways, as drawings come from CAD programs.
// Times are the thread's CPU time (the machine may be shared); wall-clock
// times are printed beside them.
#include "bench_util.h"
#include "geometry/Import.h"
#include "model/HugePageHeap.h"
#include "document/Project.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <random>

namespace {

double cpu_now()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Times {
    double cpu = 1e300, wall = 1e300;
};

using bench::Clock;
using bench::seconds;

constexpr int kPerChain = 100;

QByteArray num(double v)
{
    return QByteArray::number(v, 'g', 15);
}

// `chains` chains of kPerChain circles, chain k along row k.
bool write_drawing(const QString& path, int chains)
{
    std::vector<QByteArray> entities;
    entities.reserve(size_t(chains) * (2 * kPerChain + 1));
    for (int k = 0; k < chains; ++k) {
        const double y = k;
        entities.push_back("  0\r\nTEXT\r\n  8\r\n0\r\n 10\r\n-1.5\r\n 20\r\n" + num(y + 0.5)
                           + "\r\n 30\r\n0.0\r\n 40\r\n1.0\r\n  1\r\nP" + QByteArray::number(k + 1) + "\r\n");
        double px = -1.5, py = y + 0.5;
        for (int i = 0; i < kPerChain; ++i) {
            const bool back = (i + k) % 3 == 0;
            const double ax = back ? i : px, ay = back ? y : py, bx = back ? px : i, by = back ? py : y;
            entities.push_back("  0\r\nLINE\r\n  8\r\n0\r\n 10\r\n" + num(ax) + "\r\n 20\r\n" + num(ay)
                               + "\r\n 30\r\n0.0\r\n 11\r\n" + num(bx) + "\r\n 21\r\n" + num(by)
                               + "\r\n 31\r\n0.0\r\n");
            entities.push_back("  0\r\nCIRCLE\r\n  8\r\n0\r\n 10\r\n" + num(i) + "\r\n 20\r\n" + num(y)
                               + "\r\n 30\r\n0.0\r\n 40\r\n0.5\r\n");
            px = i;
            py = y;
        }
    }
    std::mt19937 rng(11);
    std::shuffle(entities.begin(), entities.end(), rng);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray all = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
    for (const QByteArray& e : entities)
        all += e;
    all += "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    return f.write(all) == all.size();
}

// The baseline: every line of the file read, nothing done with it.
Times read_lines(const QString& path, qint64* lines)
{
    const double c0 = cpu_now();
    const auto t0 = Clock::now();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    qint64 n = 0;
    QByteArray line;
    while (!(line = f.readLine()).isEmpty())
        ++n;
    *lines = n;
    return {cpu_now() - c0, seconds(t0, Clock::now())};
}

// The same with the standard library's line reader.
Times read_lines_std(const QString& path, qint64* lines)
{
    const double c0 = cpu_now();
    const auto t0 = Clock::now();
    std::ifstream f(path.toStdString(), std::ios::binary);
    if (!f)
        return {};
    qint64 n = 0;
    std::string line;
    while (std::getline(f, line))
        ++n;
    *lines = n;
    return {cpu_now() - c0, seconds(t0, Clock::now())};
}

Times import_once(const QString& path, int chains)
{
    ImportChoice c;
    c.type = import_type(2, QString(), 0, 512, QString());  // QX-B: one port a controller
    c.chip.name = QStringLiteral("WS2811");
    const double c0 = cpu_now();
    const auto t0 = Clock::now();
    ImportResult r = import_dxf_file(path, c, CanvasGeometry{});
    const Times t{cpu_now() - c0, seconds(t0, Clock::now())};
    if (r.project->controllers.size() != size_t(chains)
        || r.project->controllers.back()->ports[0].sprites.size() != size_t(kPerChain)) {
        std::fprintf(stderr, "the import gave the wrong layout\n");
        std::exit(1);
    }
    return t;
}

template <class F>
Times best_of(int n, F f)
{
    Times best;
    for (int i = 0; i < n; ++i) {
        const Times t = f();
        best.cpu = std::min(best.cpu, t.cpu);
        best.wall = std::min(best.wall, t.wall);
    }
    return best;
}

}  // namespace

int main(int, char** argv)
{
    // The same heap the editor runs with.
    use_huge_page_heap(argv);
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_dxf-XXXXXX"));
    const QString big = tmp.filePath(QStringLiteral("100k.dxf")), small = tmp.filePath(QStringLiteral("10k.dxf"));
    if (!tmp.isValid() || !write_drawing(big, 1000) || !write_drawing(small, 100)) {
        std::fprintf(stderr, "cannot write the drawings\n");
        return 1;
    }
    qint64 lines = 0;
    const Times tQt = best_of(5, [&] { return read_lines(big, &lines); });
    qint64 stdLines = 0;
    const Times tStd = best_of(5, [&] { return read_lines_std(big, &stdLines); });
    // The faster of the two plain reads is the baseline.
    const Times tLines = tStd.cpu < tQt.cpu ? tStd : tQt;
    const Times tBig = best_of(5, [&] { return import_once(big, 1000); });
    const Times tSmall = best_of(9, [&] { return import_once(small, 100); });
    const double mb = double(QFile(big).size()) / 1e6;

    const double speed = tLines.cpu / tBig.cpu;
    const double perCircle = (tBig.cpu / 100000) / (tSmall.cpu / 10000);
    std::printf("drawing: 100000 circles in 1000 chains, %.1f MB, %lld lines\n", mb, static_cast<long long>(lines));
    std::printf("                        CPU s    wall s\n");
    std::printf("QFile::readLine:        %7.3f  %7.3f  (%.0f MB/s)\n", tQt.cpu, tQt.wall, mb / tQt.cpu);
    std::printf("std::getline:           %7.3f  %7.3f  (%.0f MB/s)\n", tStd.cpu, tStd.wall, mb / tStd.cpu);
    std::printf("import (100 000):       %7.3f  %7.3f  (%.0f MB/s)\n", tBig.cpu, tBig.wall, mb / tBig.cpu);
    std::printf("import (10 000):        %7.3f  %7.3f\n", tSmall.cpu, tSmall.wall);
    std::printf("import speed / faster plain line read: %.2f (target >= 0.25) %s\n", speed, speed >= 0.25 ? "ok" : "MISSED");
    std::printf("time per circle, 100 000 / 10 000: %.2f (target <= 1.5) %s\n", perCircle,
                perCircle <= 1.5 ? "ok" : "MISSED");
    return speed >= 0.25 && perCircle <= 1.5 ? 0 : 1;
}
