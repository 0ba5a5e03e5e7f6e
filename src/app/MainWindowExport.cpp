// The layout as a DXF drawing (outdxf) and as a BMP picture (outbmp).
#include "app/MainWindow.h"
#include "model/Language.h"
#include "geometry/Export.h"
#include "model/errors.h"
#include <QFileDialog>

namespace {

// Returns the path to write, or an empty string when the user backs out, which both callers take
// as a silent stop. The dialog argument does double duty: it becomes the object name, and
// "Savedxf" selects the DXF suffix and filter while other values get BMP. A chooseExportFile
// function, when set, answers in place of the dialog.
QString askFile(MainWindow& f, const QString& dialog)
{
    if (f.chooseExportFile)
        return f.chooseExportFile(dialog);
    const bool dxf = dialog == QLatin1String("Savedxf");
    QFileDialog d(&f);
    d.setObjectName(dialog);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(dxf ? QStringLiteral("dxf") : QStringLiteral("bmp"));
    d.setNameFilter(dxf ? QStringLiteral("dxf (*.dxf)") : QStringLiteral("BMP (*.bmp)"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().first();
}

void tell(MainWindow& f, const QString& cn, const QString& en)
{
    f.messageBox(lang::boxCaption(f.languageCode), lang::pick(f.languageCode, cn, en));
}

}  // namespace

void MainWindow::outdxfClick()
{
    if (!project.controllers.empty())
        out_autocad();
}

void MainWindow::out_autocad()
{
    const QString file = askFile(*this, QStringLiteral("Savedxf"));
    if (file.isEmpty())
        return;
    // A failure returns from the handler, so the success message below is reached after a
    // completed write alone.
    try {
        geoexport::save_dxf(project, file);
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        tell(*this, QStringLiteral("保存DXF失败：\n") + why, QStringLiteral("The DXF file was not saved:\n") + why);
        return;
    }
    tell(*this, QStringLiteral("保存DXF完成"), QStringLiteral("save dxf file ok"));
}

void MainWindow::outbmpClick()
{
    const QString file = askFile(*this, QStringLiteral("savebmp"));
    if (file.isEmpty())
        return;
    // Drawn with the canvas origin at the picture's corner; the view itself
    // keeps its origin.
    try {
        // The spacing is cut to a whole number, so 12.7 is passed on as 12. A completed picture
        // gives no message, unlike the drawing.
        geoexport::save_picture(project, file, int(view.canvas.spacing));
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        tell(*this, QStringLiteral("保存图片失败：\n") + why, QStringLiteral("The picture was not saved:\n") + why);
    }
}
