// Files dropped on the main window go where the matching button would take
// them: a drawing or a picture into the import dialog, chosen, and a video
// into the video window, analysed. Each fixture is made here: a hand-written
// drawing, a QImage saved as PNG, a video from the ffmpeg command line.
#include "AppFixture.h"
#include "app/VideoWindow.h"
#include "media/media_util.h"
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTreeWidget>
#include <functional>

namespace {

QByteArray entity(const char* name, std::initializer_list<std::pair<const char*, QByteArray>> groups)
{
    QByteArray out = QByteArray("  0\n") + name + "\n";
    for (const auto& [code, value] : groups)
        out += QByteArray(code) + "\n" + value + "\n";
    return out;
}

// One port "P1" of three points along y = 0: a grid of one row, three columns.
QByteArray three_point_drawing()
{
    QByteArray b = entity("TEXT", {{" 10", "-1.5"}, {" 20", "0.5"}, {" 30", "0"}, {"  1", "P1"}});
    QPointF prev(-1.5, 0.5);
    for (int x = 0; x < 3; ++x) {
        b += entity("LINE", {{" 10", QByteArray::number(prev.x())}, {" 20", QByteArray::number(prev.y())}, {" 30", "0"},
                             {" 11", QByteArray::number(x)}, {" 21", "0"}, {" 31", "0"}});
        b += entity("CIRCLE", {{" 10", QByteArray::number(x)}, {" 20", "0"}, {" 30", "0"}, {" 40", "0.5"}});
        prev = QPointF(x, 0);
    }
    return "  0\nSECTION\n  2\nENTITIES\n" + b + "  0\nENDSEC\n  0\nEOF\n";
}

}  // namespace

class Drop : public ViewAppFixture {
protected:
    // Drags `file` over the window and drops it; false when the window
    // refused the drag.
    bool drop(const QString& file)
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(60, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QApplication::sendEvent(form.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(60, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
        QApplication::processEvents();  // the import starts after the drop
        return true;
    }
};

TEST_F(Drop, DrawingPictureAndVideoGoWhereTheirButtonsWould)
{
    MainWindow& f = startShown();
    auto* import = qobject_cast<ImportDialog*>(f.toolWindow(QStringLiteral("TForm4")));
    auto* video = qobject_cast<VideoWindow*>(f.toolWindow(QStringLiteral("TForm14")));
    import->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
    video->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };

    {
        QFile dxf(path(QStringLiteral("row.DXF")));
        ASSERT_TRUE(dxf.open(QIODevice::WriteOnly));
        dxf.write(three_point_drawing());
    }
    QImage picture(7, 5, QImage::Format_RGB888);
    picture.fill(QColor(200, 30, 60));
    ASSERT_TRUE(picture.save(path(QStringLiteral("wall.png"))));
    mediatest::make_video(path(QStringLiteral("clip.mp4")), QStringLiteral("testsrc2=s=160x120:r=25:d=0.2"),
                          {"-c:v", "mpeg4"});

    // Into the import dialog: its title says which kind, the file is chosen,
    // and OK with a chip makes the project.
    const struct {
        const char* file;
        const char* title;
        int rows, cols;
    } imports[] = {
        {"row.DXF", "Input DXF", 1, 3},
        {"wall.png", "Input BMP", 5, 7},
    };
    for (const auto& c : imports) {
        SCOPED_TRACE(c.file);
        const QString file = path(QLatin1String(c.file));
        import->close();
        f.project.markSaved();  // no unsaved-changes question first
        ASSERT_TRUE(drop(file));
        ASSERT_TRUE(import->isVisible());
        EXPECT_EQ(import->windowTitle(), QLatin1String(c.title));
        EXPECT_EQ(import->Edit1->text(), QDir::toNativeSeparators(file));
        import->TreeView1->setCurrentItem(
            import->TreeView1->findItems(QStringLiteral("WS2811"), Qt::MatchExactly | Qt::MatchRecursive).value(0));
        import->edt1->setText(path(QStringLiteral("%1.d/show.mvx").arg(QLatin1String(c.file))));
        ASSERT_TRUE(import->btn3Click()) << (boxes.empty() ? "" : boxes.back().text.toStdString());
        EXPECT_EQ(f.project.grid.rows, c.rows);
        EXPECT_EQ(f.project.grid.columns, c.cols);
    }
    EXPECT_EQ(f.project.engine->gridCells.records.at(0).colour.r, 200 / 255.f) << "the picture's colours";

    // Into the video window over the open grid, analysed there.
    QSignalSpy ended(video, &VideoWindow::passEnded);
    ASSERT_TRUE(drop(path(QStringLiteral("clip.mp4"))));
    ASSERT_TRUE(video->isVisible());
    EXPECT_EQ(f.mediaPath, path(QStringLiteral("clip.mp4")));
    if (video->busy()) {
        ASSERT_TRUE(ended.wait(60000));
    }
    EXPECT_EQ(video->frameCountShown, 5);
    EXPECT_EQ(boxes.back(), (MessageRecord{QStringLiteral("Analysis"), QStringLiteral("Media analysis completed")}));
}
