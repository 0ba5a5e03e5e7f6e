/*
 * Builds the tool windows around one MainWindow and wires them to it with callbacks. Each window
 * receives the shared window context, and most also get lambdas or references for what they need
 * from the main window. The lambdas hold form1 by reference and run later, so form1 must outlive
 * their use. createToolWindows dereferences the timeline at once and newFrameEditor looks up
 * toolbar buttons, so both must exist before it is called.
 */
#include "app/ToolWindows.h"
#include "app/FrameEditor.h"
#include "app/MainWindow.h"
#include "app/SdExportDialog.h"
#include "app/EffectEditor.h"
#include "app/AnimationWindow.h"
#include "app/TextWindow.h"
#include "app/VideoWindow.h"
#include "app/NewProjectDialog.h"
#include "app/ImportDialog.h"
#include "app/ScreenCaptureWindow.h"
#include "app/TimelineGrid.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "app/CanvasPanel.h"
#include <QTabWidget>
#include <QToolButton>

VideoWindow* newVideoWindow(MainWindow& form1)
{
    // The path is fetched through the callback at each call, so a video chosen after this window
    // was built is still picked up. The second callback moves the timeline by setting the grid's
    // current column.
    return new VideoWindow(
        form1.windowContext(), [&form1] { return form1.mediaPath; },
        [&form1](int frame) { form1.timeline->StringGrid1->setCol(frame); });
}

FrameEditor* newFrameEditor(MainWindow& form1)
{
    auto* editor = new FrameEditor(form1.windowContext(), *form1.timeline, form1.gestures,
                                   [&form1](const QString& name) { return form1.showToolWindow(name); });
    for (FrameDialog* d : {editor->copyDialog, editor->pasteDialog, editor->cutDialog, editor->deleteDialog, editor->multiplyDialog})
        form1.registerToolWindow(d->objectName(), d);
    // Looks the button up by its object name and connects it only when one is found, so a missing
    // button leaves its handler unconnected without an error. The editor is the receiver, so Qt
    // drops the connections when it is destroyed.
    auto onClick = [&](const char* name, void (FrameEditor::*handler)()) {
        if (QToolButton* b = form1.tool(QLatin1String(name)))
            QObject::connect(b, &QToolButton::clicked, editor, handler);
    };
    onClick("copy2", &FrameEditor::copy2Click);
    onClick("cut2", &FrameEditor::cut2Click);
    onClick("pate2", &FrameEditor::pate2Click);
    onClick("del2", &FrameEditor::del2Click);
    onClick("double", &FrameEditor::doubleClick);
    onClick("block2", &FrameEditor::block2Click);
    QObject::connect(&form1, &MainWindow::canvasRightClick, editor, &FrameEditor::canvasRightClick);
    return editor;
}

NewProjectDialog* newNewProjectDialog(MainWindow& form1)
{
    NewProjectDialog::Host host;
    host.pathOk = [&form1](const QString& path) { return form1.newProjectPathOk(path); };
    // Turns the toolbar to its first page before the canvas is made, and hands newCanvas's result
    // back to the dialog.
    host.buildCanvas = [&form1] {
        form1.toolbar->PageControl1->setCurrentIndex(0);
        return form1.newCanvas();
    };
    host.made = [&form1](const QString& ownFile) {
        form1.setOwnFile(ownFile);
        form1.updateTitle();
    };
    return new NewProjectDialog(form1.windowContext(), std::move(host));
}

ImportDialog* newImportDialog(MainWindow& form1)
{
    return new ImportDialog(
        form1.windowContext(), [&form1] { return form1.Panel3->size(); },
        [&form1](ImportResult& imported) { form1.adoptImport(imported); });
}

void createToolWindows(MainWindow& form1)
{
    form1.registerToolWindow(QStringLiteral("TForm2"), newNewProjectDialog(form1));
    form1.registerToolWindow(QStringLiteral("TForm4"), newImportDialog(form1));
    form1.registerToolWindow(QStringLiteral("TForm10"), new SdExportDialog(form1.windowContext(), *form1.timeline->Timer1));
    form1.registerToolWindow(QStringLiteral("TForm11"), new EffectEditor(form1.windowContext(), [&form1] { form1.showCursorFrame(); }));
    form1.registerToolWindow(QStringLiteral("TfrmScreenCapture"), new ScreenCaptureWindow(form1.windowContext()));
    form1.registerToolWindow(QStringLiteral("TForm14"), newVideoWindow(form1));
    form1.registerToolWindow(QStringLiteral("TForm12"), new AnimationWindow(form1.windowContext(), [&form1] { return form1.mediaPath; }));
    // Kept in a variable, unlike most of the windows here, because two signals of the main window
    // are connected to it before it is registered.
    auto* text = new TextWindow(
        form1.windowContext(), [&form1](const Frame& f) { form1.previewFrame(f); },
        [&form1](int operation, const QString& chineseText) { form1.showError(operation, chineseText); });
    // An undo during a capture takes back the capture so far; a reset
    // leaves nothing to record.
    QObject::connect(&form1, &MainWindow::historyStepComing, text, &TextWindow::commitCapture);
    QObject::connect(&form1, &MainWindow::editorReset, text, [text] { text->capturing = false; });
    form1.registerToolWindow(QStringLiteral("TForm13"), text);
    // The returned editor is not needed here: its dialogs are registered and its buttons connected
    // inside the function.
    newFrameEditor(form1);
}
