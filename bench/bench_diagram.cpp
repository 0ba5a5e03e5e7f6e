// The wiring diagram of big layouts: square grids of 10 000, 40 000 and
// 160 000 points wired over every cell by "QX-B" controllers (one port of
// 1024 points, so 10, 40 and 157 controllers), written as PDF (a page per
// controller) and, as the baseline measured in the same run, as SVG (one
// picture). Prints time and size of each and how they grow from one size to
// the next (4x the points). Times are the thread's CPU time.
// Targets: PDF time and size grow at most 6x for 4x the points (linear
// with some slack; drawing every point on every page gave 16x), and the PDF
// of the biggest layout takes at most 3x the SVG's time.
// BENCH_DIAGRAM_SIDES=a,b,... replaces the sides 100,200,400; a layout whose
// PDF took over BENCH_DIAGRAM_CAP seconds (default 60) ends the run.
#include "bench_util.h"
#include "diagram/WiringDiagram.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

std::unique_ptr<Project> layout(int side, const QString& path)
{
    auto p = std::make_unique<Project>();
    CanvasGeometry panel;
    panel.panelWidth = 1200;
    panel.panelHeight = 900;
    NewProjectRequest r;
    r.rows = r.cols = side;
    r.modelIndex = 2;  // QX-B, 1 port
    r.pointsPerPort = 1024;
    r.chip.name = QStringLiteral("WS2811");
    r.chip.familyId = 151;
    r.path = path;
    new_project(*p, r, panel);
    p->wireArea(1, 1, {0, 0}, {side, side});
    return p;
}

struct Figure {
    double seconds = 0;
    double mib = 0;
};

// The thread's CPU time: the machine is shared, the wall clock says more
// about the neighbours than about the writer.
double cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

Figure timed(const Project& p, const QString& path, diagram::Format f)
{
    const double t0 = cpu_seconds();
    diagram::write(p, path, f);
    return {cpu_seconds() - t0, double(QFileInfo(path).size()) / (1 << 20)};
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<int> sides{100, 200, 400};
    if (const char* s = std::getenv("BENCH_DIAGRAM_SIDES")) {
        sides.clear();
        for (const QByteArray& x : QByteArray(s).split(','))
            sides.push_back(x.toInt());
    }
    const double cap = std::getenv("BENCH_DIAGRAM_CAP") ? std::atof(std::getenv("BENCH_DIAGRAM_CAP")) : 60;
    QTemporaryDir dir;
    bool ok = true;
    Figure last{};
    std::printf("%9s %6s %9s %9s %8s %8s %8s\n", "points", "pages", "svg s", "pdf s", "svg MiB", "pdf MiB", "pdf/svg");
    for (size_t k = 0; k < sides.size(); ++k) {
        const int side = sides[k];
        auto p = layout(side, dir.filePath(QStringLiteral("show %1.mvx").arg(side)));
        int64_t points = 0;
        for (const auto& c : p->controllers)
            for (const auto& port : c->ports)
                points += int64_t(port.points.size());
        const Figure svg = timed(*p, dir.filePath(QStringLiteral("w.svg")), diagram::Format::Svg);
        const Figure pdf = timed(*p, dir.filePath(QStringLiteral("w.pdf")), diagram::Format::Pdf);
        std::printf("%9lld %6zu %9.2f %9.2f %8.2f %8.2f %7.1fx\n", static_cast<long long>(points), p->controllers.size(),
                    svg.seconds, pdf.seconds, svg.mib, pdf.mib, pdf.seconds / svg.seconds);
        if (k > 0) {
            const double time = pdf.seconds / last.seconds, size = pdf.mib / last.mib;
            const bool grows = time <= 6 && size <= 6;
            std::printf("          from %d x %d: PDF time %.1fx, size %.1fx (target at most 6x each) %s\n", sides[k - 1],
                        sides[k - 1], time, size, grows ? "ok" : "MISSED");
            ok = ok && grows;
        }
        if (k + 1 == sides.size()) {
            const bool near = pdf.seconds <= 3 * svg.seconds;
            std::printf("          biggest: PDF %.1fx the SVG's time (target at most 3x) %s\n", pdf.seconds / svg.seconds,
                        near ? "ok" : "MISSED");
            ok = ok && near;
        }
        last = pdf;
        if (pdf.seconds > cap && k + 1 < sides.size()) {
            std::printf("          stopped: this PDF took over %.0f s\n", cap);
            ok = false;
            break;
        }
    }
    return ok ? 0 : 1;
}
