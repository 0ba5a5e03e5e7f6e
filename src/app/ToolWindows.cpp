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

void createToolWindows(MainWindow& form1)
{
    form1.registerToolWindow(QStringLiteral("TForm2"), new NewProjectDialog(form1));
    form1.registerToolWindow(QStringLiteral("TForm4"), new ImportDialog(form1));
    form1.registerToolWindow(QStringLiteral("TForm10"), new SdExportDialog(form1));
    form1.registerToolWindow(QStringLiteral("TForm11"), new EffectEditor(form1));
    form1.registerToolWindow(QStringLiteral("TfrmScreenCapture"), new ScreenCaptureWindow(form1));
    form1.registerToolWindow(QStringLiteral("TForm14"), new VideoWindow(form1));
    form1.registerToolWindow(QStringLiteral("TForm12"), new AnimationWindow(form1));
    form1.registerToolWindow(QStringLiteral("TForm13"), new TextWindow(form1));
    new FrameEditor(form1);  // registers TForm5 … TForm9
}
