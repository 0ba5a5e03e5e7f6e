// The main window's video, text and screen-capture buttons.
#include "app/RecentFiles.h"
#include "app/MainWindow.h"
#include "app/TimelinePanel.h"
#include "layout/LayoutEngine.h"
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

namespace {

// "Name|*.A;*.B|Other|*.C" becomes "Name (*.A *.B);;Other (*.C)".
QString qtFilter(const QString& vcl)
{
    const QStringList parts = vcl.split(QLatin1Char('|'));
    QStringList out;
    // Steps over pairs of name and patterns; a last name without patterns is left out, so
    // "A|*.x|B" gives "A (*.x)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

}  // namespace

// A chooseMedia function, when set, stands in for the dialog, which is how openDropped sends a
// dropped file through the same steps. Without cells in the layout nothing is asked.
void MainWindow::videoClick()
{
    if (project.engine->cellCount() <= 0)
        return;
    const QString path = chooseMedia ? chooseMedia()
                                     : QFileDialog::getOpenFileName(this, QString(), recent::lastFolder(QStringLiteral("hyopen")),
                                                                    qtFilter(mediaFilter));
    if (path.isEmpty())
        return;
    recent::setLastFolder(QStringLiteral("hyopen"), path);
    // Playback stops once a file has been chosen, so a cancelled dialog leaves it running. The
    // path is stored before the window is shown, since the window reads it at its show.
    timeline->Timer1->stop();
    mediaPath = path;
    const QString ext = QFileInfo(path).suffix();
    const QString window = ext == QLatin1String("tol") || ext == QLatin1String("mvx") ? QStringLiteral("TForm12")
                                                                                      : QStringLiteral("TForm14");
    // A window already open reads the newly chosen file at its next show.
    if (QWidget* w = toolWindow(window); w && w->isVisible())
        w->hide();
    showToolWindow(window);
}

void MainWindow::wordClick()
{
    showToolWindow(QStringLiteral("TForm13"));
}

void MainWindow::screenshotClick()
{
    if (project.engine->cellCount() <= 0)
        return;
    showToolWindow(QStringLiteral("TfrmScreenCapture"));
}
