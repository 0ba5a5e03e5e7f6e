// What the canvas shows on each page of the main window.
#include "layout/LayoutEngine.h"
#include "document/Project.h"
#include "render/GlCanvas.h"

namespace {

// Returns zero for a project without an engine, so the page methods can test the count instead of
// the engine pointer.
int cellCount(const Project& pr)
{
    return pr.engine ? int(pr.engine->cellCount()) : 0;
}

int frameLoopCount(const Project& pr)
{
    return pr.engine ? int(pr.engine->frameLoop.size()) : 0;
}

// A cleared rubber band may still sit in its buffer; only a live one is drawn.
int rubberBandCount(const Project& pr)
{
    return pr.engine ? int(pr.engine->rubberBand.size()) : 0;
}

} // namespace

// Expects p.project to be set, since it is dereferenced without a test. Points, labels, preview
// and wiring lines need at least one controller; cells, frame loop and rubber band are drawn
// without any.
void GlCanvas::paint_design_page(const CanvasPaint& p)
{
    const Project& pr = *p.project;
    const CanvasGeometry& cv = pr.tools().canvas;
    const float size = float(cv.pointSize);
    if (!pr.controllers.empty()) {
        cellSprites.clear();
        lineSprites.clear();
        gather_points(pr.controllers, true, cellSprites, &lineSprites);
        // Uploads take the highest index while draws take a count: five sprites give 4 and 5. An
        // empty list would give -1, hence the test. The arrays last only for this draw, so create,
        // upload, draw and delete must stay in this order.
        if (!cellSprites.empty()) {
            createPointArrays();
            uploadPoints(cellSprites.data(), int(cellSprites.size()) - 1);
            drawPoints(int(cellSprites.size()), size);
            deletePointArrays();
        }
        // The limit is exclusive: a spacing of 64 shows no labels, 65 does.
        if (cv.spacing > 64) {
            m_labels.clear();
            collect_labels(pr.controllers, float(m_viewW), float(m_viewH), m_labels);
            for (const PointLabel& l : m_labels)
                TextOut(l.text, l.x, l.y);
        }
        if (p.modulePreview && !p.modulePreview->empty()) {
            createModuleArrays();
            uploadModulePreview(p.modulePreview->data(), int(p.modulePreview->size()) - 1);
            drawModulePreview(int(p.modulePreview->size()), size);
            deleteModuleArrays();
        }
        if (!lineSprites.empty()) {
            uploadWiringLine(lineSprites.data(), int(lineSprites.size()) - 1);
            drawWiringLine(int(lineSprites.size()), 1);
        }
    }
    // Cells need a point size of at least 3. Mode 1 is chosen from two picture colours upwards;
    // with none or one it is mode 0.
    if (cellCount(pr) > 0 && cv.pointSize > 2)
        drawCells(cellCount(pr), pr.pictureColours.size() >= 2 ? 1 : 0, 1);
    drawFrameLoop(frameLoopCount(pr));
    if (rubberBandCount(pr) > 0)
        drawRubberBand(rubberBandCount(pr));
}

// Draws the same cells twice: mode 1 at the canvas point size, then mode 2 at size 1. The second
// pass is left out while p.areaTimerRunning is set.
void GlCanvas::paint_edit_page(const CanvasPaint& p)
{
    const Project& pr = *p.project;
    if (const int cells = cellCount(pr); cells > 0) {
        drawCells(cells, 1, float(pr.tools().canvas.pointSize));
        if (!p.areaTimerRunning)
            drawCells(cells, 2, 1);
    }
    drawFrameLoop(frameLoopCount(pr));
    if (rubberBandCount(pr) > 0)
        drawRubberBand(rubberBandCount(pr));
}

void GlCanvas::paint_overview_page(const CanvasPaint& p)
{
    const Project& pr = *p.project;
    if (!pr.controllers.empty()) {
        // While the player runs the points show frame colours from the
        // playback copy, otherwise their controller colours.
        cellSprites.clear();
        // The emptiness test above looks at pr.controllers even when the playback copy is
        // gathered, so the copy is shown only while the project itself has controllers.
        gather_points(p.playerRunning ? pr.playbackControllers : pr.controllers, false, cellSprites);
        if (!cellSprites.empty()) {
            createPointArrays();
            uploadPoints(cellSprites.data(), int(cellSprites.size()) - 1);
            drawPoints(int(cellSprites.size()), float(pr.tools().canvas.pointSize));
            deletePointArrays();
        }
    }
    drawFrameLoop(frameLoopCount(pr));
}
