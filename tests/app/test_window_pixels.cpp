// The real window drawn off screen with a wired layout: the canvas shows each
// page's background and the frame picked on the timeline, and the toolbar
// draws its pictures. TAVRINO_SCREENSHOTS=<dir> also keeps the pictures
// (main-window-cn.png, main-window-en.png).
#include "AppFixture.h"
#include "model/ControllerModels.h"
#include "app/CanvasPanel.h"
#include "app/SidePanel.h"
#include "app/TimelineGrid.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The folder is read from the environment at each call. Unset and empty both mean that nothing is
// written, and the result of the save is not checked, so keeping pictures cannot turn a passing
// test into a failing one.
void keep(const QImage& img, const char* name)
{
    const QByteArray dir = qgetenv("TAVRINO_SCREENSHOTS");
    if (!dir.isEmpty())
        img.save(QDir(QString::fromLocal8Bit(dir)).filePath(QLatin1String(name)));
}

// Share of pixels in r that differ from the colour at r's top-left corner.
double inked(const QImage& img, QRect r)
{
    // The corner pixel stands for the background, so no theme colour is written into the test; r
    // must lie inside the image. An evenly coloured r gives 0.
    const QRgb bg = img.pixel(r.topLeft());
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <= in both loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixel(x, y) != bg;
    return double(n) / (r.width() * r.height());
}

}  // namespace

using WindowPixels = AppFixture;

TEST_F(WindowPixels, CanvasAndToolPicturesAreDrawnInBothLanguages)
{
    MainWindow& f = start();
    f.show();
    const int h = 24, w = 48;
    Project& p = f.project;
    f.view.canvas.rows = h;
    f.view.canvas.columns = w;
    p.tools().canvas.spacing = 16;
    p.tools().canvas.pointSize = 8;
    p.controllerType.modelName = QStringLiteral("QX-B");
    p.controllerType.modelIndex = QX_B;
    p.controllerType.portsPerController = 8;
    p.controllerType.pointsPerPort = 1024;
    p.controllerType.pointsPerPortTyped = 200;
    p.chip.name = QStringLiteral("UCS1903");
    ASSERT_TRUE(f.newCanvas());
    // The far corner is exclusive and x counts columns, so (48, 24) takes in the whole grid, 1152
    // cells.
    p.engine->wireAreaRange(1, 1, QPoint(0, 0), QPoint(w, h));
    p.engine->relayout(p.tools().canvas);
    f.side->refreshControllerTree();
    QApplication::processEvents();

    QImage cn = f.grab().toImage();
    // grab() pictures the whole window, so each canvas position is mapped from Panel3 to the
    // window before its pixel is read.
    const QPoint corner = f.Panel3->mapTo(&f, QPoint(4, 4));
    EXPECT_EQ(QColor(cn.pixel(corner)), QColor(0, 0, 30));
    const QPoint firstPoint = f.Panel3->mapTo(&f, QPoint(int(p.tools().canvas.origin.x), int(p.tools().canvas.origin.y)));
    EXPECT_NE(QColor(cn.pixel(firstPoint)), QColor(0, 0, 30)) << "a wired point is drawn";
    for (const char* name : {"b_bmp", "block", "select"}) {
        QToolButton* b = f.tool(QLatin1String(name));
        // The sample is 32 x 32 inside the button, 1024 pixels, so a share above 0.1 takes at
        // least 103 pixels unlike the corner.
        const QRect r(b->mapTo(&f, QPoint(16, 8)), QSize(32, 32));
        EXPECT_GT(inked(cn, r), 0.1) << name << " has no picture";
    }
    keep(cn, "main-window-cn.png");

    // A rainbow sweeping along the rows, one frame per step.
    f.N3Click();
    for (int k = 0; k < 60; ++k) {
        Frame fr(size_t(h * w));
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                // Saturation and value are full, so no cell of any frame is black, which the last
                // colour check relies on. Row 5, column 10 of frame 12 gets hue 75 + 72 + 15 =
                // 162. With 6 degrees a frame, 60 frames make one full turn.
                const QColor c = QColor::fromHsv((j * 360 / w + k * 6 + i * 3) % 360, 255, 255);
                fr[size_t(i * w + j)] = {uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), 0};
            }
        p.currentScene().frames.push_back(std::move(fr));
    }
    f.toolbar->PageControl1->setCurrentIndex(1);
    // The frames went straight into the scene, so the timeline is refreshed before its scroll bar
    // moves; a Qt scroll bar clamps a value outside its range.
    f.timeline->refresh();
    f.timeline->ScrollBar1->setValue(12);
    QApplication::processEvents();
    QImage en = f.grab().toImage();
    EXPECT_EQ(QColor(en.pixel(f.Panel3->mapTo(&f, QPoint(4, 4)))), QColor(Qt::black));
    // Column 10, row 5 at the spacing of 16 lies 160 right of and 80 below the first point.
    const QPoint cell = f.Panel3->mapTo(&f, QPoint(int(p.tools().canvas.origin.x + 10 * 16), int(p.tools().canvas.origin.y + 5 * 16)));
    EXPECT_NE(QColor(en.pixel(cell)), QColor(Qt::black)) << "the frame picked on the timeline colours the cells";
    EXPECT_FALSE(f.timeline->isHidden());
    keep(en, "main-window-en.png");
}
