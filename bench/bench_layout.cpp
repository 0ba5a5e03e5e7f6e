// Layout engine timings: area wiring must stay linear in the cells wired, and
// the mouse-to-cell mappings must not depend on the grid size. Times are the
// thread's CPU time (the machine is shared), best of several runs.
#include "layout/LayoutEngine.h"
#include "document/Project.h"
#include "model/HugePageHeap.h"
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <random>
#include <vector>

namespace {

double cpu_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

void make_grid(Project& p, int side)
{
    p.grid.rows = p.grid.columns = side;
    // No window: the grid keeps the geometry it is laid out with.
    CanvasGeometry c;
    c.rows = c.columns = side;
    c.spacing = 16;
    c.origin = {10, 20};
    c.pointSize = 8;
    ControllerType& t = p.controllerType;
    t.modelName = QStringLiteral("QX-B");
    t.portsPerController = 8;
    t.pointsPerPort = 1024;
    t.pointsPerPortTyped = 1024;
    p.engine->setLayoutGeometry(c);
    p.engine->buildGrid(c);
    p.engine->buildFrameLoop(c);
}

// Nanoseconds per wired point for an S-order area over a side x side grid.
// warm: the heap already holds the memory of one earlier wiring (freed
// memory is kept), so only the engine's own work is timed; cold: a fresh
// process, first touch of every page included.
double wire_once(int side, bool warm)
{
    if (warm) {
        // Everything comes from the heap and freed memory stays there, so the
        // timed run reuses the pages the warm-up touched.
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        auto p = std::make_unique<Project>();
        make_grid(*p, side);
        p->engine->wireAreaRange(wiring::SAcross, wiring::TopLeft, {0, 0}, {side, side});
    }
    auto p = std::make_unique<Project>();
    make_grid(*p, side);
    rusage u0{}, u1{};
    getrusage(RUSAGE_THREAD, &u0);
    const double t0 = cpu_ns();
    p->engine->wireAreaRange(wiring::SAcross, wiring::TopLeft, {0, 0}, {side, side});
    const double t1 = cpu_ns();
    getrusage(RUSAGE_THREAD, &u1);
    const double points = double(side) * side;
    if (std::getenv("BENCH_VERBOSE"))
        std::printf("    %s %d: %.1f ns/point, %ld page faults, user %.0f ms sys %.0f ms\n", warm ? "warm" : "cold", side,
                    (t1 - t0) / points, u1.ru_minflt - u0.ru_minflt,
                    (u1.ru_utime.tv_sec - u0.ru_utime.tv_sec) * 1e3 + (u1.ru_utime.tv_usec - u0.ru_utime.tv_usec) / 1e3,
                    (u1.ru_stime.tv_sec - u0.ru_stime.tv_sec) * 1e3 + (u1.ru_stime.tv_usec - u0.ru_stime.tv_usec) / 1e3);
    size_t wired = 0;
    for (const auto& c : p->controllers)
        for (const auto& port : c->ports)
            wired += port.sprites.size();
    if (wired != size_t(points)) {
        std::printf("wiring incomplete: %zu of %.0f\n", wired, points);
        return -1;
    }
    return (t1 - t0) / points;
}

// Runs f in a child process, so that every measurement starts from the
// same heap; best of `runs`.
template <class F>
double isolated(F f, int runs)
{
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        int fd[2];
        if (pipe(fd) != 0)
            return -1;
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            const double v = f();
            std::fflush(stdout);
            const ssize_t n = write(fd[1], &v, sizeof v);
            _exit(n == sizeof v ? 0 : 1);
        }
        double v = -1;
        const ssize_t n = read(fd[0], &v, sizeof v);
        close(fd[0]);
        close(fd[1]);
        waitpid(pid, nullptr, 0);
        if (n != sizeof v || v < 0)
            return -1;
        best = std::min(best, v);
    }
    return best;
}

// Nanoseconds per call of both mappings at positions spread over the grid.
double map_cost(Project& p, int side, int calls)
{
    std::mt19937 rng(7);
    // The same share of probes falls outside the grid on either size.
    std::uniform_real_distribution<double> u(-0.05, 1.05);
    const auto pos = [&](std::mt19937& g) { return int(10 + u(g) * side * 16); };
    std::vector<QPoint> probes(4096);
    for (QPoint& q : probes)
        q = {pos(rng), pos(rng)};
    const LayoutEngine& e = *p.engine;
    long long sum = 0;
    const double t0 = cpu_ns();
    for (int i = 0; i < calls; ++i) {
        const QPoint& q = probes[size_t(i) & 4095];
        const QPoint a = LayoutEngine::cellAt(q, p.tools().canvas);
        const QPoint b = e.selectCellAt(q, p.tools().canvas);
        sum += a.x() + a.y() + b.x() + b.y();
    }
    const double t1 = cpu_ns();
    if (sum == 42)
        std::printf(" ");
    return (t1 - t0) / calls;
}

// CPU nanoseconds for the first write to a fresh 4 KiB page on this machine.
double page_touch_ns()
{
    const size_t bytes = size_t(64) << 20;
    void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return -1;
    volatile char* c = static_cast<char*>(m);
    const double t0 = cpu_ns();
    for (size_t i = 0; i < bytes; i += 4096)
        c[i] = 1;
    const double t1 = cpu_ns();
    munmap(m, bytes);
    return (t1 - t0) / double(bytes / 4096);
}

}  // namespace

int main(int, char** argv)
{
    // The same heap the editor and the command-line program run with.
    use_huge_page_heap(argv);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("bench_layout: heap settings: %s\n", tunables ? tunables : "(glibc defaults)");
    std::printf("bench_layout: S-order area wiring, ports of 1024 points, 8 ports per controller (CPU ns/point)\n");
    const int sides[] = {500, 1000, 2000};
    double warm[3] = {}, cold[3] = {};
    for (int i = 0; i < 3; ++i) {
        const int side = sides[i];
        warm[i] = isolated([side] { return wire_once(side, true); }, 3);
        cold[i] = isolated([side] { return wire_once(side, false); }, 2);
        std::printf("  %9d cells: %7.1f ns/point warm, %7.1f cold (first touch of the memory)\n", side * side,
                    warm[i], cold[i]);
    }
    std::printf("  ratio 4M/250k: %.2f warm, %.2f cold (target <= 1.3; < 300 ns/point)\n", warm[2] / warm[0],
                cold[2] / cold[0]);
    std::printf("  first touch of a 4 KiB page here: %.0f ns (a wired point takes about 69 bytes)\n",
                page_touch_ns());

    const int calls = 4'000'000;
    Project smallGrid, largeGrid;
    make_grid(smallGrid, 32);
    make_grid(largeGrid, 2000);
    double small = 1e30, large = 1e30;
    for (int r = 0; r < 5; ++r) {
        small = std::min(small, map_cost(smallGrid, 32, calls));
        large = std::min(large, map_cost(largeGrid, 2000, calls));
    }
    std::printf("bench_layout: mouse-to-cell mappings (both per call)\n");
    std::printf("  32x32 grid:     %6.2f ns/call\n", small);
    std::printf("  2000x2000 grid: %6.2f ns/call\n", large);
    std::printf("  ratio 2000/32: %.2f (target ~1)\n", large / small);
    const bool ok = warm[0] > 0 && warm[2] / warm[0] <= 1.3 && warm[2] < 300 && large / small < 1.5;
    std::printf("bench_layout: %s\n", ok ? "within targets" : "OUTSIDE TARGETS");
    return 0;
}
