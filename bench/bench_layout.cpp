// Layout engine timings: area wiring must stay linear in the cells wired, and
// the mouse-to-cell mappings must not depend on the grid size.
#include "layout/Tp_back_dot.h"
#include "model/Project.h"
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void make_grid(Project& p, int side)
{
    z_canvas_class& c = p.p_canvas;
    c.h = c.w = side;
    c.jiange = 16;
    c.left_top = {10, 20};
    c.cir_size = 8;
    tcontrooler_type& t = p.Tcontroller_t;
    t.t_name = QStringLiteral("QX-B");
    t.port_n = 8;
    t.port_nmax = 1024;
    t.port_nmax_t = 1024;
    p.z_pbackdot->set_p_zcanvas(c);
    p.z_pbackdot->create_dot(c);
    p.z_pbackdot->create_line(c);
}

// Nanoseconds per wired point for an S-order area over a side x side grid,
// best of `runs` fresh projects.
double wire_square(int side, int runs)
{
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        auto p = std::make_unique<Project>();
        make_grid(*p, side);
        const auto t0 = Clock::now();
        p->z_pbackdot->set_auto_h_ltaddcir_s({0, 0}, {side, side});
        const auto t1 = Clock::now();
        const double points = double(side) * side;
        size_t wired = 0;
        for (const auto& c : p->Tcontroller)
            for (const auto& port : c->portlist)
                wired += port.dot.size();
        if (wired != size_t(points)) {
            std::printf("wiring incomplete: %zu of %.0f\n", wired, points);
            return -1;
        }
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / points);
    }
    return best;
}

// Nanoseconds per call of both mappings at positions spread over the grid.
double map_cost(int side, int calls)
{
    Project p;
    make_grid(p, side);
    std::mt19937 rng(7);
    const int span = side * 16 + 40;
    std::uniform_int_distribution<int> pos(0, span);
    std::vector<QPoint> probes(4096);
    for (QPoint& q : probes)
        q = {pos(rng), pos(rng)};
    const Tp_back_dot& e = *p.z_pbackdot;
    long long sum = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) {
        const QPoint& q = probes[size_t(i) & 4095];
        const QPoint a = Tp_back_dot::get_mouse_info(q, p.p_canvas);
        const QPoint b = e.get_select_mouse_info(q, p.p_canvas);
        sum += a.x() + a.y() + b.x() + b.y();
    }
    const auto t1 = Clock::now();
    if (sum == 42)
        std::printf(" ");
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / calls;
}

}  // namespace

int main()
{
    std::printf("bench_layout: S-order area wiring, ports of 1024 points, 8 ports per controller\n");
    const int sides[] = {500, 1000, 2000};
    double ns[3] = {};
    for (int i = 0; i < 3; ++i) {
        ns[i] = wire_square(sides[i], 2);
        std::printf("  %9d cells: %7.1f ns/point\n", sides[i] * sides[i], ns[i]);
    }
    std::printf("  ratio 4M/250k: %.2f (target <= 1.3; each < 300 ns/point)\n", ns[2] / ns[0]);

    const int calls = 20'000'000;
    const double small = map_cost(32, calls), large = map_cost(2000, calls);
    std::printf("bench_layout: mouse-to-cell mappings (both per call)\n");
    std::printf("  32x32 grid:     %6.2f ns/call\n", small);
    std::printf("  2000x2000 grid: %6.2f ns/call\n", large);
    std::printf("  ratio 2000/32: %.2f (target ~1)\n", large / small);
    const bool ok = ns[0] > 0 && ns[2] / ns[0] <= 1.3 && ns[2] < 300 && large / small < 1.5;
    std::printf("bench_layout: %s\n", ok ? "within targets" : "OUTSIDE TARGETS");
    return 0;
}
