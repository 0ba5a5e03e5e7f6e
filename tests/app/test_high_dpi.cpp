// The main window at 200 % (CTest runs these with QT_SCALE_FACTOR=2; at 100 %
// they skip): captions whole, icons drawn from pictures of the device size,
// and the canvas keeping its cell spacing in device-independent pixels.
// TAVRINO_SCREENSHOTS=<dir> keeps main-window-scale2-cn.png and -en.png.
#include "AppFixture.h"
#include "app/CanvasPanel.h"
#include "app/StatusBar.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "app/ToolWindows.h"
#include "canvas_setup.h"
#include "render/GlCanvas.h"
#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

void keep(const QImage& img, const char* name)
{
    const QByteArray dir = qgetenv("TAVRINO_SCREENSHOTS");
    if (!dir.isEmpty())
        img.save(QDir(QString::fromLocal8Bit(dir)).filePath(QLatin1String(name)));
}

class HighDpi : public ViewAppFixture {
protected:
    void SetUp() override
    {
        ViewAppFixture::SetUp();
        if (qApp->devicePixelRatio() < 2)
            GTEST_SKIP() << "runs at QT_SCALE_FACTOR=2";
    }
};

}  // namespace

TEST_F(HighDpi, CaptionsWholeIconsSharpCanvasInLogicalPixels)
{
    MainWindow& f = start();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.devicePixelRatio(), 2);
    Project& p = f.project;
    f.view.canvas.rows = 6;
    f.view.canvas.columns = 10;
    p.controllerType = canvasController(512, 1);
    p.chip.name = QStringLiteral("UCS1903");
    ASSERT_TRUE(f.newCanvas());
    p.wireArea(1, 1, QPoint(0, 0), QPoint(10, 6));

    for (const char* languageCode : {"cn", "en"}) {
        SCOPED_TRACE(languageCode);
        f.languageCode = QLatin1String(languageCode);
        f.applyLanguage(f.languageCode);
        f.status->setPanel(0, QStringLiteral("[canvas:1000 X 1000]"));
        QApplication::processEvents();
        // One caption size on every page button, and each caption's wrapped
        // lines inside its button under the picture.
        QSet<qreal> sizes;
        for (QToolButton* b : f.toolbar->tools()) {
            if (b->isHidden())
                continue;
            sizes.insert(b->font().pointSizeF());
            const QFontMetrics fm(b->font());
            const QRect room(0, 0, b->width() - 2, b->height() - 7 - b->iconSize().height());
            const QRect need = fm.boundingRect(room, Qt::AlignHCenter | Qt::TextWordWrap, b->text());
            EXPECT_LE(need.height(), room.height()) << b->objectName().toStdString() << " " << b->text().toStdString();
            EXPECT_LE(need.width(), room.width()) << b->objectName().toStdString() << " " << b->text().toStdString();
            // The picture has a pixmap of the device size: no upscaling blur.
            const QSize dev = b->iconSize() * 2;
            EXPECT_GE(b->icon().availableSizes().value(0).width(), dev.width()) << b->objectName().toStdString();
        }
        EXPECT_EQ(sizes.size(), 1u) << "toolbar captions come in one size";
        for (int i = 0; i < StatusBar::kPanels; ++i) {
            QLabel* l = f.status->panelLabel(i);
            EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text()))
                << "status panel " << i << " clipped: " << l->text().toStdString();
        }
        keep(f.grab().toImage(), languageCode[0] == 'c' ? "main-window-scale2-cn.png" : "main-window-scale2-en.png");
    }

    // Wired points 16 logical pixels apart: 32 device pixels apart on the
    // canvas, each a disc of 8 logical pixels (16 device pixels) across,
    // and dark half way down to the next row.
    f.toolbar->PageControl1->setCurrentIndex(0);
    QApplication::processEvents();
    const QImage canvas = f.canvasView->grabFramebuffer();
    ASSERT_EQ(canvas.width(), f.canvasView->width() * 2);
    keep(canvas, "canvas-scale2.png");
    const float g = p.tools().canvas.spacing;
    ASSERT_EQ(g, 16.f);
    const QColor bg(0, 0, 30);
    const int y = int(2 * (p.tools().canvas.origin.y + 2 * g));
    for (int j = 1; j < 9; ++j) {
        const int x = int(2 * (p.tools().canvas.origin.x + j * g));
        EXPECT_NE(QColor(canvas.pixel(x, y)), bg) << "point " << j << " at device x " << x;
        EXPECT_NE(QColor(canvas.pixel(x, y - 6)), bg) << "point " << j << " is 16 device pixels across";
        EXPECT_EQ(QColor(canvas.pixel(x, y + int(g))), bg) << "between rows at point " << j;
    }
}
