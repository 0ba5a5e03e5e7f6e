// Cost of a canvas paint with 250 000 wired points: gathering the points from
// the controllers, uploading them and drawing, against drawing the same
// vertices from buffers made once. Run under Xvfb with Mesa's software
// OpenGL:  xvfb-run -a -s "-screen 0 1600x1200x24" env LIBGL_ALWAYS_SOFTWARE=1 bench_paint
// The shader files are looked up in the current folder, then beside the
// program and one folder up (the build folder).
#include "layout/LayoutEngine.h"
#include "document/Project.h"
#include "render/GlCanvas.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <functional>
#include <cstdio>

namespace {

// Each point size gets a fresh project with a fully wired grid and a canvas showing it, and two
// kinds of page are timed on it. For each page, measure() runs the canvas's real paint against a
// baseline that makes the matching draws from buffers filled beforehand, so the gap is mainly the
// gathering and uploading done on every paint. A third measurement splits that gap into its parts.
// The GL calls made here need the canvas's context to be current, from creating the buffers to
// deleting them.
constexpr int kRows = 500, kCols = 500;  // 250 000 cells, all wired
// An odd count gives the median a true middle value, the eleventh of 21.
constexpr int kRounds = 21;
constexpr int kWarmup = 5;

// Makes the first folder that holds both files the current one, so relative lookups find them
// afterwards. It needs the application object, because applicationDirPath() depends on it, and
// must run before a canvas loads its shaders.
bool findShaders()
{
    for (const QString& d : {QDir::currentPath(), QCoreApplication::applicationDirPath(),
                             QCoreApplication::applicationDirPath() + QStringLiteral("/..")})
        if (QFileInfo::exists(d + QStringLiteral("/vert.ocx")) && QFileInfo::exists(d + QStringLiteral("/frag.ocx")))
            return QDir::setCurrent(d);
    return false;
}

// A grid wired row by row in S order, ports of 1024 points, 8 ports a controller.
void buildProject(Project& pr, float spacing)
{
    pr.grid.rows = kRows;
    pr.grid.columns = kCols;
    CanvasGeometry& c = pr.tools().canvas;
    c.rows = kRows;
    c.columns = kCols;
    c.spacing = spacing;
    c.origin = {1.5f, 1.5f};
    LayoutEngine& e = *pr.engine;
    // Records and sprites share one row-major index, i * kCols + j, so row 1, column 2 is entry
    // 502 in both.
    e.gridCells.records.resize(size_t(kRows) * kCols);
    e.gridCells.sprites.resize(size_t(kRows) * kCols);
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kCols; ++j) {
            // With a spacing of 2 the centres run from 1.5 to 1.5 + 499 * 2 = 999.5, which keeps
            // them inside the frame loop and the 1002-pixel window.
            const Point3 p{c.origin.x + j * spacing, c.origin.y + i * spacing, 0.5f};
            e.gridCells.records[size_t(i) * kCols + size_t(j)].canvasPos = p;
            e.gridCells.sprites[size_t(i) * kCols + size_t(j)] = {p, {1, 1, 1, 1}};
        }
    // The first corner is repeated at the end to close the outline.
    e.frameLoop = {{1, 1, 1}, {1000, 1, 1}, {1000, 1000, 1}, {1, 1000, 1}, {1, 1, 1}};
    for (int i = 0; i < kRows; ++i)
        for (int k = 0; k < kCols; ++k) {
            // Odd rows run backwards: in row 1, k = 0 gives column 499, right below the end of row
            // 0.
            const int j = i % 2 ? kCols - 1 - k : k;
            CellRecord rec = e.gridCells.records[size_t(i) * kCols + size_t(j)];
            // The call to item() in this condition does the wiring. When it returns false, a new
            // controller is added and the same cell is offered again, so no cell is skipped. At 8
            // * 1024 = 8192 points each, 250,000 cells take 31 controllers. The empty check must
            // come first, since back() needs an element.
            if (pr.controllers.empty() || !pr.controllers.back()->item(rec)) {
                pr.controllers.push_back(std::make_unique<Controller>(8, 1024, 1024, QStringLiteral("QX-B")));
                // The cursor gets the new controller's index in the list, hence the size after the
                // push less one, before the first point is placed.
                pr.controllers.back()->moveCursor(int(pr.controllers.size()) - 1, 0, 0);
                pr.controllers.back()->item(rec);
            }
        }
}

// Taken by value so that sorting leaves the caller's samples in order; the list must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Vertices drawn straight from a buffer made once, with the view's program.
struct StaticList {
    // A plain GL name with no destructor behind it; main() deletes the buffers by hand.
    GLuint buffer = 0;
    int count = 0;
};

// glBufferData copies the vertices, so the caller may clear and refill its vector straight
// afterwards.
StaticList makeStatic(QOpenGLFunctions* f, const std::vector<Sprite>& v)
{
    StaticList s;
    f->glGenBuffers(1, &s.buffer);
    f->glBindBuffer(GL_ARRAY_BUFFER, s.buffer);
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(Sprite)), v.data(), GL_STATIC_DRAW);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    s.count = int(v.size());
    return s;
}

void drawStatic(QOpenGLFunctions* f, const StaticList& s, GLenum primitive, int mode, float size)
{
    // Asks GL for the program in use, so the canvas must have bound its own before this is called.
    GLint prog = 0;
    f->glGetIntegerv(GL_CURRENT_PROGRAM, &prog);
    f->glUniform1i(f->glGetUniformLocation(GLuint(prog), "black_color"), mode);
    f->glBindBuffer(GL_ARRAY_BUFFER, s.buffer);
    f->glEnableVertexAttribArray(0);
    f->glEnableVertexAttribArray(1);
    // The pointers are offsets into the buffer bound above, so the binding must come first. A
    // Sprite is read as a position followed by four colour floats starting at sizeof(Point3); a
    // change to its layout must be matched here.
    f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Sprite), nullptr);
    f->glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Sprite),
                             reinterpret_cast<const void*>(sizeof(Point3)));
    glPointSize(size);
    f->glDrawArrays(primitive, 0, s.count);
    f->glDisableVertexAttribArray(0);
    f->glDisableVertexAttribArray(1);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

struct Result {
    double paint = 0, bare = 0;
};

// Alternates the order of the two (ABBA) so that drift and other load on
// the machine hit both alike.
Result measure(const std::function<void()>& paint, const std::function<void()>& bare)
{
    std::vector<double> p, b;
    QElapsedTimer t;
    // glFinish() waits until the queued drawing is done; without it the clock could stop while
    // work is still pending.
    auto time = [&](const std::function<void()>& fn) {
        t.start();
        fn();
        glFinish();
        return double(t.nsecsElapsed()) / 1e6;
    };
    // Rounds -5 to -1 are warm-up and are not stored. A negative odd r leaves -1, not 0, so the
    // order keeps alternating across zero.
    for (int r = -kWarmup; r < kRounds; ++r) {
        double tp, tb;
        if (r % 2 == 0)
            tb = time(bare), tp = time(paint);
        else
            tp = time(paint), tb = time(bare);
        if (r >= 0)
            b.push_back(tb), p.push_back(tp);
    }
    // Each side gets its own median, so the two values may come from different rounds.
    return {median(p), median(b)};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!findShaders()) {
        std::fprintf(stderr, "vert.ocx and frag.ocx not found (current folder, program folder, its parent)\n");
        return 1;
    }
    std::printf("bench_paint: %d points, median of %d paints, times in ms (glFinish after each)\n", kRows * kCols,
                kRounds);
    // Software OpenGL shares the cores with everything else that runs.
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readLine().constData());
    std::printf("%-34s %10s %10s %8s\n", "case", "paint", "baseline", "ratio");
    bool within = true;
    // Size 1 leaves the grid cells out of the design baseline and size 3 includes them, so both
    // cases are covered.
    for (int cir : {1, 3}) {
        // Declared before the project that points to it, so it is destroyed after it.
        ViewState view;
        Project pr;
        pr.viewState = &view;
        buildProject(pr, 2.0f);
        pr.tools().canvas.pointSize = cir;
        GlCanvas v;
        v.resize(1002, 1002);
        v.show();
        v.uploadSprites(pr.engine->gridCells.sprites);
        v.uploadFrameLoop(pr.engine->frameLoop);
        v.grabFramebuffer();  // brings up the context and the shaders
        if (!v.programLinked()) {
            std::fprintf(stderr, "shader program did not link\n");
            return 1;
        }
        // The buffers and baseline draws below call GL directly, outside the widget's own
        // painting, so the context has to be made current by hand.
        v.makeCurrent();
        QOpenGLFunctions* f = v.context()->functions();

        std::vector<Sprite> points, lines;
        gather_points(pr.controllers, false, points);
        const StaticList sPoints = makeStatic(f, points);
        points.clear();
        gather_points(pr.controllers, true, points, &lines);
        const StaticList sDesignPoints = makeStatic(f, points);
        const StaticList sLines = makeStatic(f, lines);
        const StaticList sGrid = makeStatic(f, pr.engine->gridCells.sprites);
        const int loop = int(pr.engine->frameLoop.size());

        // Overview: the wired points and the frame loop.
        v.setPaintHandler({});
        v.setCanvasPaint({CanvasPaint::Overview, &pr});
        // The baseline repeats the view setup, clearing, blending and frame loop, so these weigh
        // on both sides and do not show up as a cost of the paint.
        const Result ov = measure(
            [&] { v.paint_now(); },
            [&] {
                v.setView(v.width(), v.height());
                v.clear();
                glEnable(GL_BLEND);
                drawStatic(f, sPoints, GL_POINTS, 1, float(cir));
                v.drawFrameLoop(loop);
            });

        // Design: wired points, wiring lines, grid cells (above size 2), frame loop.
        v.setCanvasPaint({CanvasPaint::Design, &pr});
        const Result de = measure(
            [&] { v.paint_now(); },
            [&] {
                v.setView(v.width(), v.height());
                v.clear();
                glEnable(GL_BLEND);
                drawStatic(f, sDesignPoints, GL_POINTS, 1, float(cir));
                drawStatic(f, sLines, GL_LINES, 1, 1);
                if (cir > 2)
                    drawStatic(f, sGrid, GL_POINTS, 0, 1);
                v.drawFrameLoop(loop);
            });
        // Where an overview paint's extra time goes.
        std::vector<Sprite> scratch;
        // Result is reused with other meanings here: paint holds gathering plus upload, bare holds
        // gathering alone, and their difference is the upload.
        const Result parts = measure(
            [&] {
                // clear() keeps the capacity, so after the warm-up the vector need not grow again
                // and allocation stays out of the figures.
                scratch.clear();
                gather_points(pr.controllers, false, scratch);
                v.createPointArrays();
                v.uploadPoints(scratch.data(), int(scratch.size()) - 1);
                v.deletePointArrays();
            },
            [&] {
                scratch.clear();
                gather_points(pr.controllers, false, scratch);
            });
        std::printf("  cir_size %d: gather %.2f ms, gather + upload %.2f ms\n", cir, parts.bare, parts.paint);
        for (GLuint b : {sPoints.buffer, sDesignPoints.buffer, sLines.buffer, sGrid.buffer})
            f->glDeleteBuffers(1, &b);
        // Released only after the buffers are deleted, since deleting them needs the context.
        v.doneCurrent();

        for (auto [name, r] : {std::pair{"overview page", ov}, std::pair{"design page", de}}) {
            char label[64];
            std::snprintf(label, sizeof label, "%s, cir_size %d", name, cir);
            std::printf("%-34s %10.2f %10.2f %7.2fx\n", label, r.paint, r.bare, r.paint / r.bare);
            // One miss keeps the flag false for the rest of the run. With a baseline of 4 ms, a
            // paint may take up to 8 ms.
            within = within && r.paint <= 2 * r.bare;
        }
    }
    // A missed target shows only in this text; the exit status is 1 just for missing shader files
    // or a failed link.
    std::printf("target paint <= 2x baseline: %s\n", within ? "met" : "NOT met");
    return 0;
}
