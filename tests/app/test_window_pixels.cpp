// The real window drawn off screen: the canvas shows each page's background,
// and the toolbar draws its pictures. TAVRINO_SCREENSHOTS=<dir> also keeps
// the pictures (main-window-cn.png, main-window-en.png).
#include "AppFixture.h"
#include "app/CanvasPanel.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include <QApplication>
#include <QImage>
#include <QTabWidget>
#include <QToolButton>

namespace {

void keep(const QImage& img, const char* name)
{
    const QByteArray dir = qgetenv("TAVRINO_SCREENSHOTS");
    if (!dir.isEmpty())
        img.save(QDir(QString::fromLocal8Bit(dir)).filePath(QLatin1String(name)));
}

// Share of pixels in r that differ from the colour at r's top-left corner.
double inked(const QImage& img, QRect r)
{
    const QRgb bg = img.pixel(r.topLeft());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixel(x, y) != bg;
    return double(n) / (r.width() * r.height());
}

}  // namespace

using WindowPixels = AppFixture;

TEST_F(WindowPixels, CanvasAndToolPicturesAreDrawnInBothLanguages)
{
    TForm1& f = start();
    f.show();
    QApplication::processEvents();

    QImage cn = f.grab().toImage();
    const QPoint canvas = f.Panel3->mapTo(&f, f.Panel3->rect().center());
    EXPECT_EQ(QColor(cn.pixel(canvas)), QColor(0, 0, 30));
    for (const char* name : {"b_bmp", "block", "select"}) {
        QToolButton* b = f.tool(QLatin1String(name));
        const QRect r(b->mapTo(&f, QPoint(16, 8)), QSize(32, 32));
        EXPECT_GT(inked(cn, r), 0.1) << name << " has no picture";
    }
    keep(cn, "main-window-cn.png");

    f.N3Click();
    makeGrid(32, 32);
    for (int k = 0; k < 40; ++k)
        f.project.currentScene().ZTcolor.push_back(Frame(32 * 32, t_color{uint8_t(k * 6), 0, 0, 0}));
    f.toolbar->PageControl1->setCurrentIndex(1);
    f.timeline->refresh();
    QApplication::processEvents();
    QImage en = f.grab().toImage();
    EXPECT_EQ(QColor(en.pixel(f.Panel3->mapTo(&f, f.Panel3->rect().center()))), QColor(Qt::black));
    EXPECT_FALSE(f.timeline->isHidden());
    keep(en, "main-window-en.png");
}
