// Cost of opening and scrolling a scene of 100 000 frames on the timeline,
// against the same with 100 frames: the grids' models hold only a column
// count, so the ratio should stay near 1. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1600x1200x24" bench_timeline
#include "app/StatusBar.h"
#include "app/TimelineGrid.h"
#include "app/TimelinePanel.h"
#include "document/Project.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Odd, so the median is one measured round: index 4 of the 9 sorted values.
constexpr int kRounds = 9;
constexpr int kMoves = 300;

// Both in milliseconds: open for one whole opening, scroll for a single move.
struct Times {
    double open = 0, scroll = 0;
};

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Times measure(int frames)
{
    // Declared before the window, so the panel, a child of the window, is destroyed before the
    // project it refers to. One cell per frame keeps 100 000 frames small, and leaves the frame
    // count as the only difference between calls.
    Project project;
    project.grid.rows = 1;
    project.grid.columns = 1;
    QWidget window;
    auto* lay = new QVBoxLayout(&window);
    auto* status = new StatusBar(&window);
    auto* timeline = new TimelinePanel(project, *status, &window);
    lay->addWidget(timeline);
    lay->addWidget(status);
    window.resize(1191, 140);
    window.show();
    // Lets the showing and first layout happen before any clock starts.
    QApplication::processEvents();

    std::vector<double> opens, scrolls;
    for (int r = 0; r < kRounds; ++r) {
        project.currentScene().frames.assign(size_t(frames), Frame(1));
        project.currentScene().frames.shrink_to_fit();
        QElapsedTimer t;
        t.start();
        timeline->refresh();
        timeline->lastClick();
        // Paints the window at once into an image, so the drawing falls inside the measured time
        // instead of waiting for the event loop.
        window.grab();
        opens.push_back(double(t.nsecsElapsed()) / 1e6);

        // The same start value each round repeats the same jumps. The remainder below keeps them
        // within 0 to frames - 1.
        uint32_t x = 12345;
        t.restart();
        for (int m = 0; m < kMoves; ++m) {
            x = x * 1664525u + 1013904223u;
            timeline->ScrollBar1->setValue(int(x % uint32_t(frames)));
            // Draws immediately. With update() Qt would merge the 300 moves into few paints.
            timeline->StringGrid1->repaint();
            timeline->StringGrid2->repaint();
        }
        scrolls.push_back(double(t.nsecsElapsed()) / 1e6 / kMoves);
        // Empties the timeline after both times are taken, so the next round opens from nothing
        // again.
        project.currentScene().frames.clear();
        timeline->refresh();
    }
    return {median(opens), median(scrolls)};
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The result is dropped: first-use costs such as loading fonts should not count against the
    // 100-frame base.
    measure(100);  // warm-up
    const Times base = measure(100);
    const Times big = measure(100000);
    std::printf("timeline open (refresh, last frame, paint): 100 frames %.2f ms, 100000 frames %.2f ms, ratio %.2f\n",
                base.open, big.open, big.open / base.open);
    std::printf("timeline scroll move (cursor, repaint both grids): 100 frames %.3f ms, 100000 frames %.3f ms, ratio %.2f\n",
                base.scroll, big.scroll, big.scroll / base.scroll);
    return 0;
}
