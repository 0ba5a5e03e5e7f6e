// The history's cost: area wiring with and without the undo record, undo and
// redo of it, and undo of a left push against memcpy of the bytes it puts
// back. Times are the thread's CPU time (the machine is shared), best of a
// few runs; each figure is compared with its baseline from the same run.
#include "document/NewProject.h"
#include "document/Project.h"
#include "layout/LayoutEngine.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// Three measurements run in turn, each on projects made by blank(): wiring a whole grid through
// the engine and through the project, then selecting and deleting a controller in such a layout,
// then undoing a generator run over existing frames. The work goes through Project's own calls, so
// undo and redo act on whatever the preceding call recorded, and their order matters. report()
// turns a ratio into a line of text and a verdict, and main() gathers the verdicts in one flag.
double cpu_s()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// With 8 ports of 65536 points a controller takes 524,288 points, so the 2000 x 2000 grid needs
// eight controllers, the last one partly filled.
std::unique_ptr<Project> blank(int h, int w)
{
    auto p = std::make_unique<Project>();
    NewProjectRequest r;
    r.rows = h;
    r.cols = w;
    r.modelIndex = 5;  // QX-E, 8 ports
    r.pointsPerPort = 65536;
    r.chip.name = QStringLiteral("WS2811");
    r.path = QStringLiteral("/nonexistent/bench.mvx");
    p->newProject(r, CanvasGeometry{});
    return p;
}

constexpr int kSide = 2000;  // 4 000 000 points

// The limit itself counts as met in both directions. A ratio that is not a number fails either
// comparison and so reads MISSED.
bool report(const char* what, double ratio, double limit, bool atMost)
{
    const bool ok = atMost ? ratio <= limit : ratio >= limit;
    std::printf("  %-52s %6.3f  (%s %.3f)  %s\n", what, ratio, atMost ? "at most" : "at least", limit,
                ok ? "ok" : "MISSED");
    return ok;
}

}  // namespace

int main()
{
    bool ok = true;
    std::printf("Area wiring of %d x %d = %d points\n", kSide, kSide, kSide * kSide);
    double plain = 1e30, recorded = 1e30, undo = 1e30, redo = 1e30;
    qint64 bytes = 0;
    for (int run = 0; run < 3; ++run) {
        {
            // The baseline gets its own project in an inner scope, so it is freed before the
            // recorded run builds its own and two grids of this size are never held at once.
            // Building stays outside the timed span.
            auto p = blank(kSide, kSide);
            const double t0 = cpu_s();
            p->engine->wireAreaRange(1, 1, {0, 0}, {kSide, kSide});
            plain = std::min(plain, cpu_s() - t0);
        }
        auto p = blank(kSide, kSide);
        double t0 = cpu_s();
        p->wireArea(1, 1, {0, 0}, {kSide, kSide});
        recorded = std::min(recorded, cpu_s() - t0);
        // Read before undo() and redo(), so it shows what the history holds straight after the
        // wiring.
        bytes = p->historyBytes();
        t0 = cpu_s();
        p->undo();
        undo = std::min(undo, cpu_s() - t0);
        t0 = cpu_s();
        p->redo();
        redo = std::min(redo, cpu_s() - t0);
    }
    const double perPoint = double(bytes) / (double(kSide) * kSide);
    std::printf("  wiring without record %.3f s, with record %.3f s, undo %.3f s, redo %.3f s\n", plain, recorded,
                undo, redo);
    std::printf("  command holds %lld bytes, %.2f a point\n", (long long)bytes, perPoint);
    ok &= report("wiring with record / without", recorded / plain, 1.3, true);
    ok &= report("bytes held per wired point", perPoint, 16, true);
    // Undo and redo are held against the wiring without a record, the stricter baseline if
    // recording adds time.
    ok &= report("undo / wiring", undo / plain, 1.0, true);
    ok &= report("redo / wiring", redo / plain, 1.0, true);
    {
        // Choosing a port keeps only the cursor. Selecting a controller notes
        // the ports and cells it changes, so its cost follows the selection,
        // not the layout: compared with the same selection in a layout of
        // two controllers.
        auto p = blank(kSide, kSide);
        p->wireArea(1, 1, {0, 0}, {kSide, kSide});
        qint64 held = p->historyBytes();
        double t0 = cpu_s();
        p->treeClick(0, 1);
        const double port = cpu_s() - t0;
        std::printf("  choosing a port in the tree: %.4f s, %lld bytes held\n", port,
                    (long long)(p->historyBytes() - held));
        // The best time comes back through seconds, while the return value is the history's growth
        // over all three rounds, clearing clicks included.
        const auto selectCost = [](Project& q, double& seconds) {
            const qint64 before = q.historyBytes();
            seconds = 1e30;
            for (int run = 0; run < 3; ++run) {
                q.treeClick(0);  // clears the selection again
                const double s0 = cpu_s();
                q.treeClick(1);
                seconds = std::min(seconds, cpu_s() - s0);
            }
            return q.historyBytes() - before;
        };
        // 1024 x 1024 is 1,048,576 points, exactly two full controllers of 524,288, so the
        // selection is as large as in the big layout.
        const int smallSide = 1024;  // two controllers
        auto small = blank(smallSide, smallSide);
        small->wireArea(1, 1, {0, 0}, {smallSide, smallSide});
        double bigSelect = 0, smallSelect = 0;
        selectCost(*small, smallSelect);
        // The last click in selectCost() selects, so the controller is still selected here; the
        // size printed below and deleteSelection() depend on that.
        const qint64 bytesHeld = selectCost(*p, bigSelect);
        std::printf("  selecting a controller of %zu points: %.3f s in %d points, %.3f s in %d points "
                    "(%lld bytes held by the last three)\n",
                    p->selection.size(), bigSelect, kSide * kSide, smallSelect, smallSide * smallSide,
                    (long long)bytesHeld);
        // The big layout has about 3.8 times the points, so a cost that followed the layout would
        // come out near 3.8 and miss the limit of 1.5.
        ok &= report("select time, 4M-point layout / 1M-point layout", bigSelect / smallSelect, 1.5, true);
        t0 = cpu_s();
        p->deleteSelection();
        const double del = cpu_s() - t0;
        t0 = cpu_s();
        p->undo();
        const double undel = cpu_s() - t0;
        std::printf("  deleting it (the controllers after it are renumbered): %.3f s, undo %.3f s\n", del, undel);
    }

    // Left push of 300 frames over 300 existing frames of 512 x 512.
    constexpr int kFrames = 300, kGrid = 512;
    std::printf("Left push of %d frames on %d x %d, undone\n", kFrames, kGrid, kGrid);
    auto p = blank(kGrid, kGrid);
    const size_t cells = size_t(kGrid) * kGrid;
    auto& scene = p->currentScene().frames;
    for (int k = 0; k < kFrames; ++k)
        scene.emplace_back(cells, Colour{uint8_t(k), 1, 2, 3});
    const effects::ColourList colours{{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
    double undoPush = 1e30, copy = 1e30;
    // Constructing the vectors writes every element, so the timed memcpy does not pay for the
    // first touch of their pages.
    std::vector<Colour> src(cells * kFrames), dst(cells * kFrames);
    for (int run = 0; run < 3; ++run) {
        Frame canvas;
        p->lastFrameNumber = 0;
        // The push itself is not timed. Undoing it brings back the 300 frames, so the next run
        // pushes onto the same scene.
        p->runGenerator(effects::Generator::Left, canvas, colours, kFrames);
        double t0 = cpu_s();
        p->undo();
        undoPush = std::min(undoPush, cpu_s() - t0);
        t0 = cpu_s();
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(Colour));
        copy = std::min(copy, cpu_s() - t0);
    }
    const double restored = double(cells) * kFrames * sizeof(Colour);
    std::printf("  undo %.6f s (%.1f GB/s), memcpy of the same %.0f MB %.6f s (%.1f GB/s)\n", undoPush,
                restored / undoPush / 1e9, restored / 1e6, copy, restored / copy / 1e9);
    // Both times cover the same bytes, so memcpy time over undo time is the ratio of speeds: 0.04
    // s against 0.08 s gives 0.5, which passes.
    ok &= report("undo speed / memcpy speed", copy / undoPush, 1.0 / 3.0, false);
    std::printf("%s\n", ok ? "all targets met" : "some targets missed");
    return 0;
}
